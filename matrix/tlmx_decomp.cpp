/* tlmx: singular value and eigen decompositions, cached on the matrix, and the matrix functions
   built on the eigen decomposition. */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "tlcmplx.h"
#include "tlmx.h"
#include "tlmx_lapack_cxx.h"
#include "tlobj.h"
#include "tlobj_cxx.h"

namespace {

namespace lp = tl::lapack;
using lp::cdouble;

/* Eigen cache: A = V x D x W. (The generalised form's B is not kept: the library builds no
   generalised decomposition.) */
struct tlmxeig {
    tlObj hdr;
    tlmx *v;
    tlmx *d;
    tlmx *w;
};

void destroy_eig(void *obj)
{
    auto *e = static_cast<tlmxeig *>(obj);
    tlDestroy(e->v);
    tlDestroy(e->d);
    tlDestroy(e->w);
    tlfree(e);
}

void destroy_svd(void *obj)
{
    auto *s = static_cast<tlmxsvd *>(obj);
    tlDestroy(s->u);
    tlDestroy(s->s);
    tlDestroy(s->vt);
    tlfree(s);
}

template <class T>
T *entries(tlmx *m)
{
    return static_cast<T *>(m->data);
}

template <class T>
tlmxsvd *compute_svd(tlmx *a)
{
    const int64_t m = a->rows, n = a->cols, mn = std::min(m, n), mx = std::max(m, n);
    if (!lp::entries_ok(m, mx) || !lp::entries_ok(n, n))
        return nullptr;
    /* U is computed m x m in an array of m x max(m, n): its first m x n entries are then the
       first n columns (m >= n), or all m columns followed by zero columns (m < n). */
    auto copy = tl::calloc_array<T>(m * n);
    auto u = tl::calloc_array<T>(m * mx);
    auto vt = tl::calloc_array<T>(n * n);
    auto s = tl::calloc_array<double>(mn);
    if (!copy || !u || !vt || !s)
        return nullptr;
    std::memcpy(copy.get(), a->data, sizeof(T) * m * n);
    if (lp::gesdd(m, n, copy.get(), m, s.get(), u.get(), m, vt.get(), n) != 0)
        return nullptr;
    tl::owned<tlmxsvd> rec(tl::new_obj<tlmxsvd>(destroy_svd));
    if (!rec)
        return nullptr;
    rec->u = tlmx_newlpk(m, n, a->cmplx, a);
    rec->s = tlmx_newlpk(n, n, 0, a);
    rec->vt = tlmx_newlpk(n, n, a->cmplx, a);
    if (!rec->u || !rec->s || !rec->vt)
        return nullptr;
    std::memcpy(rec->u->data, u.get(), sizeof(T) * m * n);
    std::memcpy(rec->vt->data, vt.get(), sizeof(T) * n * n);
    for (int64_t i = 0; i < mn; i++)
        entries<double>(rec->s)[i + i * n] = s[i];
    a->svdcache = rec.get();
    return rec.release();
}

/* Inverse of the eigenvector matrix, or NULL when it is singular (a defective matrix). */
tlmx *inverse_of(const tlmx *v)
{
    const int64_t n = v->rows;
    tl::owned<tlmx> w(tlmx_newlpk(n, n, 1, nullptr));
    if (!w)
        return nullptr;
    std::memcpy(w->data, v->data, sizeof(cdouble) * n * n);
    return _tlmx_lufacinv(w.get()) ? w.release() : nullptr;
}

tlmxeig *diagonalize(tlmx *a)
{
    if (!a)
        return nullptr;
    if (a->eigcache)
        return static_cast<tlmxeig *>(a->eigcache);
    const int64_t n = a->rows;
    if (a->cols != n || !lp::entries_ok(n, n))
        return nullptr;
    static const char *const who = "diagonalize_zgeev";
    auto copy = tl::calloc_array<cdouble>(n * n);
    auto w = tl::calloc_array<cdouble>(n);
    auto vr = tl::calloc_array<cdouble>(n * n);
    if (!copy || !w || !vr) {
        lp::register_abort(who);
        return nullptr;
    }
    for (int64_t c = 0; c < n; c++)
        for (int64_t r = 0; r < n; r++) {
            const tlcmplx z = tlmx_cval(a, r, c);
            copy[r + c * n] = {z.re, z.im};
        }
    const int64_t info = lp::geev(n, copy.get(), n, w.get(), vr.get(), n);
    if (info == lp::kNoMemory)
        lp::register_abort(who);
    if (info != 0)
        return nullptr;
    tl::owned<tlmxeig> rec(tl::new_obj<tlmxeig>(destroy_eig));
    if (rec) {
        rec->v = tlmx_newlpk(n, n, 1, nullptr);
        rec->d = tlmx_newlpk(n, n, 1, nullptr);
    }
    if (!rec || !rec->v || !rec->d) {
        lp::register_abort(who);
        return nullptr;
    }
    std::memcpy(rec->v->data, vr.get(), sizeof(cdouble) * n * n);
    for (int64_t i = 0; i < n; i++)
        entries<cdouble>(rec->d)[i + i * n] = w[i];
    /* W must be the inverse of V: the conjugate transpose of the left eigenvectors is that only
       for normal matrices. */
    rec->w = inverse_of(rec->v);
    a->eigcache = rec.get();
    return rec.release();
}

/* Largest column sum of magnitudes of a complex lpk matrix. */
double norm1(const tlmx *m)
{
    double best = 0;
    for (int64_t c = 0; c < m->cols; c++) {
        double sum = 0;
        for (int64_t r = 0; r < m->rows; r++)
            sum += std::abs(static_cast<const cdouble *>(m->data)[r + c * m->rows]);
        best = std::max(best, sum);
    }
    return best;
}

/* Beyond this condition number of V, V x f(D) x W loses more than about 1e-6 of relative
   accuracy: the matrix is (numerically) defective and has no usable eigenvector basis. */
constexpr double kMaxEigvecCond = 1e10;

/* V x f(D) x W; NULL for a defective matrix, where this form would give a wrong result. */
template <class F>
tlmx *eigen_function(tlmx *a, F f)
{
    tlmx *d = tlmx_eigval(a);
    if (!d)
        return nullptr;
    tlmx *v = tlmx_eigvec(a);
    tlmx *w = tlmx_eigvecinv(a);
    if (!v || !w || !(norm1(v) * norm1(w) <= kMaxEigvecCond))
        return nullptr;
    tl::owned<tlmx> fd(tlmx_dup(d));
    if (!fd)
        return nullptr;
    for (int64_t i = 0; i < fd->rows; i++)
        tlmx_install(fd.get(), i, i, f(tlmx_cval(d, i, i)));
    tl::owned<tlmx> p(tlmx_mul(v, fd.get()));
    if (!p)
        return nullptr;
    return tlmx_mul(p.get(), w);
}

} // namespace

tlmxsvd *getsvd(tlmx *m)
{
    if (!m || !_tlmx_lpka(m))
        return nullptr;
    if (m->svdcache)
        return static_cast<tlmxsvd *>(m->svdcache);
    return m->cmplx ? compute_svd<cdouble>(m) : compute_svd<double>(m);
}

namespace {

/* One part of a cached decomposition of m (made by `get` on the first request); NULL when the
   decomposition cannot be had. */
template <class Rec, Rec *(*get)(tlmx *), tlmx *Rec::*part>
tlmx *decomposition_part(tlmx *m)
{
    Rec *r = get(m);
    return r ? r->*part : nullptr;
}

} // namespace

tlmx *tlmx_svdu(tlmx *m) { return decomposition_part<tlmxsvd, getsvd, &tlmxsvd::u>(m); }
tlmx *tlmx_svds(tlmx *m) { return decomposition_part<tlmxsvd, getsvd, &tlmxsvd::s>(m); }
tlmx *tlmx_svdvt(tlmx *m) { return decomposition_part<tlmxsvd, getsvd, &tlmxsvd::vt>(m); }
tlmx *tlmx_eigval(tlmx *m) { return decomposition_part<tlmxeig, diagonalize, &tlmxeig::d>(m); }
tlmx *tlmx_eigvec(tlmx *m) { return decomposition_part<tlmxeig, diagonalize, &tlmxeig::v>(m); }

tlmx *tlmx_eigvecinv(tlmx *m)
{
    tlmxeig *e = diagonalize(m);
    if (!e)
        return nullptr;
    if (!e->w) {
        tl::owned<tlmx> w(tlmx_dup(e->v));
        if (!w || !tlmx_inv(w.get()))
            return nullptr;
        e->w = w.release();
    }
    return e->w;
}

tlmx *tlmx_exp(tlmx *m)
{
    return eigen_function(m, tlcmplx_exp);
}

tlmx *tlmx_log(tlmx *m)
{
    return eigen_function(m, tlcmplx_log);
}

tlmx *tlmx_log10(tlmx *m)
{
    return eigen_function(m, tlcmplx_log10);
}

tlmx *tlmx_cpow(tlmx *m, tlcmplx p)
{
    return eigen_function(m, [p](tlcmplx z) { return tlcmplx_cpow(z, p.re, p.im); });
}

tlmx *tlmx_pow(tlmx *m, double p)
{
    return tlmx_cpow(m, tlcmplx{p, 0});
}
