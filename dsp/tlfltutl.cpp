#include "tlfltutl.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tlfltutl_cxx.h"
#include "tlguard_cxx.h"
#include "tlnumeric_cxx.h"
#include "tlobj_cxx.h"
#include "tlspctof.h"

namespace tlfltutl {

bool isconj(cplx a, cplx b, double tol) noexcept
{
    if (tol == 0.0)
        return a.real() == b.real() && a.imag() == -b.imag();
    return (a.real() < 0.0) == (b.real() < 0.0) && (a.imag() < 0.0) != (b.imag() < 0.0) &&
           std::fabs(std::fabs(a.imag()) - std::fabs(b.imag())) <= std::fabs(a.imag() * tol) &&
           std::fabs(a.real() - b.real()) <= std::fabs(a.real() * tol);
}

void spaced_fir(double *x, int64_t n, const double *b, int64_t nb, int64_t k,
                const double *before) noexcept
{
    for (int64_t at = n - 1; at >= 0; --at) {
        double sum = 0.0;
        int64_t i = 0;
        for (int64_t lag = 0; i < nb; ++i) {
            sum += x[at - lag] * b[i];
            if (k > at - lag) { /* the next tap would reach before the start */
                ++i;
                break;
            }
            lag += k;
        }
        if (before)
            for (; i < nb; ++i)
                sum += *before * b[i];
        x[at] = sum;
    }
}

Poly column(tlmx *m)
{
    const int64_t rows = tlmx_rowsize(m);
    Poly p(static_cast<size_t>(rows));
    for (int64_t k = 0; k < rows; ++k) {
        const tlcmplx v = tlmx_cval(m, k, 0);
        p[static_cast<size_t>(k)] = {v.re, v.im};
    }
    return p;
}

bool power(double p, int64_t *out)
{
    return tldbl2i64(p, 0, TLFLT_MAX_POWER, out) != 0;
}

bool dense(tlmx *m, Poly &out)
{
    if (!m)
        return false;
    if (tlmx_colsize(m) < 2) {
        out = column(m);
        return true;
    }
    const int64_t rows = tlmx_rowsize(m);
    std::vector<int64_t> powers(static_cast<size_t>(rows));
    int64_t top = 0;
    for (int64_t i = 0; i < rows; ++i) {
        if (!power(tlmx_val(m, i, 1), &powers[static_cast<size_t>(i)]))
            return false;
        top = std::max(top, powers[static_cast<size_t>(i)]);
    }
    out.assign(static_cast<size_t>(top) + 1, cplx(0.0));
    for (int64_t i = 0; i < rows; ++i) {
        const tlcmplx v = tlmx_cval(m, i, 0);
        out[static_cast<size_t>(powers[static_cast<size_t>(i)])] = {v.re, v.im};
    }
    return true;
}

tlmx *new_column(const Poly &p, bool cmplx)
{
    if (p.empty())
        return nullptr;
    tlmx *m = tlmx_newlpk(static_cast<int64_t>(p.size()), 1, cmplx ? 1 : 0, nullptr);
    if (!m)
        return nullptr;
    for (size_t k = 0; k < p.size(); ++k)
        tlmx_install(m, static_cast<int64_t>(k), 0, {p[k].real(), p[k].imag()});
    return m;
}

tlmx *new_sparse(const Poly &p, double threshold, bool cmplx)
{
    const double limit = std::fabs(threshold);
    int64_t count = 0;
    /* A coefficient that is not a number is kept: the caller's NaN carries through. */
    const auto kept = [limit](const cplx &c) { return !(std::abs(c) <= limit); };
    for (const cplx &c : p)
        count += kept(c);
    if (count == 0)
        return nullptr;
    tlmx *m = tlmx_newlpk(count, 2, cmplx ? 1 : 0, nullptr);
    if (!m)
        return nullptr;
    int64_t row = 0;
    for (size_t k = 0; k < p.size(); ++k) {
        if (!kept(p[k]))
            continue;
        tlmx_install(m, row, 0, {p[k].real(), p[k].imag()});
        tlmx_installr(m, row, 1, static_cast<double>(k));
        ++row;
    }
    return m;
}

Poly trim(Poly p)
{
    while (!p.empty() && p.back() == cplx(0.0))
        p.pop_back();
    return p;
}

cplx eval(const Poly &p, cplx s)
{
    cplx acc = 0.0;
    for (size_t k = p.size(); k-- > 1;)
        acc = (acc + p[k]) * s;
    return p.empty() ? acc : acc + p[0];
}

Poly mul(const Poly &p, const Poly &q)
{
    if (p.empty() || q.empty())
        return {};
    Poly r(p.size() + q.size() - 1, cplx(0.0));
    for (size_t i = 0; i < p.size(); ++i) {
        if (p[i] == cplx(0.0))
            continue;
        for (size_t j = 0; j < q.size(); ++j)
            r[i + j] += p[i] * q[j];
    }
    return r;
}

Poly add(const Poly &p, const Poly &q)
{
    Poly r(std::max(p.size(), q.size()), cplx(0.0));
    for (size_t i = 0; i < p.size(); ++i)
        r[i] += p[i];
    for (size_t i = 0; i < q.size(); ++i)
        r[i] += q[i];
    return r;
}

Poly from_roots(const Poly &roots)
{
    Poly c{cplx(1.0)};
    for (const cplx &r : roots) {
        c.push_back(c.back());
        for (size_t k = c.size() - 2; k >= 1; --k)
            c[k] = c[k - 1] - r * c[k];
        c[0] = -r * c[0];
    }
    return c;
}

bool roots(const Poly &p, Poly &out)
{
    const Poly c = trim(p);
    if (c.size() < 2 || !tl::all_finite(c))
        return false;
    const int64_t n = static_cast<int64_t>(c.size()) - 1;
    tl::owned<tlmx> companion(tlmx_newlpk(n, n, 1, nullptr));
    if (!companion)
        return false;
    const cplx lead = -c[static_cast<size_t>(n)];
    for (int64_t i = 0; i < n; ++i) {
        const cplx v = c[static_cast<size_t>(n - 1 - i)] / lead;
        tlmx_install(companion.get(), 0, i, {v.real(), v.imag()});
    }
    for (int64_t j = 1; j < n; ++j)
        tlmx_installr(companion.get(), j, j - 1, 1.0);
    tlmx *eig = tlmx_eigval(companion.get());
    if (!eig)
        return false;
    out.resize(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
        const tlcmplx v = tlmx_cval(eig, i, i);
        out[static_cast<size_t>(i)] = {v.re, v.im};
    }
    /* Largest magnitude first; equal magnitudes keep the eigenvalue order (a stable insertion
       sort: n is a polynomial degree). */
    for (size_t i = 1; i < out.size(); ++i) {
        const cplx v = out[i];
        const double m = std::abs(v);
        size_t j = i;
        for (; j > 0 && std::abs(out[j - 1]) < m; --j)
            out[j] = out[j - 1];
        out[j] = v;
    }
    return true;
}

} // namespace tlfltutl

namespace {

using tlfltutl::cplx;
using tl::all_finite;
using tlfltutl::Poly;

bool any_cmplx(std::initializer_list<tlmx *> ms)
{
    for (tlmx *m : ms)
        if (tlmx_IsCmplx(m))
            return true;
    return false;
}

void clear(tlmx **out)
{
    if (out)
        *out = nullptr;
}

/* Long division of n by the trimmed d (d must not be empty): quotient and remainder, both
   trimmed. */
void divide(const Poly &n, const Poly &d, Poly &quot, Poly &rem)
{
    const size_t nn = n.size(), m = d.size();
    quot.assign(nn, cplx(0.0));
    rem = n;
    if (nn >= m) {
        for (size_t j = nn - m + 1; j-- > 0;) {
            const cplx q = rem[m - 1 + j] / d[m - 1];
            quot[j] = q;
            for (size_t k = m + j - 1; k-- > j;)
                rem[k] -= q * d[k - j];
        }
        for (size_t k = m - 1; k < nn; ++k)
            rem[k] = 0.0;
    }
    quot = tlfltutl::trim(quot);
    rem = tlfltutl::trim(rem);
}

/* N1/D1 + N2/D2 on dense polynomials (an empty numerator contributes nothing, an empty
   denominator counts as 1). */
void ratsum(const Poly &n1, const Poly &d1, const Poly &n2, const Poly &d2, Poly &num, Poly &den)
{
    const Poly one{cplx(1.0)};
    const Poly &a = d1.empty() ? one : d1;
    const Poly &b = d2.empty() ? one : d2;
    den = tlfltutl::mul(a, b);
    num = tlfltutl::add(tlfltutl::mul(n1, b), tlfltutl::mul(n2, a));
}

constexpr double kSparseThreshold = 1e-20;

using DenseOp = Poly (*)(const Poly &, const Poly &);

tlmx *sparse_op(tlmx *p, tlmx *q, DenseOp op)
{
    Poly a, b;
    if (!tlfltutl::dense(p, a) || !tlfltutl::dense(q, b))
        return nullptr;
    return tlfltutl::new_sparse(op(a, b), kSparseThreshold, any_cmplx({p, q}));
}

tlmx *dense_op(tlmx *p, tlmx *q, DenseOp op)
{
    if (!p || !q)
        return nullptr;
    return tlfltutl::new_column(op(tlfltutl::column(p), tlfltutl::column(q)), any_cmplx({p, q}));
}

/* Two roots of p count as one repeated root when every point tried between them is a zero of a
   polynomial whose coefficients differ from p's by at most the merge level, relative: the
   larger of kMergeUlps rounding units per degree (about what evaluating p and its eigen-solution
   round by) and kMergeResidual times the largest change any computed root needs (the
   eigen-solution's own error, which grows with a root's multiplicity). A root of multiplicity m
   comes out split by about that level^(1/m) of its size, so no fixed distance would do; a
   cluster of m distinct roots keeps its residues, good to about eps / (relative spacing)^m. */
constexpr double kMergeUlps = 8.0;
constexpr double kMergeResidual = 2.0;

/* sum |c_k| |z|^k: what a relative change of p's coefficients moves p(z) by, per unit. */
double coef_bound(const Poly &p, cplx z)
{
    const double r = std::abs(z);
    double bound = 0.0, rk = 1.0;
    for (const cplx &c : p) {
        bound += std::abs(c) * rk;
        rk *= r;
    }
    return bound;
}

/* The merge level for the computed roots of p (see above). */
double merge_level(const Poly &p, const Poly &roots)
{
    double residual = 0.0;
    for (const cplx &z : roots) {
        const double v = std::abs(tlfltutl::eval(p, z));
        if (v > 0.0)
            residual = std::fmax(residual, v / coef_bound(p, z));
    }
    const double degree = static_cast<double>(p.size() - 1);
    return std::fmax(kMergeUlps * degree * std::numeric_limits<double>::epsilon(),
                     kMergeResidual * residual);
}

/* true when the roots a and b of p cannot be told apart at the merge level: every point tried
   between them is a zero of a polynomial that close to p. */
bool indistinct(const Poly &p, cplx a, cplx b, double level)
{
    for (double s : {0.25, 0.5, 0.75}) {
        const cplx z = a + s * (b - a);
        if (!(std::abs(tlfltutl::eval(p, z)) <= level * coef_bound(p, z)))
            return false;
    }
    return true;
}

bool repeated(const Poly &p, const Poly &roots)
{
    const double level = merge_level(p, roots);
    for (size_t i = 0; i < roots.size(); ++i)
        for (size_t j = i + 1; j < roots.size(); ++j)
            if (indistinct(p, roots[i], roots[j], level))
                return true;
    return false;
}

/* Residues of rem / D at the poles, D taken monic; false when one is not finite. */
bool residues(const Poly &rem, const Poly &poles, Poly &out)
{
    out.resize(poles.size());
    for (size_t i = 0; i < poles.size(); ++i) {
        cplx prod = 1.0;
        for (size_t j = 0; j < poles.size(); ++j)
            if (j != i)
                prod *= poles[i] - poles[j];
        out[i] = tlfltutl::eval(rem, poles[i]) / prod;
    }
    return tl::all_finite(out);
}

tlmx *rpk(tlmx *n, tlmx *d, tlmx **poles_out, tlmx **direct_out)
{
    clear(poles_out);
    clear(direct_out);
    if (!n || !d)
        return nullptr;
    const bool cmplx = any_cmplx({n, d});
    const Poly den = tlfltutl::trim(tlfltutl::column(d));
    if (den.empty())
        return nullptr;
    Poly quot, rem, poles, res;
    divide(tlfltutl::column(n), den, quot, rem);
    if (den.size() >= 2 && !tlfltutl::roots(den, poles))
        return nullptr;
    tl::owned<tlmx> result;
    if (poles.size() > 1) {
        if (repeated(den, poles) || !residues(rem, poles, res))
            return nullptr;
        result.reset(tlfltutl::new_column(res, true));
    } else if (poles.size() == 1) {
        result.reset(tlfltutl::new_column(rem.empty() ? Poly{cplx(0.0)} : rem, cmplx));
    }
    if (!poles.empty() && !result)
        return nullptr;
    tl::give(poles_out, tlfltutl::new_column(poles, true));
    tl::give(direct_out, tlfltutl::new_column(quot, cmplx));
    return result.release();
}

} // namespace

tlmx *tlflt_polydiv(tlmx *n, tlmx *d, tlmx **quotient)
{
    clear(quotient);
    return tl::guarded(nullptr, [&]() -> tlmx * {
        if (!n || !d)
            return nullptr;
        const Poly den = tlfltutl::trim(tlfltutl::column(d));
        if (den.empty())
            return nullptr;
        Poly quot, rem;
        divide(tlfltutl::column(n), den, quot, rem);
        const bool cmplx = any_cmplx({n, d});
        tl::give(quotient, tlfltutl::new_column(quot, cmplx));
        return tlfltutl::new_column(rem, cmplx);
    });
}

tlmx *tlflt_polymul(tlmx *p, tlmx *q)
{
    return tl::guarded(nullptr, [&] { return dense_op(p, q, tlfltutl::mul); });
}

tlmx *tlflt_polyadd(tlmx *p, tlmx *q)
{
    return tl::guarded(nullptr, [&] { return dense_op(p, q, tlfltutl::add); });
}

namespace {

/* N1/D1 + N2/D2 into num and den: each given polynomial read by `read` (false refuses it), a
   missing one empty; the results made by `make`. 0 when both numerators are missing, a
   polynomial is refused or memory runs out. */
template <class Read, class Make>
int64_t ratfunc_sum(tlmx *n1, tlmx *d1, tlmx *n2, tlmx *d2, tlmx **num, tlmx **den, Read read,
                    Make make)
{
    clear(num);
    clear(den);
    if (!n1 && !n2)
        return 0;
    return tl::guarded(int64_t{0}, [&]() -> int64_t {
        Poly p[4];
        tlmx *in[4] = {n1, d1, n2, d2};
        for (int i = 0; i < 4; ++i)
            if (in[i] && !read(in[i], p[i]))
                return 0;
        Poly rn, rd;
        ratsum(p[0], p[1], p[2], p[3], rn, rd);
        for (const Poly *q : {&p[0], &p[1], &p[2], &p[3], &rn, &rd})
            if (!tl::all_finite(*q))
                return 0;
        const bool cmplx = any_cmplx({n1, d1, n2, d2});
        tl::give(num, make(rn, cmplx));
        tl::give(den, make(rd, cmplx));
        return 1;
    });
}

} // namespace

int64_t tlflt_ratfunc_add(tlmx *n1, tlmx *d1, tlmx *n2, tlmx *d2, tlmx **num, tlmx **den)
{
    return ratfunc_sum(
        n1, d1, n2, d2, num, den,
        [](tlmx *m, Poly &p) {
            p = tlfltutl::column(m);
            return true;
        },
        tlfltutl::new_column);
}

int64_t tlflt_sparse_ratfunc_add(tlmx *n1, tlmx *d1, tlmx *n2, tlmx *d2, tlmx **num, tlmx **den)
{
    return ratfunc_sum(n1, d1, n2, d2, num, den, tlfltutl::dense, [](const Poly &p, bool cmplx) {
        return tlfltutl::new_sparse(p, kSparseThreshold, cmplx);
    });
}

tlmx *tlflt_sparse_poly_2_std_poly(tlmx *sparse)
{
    return tl::guarded(nullptr, [&]() -> tlmx * {
        Poly p;
        if (!tlfltutl::dense(sparse, p))
            return nullptr;
        return tlfltutl::new_column(p, tlmx_IsCmplx(sparse) != 0);
    });
}

tlmx *tlflt_std_poly_2_sparse_poly(tlmx *dense, double threshold)
{
    if (!dense)
        return nullptr;
    return tl::guarded(nullptr, [&] {
        return tlfltutl::new_sparse(tlfltutl::column(dense), threshold, tlmx_IsCmplx(dense) != 0);
    });
}

tlmx *tlflt_polyspec_2_sparse_poly(tlmx *column, int64_t d, int64_t s)
{
    if (!column)
        return nullptr;
    const int64_t rows = tlmx_rowsize(column);
    /* Every power d + s * i must lie in range: checking both ends is enough. */
    int64_t last = 0;
    if (d < 0 || d > TLFLT_MAX_POWER || s < 0 || s > TLFLT_MAX_POWER ||
        !tlfltutl::power(double(d) + double(s) * double(rows - 1), &last))
        return nullptr;
    tlmx *m = tlmx_newlpk(rows, 2, tlmx_IsCmplx(column), nullptr);
    if (!m)
        return nullptr;
    for (int64_t i = 0; i < rows; ++i) {
        tlmx_install(m, i, 0, tlmx_cval(column, i, 0));
        tlmx_installr(m, i, 1, static_cast<double>(d + s * i));
    }
    return m;
}

tlmx *tlflt_sparse_poly_mul(tlmx *p, tlmx *q)
{
    return tl::guarded(nullptr, [&] { return sparse_op(p, q, tlfltutl::mul); });
}

tlmx *tlflt_sparse_poly_add(tlmx *p, tlmx *q)
{
    return tl::guarded(nullptr, [&] { return sparse_op(p, q, tlfltutl::add); });
}

tlmx *tlroots2coeff(tlmx *roots)
{
    if (!roots)
        return nullptr;
    return tl::guarded(nullptr, [&] {
        return tlfltutl::new_column(tlfltutl::from_roots(tlfltutl::column(roots)),
                                    tlmx_IsCmplx(roots) != 0);
    });
}

tlmx *tlflt_polyroots(tlmx *p)
{
    return tl::guarded(nullptr, [&]() -> tlmx * {
        Poly r;
        if (!p || !tlfltutl::roots(tlfltutl::column(p), r))
            return nullptr;
        return tlfltutl::new_column(r, true);
    });
}

tlmx *tlflt_rpk(tlmx *n, tlmx *d, tlmx **poles, tlmx **direct)
{
    clear(poles);
    clear(direct);
    return tl::guarded(nullptr, [&] { return rpk(n, d, poles, direct); });
}

tlmx *tlflt_rpk2(tlmx *poles, tlmx *zeros, tlmx **poles_out, tlmx **direct)
{
    clear(poles_out);
    clear(direct);
    tl::owned<tlmx> n(tlroots2coeff(zeros));
    tl::owned<tlmx> d(tlroots2coeff(poles));
    return tlflt_rpk(n.get(), d.get(), poles_out, direct);
}
