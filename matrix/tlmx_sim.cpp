/* ".sim" listings: the writer, and the recognition and conversion into numeric table text that
   the table readers use.

   A listing starts with a line "A!..."; each value line is "S!x!index!value!name!". Fields are
   split at '!' (empty fields vanish, so later fields move up); the column name is the line's
   last field. Consecutive value lines with the same x make one row, values in line order. */
#include <new>

#include "tlclocale_cxx.h"
#include "tlguard_cxx.h"
#include "tlmx.h"
#include "tlmx_cxx.h"
#include "tlmx_internal.h"
#include "tlobj_cxx.h"
#include "tlparam.h"
#include "tlspctof.h"
#include "tlstrm.h"
#include "tlstrm_cxx.h"
#include "tltree.h"

namespace {


/* The conversion keeps every bit of x and of the values (the text is read back at once). */
constexpr const char *kExactFormat = "%.17g";

bool is_value_line(const std::string &line)
{
    return !line.empty() && line[0] == 'S';
}

/* First non-empty line starts "A!". */
bool has_sim_start(tlstrm *s)
{
    std::string line;
    return tlmxfile::next_line(s, line) && line.compare(0, 2, "A!") == 0;
}

/* Replaces blanks by '.' in every string of the tree. */
void dot_blanks(tlTree *t)
{
    tlTreeItem *h = nullptr;
    for (char *name = tlTreeFirstStr(t, &h); name; name = tlTreeNextStr(&h))
        for (char *p = name; *p; ++p)
            if (*p == ' ' || *p == '\t')
                *p = '.';
}

enum class ValueLine { end, malformed, read };

/* The next value line into `line`: its fields (`f`, viewing `line`) and its x. Malformed when it
   has no x field. */
ValueLine next_value_line(tlstrm *s, std::string &line, std::vector<std::string_view> &f,
                          double &x)
{
    while (tlmxfile::next_line(s, line)) {
        if (!is_value_line(line))
            continue;
        f = tl::split_tokens(line, "!", nullptr);
        if (f.size() < 2)
            return ValueLine::malformed;
        x = tlspcatof(std::string(f[1]).c_str());
        return ValueLine::read;
    }
    return ValueLine::end;
}

/* The header scan of getsimhdr, the stream positioned after the first line. */
tlTree *scan_header(tlstrm *s)
{
    tl::owned<tlTree> hdr;
    std::string line;
    std::vector<std::string_view> f;
    double x = 0.0, x0 = 0.0;
    ValueLine got;
    while ((got = next_value_line(s, line, f, x)) == ValueLine::read) {
        if (!hdr) {
            x0 = x;
            hdr.reset(tlParamMake("Time"));
            if (!hdr)
                throw std::bad_alloc();
        } else if (x != x0) {
            break;
        }
        if (!tlmxfile::append_str(hdr.get(), f.back()))
            throw std::bad_alloc();
    }
    if (got == ValueLine::malformed)
        return nullptr;
    if (hdr)
        dot_blanks(hdr.get());
    return hdr.release();
}

/* Numeric table text of the listing: header line, then one row per run of equal x. False when
   a value line has no x field. */
bool convert(tlstrm *s, tlTree *hdr, std::string &out)
{
    tlTreeItem *h = nullptr;
    for (char *name = tlTreeFirstStr(hdr, &h); name; name = tlTreeNextStr(&h)) {
        out += name;
        out += '\t';
    }
    out += '\n';
    std::string line;
    std::vector<std::string_view> f;
    bool first = true;
    double x = 0.0, xprev = 0.0;
    ValueLine got;
    while ((got = next_value_line(s, line, f, x)) == ValueLine::read) {
        if (first || x != xprev) {
            out += '\n';
            tlmxfile::append_double(out, x, kExactFormat);
        }
        first = false;
        xprev = x;
        const double v = f.size() > 3 ? tlspcatof(std::string(f[3]).c_str()) : 0.0;
        out += '\t';
        tlmxfile::append_double(out, v, kExactFormat);
    }
    return got == ValueLine::end;
}

} // namespace

char *getsimfile_S(int64_t j, tlTree *hdr, const char *sfx, double x, double v)
{
    return tl::guarded(static_cast<char *>(nullptr), [&]() -> char * {
        const char *format = tlLG12();
        const char *suffix = sfx ? sfx : "";
        char num[32];
        tl::snprintf_c(num, sizeof num, "%ld", static_cast<long>(j));
        tl::owned_mem<char> name(hdrid(hdr, j));
        if (!name)
            return nullptr;
        std::string line = "S!";
        tlmxfile::append_double(line, x, format);
        line.append("!").append(num).append(suffix).append("!");
        tlmxfile::append_double(line, v, format);
        line.append("!").append(name.get()).append(suffix).append("!");
        return tl::dup(line);
    });
}

char *tlmx_printsim(tlmx *m)
{
    if (!m)
        return nullptr;
    return tl::guarded(static_cast<char *>(nullptr), [&]() -> char * {
        std::string out = "A!Time!Node!Potential!NodeName!\n";
        for (int64_t i = 0; i < m->rows; ++i) {
            const double x = _tlmx_peek(m, i, 0).re;
            for (int64_t j = 1; j < m->cols; ++j) {
                const tlcmplx v = _tlmx_peek(m, i, j);
                for (int part = 0; part < (m->cmplx ? 2 : 1); ++part) {
                    tl::owned_mem<char> line(getsimfile_S(j, m->header, part ? "_i" : nullptr,
                                                         x, part ? v.im : v.re));
                    if (!line)
                        return nullptr;
                    out += line.get();
                    out += '\n';
                }
            }
        }
        return tl::dup(out);
    });
}

tlTree *getsimhdr(tlstrm *s)
{
    if (!s)
        return nullptr;
    return tlmxfile::from_start<tlTree>(
        s, [&]() -> tlTree * { return has_sim_start(s) ? scan_header(s) : nullptr; });
}

tlstrm *getsimstrm(tlstrm *s)
{
    tl::owned<tlTree> hdr(getsimhdr(s));
    if (!hdr)
        return nullptr;
    return tlmxfile::from_start<tlstrm>(s, [&]() -> tlstrm * {
        std::string text;
        return convert(s, hdr.get(), text) ? tlmxfile::to_stream(text) : nullptr;
    });
}
