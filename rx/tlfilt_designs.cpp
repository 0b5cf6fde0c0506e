/* Magnitude targets made minimum phase (sloped high-pass, CTLE) and the second-order PLL
   jitter transfer. */
#include "tlfilt_internal.h"

#include <math.h>

#include "tlfftmphhlb.h"
#include "tlmx_cxx.h"
#include "tlobj_cxx.h"

namespace {

/* Two-column (f, magnitude) table of n rows at f_i = i * top / (n - 1) (a product, not a
   running sum of steps: the last row lands on top). */
template <class Magnitude>
tlmx *magnitude_table(int64_t n, double top, Magnitude &&mag)
{
    double *f = nullptr, *m = nullptr;
    tlmx *t = tl::new_column_pair(n, &f, &m);
    if (!t)
        return nullptr;
    // Callers pass n through design_points first, which leaves at least 100 rows here, so n - 1 is
    // never zero.
    const double df = top / static_cast<double>(n - 1);
    for (int64_t i = 0; i < n; ++i) {
        f[i] = static_cast<double>(i) * df;
        // Called once per row in rising f. The high-pass target keeps state between calls and
        // depends on this order.
        m[i] = mag(f[i]);
    }
    return t;
}

/* H(s) = s^2 / (s^2 + 2 zeta wn s + wn^2) as coefficient columns; both NULL when a
   coefficient is not finite. */
void pll_rational(double wn, double zeta, tl::owned<tlmx> &num, tl::owned<tlmx> &den)
{
    // Returning before any allocation leaves both columns NULL, which callers test as the one sign
    // of failure.
    if (!isfinite(wn * wn) || !isfinite(2.0 * zeta * wn))
        return;
    num.reset(tlmx_newlpk(3, 1, 0, nullptr));
    den.reset(tlmx_newlpk(3, 1, 0, nullptr));
    if (!num || !den)
        return;
    // Row k holds the coefficient of s^k. Rows 0 and 1 of num are not written, so this relies on a
    // new matrix starting at zero.
    tlmx_installr(num.get(), 2, 0, 1.0);
    tlmx_installr(den.get(), 0, 0, wn * wn);
    tlmx_installr(den.get(), 1, 0, 2.0 * zeta * wn);
    tlmx_installr(den.get(), 2, 0, 1.0);
}

} // namespace

// Builds a magnitude target that is flat at g = 10^(-a/20) up to f1, then rises as (f / f1)^slope
// until cap, and derives the phase from it. With a = 20, f1 = 1, slope = 1 and cap = 1, the target
// is 0.1 at f = 1, 0.5 at f = 5 and 1 from f = 10 on.
tlmx *tlflt_gethipass(double a, double f1, double fmax, double cap, double slope, int64_t n,
                      tlmx **ri)
{
    if (ri)
        *ri = nullptr;
    if (cap <= 0.0)
        cap = 1.0;
    n = tlfilt::design_points(n, 99, 1024);
    // Written as negated comparisons so that NaN is refused too.
    if (!(a > 0.0) || !(slope >= 0.0) || !(fmax > 0.0) || !isfinite(fmax) || n == 0)
        return nullptr;
    if (f1 <= 0.0)
        f1 = 0.1;
    const double g = pow(10.0, -a / 20.0);
    double prev = 0.0;
    bool first = true;
    tl::owned<tlmx> mag(magnitude_table(n, fmax, [&](double f) {
        // Once prev reaches cap it is held and pow is no longer evaluated. A g already at or above
        // cap is held from row 0 on.
        if (first || prev < cap)
            prev = f <= f1 ? g : fmin(g * pow(f / f1, slope), cap);
        first = false;
        return prev;
    }));
    if (!mag)
        return nullptr;
    tl::owned<tlmx> aph(tlfilt::finite_table(tlfft_magtbl2aph(mag.get())));
    if (!aph)
        return nullptr;
    // Both forms succeed or neither does: if the conversion fails, *ri is NULL and aph is released
    // by its owner.
    if (ri) {
        *ri = tlfilt::finite_table(tlmx_convert_aph2ri(aph.get()));
        if (!*ri)
            return nullptr;
    }
    return aph.release();
}

// Piecewise target: m g up to fz, a straight line up to m at fp1, flat to fp2, then falling as a /
// f. With a = 10, adb = 20, fz = 1 and fp2 = 20: g = 0.1, fp1 = 10, m = 0.5, giving 0.05 at f = 1,
// 0.275 at 5.5 and 0.25 at 40.
tlmx *tlflt_pcix3spec_ctlf(double a, double adb, double fz, double fp2, double fmax, int64_t n)
{
    if (!isfinite(a) || !(adb >= 0.0) || !(fz >= 0.0) || !(fp2 > 0.0))
        return nullptr;
    const double g = pow(10.0, -adb / 20.0);
    const double fp1 = fz / g;
    if (!(fp1 < fp2))
        return nullptr;
    // The table must reach past fp2 to include the roll-off: fp2 = 8 with fmax = 5 gives top = 16.
    const double top = fp2 > fmax ? 2.0 * fp2 : fmax;
    n = tlfilt::design_points(n, 100, 2048);
    if (n == 0 || !isfinite(top))
        return nullptr;
    const double m = a / fp2;
    tl::owned<tlmx> mag(magnitude_table(n, top, [&](double f) {
        if (f <= fz)
            return m * g;
        // Reached only for fz < f < fp1, so the divisor is positive even when fz = 0 or adb = 0
        // makes fp1 equal fz.
        if (f < fp1)
            return (m - m * g) * (f - fz) / (fp1 - fz) + m * g;
        if (f <= fp2)
            return m;
        return m * fp2 / f;
    }));
    if (!mag)
        return nullptr;
    tl::owned<tlmx> aph(tlfft_magtbl2aph(mag.get()));
    return aph ? tlfilt::finite_table(tlmx_convert_aph2ri(aph.get())) : nullptr;
}

tlmx *tlflt_2ndorderplljitxfr(double wn, double zeta, double fmax, int64_t n)
{
    n = tlfilt::design_points(n, 0, 1024);
    if (!(fmax > 0.0) || n == 0)
        return nullptr;
    tl::owned<tlmx> num, den;
    pll_rational(wn, zeta, num, den);
    tl::owned<tlmx> rat(tlmx_newlpk(3, 2, 1, nullptr));
    if (!num || !den || !rat)
        return nullptr;
    // Numerator in column 0 and denominator in column 1, the layout finite_rational also uses.
    for (int64_t k = 0; k < 3; ++k) {
        tlmx_install(rat.get(), k, 0, tlmx_cval(num.get(), k, 0));
        tlmx_install(rat.get(), k, 1, tlmx_cval(den.get(), k, 0));
    }
    return tlfilt::finite_table(tlfilt::getpzfltresp(rat.get(), fmax, n, 0, 0.0, 0.0));
}

tlflttdsimp *tlflt_2ndorderplljitxfr_tdflt(double wn, double zeta, double fhalf)
{
    double t = 0.0;
    if (!tlfilt::half_rate_step(fhalf, &t))
        return nullptr;
    tl::owned<tlmx> num, den;
    pll_rational(wn, zeta, num, den);
    return num && den ? tls2z_srat2ztd2(num.get(), den.get(), t, 0.0) : nullptr;
}
