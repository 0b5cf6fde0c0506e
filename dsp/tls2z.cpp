/*
 * Converts filters given by s-plane roots or by a ratio of polynomials in s into discrete-time
 * filters with step t, sending each root r to exp(r t). Root lists are first completed with
 * missing conjugates, while a ratio has its roots found from its coefficients. Both routes then
 * multiply out one factor per root and build the filter from the real parts of the two products.
 * Only the ratio route also adjusts the gain. Two further entry points return root lists instead
 * of filters.
 */
#include "tls2z.h"
#include "tls2z_internal.h"

#include <cmath>
#include <complex>

#include "tlfltutl_cxx.h"
#include "tlguard_cxx.h"
#include "tlobj_cxx.h"

namespace {

using tlfltutl::cplx;
using tlfltutl::Poly;

constexpr double kConjTol = 1e-4;

/* The list's rows (one or two columns), each complex root without a conjugate followed by its
   conjugate row. */
std::vector<Poly> fixcmplx(tlmx *list)
{
    // Columns after the second are ignored.
    const int64_t cols = tlmx_colsize(list) >= 2 ? 2 : 1;
    std::vector<Poly> in(static_cast<size_t>(cols)), out(static_cast<size_t>(cols));
    for (int64_t c = 0; c < cols; ++c)
        for (int64_t r = 0; r < tlmx_rowsize(list); ++r) {
            const tlcmplx v = tlmx_cval(list, r, c);
            in[static_cast<size_t>(c)].emplace_back(v.re, v.im);
        }
    const Poly &roots = in[0];
    // Pairing is decided on column 0 alone, and whole rows are copied so that column 1 stays
    // aligned. A row (-1+2i, 3+i) lacking its partner is followed by (-1-2i, 3-i).
    tlfltutl::complete_conjugates(
        static_cast<int64_t>(roots.size()), kConjTol, tlfltutl::ConjPlace::after_root,
        [&](int64_t k) { return roots[static_cast<size_t>(k)]; },
        [&](int64_t k, bool conj) {
            for (size_t c = 0; c < in.size(); ++c) {
                const cplx v = in[c][static_cast<size_t>(k)];
                out[c].push_back(conj ? std::conj(v) : v);
            }
        });
    return out;
}

/* Real part of a polynomial's value at u = 1. */
double at_one(const Poly &p)
{
    // Every power of u is 1 here, so the value is the plain sum of the coefficients.
    double s = 0.0;
    for (const cplx &c : p)
        s += c.real();
    return s;
}

// Maps each root s to exp(-s t), the inverse of the exp(s t) used by factors.
tlmx *sroots2zinvroots(tlmx *roots, tlcmplx *factor, double t)
{
    if (!roots || !tls2z::step_ok(t))
        return nullptr;
    const int64_t n = tlmx_rowsize(roots);
    tl::owned<tlmx> out(tlmx_newlpk(n, 1, tlmx_IsCmplx(roots), nullptr));
    if (!out)
        return nullptr;
    cplx prod = 1.0;
    for (int64_t k = 0; k < n; ++k) {
        const tlcmplx s = tlmx_cval(roots, k, 0);
        const cplx u = std::exp(-cplx(s.re, s.im) * t);
        // A strongly negative real part overflows: s = -1000 with t = 1 needs exp(1000), and the
        // whole list is refused.
        if (!std::isfinite(u.real()) || !std::isfinite(u.imag()))
            return nullptr;
        tlmx_install(out.get(), k, 0, {u.real(), u.imag()});
        prod *= u;
    }
    // Multiplying the product of (u - u_k) by f makes its constant term 1. With the single root 2,
    // f = -1/2 and -1/2 (u - 2) = 1 - u/2.
    const cplx f = (n % 2 ? -1.0 : 1.0) / prod;
    if (!std::isfinite(f.real()) || !std::isfinite(f.imag()))
        return nullptr;
    if (factor)
        *factor = {f.real(), f.imag()};
    return out.release();
}

// Coefficients run from the constant term upwards, which is why row 0 of num over row 0 of den is
// the gain at s = 0.
tlflttdsimp *srat2ztd2(tlmx *num, tlmx *den, double t, double x0)
{
    if (!num || !den || !tls2z::step_ok(t))
        return nullptr;
    Poly zeros, poles;
    const bool hasz = tlfltutl::roots(tlfltutl::column(num), zeros);
    const bool hasp = tlfltutl::roots(tlfltutl::column(den), poles);
    if (!hasz && !hasp)
        return nullptr;
    Poly n = tls2z::factors(zeros, t);
    const Poly d = tls2z::factors(poles, t);
    /* Response at z = 1 set to the analog gain at s = 0, when both are finite and non-zero. */
    const double analog = tlmx_val(num, 0, 0) / tlmx_val(den, 0, 0);
    // For 1 / (1 + s) with exp(-t) = 0.5, d is 1 - 0.5u, so dc is 1 / 0.5 = 2 and n is scaled by
    // 1/2. A pole at s = 0 makes at_one(d) zero, and the gain then stays as it is.
    const double dc = at_one(n) / at_one(d);
    if (std::isfinite(analog) && analog != 0.0 && std::isfinite(dc) && dc != 0.0)
        for (cplx &c : n)
            c *= analog / dc;
    return tls2z::new_filter(n, d, t, x0);
}

} // namespace

namespace tls2z {

// Either list may be null, but not both: completed leaves its output empty and factors turns that
// into the constant 1. No gain matching is done here.
bool matched(tlmx *poles, tlmx *zeros, double t, Poly &num, Poly &den)
{
    if (!step_ok(t) || (!poles && !zeros))
        return false;
    Poly p, z;
    completed(poles, 0, p);
    completed(zeros, 0, z);
    num = factors(z, t);
    den = factors(p, t);
    return true;
}

tl::owned<tlmx> real_column(const Poly &p)
{
    tl::owned<tlmx> m(tlmx_newlpk(static_cast<int64_t>(p.size()), 1, 0, nullptr));
    double *d = _tlmx_colvec(m.get(), 0);
    if (!d)
        return nullptr;
    // Imaginary parts are dropped; with conjugates complete they're only rounding residue.
    for (size_t k = 0; k < p.size(); ++k)
        d[k] = p[k].real();
    return m;
}

bool step_ok(double t)
{
    // NaN fails the comparison, and infinity fails the second test.
    return t > 0.0 && std::isfinite(t);
}

bool completed(tlmx *list, int64_t c, Poly &out)
{
    // Cleared first, so a false return still leaves a usable empty root list.
    out.clear();
    if (!list)
        return false;
    std::vector<Poly> cols = fixcmplx(list);
    if (c >= static_cast<int64_t>(cols.size()))
        return false;
    out = std::move(cols[static_cast<size_t>(c)]);
    return true;
}

// Product of (1 - exp(r t) u) over the roots, constant term first; no roots give 1.
Poly factors(const Poly &roots, double t)
{
    Poly c{cplx(1.0)};
    for (const cplx &r : roots) {
        const cplx a = std::exp(r * t);
        c.push_back(0.0);
        // Runs downwards because c[k - 1] must still hold its value from before this factor.
        // Factors 0.5 and 0.25 take [1] to [1, -0.5], then to [1, -0.75, 0.125].
        for (size_t k = c.size() - 1; k >= 1; --k)
            c[k] -= a * c[k - 1];
    }
    return c;
}

tlflttdsimp *new_filter(const Poly &num, const Poly &den, double t, double x0)
{
    tl::owned<tlmx> n(tls2z::real_column(num)), d(tls2z::real_column(den));
    if (!n || !d)
        return nullptr;
    return tlflttdsimp_init3(n.get(), d.get(), 1, 0, x0, t);
}

} // namespace tls2z

tlflttdsimp *tls2z_spz2ztd2(tlmx *poles, tlmx *zeros, double t, double x0)
{
    return tl::guarded(nullptr, [&]() -> tlflttdsimp * {
        Poly num, den;
        if (!tls2z::matched(poles, zeros, t, num, den))
            return nullptr;
        return tls2z::new_filter(num, den, t, x0);
    });
}

// Takes roots with the opposite sign, so an entry 3 acts as the root -3. The last argument is
// ignored.
tlflttdsimp *tls2z_spz2ztd2_1(tlmx *poles, tlmx *zeros, double t, double x0, double)
{
    // The sign change works in place, so it's applied to copies and the caller's lists keep their
    // values.
    tl::owned<tlmx> p(poles ? tlmx_dup(poles) : nullptr), z(zeros ? tlmx_dup(zeros) : nullptr);
    if ((poles && !p) || (zeros && !z))
        return nullptr;
    tlmx_scalmulr(p.get(), -1.0);
    tlmx_scalmulr(z.get(), -1.0);
    return tls2z_spz2ztd2(p.get(), z.get(), t, x0);
}

tlflttdsimp *tls2z_srat2ztd2(tlmx *num, tlmx *den, double t, double x0)
{
    return tl::guarded(nullptr, [&] { return srat2ztd2(num, den, t, x0); });
}

tlmx *tls2z_sroots2zinvroots(tlmx *roots, tlcmplx *factor, double t)
{
    return sroots2zinvroots(roots, factor, t);
}

tlmx *tls2z_findconj(tlmx *list)
{
    if (!list)
        return nullptr;
    return tl::guarded(nullptr, [&]() -> tlmx * {
        const std::vector<Poly> cols = fixcmplx(list);
        const auto rows = static_cast<int64_t>(cols[0].size());
        // Created as complex even when all roots are real.
        tl::owned<tlmx> out(tlmx_newlpk(rows, static_cast<int64_t>(cols.size()), 1, nullptr));
        if (!out)
            return nullptr;
        for (size_t c = 0; c < cols.size(); ++c)
            for (int64_t r = 0; r < rows; ++r) {
                const cplx v = cols[c][static_cast<size_t>(r)];
                tlmx_install(out.get(), r, static_cast<int64_t>(c), {v.real(), v.imag()});
            }
        return out.release();
    });
}
