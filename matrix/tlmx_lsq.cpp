/* tlmx: least squares, LU factor, inverse and solve, condition number and pseudo-inverse. */
#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "tlcmplx.h"
#include "tlmx.h"
#include "tlmx_cxx.h"
#include "tlmx_internal.h"
#include "tlmx_lapack_cxx.h"
#include "tlobj.h"
#include "tlobj_cxx.h"

namespace {

namespace lp = tl::lapack;
using lp::cdouble;

int64_t entry_size(const tlmx *m)
{
    return m->cmplx ? 16 : 8;
}

int32_t *pivots(tlmx *m)
{
    return static_cast<int32_t *>(m->lupiv);
}

/* The matrix's array no longer holds its elements' old values: caches go, and LU factors it
   held are gone. */
void overwritten(tlmx *m)
{
    _tlmx_dropcaches(m);
    m->factored = 0;
    tlfree(m->lupiv);
    m->lupiv = nullptr;
    m->npiv = 0;
}

/* Gives m at least `rows` rows (the new ones zero) in lpk storage. */
bool grow_rows(tlmx *m, int64_t rows)
{
    if (m->rows >= rows)
        return true;
    return _tlmx_grow(m, rows - 1, m->cols - 1) && _tlmx_lpka(m);
}

/* Copies the first `rows` rows of each column of the lpk matrix src into dst (same kind of
   entries), dst's remaining rows set to 0. */
void copy_rows(tlmx *dst, const tlmx *src, int64_t rows)
{
    const int64_t es = entry_size(dst);
    std::memset(dst->data, 0, es * dst->rows * dst->cols);
    for (int64_t c = 0; c < dst->cols && c < src->cols; c++)
        std::memcpy(static_cast<char *>(dst->data) + es * c * dst->rows,
                    static_cast<const char *>(src->data) + es * c * src->rows, es * rows);
}

template <class T>
int64_t gels(char trans, tlmx *a, T *b, int64_t ldb, int64_t nrhs)
{
    return lp::gels(trans, a->rows, a->cols, nrhs, static_cast<T *>(a->data), a->rows, b, ldb);
}

/* Root-mean-square relative magnitude error of A x X against B over rows start.., per column of
   B, divided by the column's magnitude range; NULL when memory is short. */
tlmx *fit_residual(tlmx *a, tlmx *b, tlmx *x, int64_t start)
{
    tl::owned<tlmx> ax(tlmx_mul(a, x));
    tl::owned<tlmx> r(tlmx_newlpk(b->cols, 1, 0, nullptr));
    if (!ax || !r)
        return nullptr;
    const int64_t s = std::max<int64_t>(0, start);
    for (int64_t i = 0; i < b->cols; i++) {
        double lo = tlcmplx_mag(_tlmx_peek(b, s, i)), hi = lo, sum = 0;
        for (int64_t j = s; j < b->rows; j++) {
            const double want = tlcmplx_mag(_tlmx_peek(b, j, i));
            const double got = tlcmplx_mag(_tlmx_peek(ax.get(), j, i));
            lo = std::min(lo, want);
            hi = std::max(hi, want);
            const double d = want != 0 ? want : got != 0 ? 0.01 * got : 1e-6;
            sum += ((want - got) / d) * ((want - got) / d);
        }
        static_cast<double *>(r->data)[i] = std::sqrt(sum / static_cast<double>(a->rows)) / (hi - lo);
    }
    return r.release();
}

} // namespace

int64_t _tlmx_lsq(tlmx *a, tlmx *b, const char *trans)
{
    if (!a || !b || a->cmplx != b->cmplx || !_tlmx_lpka(a) || !_tlmx_lpka(b))
        return 0;
    const char t = static_cast<char>(std::toupper(static_cast<unsigned char>(trans ? trans[0] : 'N')));
    if (t != 'N' && t != (a->cmplx ? 'C' : 'T'))
        return 0;
    const int64_t m = a->rows, n = a->cols, ldb = std::max(m, n), nrhs = b->cols;
    if (b->rows != (t == 'N' ? m : n) || !lp::entries_ok(ldb, nrhs))
        return 0;
    /* Solved in a copy of B with room for the solution; B takes it only on success. */
    tl::owned<tlmx> x(tlmx_newlpk(ldb, nrhs, b->cmplx, nullptr));
    if (!x)
        return 0;
    copy_rows(x.get(), b, b->rows);
    const int64_t info = a->cmplx ? gels(t, a, static_cast<cdouble *>(x->data), ldb, nrhs)
                                  : gels(t, a, static_cast<double *>(x->data), ldb, nrhs);
    if (info != lp::kBadArg && info != lp::kNoMemory)
        overwritten(a);
    if (info != 0 || !grow_rows(b, ldb))
        return 0;
    copy_rows(b, x.get(), ldb);
    _tlmx_dropcaches(b);
    return 1;
}

tlmx *tlmx_lsqgetsol2(tlmx *a, tlmx *b, tlmx **resid, int64_t start, int64_t svd)
{
    if (resid)
        *resid = nullptr;
    if (!a || !b)
        return nullptr;
    tl::owned<tlmx> a2(tlmx_dup(a)), b2(tlmx_dup(b));
    if (!a2 || !b2)
        return nullptr;
    if (!(svd ? _tlmx_svdsolve(a2.get(), b2.get()) : _tlmx_lsq(a2.get(), b2.get(), nullptr)))
        return nullptr;
    /* The solved copy is lpk with at least cols(A) rows. */
    tl::owned<tlmx> x(tlmx_newlpk(a->cols, b->cols, b2->cmplx, nullptr));
    if (!x)
        return nullptr;
    copy_rows(x.get(), b2.get(), a->cols);
    if (resid)
        *resid = fit_residual(a, b, x.get(), start);
    return x.release();
}

tlmx *tlmx_lsqgetsol(tlmx *a, tlmx *b, tlmx **resid, int64_t start)
{
    return tlmx_lsqgetsol2(a, b, resid, start, 0);
}

int64_t _tlmx_lufac(tlmx *a)
{
    if (!a || !_tlmx_lpka(a))
        return 0;
    if (a->factored)
        return 1;
    tlfree(a->lupiv);
    a->npiv = 0;
    const int64_t mn = std::min(a->rows, a->cols);
    /* 8-byte entries, of which LAPACK fills the first mn 32-bit pivots. */
    a->lupiv = tlcalloc(mn + 1, 8);
    if (!a->lupiv) {
        lp::register_abort("_tlmx_lufac");
        return 0;
    }
    a->npiv = mn + 1;
    const int64_t info =
        a->cmplx ? lp::getrf(a->rows, a->cols, static_cast<cdouble *>(a->data), a->rows, pivots(a))
                 : lp::getrf(a->rows, a->cols, static_cast<double *>(a->data), a->rows, pivots(a));
    if (info == lp::kBadArg)
        return 0;
    _tlmx_dropcaches(a);
    if (info != 0)
        return 0;
    a->factored = 1;
    return 1;
}

int64_t _tlmx_lufacinv(tlmx *a)
{
    if (!a || a->rows != a->cols || !_tlmx_lufac(a))
        return 0;
    const int64_t n = a->rows;
    const int64_t info = a->cmplx
                             ? lp::getri(n, static_cast<cdouble *>(a->data), n, pivots(a))
                             : lp::getri(n, static_cast<double *>(a->data), n, pivots(a));
    if (info != 0)
        return 0;
    overwritten(a);
    return 1;
}

int64_t tlmx_inv(tlmx *m)
{
    if (!m || m->rows != m->cols)
        return 0;
    if (m->kind == TLMX_SPARSE)
        return invspmx(m);
    if (!_tlmx_lpka(m))
        return 0;
    if (m->factored)
        return _tlmx_lufacinv(m);
    /* Inverted in a copy, so that a singular matrix keeps its values. */
    tl::owned<tlmx> c(tlmx_newlpk(m->rows, m->cols, m->cmplx, nullptr));
    if (!c)
        return 0;
    copy_rows(c.get(), m, m->rows);
    if (!_tlmx_lufacinv(c.get()))
        return 0;
    copy_rows(m, c.get(), m->rows);
    overwritten(m);
    return 1;
}

int64_t _tlmx_lufacsolve(tlmx *a, tlmx *b)
{
    if (!a || !b || a->rows != a->cols || b->rows != a->rows || a->cmplx != b->cmplx)
        return 0;
    if (!_tlmx_lufac(a) || !_tlmx_lpka(b))
        return 0;
    const int64_t n = a->rows;
    const int64_t info =
        a->cmplx ? lp::getrs(a->lutrans, n, b->cols, static_cast<const cdouble *>(a->data), n,
                             pivots(a), static_cast<cdouble *>(b->data), n)
                 : lp::getrs(a->lutrans, n, b->cols, static_cast<const double *>(a->data), n,
                             pivots(a), static_cast<double *>(b->data), n);
    if (info != 0)
        return 0;
    _tlmx_dropcaches(b);
    return 1;
}

int64_t _tlmx_lusolve(tlmx *a, tlmx *b)
{
    if (!a || !b || a->rows != b->rows || a->cmplx != b->cmplx || !_tlmx_lpka(a) || !_tlmx_lpka(b))
        return 0;
    if (a->rows != a->cols)
        return _tlmx_lsq(a, b, nullptr);
    const int64_t n = a->rows;
    auto piv = tl::calloc_array<int32_t>(n);
    if (!piv)
        return 0;
    const int64_t info =
        a->cmplx ? lp::gesv(n, b->cols, static_cast<cdouble *>(a->data), n, piv.get(),
                            static_cast<cdouble *>(b->data), n)
                 : lp::gesv(n, b->cols, static_cast<double *>(a->data), n, piv.get(),
                            static_cast<double *>(b->data), n);
    if (info == lp::kBadArg)
        return 0;
    overwritten(a);
    if (info != 0)
        return 0;
    _tlmx_dropcaches(b);
    return 1;
}

double _tlmx_cond(tlmx *a)
{
    tlmx *s = tlmx_svds(a);
    if (!s)
        return -1.0;
    double lo = 0, hi = 0;
    for (int64_t i = 0; i < std::min(s->rows, s->cols); i++) {
        const double g = tlcmplx_mag(tlmx_cval(s, i, i));
        if (i == 0)
            lo = hi = g;
        else if (g < lo)
            lo = g;
        else if (g > hi)
            hi = g;
    }
    /* A zero smallest value is an infinite condition, the zero matrix's too. */
    return lo > 0 ? hi / lo : HUGE_VAL;
}

tlmx *_tlmx_svdinv(tlmx *a)
{
    tlmx *u = tlmx_svdu(a), *s = tlmx_svds(a), *vt = tlmx_svdvt(a);
    if (!u || !s || !vt)
        return nullptr;
    tl::owned<tlmx> v(tlmx_transpose(vt)), uh(tlmx_transpose(u));
    tl::owned<tlmx> sp(tlmx_newlpk(s->rows, s->rows, s->cmplx, nullptr));
    if (!v || !uh || !sp)
        return nullptr;
    /* Singular values at or below max(m, n) * eps * the largest are rounding noise of a rank
       deficiency, not information: left out, as exact zeros are (numpy's pinv and lstsq cut). */
    const double largest = s->rows > 0 ? tlcmplx_mag(tlmx_cval(s, 0, 0)) : 0.0;
    const double cut = static_cast<double>(std::max(a->rows, a->cols)) * DBL_EPSILON * largest;
    for (int64_t i = 0; i < s->rows; i++) {
        const tlcmplx g = tlmx_cval(s, i, i);
        if (tlcmplx_mag(g) > cut)
            tlmx_install(sp.get(), i, i, tlcmplx_div({1, 0}, g));
    }
    tl::owned<tlmx> vs(tlmx_mul(v.get(), sp.get()));
    return vs ? tlmx_mul(vs.get(), uh.get()) : nullptr;
}

int64_t _tlmx_svdsolve(tlmx *a, tlmx *b)
{
    if (!a || !b || b->rows != a->rows || (a->cmplx && !b->cmplx))
        return 0;
    tl::owned<tlmx> p(_tlmx_svdinv(a));
    if (!p)
        return 0;
    /* y = pinv(A) x B is cols(A) x cols(B), complex when B is (then B is complex too). */
    tl::owned<tlmx> y(tlmx_mul(p.get(), b));
    if (!y || !_tlmx_lpka(y.get()) || !_tlmx_lpka(b) || !grow_rows(b, y->rows))
        return 0;
    copy_rows(b, y.get(), y->rows);
    _tlmx_dropcaches(b);
    return 1;
}
