/* HSPICE listings: the tabular output blocks of a run, read into one matrix.

   The listing's first non-empty line starts with '*' and contains "HSPICE". A block runs from a
   line "x" to a line "y" (or the end): two header lines, then data lines. The first block gives
   the rows (all tokens of each data line); later blocks drop their x and extend the rows of the
   same position. Column names: after "time voltage", the node names of header line 2; after
   "time" alone, the rest of header line 1; otherwise (a sweep) token k of line 1 joined to
   token k-1 of line 2 with '_'. */
#include <new>

#include "tlmx.h"
#include "tlguard_cxx.h"
#include "tlmem_cxx.h"
#include "tlmx_internal.h"
#include "tlobj_cxx.h"
#include "tlparam.h"
#include "tlspctof.h"
#include "tlstrm.h"
#include "tlstrm_cxx.h"
#include "tltree.h"

namespace {

using Row = std::vector<std::string>;

bool is_hspice_start(tlstrm *s)
{
    std::string line;
    return tlmxfile::next_line(s, line) && line[0] == '*' &&
           line.find("HSPICE") != std::string::npos;
}

/* Appends a column name to the header; throws std::bad_alloc when it cannot be stored. */
void add_name(tlTree *hdr, std::string_view name)
{
    if (!tlmxfile::append_str(hdr, name))
        throw std::bad_alloc();
}

/* Appends this block's column names to the header. */
void add_names(tlTree *hdr, const std::vector<std::string_view> &h1,
               const std::vector<std::string_view> &h2)
{
    if (h1[0] == "time") {
        if (h1.size() > 1 && h1[1] == "voltage") {
            for (std::string_view name : h2)
                add_name(hdr, name);
        } else {
            for (size_t k = 1; k < h1.size(); ++k)
                add_name(hdr, h1[k]);
        }
        return;
    }
    for (size_t k = 1; k < h1.size() && k - 1 < h2.size(); ++k) {
        std::string name(h1[k]);
        name += '_';
        name += h2[k - 1];
        add_name(hdr, name);
    }
}

/* Moves past the next line "x"; false at the end of the text. Throws std::bad_alloc when memory
   ran short (a block would be missed). */
bool next_block(tlstrm *s)
{
    const int64_t shortages = tlmem_shortages();
    if (tl::owned_mem<char>(getnextlishdrline(s, "x")))
        return true;
    if (tlmem_shortages() != shortages)
        throw std::bad_alloc();
    return false;
}

/* Reads the blocks into rows and header; false when a block's header is cut off. */
bool read_blocks(tlstrm *s, std::vector<Row> &rows, tl::owned<tlTree> &hdr)
{
    bool first_block = true;
    while (next_block(s)) {
        std::string line1, line2;
        if (!tlmxfile::next_line(s, line1))
            return false;
        std::vector<std::string_view> h1 = tl::split_tokens(line1, nullptr, nullptr);
        if (h1.empty())
            return false;
        tlmxfile::next_line(s, line2);
        std::vector<std::string_view> h2 = tl::split_tokens(line2, nullptr, nullptr);
        if (!hdr) {
            hdr.reset(tlParamMake(std::string(h1[0]).c_str()));
            if (!hdr)
                throw std::bad_alloc();
        }
        add_names(hdr.get(), h1, h2);
        size_t pos = 0;
        std::string line;
        while (tlmxfile::next_line(s, line) && line != "y") {
            std::vector<std::string_view> tok = tl::split_tokens(line, nullptr, nullptr);
            if (tok.empty())
                continue;
            if (first_block)
                rows.emplace_back(tok.begin(), tok.end());
            else if (pos < rows.size())
                rows[pos].insert(rows[pos].end(), tok.begin() + 1, tok.end());
            ++pos;
        }
        first_block = false;
    }
    return true;
}

tlmx *make_matrix(const std::vector<Row> &rows, tl::owned<tlTree> &hdr)
{
    if (rows.empty())
        return nullptr;
    tl::owned<tlmx> m(tlmx_newlpk(static_cast<int64_t>(rows.size()),
                                  static_cast<int64_t>(rows[0].size()), 0, nullptr));
    if (!m)
        return nullptr;
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t j = 0; j < rows[i].size(); ++j)
            if (!tlmx_installr(m.get(), static_cast<int64_t>(i), static_cast<int64_t>(j),
                               tlspcatof(rows[i][j].c_str())))
                return nullptr;
    if (hdr && tlmx_hdrinstall(m.get(), hdr.get()))
        hdr.release();
    return m.release();
}

} // namespace

char *getnextlishdrline(tlstrm *s, const char *text)
{
    if (!s || !text)
        return nullptr;
    return tl::guarded(static_cast<char *>(nullptr), [&]() -> char * {
        std::string line;
        while (tlmxfile::next_line(s, line))
            if (line == text)
                return tlstrdup(text);
        return nullptr;
    });
}

tlmx *getlismx(tlstrm *s)
{
    if (!s)
        return nullptr;
    return tlmxfile::from_start<tlmx>(s, [&]() -> tlmx * {
        if (!is_hspice_start(s))
            return nullptr;
        std::vector<Row> rows;
        tl::owned<tlTree> hdr;
        return read_blocks(s, rows, hdr) ? make_matrix(rows, hdr) : nullptr;
    });
}
