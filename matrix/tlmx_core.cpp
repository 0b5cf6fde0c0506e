/* The matrix record: creation in the three storage kinds, growth into table storage, copying,
   conversion between kinds and destruction. */
#include "tlmx.h"

#include <cstring>
#include <map>
#include <new>
#include <utility>

#include "tlguard_cxx.h"
#include "tlmem.h"
#include "tlmx_cxx.h"
#include "tlmx_internal.h"
#include "tlobj_cxx.h"
#include "wkqsparse.h"
#include "wkqsparse_cxx.h"

namespace {

/* A table-storage cell: value first, so its address is the element's value address. */
struct Cell {
    // Both parts exist even in a real matrix, where the second stays 0 and is not read.
    double v[2]; /* re, im */
    // Row and column count from 0 and repeat the key, whose order is column first.
    int64_t row;
    int64_t col;
};
/* Cells ordered by column, then row. */
using CellKey = std::pair<int64_t, int64_t>;
using CellTable = std::map<CellKey, Cell>;

// The data pointer is untyped and only m->kind tells what it points to, so cells and sparse may be
// called only after checking the kind.
CellTable *cells(const tlmx *m) { return static_cast<CellTable *>(m->data); }
wkqSpMatrix *sparse(const tlmx *m) { return static_cast<wkqSpMatrix *>(m->data); }
int64_t width(const tlmx *m) { return m->cmplx ? 2 : 1; }

/* Calls f(row, col, value) for every element the storage holds: every entry of lpk storage, the
   elements or cells made so far of sparse and table storage. */
template <class F>
void for_each_entry(const tlmx *m, F &&f)
{
    if (!m->data)
        return;
    switch (m->kind) {
    case TLMX_LPK: {
        const double *a = static_cast<const double *>(m->data);
        const int64_t w = width(m);
        // Columns lie one after the other, with the two parts of a complex value side by side. In
        // a complex matrix of 3 rows, element (1, 2) starts at double (1 + 2 * 3) * 2 = 14.
        for (int64_t c = 0; c < m->cols; ++c)
            for (int64_t r = 0; r < m->rows; ++r)
                f(r, c, a + (r + c * m->rows) * w);
        break;
    }
    case TLMX_SPARSE:
        // The sparse library takes a plain function and a context pointer, so f travels through
        // the context. Its indexes start at 1 and are shifted back to 0 here.
        wkq_spForEachElement(
            sparse(m),
            [](void *ctx, int64_t r, int64_t c, const double *v) {
                (*static_cast<F *>(ctx))(r - 1, c - 1, v);
            },
            &f);
        break;
    case TLMX_TABLE:
        for (const auto &kv : *cells(m))
            f(kv.second.row, kv.second.col, kv.second.v);
        break;
    default:
        break;
    }
}

tlcmplx value_at(const tlmx *m, const double *v)
{
    // The second double is read only for a complex matrix, since in real lpk storage it is the
    // next element or lies past the end.
    return {v[0], m->cmplx ? v[1] : 0.0};
}

/* Writes v into element (r, c) of a matrix that is being built (no growth, no caches). */
bool put(tlmx *dst, int64_t r, int64_t c, tlcmplx v)
{
    double *p = _tlmx_slot(dst, r, c, 1);
    if (!p)
        return false;
    p[0] = v.re;
    if (dst->cmplx)
        p[1] = v.im;
    return true;
}

/* Copies every element of src that is not exactly zero (NaN counts as non-zero). */
bool copy_nonzero(tlmx *dst, const tlmx *src)
{
    // The walk cannot be stopped early, so after the first failed write this flag turns the
    // remaining calls into no-ops.
    bool ok = true;
    for_each_entry(src, [&](int64_t r, int64_t c, const double *v) {
        tlcmplx z = value_at(src, v);
        if (ok && !(z.re == 0.0 && z.im == 0.0))
            ok = put(dst, r, c, z);
    });
    return ok;
}

/* Copies the marked triangle of a square src, zeros included. */
bool copy_triangle(tlmx *dst, const tlmx *src)
{
    for (int64_t r = 0; r < src->rows; ++r) {
        // In a 4 x 4 matrix, row 2 covers columns 0 to 2 for the lower type and 2 to 3 for the
        // upper. Elements in the other triangle are not carried over.
        int64_t c0 = src->type == TLMX_TYPE_LOWER ? 0 : r;
        int64_t c1 = src->type == TLMX_TYPE_LOWER ? r : src->cols - 1;
        for (int64_t c = c0; c <= c1; ++c)
            if (!put(dst, r, c, _tlmx_peek(src, r, c)))
                return false;
    }
    return true;
}

void release_data(tlmx *m)
{
    if (!m->data)
        return;
    // The kind must still be the one the data was made with, so data has to be released before the
    // kind is overwritten.
    switch (m->kind) {
    case TLMX_SPARSE:
        wkq_spDestroy(sparse(m));
        break;
    case TLMX_TABLE:
        delete cells(m);
        break;
    default:
        tlfree(m->data);
        break;
    }
    m->data = nullptr;
}

/* Releases every member of the record, keeping the record. */
void release_members(tlmx *m)
{
    // Pointers are cleared as they are released, so the record can be refilled by take_contents or
    // destroyed later without a second release.
    tlfree(m->lupiv);
    m->lupiv = nullptr;
    m->npiv = 0;
    _tlmx_dropcaches(m);
    tlDestroy(m->spdata);
    tlDestroy(m->minmax);
    tlDestroy(m->idxvec);
    m->spdata = nullptr;
    m->minmax = m->idxvec = nullptr;
    release_data(m);
    tlDestroy(m->header);
    tlDestroy(m->sprowcolmap);
    tlDestroy(m->ddesc);
    m->header = m->sprowcolmap = m->ddesc = nullptr;
    _tlmx_symclear(m);
    tlDestroy(m->userparams);
    m->userparams = nullptr;
}

void destroy_mx(void *obj)
{
    tlmx *m = static_cast<tlmx *>(obj);
    release_members(m);
    tlfree(m);
}

/* Moves the contents of `from` into m, which keeps its address and its object header; `from`'s
   record is freed. With drop_header_objects the header's data extensions and children go too. */
void take_contents(tlmx *m, tlmx *from, bool drop_header_objects)
{
    // The old members must go first, because the struct copy below overwrites the only pointers to
    // them.
    release_members(m);
    // The header is set aside because the struct copy would replace it with the one of `from`.
    tlObj h = m->hdr;
    if (drop_header_objects) {
        tlDestroy(h.dataxt);
        tlDestroy(h.children);
        h.dataxt = h.children = nullptr;
    }
    *m = *from;
    m->hdr = h;
    // Only the bare record is freed: tlDestroy would also release the members that m has just
    // taken over.
    tlfree(from);
}

void *make_data(int64_t rows, int64_t cols, bool cmplx, uint32_t kind)
{
    switch (kind) {
    case TLMX_SPARSE:
        // One dimension is enough, as _tlmx_make admits only square matrices to sparse storage.
        return wkq_spCreate(rows, cmplx ? 1 : 0, nullptr);
    case TLMX_TABLE:
        // Without exceptions a shortage gives null, which _tlmx_make handles like a failure of the
        // other kinds.
        return new (std::nothrow) CellTable;
    default:
        // Checks that rows * cols fits 64 bits before it is computed. The division needs cols >=
        // 1, which _tlmx_make has ensured.
        if (rows > INT64_MAX / cols)
            return nullptr;
        return tlcalloc(rows * cols, cmplx ? 16 : 8);
    }
}

tlmx *new_filled(int64_t rows, int64_t cols, bool cmplx, tlcmplx v)
{
    tlmx *m = tlmx_newlpk(rows, cols, cmplx ? 1 : 0, nullptr);
    if (!m)
        return nullptr;
    double *a = static_cast<double *>(m->data);
    // The product cannot overflow, since make_data would have refused such a size.
    const int64_t n = rows * cols;
    for (int64_t i = 0; i < n; ++i) {
        if (cmplx) {
            a[2 * i] = v.re;
            a[2 * i + 1] = v.im;
        } else {
            a[i] = v.re;
        }
    }
    return m;
}

} // namespace

/* ---- module-internal ---- */

tlmx *_tlmx_make(int64_t rows, int64_t cols, int64_t cmplx, uint32_t kind, void *owner)
{
    // The range test relies on TLMX_SPARSE being the lowest and TLMX_TABLE the highest of the kind
    // values.
    if (rows < 1 || cols < 1 || kind < TLMX_SPARSE || kind > TLMX_TABLE)
        return nullptr;
    if (kind == TLMX_SPARSE && rows != cols)
        return nullptr;
    tlmx *m = tl::new_obj<tlmx>(destroy_mx);
    if (!m)
        return nullptr;
    tlObjInstallParent(m, owner);
    tlObjInstallTmplCode(m, 2);
    m->kind = kind;
    m->cmplx = cmplx ? 1 : 0;
    m->rows = rows;
    m->cols = cols;
    m->lutrans = 'N';
    m->data = make_data(rows, cols, m->cmplx, kind);
    if (!m->data) {
        // The destructor copes with a record that has no data yet, so a half-built matrix can go
        // the normal way.
        tlDestroy(m);
        return nullptr;
    }
    return m;
}

// The pointer leads into the matrix's own storage and is lost when that storage is released, for
// instance by a conversion. `create` makes no difference for lpk storage, where every element
// exists.
double *_tlmx_slot(const tlmx *m, int64_t row, int64_t col, int64_t create)
{
    if (!m || !m->data || row < 0 || col < 0 || row >= m->rows || col >= m->cols)
        return nullptr;
    switch (m->kind) {
    case TLMX_LPK:
        return static_cast<double *>(m->data) + (row + col * m->rows) * width(m);
    case TLMX_SPARSE:
        return create ? wkq_spGetElement(sparse(m), row + 1, col + 1)
                      : wkq_spFindElement(sparse(m), row + 1, col + 1);
    case TLMX_TABLE: {
        CellTable *t = cells(m);
        const CellKey key{col, row};
        if (!create) {
            auto it = t->find(key);
            return it == t->end() ? nullptr : it->second.v;
        }
        return tl::guarded(static_cast<double *>(nullptr), [&] {
            // An existing cell is returned unchanged and a new one starts at zero. Map nodes do
            // not move, so the pointer survives the addition of other cells.
            return t->try_emplace(key, Cell{{0.0, 0.0}, row, col}).first->second.v;
        });
    }
    default:
        return nullptr;
    }
}

tlcmplx _tlmx_peek(const tlmx *m, int64_t row, int64_t col)
{
    const double *p = _tlmx_slot(m, row, col, 0);
    return p ? value_at(m, p) : tlcmplx{0.0, 0.0};
}

int64_t _tlmx_isplaindense(const tlmx *m)
{
    // Direct reads of the array would bypass the recording of indexes, so a symbolic matrix does
    // not qualify.
    return (m && m->kind == TLMX_LPK && m->data && !m->symbolic) ? 1 : 0;
}

void _tlmx_dropcaches(tlmx *m)
{
    if (!m)
        return;
    tlDestroy(m->eigcache);
    tlDestroy(m->svdcache);
    m->eigcache = m->svdcache = nullptr;
}

int64_t _tlmx_grow(tlmx *m, int64_t row, int64_t col)
{
    // The largest index is refused because the size becomes index + 1, which would overflow.
    if (!m || row < 0 || col < 0 || row == INT64_MAX || col == INT64_MAX)
        return 0;
    if (row < m->rows && col < m->cols)
        return 1;
    // Table cells are found by key, so their matrix grows by changing its dimensions alone. The
    // position of an lpk element depends on the row count, so other kinds are moved to table
    // storage first.
    if (m->kind != TLMX_TABLE) {
        tlmx *t = _tlmx_make(m->rows, m->cols, m->cmplx, TLMX_TABLE, m->hdr.parent);
        if (!t)
            return 0;
        // The copy is built apart, so on failure m is still as it was.
        if (!copy_nonzero(t, m)) {
            tlDestroy(t);
            return 0;
        }
        // The flag would be overwritten by that of t. The indexes recorded so far are not kept:
        // take_contents clears them along with the header tree, the caches and the other members.
        uint8_t symbolic = m->symbolic;
        take_contents(m, t, true);
        m->symbolic = symbolic;
    }
    // Each dimension grows only as far as needed: index (5, 1) turns a 3 x 3 matrix into 6 x 3.
    if (row >= m->rows)
        m->rows = row + 1;
    if (col >= m->cols)
        m->cols = col + 1;
    return 1;
}

tlmx *_tlmx_copy(tlmx *m, uint32_t kind, int64_t forcecmplx)
{
    if (!m)
        return nullptr;
    tlmx *c = _tlmx_make(m->rows, m->cols, m->cmplx || forcecmplx, kind, m->hdr.parent);
    if (!c)
        return nullptr;
    // The triangle mark is honoured only for square matrices; with others every non-zero element
    // is copied.
    const bool triangle = (m->type == TLMX_TYPE_UPPER || m->type == TLMX_TYPE_LOWER) &&
                          c->rows == c->cols;
    bool ok = triangle ? copy_triangle(c, m) : copy_nonzero(c, m);
    if (ok)
        ok = _tlmx_copytrees(c, m) != 0;
    if (!ok) {
        tlDestroy(c);
        return nullptr;
    }
    c->fftdir = m->fftdir;
    c->twosided = m->twosided;
    c->type = m->type;
    c->interpol = m->interpol;
    /* A companion that cannot be held in this kind is dropped. */
    c->minmax = _tlmx_copy(m->minmax, kind, 0);
    c->idxvec = _tlmx_copy(m->idxvec, kind, 0);
    return c;
}

/* ---- interface ---- */

tlmx *tlmx_newlpk(int64_t rows, int64_t cols, int64_t cmplx, void *owner)
{
    return _tlmx_make(rows, cols, cmplx, TLMX_LPK, owner);
}

tlmx *tlmx_new(int64_t rows, int64_t cols, int64_t cmplx, void *owner)
{
    // Sparse storage holds only square matrices, so all other shapes get lpk storage.
    return _tlmx_make(rows, cols, cmplx, rows == cols ? TLMX_SPARSE : TLMX_LPK, owner);
}

tlmx *tlmx_new_val(int64_t rows, int64_t cols, tlcmplx v)
{
    return new_filled(rows, cols, true, v);
}

tlmx *tlmx_new_valr(int64_t rows, int64_t cols, double v)
{
    return new_filled(rows, cols, false, {v, 0.0});
}

int64_t tlmx_rowsize(tlmx *m)
{
    return m ? m->rows : 0;
}

int64_t tlmx_colsize(tlmx *m)
{
    return m ? m->cols : 0;
}

int64_t tlmx_IsSquare(tlmx *m)
{
    // A null matrix counts as square.
    return (!m || m->rows == m->cols) ? 1 : 0;
}

int64_t tlmx_IsCmplx(tlmx *m)
{
    return (m && m->cmplx) ? 1 : 0;
}

int64_t tlmx_IsFactored(tlmx *m)
{
    return (m && m->factored) ? 1 : 0;
}

uint32_t _tlmx_settype(tlmx *m, uint32_t type)
{
    if (!m)
        return 0;
    m->type = type;
    return type;
}

uint32_t _tlmx_type(tlmx *m)
{
    return m ? m->type : 0;
}

int64_t _tlmx_convert(tlmx *m, uint32_t kind)
{
    if (!m)
        return 0;
    if (m->kind == kind)
        return 1;
    tlmx *c = _tlmx_copy(m, kind, 0);
    if (!c)
        return 0;
    // The matrix keeps its address, header and children, so references to it stay good, but
    // element pointers taken earlier do not.
    take_contents(m, c, false);
    return 1;
}

tlmx *tlmx_dup(tlmx *m)
{
    return m ? _tlmx_copy(m, m->kind, 0) : nullptr;
}
