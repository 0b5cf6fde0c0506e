/* Elementary matrix arithmetic: sums, scalar products, products, conjugate transposes, unit
   matrices, column deletion, diagonals. Every element goes through the element access. */
#include "tlmx.h"

#include <set>

#include "tlguard_cxx.h"
#include "tlmem.h"
#include "tlmx_internal.h"
#include "tlobj_cxx.h"
#include "tlspctof.h"

namespace {

// Combines and rewrites matrices element by element, reading with tlmx_cval and writing with
// tlmx_install or tlmx_add, so the loops need no knowledge of the storage kind. Such reads have
// effects: they make absent elements in sparse and table operands and record indexes on symbolic
// ones. Functions that build a matrix return null when the shapes do not fit or it cannot be made.
// The scaling functions share one in-place loop that can spare a column.
bool is_zero(tlcmplx z)
{
    return z.re == 0.0 && z.im == 0.0;
}

/* Replaces every element but those of column `skip` by op(element). */
template <class Op>
void map_in_place(tlmx *m, int64_t skip, Op op)
{
    if (!m)
        return;
    // The indexes stay inside the matrix, so the installs cannot grow it or change its storage
    // kind during the loop.
    for (int64_t r = 0; r < m->rows; ++r)
        for (int64_t c = 0; c < m->cols; ++c)
            if (c != skip)
                tlmx_install(m, r, c, op(tlmx_cval(m, r, c)));
}

} // namespace

tlmx *tlmx_addmx(tlmx *a, tlmx *b)
{
    if (!a || !b || a->rows != b->rows || a->cols != b->cols)
        return nullptr;
    tlmx *s = tlmx_newlpk(a->rows, a->cols, a->cmplx || b->cmplx, nullptr);
    if (!s)
        return nullptr;
    for (int64_t i = 0; i < a->rows; ++i)
        for (int64_t j = 0; j < a->cols; ++j) {
            tlcmplx v = tlcmplx_add(tlmx_cval(a, i, j), tlmx_cval(b, i, j));
            // A zero sum is skipped because the new matrix already reads as zero there; a NaN does
            // not count as zero and is stored.
            if (!is_zero(v))
                tlmx_add(s, i, j, v);
        }
    return s;
}

void _tlmx_scalmul(tlmx *m, int64_t skip, tlcmplx f)
{
    map_in_place(m, skip, [f](tlcmplx v) { return tlcmplx_mul(v, f); });
}

void tlmx_scalmul(tlmx *m, tlcmplx f)
{
    // No column has index -1, so none is spared.
    _tlmx_scalmul(m, -1, f);
}

void tlmx_scalmul1(tlmx *m, tlcmplx f)
{
    // Column 0 is spared: with f = 10 a row {2, 3} becomes {2, 30}.
    _tlmx_scalmul(m, 0, f);
}

void tlmx_scalmulr(tlmx *m, double f)
{
    _tlmx_scalmul(m, -1, {f, 0.0});
}

void tlmx_scalmulr1(tlmx *m, double f)
{
    _tlmx_scalmul(m, 0, {f, 0.0});
}

void tlmx_addall(tlmx *m, tlcmplx v)
{
    // Every element is installed, so a sparse matrix ends up with all its elements stored.
    map_in_place(m, -1, [v](tlcmplx e) { return tlcmplx_add(e, v); });
}

tlmx *tlmx_mul(tlmx *a, tlmx *b)
{
    // The inner dimensions must agree: 2 x 3 times 3 x 4 gives 2 x 4.
    if (!a || !b || a->cols != b->rows)
        return nullptr;
    /* One complex operand: both are worked on as complex copies. */
    tl::owned<tlmx> ca, cb;
    if (a->cmplx != b->cmplx) {
        ca.reset(_tlmx_copy(a, a->kind, 1));
        cb.reset(_tlmx_copy(b, b->kind, 1));
        if (!ca || !cb)
            return nullptr;
    }
    tlmx *x = ca ? ca.get() : a;
    tlmx *y = cb ? cb.get() : b;
    // After the step above x and y are both real or both complex, so x alone decides the kind of
    // the result. The result gets the parent of a.
    tlmx *p = tlmx_newlpk(x->rows, y->cols, x->cmplx, a->hdr.parent);
    if (!p)
        return nullptr;
    for (int64_t i = 0; i < x->rows; ++i)
        for (int64_t j = 0; j < x->cols; ++j) {
            tlcmplx aij = tlmx_cval(x, i, j);
            // A zero factor skips the whole row j of y. As a consequence, zero times NaN or
            // infinity adds nothing instead of giving NaN.
            if (is_zero(aij))
                continue;
            for (int64_t k = 0; k < y->cols; ++k) {
                tlcmplx bjk = tlmx_cval(y, j, k);
                // Products are summed into p(i, k) over all j, which relies on p starting out as
                // zeros.
                if (!is_zero(bjk))
                    tlmx_add(p, i, k, tlcmplx_mul(aij, bjk));
            }
        }
    return p;
}

tlmx *tlmx_transpose(tlmx *m)
{
    if (!m)
        return nullptr;
    // A square result gets sparse storage, where making an element can fail; hence the check on
    // each install below.
    tlmx *t = tlmx_new(m->cols, m->rows, m->cmplx, nullptr);
    if (!t)
        return nullptr;
    for (int64_t i = 0; i < m->rows; ++i)
        for (int64_t j = 0; j < m->cols; ++j) {
            tlcmplx v = tlmx_cval(m, i, j);
            // Leaving out zeros keeps them from taking up elements in sparse storage. The row
            // {1+2i, 3} becomes the column {1-2i, 3}.
            if (!is_zero(v) && !tlmx_install(t, j, i, tlcmplx_conj(v))) {
                tlDestroy(t);
                return nullptr;
            }
        }
    return t;
}

tlmx *tlmx_conj(tlmx *m)
{
    if (!m)
        return nullptr;
    // A real matrix is its own conjugate, but the caller still gets a separate matrix, as in the
    // complex case.
    if (!m->cmplx)
        return tlmx_dup(m);
    tlmx *c = tlmx_newlpk(m->rows, m->cols, 1, nullptr);
    if (!c)
        return nullptr;
    for (int64_t i = 0; i < m->rows; ++i)
        for (int64_t j = 0; j < m->cols; ++j)
            tlmx_install(c, i, j, tlcmplx_conj(tlmx_cval(m, i, j)));
    return c;
}

tlmx *tlmx_unitmx3(int64_t rows, int64_t cols, tlcmplx v)
{
    tlmx *u = tlmx_newlpk(rows, cols, 0, nullptr);
    if (!u)
        return nullptr;
    // The diagonal ends with the shorter dimension: a 2 x 4 matrix gets (0, 0) and (1, 1).
    const int64_t n = rows < cols ? rows : cols;
    for (int64_t i = 0; i < n; ++i)
        tlmx_installr(u, i, i, v.re);
    return u;
}

tlmx *tlmx_unitmx2(int64_t rows, int64_t cols)
{
    return tlmx_unitmx3(rows, cols, {1.0, 0.0});
}

tlmx *tlmx_unitmx(int64_t n)
{
    return tlmx_unitmx3(n, n, {1.0, 0.0});
}

tlmx *tlmx_delcols(tlmx *m, tlmx *d)
{
    // Requiring fewer indexes than columns guarantees that at least one column is left, whatever
    // the indexes are.
    if (!m || !d || d->rows >= m->cols)
        return nullptr;
    return tl::guarded(static_cast<tlmx *>(nullptr), [&]() -> tlmx * {
        /* Only distinct indexes of existing columns delete a column. */
        std::set<int64_t> gone;
        for (int64_t i = 0; i < d->rows; ++i) {
            int64_t c = 0;
            if (tldbl2i64(tlmx_cval(d, i, 0).re, 0, m->cols - 1, &c))
                gone.insert(c);
        }
        // With 4 columns and the indexes 1, 1 and 9 in d, only column 1 goes, and the result has 3
        // columns.
        tlmx *r = tlmx_newlpk(m->rows, m->cols - static_cast<int64_t>(gone.size()), m->cmplx,
                              nullptr);
        if (!r)
            return nullptr;
        for (int64_t i = 0; i < m->rows; ++i) {
            // k advances on kept columns only, so they close up in their old order.
            int64_t k = 0;
            for (int64_t c = 0; c < m->cols; ++c)
                if (!gone.count(c))
                    tlmx_install(r, i, k++, tlmx_cval(m, i, c));
        }
        return r;
    });
}

tlcmplx *tlmx_diag(tlmx *m)
{
    if (!m || m->rows != m->cols)
        return nullptr;
    // The array passes to the caller; for a real matrix the imaginary parts are 0.
    tlcmplx *d = static_cast<tlcmplx *>(tlcalloc(m->rows, sizeof(tlcmplx)));
    if (!d)
        return nullptr;
    for (int64_t i = 0; i < m->rows; ++i)
        d[i] = tlmx_cval(m, i, i);
    return d;
}
