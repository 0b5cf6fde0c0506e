/* Numeric table files: the readers (stream, file, string), the column header and data-descriptor
   accessors, and the table-text writers. */
#include <cstdio>
#include <cstring>
#include <new>

#include "tlclocale_cxx.h"
#include "tlexpr.h"
#include "tlguard_cxx.h"
#include "tlmem_cxx.h"
#include "tlmx.h"
#include "tlmx_cxx.h"
#include "tlmx_internal.h"
#include "tlobj_cxx.h"
#include "tlparam.h"
#include "tlspctof.h"
#include "tlstrm.h"
#include "tlstrm_cxx.h"
#include "tltree.h"

namespace tlmxfile {

// Turns the text of numeric tables into matrices and matrices back into tab-separated text. The
// file and string readers make a stream and pass it to tlmx_readstrm, which parses the stream from
// getsimstrm if there is one, else takes the matrix from getlismx, else rewinds and parses the
// stream itself. Parsing collects all lines first, because the row count sets the size of the
// matrix. Header and descriptor trees belong to the matrix once installed.
bool next_line(tlstrm *s, std::string &line)
{
    return tl::strm_line(s, line);
}

bool append_str(tlTree *t, std::string_view text)
{
    const int64_t n = tlTreeCount(t);
    // The append is judged by the count, which must have risen by exactly one. The text is copied
    // into a string first because a view need not end in a zero byte.
    return t && tlTreeCount(tlTreeAppendStr(t, std::string(text).c_str())) == n + 1;
}

void append_double(std::string &out, double x, const char *format)
{
    char buf[128];
    int n = tl::snprintf_c(buf, sizeof buf, format, x);
    if (n < 0)
        return;
    // The result is the full length without the terminating zero: 127 characters still fit the
    // buffer, 128 take the second pass below.
    if (static_cast<size_t>(n) < sizeof buf) {
        out.append(buf, static_cast<size_t>(n));
        return;
    }
    // One byte more than the text for the terminating zero, which is left out again when
    // appending.
    std::string big(static_cast<size_t>(n) + 1, '\0');
    tl::snprintf_c(big.data(), big.size(), format, x);
    out.append(big.data(), static_cast<size_t>(n));
}

tlstrm *to_stream(std::string_view text)
{
    tlstrm *s = tlstrmMake(nullptr);
    if (s && tl::strm_append(s, text.data(), static_cast<int64_t>(text.size())) != 0) {
        // A partly filled stream is not handed out.
        tlDestroy(s);
        return nullptr;
    }
    return s;
}

} // namespace tlmxfile

namespace {

using Tokens = std::vector<std::string>;

/* Lines of a numeric table sorted into data rows, the descriptor and the header candidate. */
struct TableText {
    std::vector<Tokens> rows;
    // Both trees are held here until a matrix takes them, so an exception or early return frees
    // them.
    tl::owned<tlTree> header;
    tl::owned<tlTree> ddesc;
};

/* false when a line cannot be read: a header whose name is empty as a C text (a line that
   starts with a NUL byte). Throws std::bad_alloc when memory runs out. */
bool read_lines(tlstrm *s, TableText &t)
{
    std::string line;
    while (tlmxfile::next_line(s, line)) {
        std::vector<std::string_view> tok = tl::split_tokens(line, nullptr, nullptr);
        if (tok.empty())
            continue;
        const std::string first(tok[0]);
        // The first token alone decides what a line is; a data row may still hold other text
        // further on.
        if (_tlexprisdigitstr(first.c_str())) {
            t.rows.emplace_back(tok.begin(), tok.end());
        } else if (first.compare(0, 2, "##") == 0 && !t.ddesc) {
            // Only the first such line becomes the descriptor. A second one falls through to the
            // header branch and is used there if no header has been found yet.
            t.ddesc.reset(tlParamMake("datadescriptor"));
            tlParam *tag = tlParamAddSubParamType(t.ddesc.get(), "touchstonetag");
            if (!tag)
                throw std::bad_alloc();
            for (std::string_view v : tok)
                if (!tlmxfile::append_str(tag, v))
                    throw std::bad_alloc();
        } else if (!t.header) {
            if (first[0] == '\0')
                return false;
            // The first token names the tree and the others become its strings. Once a header
            // exists, further non-numeric lines are ignored.
            t.header.reset(tlParamMake(first.c_str()));
            if (!t.header)
                throw std::bad_alloc();
            for (size_t k = 1; k < tok.size(); ++k)
                if (!tlmxfile::append_str(t.header.get(), tok[k]))
                    throw std::bad_alloc();
        }
    }
    return true;
}

/* The numeric table reader proper. */
tlmx *read_numeric(tlstrm *s, int64_t cmplx)
{
    TableText t;
    if (!read_lines(s, t) || t.rows.empty())
        return nullptr;
    // The first row sets the column count. In complex mode its numbers are taken in pairs, so 4
    // numbers make 2 columns and an odd count is refused.
    int64_t n = static_cast<int64_t>(t.rows[0].size());
    if (cmplx) {
        if (n % 2)
            return nullptr;
        n /= 2;
    }
    tl::owned<tlmx> m(tlmx_newlpk(static_cast<int64_t>(t.rows.size()), n, cmplx ? 1 : 0, nullptr));
    if (!m)
        return nullptr;
    // Ownership is given up only when the matrix accepts the header. On a count mismatch the tree
    // is freed with t and the table is still read.
    if (t.header && tlmx_hdrinstall(m.get(), t.header.get()))
        t.header.release();
    if (t.ddesc)
        installdatadescriptor(m.get(), t.ddesc.release());
    for (size_t i = 0; i < t.rows.size(); ++i) {
        const Tokens &row = t.rows[i];
        // Rounds up, so a later complex row of 3 numbers gives 2 elements, the last with imaginary
        // part 0.
        const size_t count = cmplx ? (row.size() + 1) / 2 : row.size();
        for (size_t j = 0; j < count; ++j) {
            tlcmplx v{0.0, 0.0};
            if (cmplx) {
                v.re = tlspcatof(row[2 * j].c_str());
                if (2 * j + 1 < row.size())
                    v.im = tlspcatof(row[2 * j + 1].c_str());
            } else {
                v.re = tlspcatof(row[j].c_str());
            }
            // A row longer than the first makes the install grow the matrix into table storage; a
            // shorter one leaves its last elements at zero.
            if (!tlmx_install(m.get(), static_cast<int64_t>(i), static_cast<int64_t>(j), v))
                return nullptr;
        }
    }
    return m.release();
}

/* The table text of m. */
std::string table_text(tlmx *m, bool withhdr)
{
    std::string out;
    if (withhdr && m->header) {
        tlTreeItem *h = nullptr;
        for (char *name = tlTreeFirstStr(m->header, &h); name; name = tlTreeNextStr(&h)) {
            out += name;
            out += '\t';
        }
        out += '\n';
    }
    const char *format = tlLG12();
    for (int64_t i = 0; i < m->rows; ++i) {
        for (int64_t j = 0; j < m->cols; ++j) {
            // Peeking keeps printing from making elements in the matrix or recording indexes.
            tlcmplx v = _tlmx_peek(m, i, j);
            tlmxfile::append_double(out, v.re, format);
            // Every value is followed by a tab, the last of a row included. A complex element
            // takes two columns, the layout the reader expects in complex mode.
            out += '\t';
            if (m->cmplx) {
                tlmxfile::append_double(out, v.im, format);
                out += '\t';
            }
        }
        out += '\n';
    }
    return out;
}

/* Writes the whole text to the file; true only when every byte was written and the file closed
   without error. */
bool write_file(const std::string &text, const char *path, const char *mode)
{
    FILE *f = tlfopen(path, mode);
    if (!f)
        return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // The close stands first in the expression so that it runs even after a short write. Its
    // result matters because buffered data may reach the file only then.
    ok = (std::fclose(f) == 0) && ok;
    return ok;
}

} // namespace

/* ---- Reading ---- */

tlmx *tlmx_readstrm(tlstrm *s, int64_t cmplx)
{
    if (!s)
        return nullptr;
    return tl::guarded(static_cast<tlmx *>(nullptr), [&]() -> tlmx * {
        /* A listing test that ran short of memory cannot tell a listing from a table: fail
           rather than read a listing as a table. */
        const int64_t shortages = tlmem_shortages();
        tlstrm *sim = getsimstrm(s);
        if (sim) {
            // The derived stream is ours and is freed on return, while s stays with the caller.
            tl::owned<tlstrm> keep(sim);
            return read_numeric(sim, cmplx);
        }
        if (tlmem_shortages() != shortages)
            return nullptr;
        if (tlmx *m = getlismx(s))
            return m;
        if (tlmem_shortages() != shortages)
            return nullptr;
        // The attempts above may have moved the read position, so the table is read from the
        // start.
        tlstrm_rewind(s);
        return read_numeric(s, cmplx);
    });
}

tlmx *tlmx_readfile(const char *path, int64_t cmplx)
{
    if (!path)
        return nullptr;
    tl::owned<tlstrm> s(tlstrmFileName2Strm(path));
    return s ? tlmx_readstrm(s.get(), cmplx) : nullptr;
}

tlmx *tlmx_readstr(const char *text, int64_t cmplx)
{
    if (!text)
        return nullptr;
    tl::owned<tlstrm> s(tlstrmStr2Strm(text));
    return s ? tlmx_readstrm(s.get(), cmplx) : nullptr;
}

/* ---- Header and descriptors ---- */

tlTree *tlmx_hdr(tlmx *m)
{
    return m ? m->header : nullptr;
}

int64_t tlmx_hdrinstall(tlmx *m, tlTree *hdr)
{
    // On 0 the tree stays with the caller; on 1 it belongs to the matrix.
    if (!m || !hdr || tlTreeCount(hdr) != m->cols)
        return 0;
    // Installing the tree that is already there must not free it.
    if (m->header != hdr)
        tlDestroy(m->header);
    m->header = hdr;
    return 1;
}

tlTree *tlmx_datadescriptors(tlmx *m)
{
    return m ? m->ddesc : nullptr;
}

tlTree *tlmx_sprowcolmap(tlmx *m)
{
    return m ? m->sprowcolmap : nullptr;
}

tlTree *installdatadescriptor(tlmx *m, tlTree *dd)
{
    if (!m)
        return nullptr;
    // A null dd removes the present descriptor.
    if (m->ddesc != dd)
        tlDestroy(m->ddesc);
    m->ddesc = dd;
    return dd;
}

tlTree *touchstonetag(tlmx *m)
{
    return (m && m->ddesc) ? tlParamFind1(m->ddesc, "touchstonetag") : nullptr;
}

char *fmxtagtype(tlmx *m)
{
    tlTreeItem *h = nullptr;
    const char *value = tlParamFirstStr(touchstonetag(m), &h);
    if (!value)
        return nullptr;
    return tl::guarded(static_cast<char *>(nullptr), [&]() -> char * {
        std::vector<std::string_view> words = tl::split_tokens(value, nullptr, nullptr);
        // Gives a copy of the third word, which the caller frees, or null when there are fewer.
        return words.size() >= 3 ? tl::dup(words[2]) : nullptr;
    });
}

char *hdrid(tlTree *hdr, int64_t j)
{
    tlTreeItem *h = nullptr;
    int64_t k = 0;
    for (char *name = tlTreeFirstStr(hdr, &h); name; name = tlTreeNextStr(&h), ++k)
        if (k == j)
            return tlstrdup(name);
    // Past the last name the index itself serves as the name: j = 5 with three names gives "5".
    // Either way the caller gets a new string to free.
    char buf[32];
    tl::snprintf_c(buf, sizeof buf, "%ld", static_cast<long>(j));
    return tlstrdup(buf);
}

/* ---- Writing ---- */

char *tlmx_printhdr(tlmx *m, int64_t withhdr)
{
    if (!m)
        return nullptr;
    return tl::guarded(static_cast<char *>(nullptr),
                       [&] { return tl::dup(table_text(m, withhdr != 0)); });
}

char *tlmx_print(tlmx *m)
{
    return tlmx_printhdr(m, 0);
}

int64_t tlmx_printfn(tlmx *m, const char *path, const char *mode)
{
    if (!m || !path || !mode)
        return 0;
    return tl::guarded(INT64_C(0), [&]() -> int64_t {
        // The text is complete before the file is opened, so running out of memory while building
        // it leaves an existing file untouched.
        return write_file(table_text(m, true), path, mode) ? 1 : 0;
    });
}
