/* Touchstone files and data-point blocks read into real fmx tables in ri layout: the source is
   cut into frequency records of words, the records become a table carrying the option words as
   its data descriptor, the unit becomes Hz and the format RI, and optionally a DC point is
   completed. */
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tlguard_cxx.h"
#include "tlmx.h"
#include "tlmx_internal.h"
#include "tlobj_cxx.h"
#include "tlparam.h"
#include "tlspctof.h"
#include "tlstrm.h"
#include "tlnumeric_cxx.h"
#include "tlstrm_cxx.h"

namespace {

using Words = std::vector<std::string>;


/* What a source form gives: the descriptor words ("##" first) and one record of words per
   frequency, the frequency first. */
struct Source {
    Words tag;
    std::vector<Words> records;
};

enum class Form {
    absent,  /* not this form: try the next reading */
    read,    /* the source was read */
    refused  /* this form, but unreadable: no table */
};

bool same_ci(const std::string &a, const char *b)
{
    return tlstrcmpci(a.c_str(), b) == 0;
}

bool starts_ci(const std::string &text, const char *prefix)
{
    return tlstrncmpci(text.c_str(), prefix, static_cast<int64_t>(std::strlen(prefix))) == 0;
}

Words words(std::string_view text, const char *delimiters = nullptr)
{
    Words out;
    for (std::string_view w : tl::split_tokens(text, delimiters, nullptr))
        out.emplace_back(w);
    return out;
}

/* Every line of the stream from its start as the plain line reader (`netlist`: the netlist
   line reader) gives them; the stream is rewound. Throws std::bad_alloc. */
std::vector<std::string> all_lines(tlstrm *s, bool netlist)
{
    std::vector<std::string> lines;
    tlstrm_rewind(s);
    std::string line;
    while (tl::strm_line(s, line, netlist))
        lines.push_back(line);
    tlstrm_rewind(s);
    return lines;
}

/* ---- Touchstone ---- */

/* The line without its "!" comment. */
std::string_view uncommented(std::string_view line)
{
    return line.substr(0, line.find('!'));
}

bool is_unit(const std::string &w)
{
    for (const char *u : {"hz", "khz", "mhz", "ghz", "thz"})
        if (same_ci(w, u))
            return true;
    return false;
}

bool is_letter(const std::string &w)
{
    for (const char *l : {"s", "y", "z", "h", "g"})
        if (same_ci(w, l))
            return true;
    return false;
}

bool is_format(const std::string &w)
{
    for (const char *f : {"ri", "ma", "db"})
        if (same_ci(w, f))
            return true;
    return false;
}

/* Descriptor words of an option line ("#" first) into tag: unit, letter, format, "R" and the
   resistances after it, each as written, in that order; a missing field takes GHz, S, MA, R 50.
   False for a word that is none of these. */
bool option_tag(const Words &opt, Words &tag)
{
    std::string unit = "GHz", letter = "S", format = "MA";
    bool has_unit = false, has_letter = false, has_format = false;
    Words r;
    for (size_t i = 1; i < opt.size(); ++i) {
        const std::string &w = opt[i];
        if (same_ci(w, "r")) {
            r.assign(opt.begin() + static_cast<std::ptrdiff_t>(i) + 1, opt.end());
            break;
        }
        if (!has_unit && is_unit(w)) {
            unit = w;
            has_unit = true;
        } else if (!has_letter && is_letter(w)) {
            letter = w;
            has_letter = true;
        } else if (!has_format && is_format(w)) {
            format = w;
            has_format = true;
        } else {
            return false;
        }
    }
    if (r.empty())
        r.emplace_back("50");
    tag = {"##", unit, letter, format, "R"};
    tag.insert(tag.end(), r.begin(), r.end());
    return true;
}

double frequency(const Words &record)
{
    return tlspcatof(record[0].c_str());
}

/* Values per frequency from the word counts of the data lines: the first line's values, plus,
   when the second line is shorter, every following line up to the next one at least as long as
   the first. 0 when the second line is longer. A 2-port line followed by a noise line (five
   words, a frequency not above) stands alone. */
size_t values_per_frequency(const std::vector<Words> &data)
{
    if (data.empty())
        return 0;
    const size_t c1 = data[0].size();
    size_t c2 = data.size() > 1 ? data[1].size() : 0;
    if (c1 == 9 && c2 == 5 && !(frequency(data[1]) > frequency(data[0])))
        c2 = 0;
    if (c2 == c1)
        return c1 - 1;
    if (c2 > c1)
        return 0;
    size_t count = c1 - 1 + c2;
    for (size_t k = 2; c2 > 0 && k < data.size() && data[k].size() < c1; ++k)
        count += data[k].size();
    return count;
}

/* Joins data lines into records of `width` words (a line that would overfill a record starts the
   next); a 2-port file stops at its noise block and takes the row-major element order. Refused
   for a record of another length. */
Form join_records(const std::vector<Words> &data, size_t width, std::vector<Words> &records)
{
    enum class Step { kept, noise, bad };
    const bool two_port = width == 9;
    Words cur;
    auto flush = [&]() {
        if (cur.empty())
            return Step::kept;
        if (two_port && !records.empty() && !(frequency(cur) > frequency(records.back())))
            return Step::noise;
        if (cur.size() != width)
            return Step::bad;
        if (two_port) {
            static const size_t order[9] = {0, 1, 2, 5, 6, 3, 4, 7, 8};
            Words swapped;
            for (size_t k : order)
                swapped.push_back(cur[k]);
            cur.swap(swapped);
        }
        records.push_back(std::move(cur));
        cur.clear();
        return Step::kept;
    };
    for (const Words &line : data) {
        if (cur.size() + line.size() > width) {
            Step st = flush();
            if (st != Step::kept)
                return st == Step::bad ? Form::refused : Form::read;
        }
        cur.insert(cur.end(), line.begin(), line.end());
    }
    return flush() == Step::bad ? Form::refused : Form::read;
}

Form touchstone(tlstrm *s, Source &src)
{
    const std::vector<std::string> lines = all_lines(s, false);
    size_t opt = 0;
    while (opt < lines.size() && lines[opt][0] != '#')
        ++opt;
    if (opt == lines.size())
        return Form::absent;
    const Words option = words(uncommented(lines[opt]));
    if (option.empty() || option[0] != "#")
        return Form::absent;
    std::vector<Words> data;
    for (size_t i = 0; i < lines.size(); ++i) {
        Words w = words(uncommented(lines[i]));
        if (!w.empty() && w[0][0] == '[')
            return Form::refused; /* version 2 keywords */
        if (i > opt && !w.empty() && w[0][0] != '#')
            data.push_back(std::move(w));
    }
    if (!option_tag(option, src.tag))
        return Form::refused; /* an option word of no known field: its data cannot be read */
    const size_t count = values_per_frequency(data);
    if (count == 0)
        return Form::refused;
    return join_records(data, count + 1, src.records);
}

/* ---- Data points ---- */

/* The value after the first word of a netlist line ("R = 50", "f=1"), or "". */
std::string second_word(std::string_view line)
{
    Words w = words(line, " =\t\r\n");
    return w.size() > 1 ? w[1] : std::string();
}

/* A "datapoints sparam" block: "R" and "dataunit" lines give the resistance (50) and the unit
   (Hz); each "f" line with a value starts a frequency, whose values are the words of the lines
   after it; the block ends at "end". Only the first "datapoints" line is looked at. */
Form datapoints(tlstrm *s, Source &src)
{
    const std::vector<std::string> lines = all_lines(s, true);
    size_t i = 0;
    while (i < lines.size() && !starts_ci(lines[i], "datapoints"))
        ++i;
    if (i == lines.size())
        return Form::absent;
    const Words head = words(lines[i]);
    if (head.size() < 2 || !same_ci(head[1], "sparam"))
        return Form::absent;
    std::string unit, r;
    bool in_frequency = false;
    for (++i; i < lines.size() && !starts_ci(lines[i], "end"); ++i) {
        const std::string &line = lines[i];
        if (line[0] == '*')
            continue;
        if (starts_ci(line, "dataunit")) {
            if (unit.empty())
                unit = second_word(line);
        } else if (line[0] == 'R' || line[0] == 'r') {
            if (r.empty())
                r = second_word(line);
        } else if (line[0] == 'f' || line[0] == 'F') {
            std::string f = second_word(line);
            in_frequency = !f.empty();
            if (in_frequency)
                src.records.push_back({f});
        } else if (in_frequency) {
            Words v = words(line);
            src.records.back().insert(src.records.back().end(), v.begin(), v.end());
        }
    }
    src.tag = {"##", unit.empty() ? "Hz" : unit, "S", "RI", "R", r.empty() ? "50" : r};
    if (src.records.empty())
        return Form::refused;
    for (const Words &rec : src.records)
        if (rec.size() != src.records[0].size())
            return Form::refused;
    return Form::read;
}

/* ---- Tables ---- */

/* 1 when the records hold a frequency and the (re, im) pairs of an N x N matrix. */
bool port_record(const Source &src)
{
    if (src.records.empty())
        return false;
    const size_t b = src.records[0].size() - 1;
    for (size_t n = 1; 2 * n * n <= b; ++n)
        if (2 * n * n == b)
            return true;
    return false;
}

tlParam *descriptor(const char *name, const Words &tag)
{
    tl::owned<tlParam> dd(tlParamMake(name));
    tlParam *t = dd ? tlParamAddSubParamType(dd.get(), "touchstonetag") : nullptr;
    if (!t)
        return nullptr;
    for (const std::string &w : tag)
        if (!tlmxfile::append_str(t, w))
            return nullptr;
    return dd.release();
}

/* The records as a real table with the option words as descriptor, frequencies in Hz. */
tlmx *source_table(const Source &src)
{
    const int64_t rows = static_cast<int64_t>(src.records.size());
    const int64_t cols = static_cast<int64_t>(src.records[0].size());
    tl::owned<tlmx> m(tlmx_newlpk(rows, cols, 0, nullptr));
    if (!m)
        return nullptr;
    Words tag = src.tag;
    const double factor = tlmxnet::unit_factor(tag[1]);
    if (factor != 1.0)
        tag[1] = "hz";
    for (int64_t i = 0; i < rows; ++i)
        for (int64_t j = 0; j < cols; ++j) {
            double v = tlspcatof(src.records[static_cast<size_t>(i)][static_cast<size_t>(j)].c_str());
            tlmx_installr(m.get(), i, j, j == 0 ? v * factor : v);
        }
    if (!installdatadescriptor(m.get(), descriptor("datadescriptor", tag)))
        return nullptr;
    return m.release();
}

/* The angle, 0 or +-pi, nearest the phase p. */
double real_axis(double p)
{
    return std::fabs(p) <= tl::pi / 2 ? 0.0 : (p > 0 ? tl::pi : -tl::pi);
}

/* DC completion of an RI table: a 0 Hz row added, or the existing one made real. */
tlmx *complete_dc(tlmx *ri)
{
    const int64_t rows = tlmx_rowsize(ri), cols = tlmx_colsize(ri);
    const bool add = tlmx_val(ri, 0, 0) != 0.0;
    tl::owned<tlmx> out(tlmx_newlpk(rows + (add ? 1 : 0), cols, 0, nullptr));
    if (!out || !_tlmx_copytrees(out.get(), ri))
        return nullptr;
    const int64_t first = add ? 1 : 0;
    for (int64_t i = 0; i < rows; ++i)
        tlmx_installr(out.get(), i + first, 0, tlmx_val(ri, i, 0));
    for (int64_t c = 1; c + 1 < cols; c += 2) {
        const double re0 = tlmx_val(ri, 0, c), im0 = tlmx_val(ri, 0, c + 1);
        const double p0 = std::atan2(im0, re0), axis = real_axis(p0);
        if (add) {
            tlmx_installr(out.get(), 0, c, std::hypot(re0, im0) * std::cos(axis));
            for (int64_t i = 0; i < rows; ++i) {
                tlmx_installr(out.get(), i + 1, c, tlmx_val(ri, i, c));
                tlmx_installr(out.get(), i + 1, c + 1, tlmx_val(ri, i, c + 1));
            }
            continue;
        }
        const double cr = std::cos(axis - p0), sr = std::sin(axis - p0);
        for (int64_t i = 0; i < rows; ++i) {
            const double re = tlmx_val(ri, i, c), im = tlmx_val(ri, i, c + 1);
            tlmx_installr(out.get(), i, c, re * cr - im * sr);
            tlmx_installr(out.get(), i, c + 1, i == 0 ? 0.0 : re * sr + im * cr);
        }
    }
    return out.release();
}

/* A plain table's frequencies in Hz: column 0 scaled by the factor of the "##" line's unit word,
   which becomes "hz" (as for a Touchstone file's records). False when memory runs short. */
bool plain_to_hz(tlmx *table)
{
    Words tag = tlmxnet::tagwords(table);
    if (tag.size() < 2 || tag[0][0] != '#')
        return true;
    const double factor = tlmxnet::unit_factor(tag[1]);
    if (factor == 1.0)
        return true;
    for (int64_t i = 0; i < tlmx_rowsize(table); ++i)
        tlmx_installr(table, i, 0, tlmx_val(table, i, 0) * factor);
    tag[1] = "hz";
    return installdatadescriptor(table, descriptor("datadescriptor", tag)) != nullptr;
}

tlmx *read_network(tlstrm *s, int64_t dc)
{
    Source src;
    Form form = touchstone(s, src);
    if (form == Form::absent) {
        src = Source{};
        form = datapoints(s, src);
    }
    if (form == Form::refused)
        return nullptr;
    if (form == Form::read && !port_record(src))
        return nullptr;
    tl::owned<tlmx> table(form == Form::read ? source_table(src) : tlmx_readstrm(s, 0));
    tlstrm_rewind(s);
    if (!table || (form == Form::absent && !plain_to_hz(table.get())))
        return nullptr;
    tl::owned<tlmx> ri(mx2rimx(table.get()));
    if (ri && dc)
        ri.reset(complete_dc(ri.get()));
    /* Network data are finite: a nan, an inf or a number that overflows (as written, scaled to
       Hz or converted from dB) makes the source unreadable. */
    if (!ri || !tl::all_finite(ri.get()))
        return nullptr;
    return ri.release();
}

} // namespace

tlmx *tlmx_readristrm(tlstrm *s, int64_t dc)
{
    if (!s)
        return nullptr;
    return tlmxfile::from_start<tlmx>(s, [&] { return read_network(s, dc); });
}

/* ---- Shared with the conversions ---- */

namespace tlmxnet {

std::vector<std::string> tagwords(tlmx *table)
{
    std::vector<std::string> out;
    tlTreeItem *h = nullptr;
    for (const char *v = tlParamFirstStr(touchstonetag(table), &h); v; v = tlParamNextStr(&h))
        for (std::string_view w : tl::split_tokens(v, nullptr, nullptr))
            out.emplace_back(w);
    return out;
}

double unit_factor(std::string_view unit)
{
    switch (unit.empty() ? 0 : unit[0]) {
    case 'k': case 'K': return 1e3;
    case 'm': case 'M': return 1e6;
    case 'g': case 'G': return 1e9;
    case 't': case 'T': return 1e12;
    default: return 1.0;
    }
}

tlcmplx element(tlmx *table, int64_t row, int64_t n, int64_t r, int64_t c)
{
    const int64_t k = r * n + c;
    if (tlmx_IsCmplx(table))
        return tlmx_cval(table, row, 1 + k);
    return {tlmx_val(table, row, 1 + 2 * k), tlmx_val(table, row, 2 + 2 * k)};
}

} // namespace tlmxnet

tlmx *mx2rimx(tlmx *table)
{
    if (!table || tlmx_IsCmplx(table))
        return nullptr;
    return tl::guarded(nullptr, [&]() -> tlmx * {
        Words tag = tlmxnet::tagwords(table);
        if (tag.empty())
            return tlmx_dup(table);
        const int64_t rows = tlmx_rowsize(table), cols = tlmx_colsize(table);
        if (cols % 2 == 0)
            return nullptr;
        auto has = [&](const char *w) {
            for (const std::string &t : tag)
                if (same_ci(t, w))
                    return true;
            return false;
        };
        if (has("ri"))
            return tlmx_dup(table);
        const bool db = !has("ma");
        if (db && !has("db"))
            return nullptr;
        tl::owned<tlmx> out(tlmx_newlpk(rows, cols, 0, nullptr));
        if (!out || !_tlmx_hdrcopy(out.get(), table))
            return nullptr;
        const double factor = tag.size() > 1 ? tlmxnet::unit_factor(tag[1]) : 1.0;
        for (int64_t i = 0; i < rows; ++i) {
            tlmx_installr(out.get(), i, 0, tlmx_val(table, i, 0) * factor);
            for (int64_t c = 1; c + 1 < cols; c += 2) {
                double a = tlmx_val(table, i, c);
                const double b = tlmx_val(table, i, c + 1) * tl::pi / 180.0;
                if (db)
                    a = std::pow(10.0, a / 20.0);
                tlmx_installr(out.get(), i, c, a * std::cos(b));
                tlmx_installr(out.get(), i, c + 1, a * std::sin(b));
            }
        }
        for (std::string &t : tag)
            if (same_ci(t, "ma") || same_ci(t, "db"))
                t = "RI";
        if (tag.size() > 1)
            tag[1] = "HZ";
        if (!installdatadescriptor(out.get(), descriptor("datadescriptors", tag)))
            return nullptr;
        return out.release();
    });
}
