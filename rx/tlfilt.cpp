/*
 * Evaluates transfer functions along the imaginary axis and returns them as frequency tables.
 * Coefficient designs build a two-column matrix that getpzfltresp evaluates through ratpolyval,
 * then shapes and scales; root designs first complete their conjugate pairs, then multiply out the
 * (s - root) factors in gethval. Both fill their rows through frequency_table. The
 * roll-down/roll-up equalizer only derives its two corner frequencies and hands them to the
 * first-order path or to a time-domain routine. tlflt_getratzresp reuses the rational evaluator on
 * the unit circle.
 */
#include "tlfilt_internal.h"

#include <math.h>
#include <strings.h>

#include "tlfltutl.h"
#include "tlfltutl_cxx.h"
#include "tlobj_cxx.h"

namespace {

const tlcmplx kOne = {1.0, 0.0};

// Uses the same 22/7 as the corner frequencies built from f0, so a pole at f0 is met exactly at
// that frequency; f = 7 gives 44j.
tlcmplx jw(double f) { return {0.0, 2.0 * TLFLT_PI * f}; }

/* New real lpk table of n rows: column 0 f_i, then the real and imaginary parts of h_i. */
template <class Response>
tlmx *frequency_table(int64_t n, Response &&h_at)
{
    tlmx *t = tlmx_newlpk(n, 3, 0, nullptr);
    if (!t)
        return nullptr;
    double *f = _tlmx_colvec(t, 0), *re = _tlmx_colvec(t, 1), *im = _tlmx_colvec(t, 2);
    // Rows are visited once each in rising order. tlflt_getpz_transfer_func relies on this, since
    // its callback advances a running frequency at each call.
    for (int64_t i = 0; i < n; ++i) {
        double fi = 0.0;
        tlcmplx h = h_at(i, &fi);
        f[i] = fi;
        re[i] = h.re;
        im[i] = h.im;
    }
    return t;
}

/* The factor that brings a DC value to 1. A DC value of 0 (or one whose inverse is not finite)
   cannot be normalised, and 1 leaves such a response as it is instead of turning every row into
   inf or NaN. */
double dc_norm(double dc)
{
    const double g = 1.0 / dc;
    return isfinite(g) ? g : 1.0;
}

/* Multiplies the (re, im) columns c and c + 1 of every row by g. */
void scale_response(tlmx *t, int64_t c, double g)
{
    double *re = _tlmx_colvec(t, c), *im = _tlmx_colvec(t, c + 1);
    const int64_t rows = tlmx_rowsize(t);
    for (int64_t i = 0; i < rows; ++i) {
        re[i] *= g;
        im[i] *= g;
    }
}

} // namespace

namespace tlfilt {

tlcmplx polyval(tlmx *matrix, int64_t column, tlcmplx s)
{
    tlcmplx acc = tlcmplx_zero();
    int64_t rows = tlmx_rowsize(matrix);
    if (rows == 0)
        return acc;
    // Horner's scheme from the highest power down; the constant term is added last, without a
    // multiplication. Coefficients 1, 2, 3 at s = 2 give 6, then 16, then 17.
    for (int64_t k = rows - 1; k >= 1; --k)
        acc = tlcmplx_mul(tlcmplx_add(acc, tlmx_cval(matrix, k, column)), s);
    return tlcmplx_add(acc, tlmx_cval(matrix, 0, column));
}

} // namespace tlfilt

tlcmplx tlfilt::ratpolyval(tlmx *matrix, tlcmplx s)
{
    tlcmplx num = tlfilt::polyval(matrix, 0, s);
    tlcmplx den = tlfilt::polyval(matrix, 1, s);
    if (tlcmplx_mag(den) == 0.0 && tlcmplx_mag(num) == 0.0 && tlcmplx_IsZero(s)) {
        /* 0/0 at s = 0: both polynomials share a root at 0; the value is the limit, the ratio of
           the lowest coefficients that are not both zero. */
        int64_t rows = tlmx_rowsize(matrix);
        // With numerator 3 s and denominator 2 s, row 1 holds 3 and 2, so the value at 0 becomes
        // 1.5.
        for (int64_t k = 1; k < rows; ++k) {
            num = tlmx_cval(matrix, k, 0);
            den = tlmx_cval(matrix, k, 1);
            if (!tlcmplx_IsZero(num) || !tlcmplx_IsZero(den))
                break;
        }
    }
    // A zero denominator is replaced by 1, so the numerator comes back alone: 1 / s at s = 0 gives
    // 1.
    if (tlcmplx_mag(den) == 0.0)
        den = kOne;
    return tlcmplx_div(num, den);
}

tlcmplx tlfilt::polezeromul(tlmx *roots, tlcmplx s)
{
    // Starting at 1 makes an empty root list a factor of 1.
    tlcmplx acc = kOne;
    int64_t rows = tlmx_rowsize(roots);
    for (int64_t k = 0; k < rows; ++k)
        acc = tlcmplx_mul(acc, tlcmplx_sub(s, tlmx_cval(roots, k, 0)));
    return acc;
}

tlcmplx tlfilt::gethval(tlmx *poles, tlmx *zeros, tlcmplx s)
{
    tlcmplx num = tlfilt::polezeromul(zeros, s);
    if (!poles)
        return num;
    return tlcmplx_div(num, tlfilt::polezeromul(poles, s));
}

int64_t tlfilt::iscmplxpz(tlcmplx root) { return tlfltutl::iscmplxpz({root.re, root.im}) ? 1 : 0; }

namespace {

/* Root k of a root list as a complex value. */
auto root_at(tlmx *roots)
{
    // The returned function holds only the pointer, so the root list must outlive it.
    return [roots](int64_t k) {
        const tlcmplx r = tlmx_cval(roots, k, 0);
        return tlfltutl::cplx(r.re, r.im);
    };
}

} // namespace

int64_t tlfilt::findconj(tlmx *roots, int64_t k)
{
    return tlfltutl::findconj(tlmx_rowsize(roots), k, 0.0, root_at(roots));
}

tlmx *tlfilt::pzconjfix(tlmx *roots)
{
    if (!roots)
        return nullptr;
    tl::owned<tlmx> out(tlmx_dup(roots));
    if (!out)
        return nullptr;
    // Added conjugates go after the original rows, which keep their places: -1, -2 + 3j becomes
    // -1, -2 + 3j, -2 - 3j.
    int64_t next = tlmx_rowsize(roots);
    bool ok = true;
    tlfltutl::complete_conjugates(tlmx_rowsize(roots), 0.0, tlfltutl::ConjPlace::at_end,
                                  root_at(roots), [&](int64_t k, bool conj) {
                                      // After one failed install the later ones are skipped, and
                                      // the partly completed copy is released instead of returned.
                                      if (conj && ok)
                                          ok = tlmx_install(out.get(), next++, 0,
                                                            tlcmplx_conj(tlmx_cval(roots, k, 0)));
                                  });
    return ok ? out.release() : nullptr;
}

namespace tlfilt {

tlcmplx hipass(tlcmplx h, double f, double tau)
{
    // c is the frequency relative to the section's corner. At c = 1 the factor jc / (1 + jc) is
    // 0.5 + 0.5j, a magnitude of about 0.707.
    double c = 2.0 * TLFLT_PI * f * tau;
    tlcmplx jc = {0.0, c};
    tlcmplx scaled = {h.re * tau, h.im * tau};
    return tlcmplx_div(tlcmplx_mul(scaled, jc), tlcmplx_add(kOne, jc));
}

tlcmplx lopass(tlcmplx h, double f, double tau)
{
    double c = 2.0 * TLFLT_PI * f * tau;
    tlcmplx scaled = {h.re / tau, h.im / tau};
    return tlcmplx_div(scaled, {1.0, c});
}

} // namespace tlfilt

tlmx *tlfilt::getfstorderfilt(double wz, double wp)
{
    tlmx *m = tlmx_newlpk(2, 2, 0, nullptr);
    if (!m)
        return nullptr;
    // Row 0 holds the constants and row 1 the coefficients of s, so ratpolyval reads (wz + s) /
    // (wp + s).
    tlmx_installr(m, 0, 0, wz);
    tlmx_installr(m, 0, 1, wp);
    tlmx_installr(m, 1, 0, 1.0);
    tlmx_installr(m, 1, 1, 1.0);
    return m;
}

tlmx *tlfilt::getpzfltresp(tlmx *matrix, double fmax, int64_t n, int64_t normalise,
                           double lopass_tau, double hipass_tau)
{
    if (n <= 1)
        n = 1024;
    // n points span n - 1 intervals, which puts the last row at fmax; n = 1001 and fmax = 10 GHz
    // give steps of 10 MHz.
    const double df = fmax / static_cast<double>(n - 1);
    // The factor comes from the rational part before any shaping, so the low- and high-pass
    // sections do not influence it.
    const tlcmplx g = {
        normalise ? dc_norm(tlfilt::ratpolyval(matrix, tlcmplx_zero()).re) : 1.0, 0.0};
    return tlfilt::finite_table(frequency_table(n, [&](int64_t i, double *f) {
        *f = static_cast<double>(i) * df;
        tlcmplx h = tlfilt::ratpolyval(matrix, jw(*f));
        if (lopass_tau > 0.0)
            h = tlfilt::lopass(h, *f, lopass_tau);
        if (hipass_tau > 0.0)
            h = tlfilt::hipass(h, *f, hipass_tau);
        return normalise ? tlcmplx_mul(h, g) : h;
    }));
}

tlmx *tlflt_getpz_transfer_func(tlmx *poles, tlmx *zeros, double fmax, int64_t n,
                                int64_t normalise)
{
    if (!(fmax > 0.0))
        return nullptr;
    tl::owned<tlmx> p(tlfilt::pzconjfix(poles)), z(tlfilt::pzconjfix(zeros));
    // A missing list is allowed and stays NULL; only a list that was given but could not be copied
    // ends the design.
    if ((poles && !p) || (zeros && !z))
        return nullptr;
    if (n <= 1)
        n = 1024;
    const double df = fmax / static_cast<double>(n - 1);
    double f = 0.0;
    tlmx *t = frequency_table(n, [&](int64_t, double *fi) {
        *fi = f;
        tlcmplx h = tlfilt::gethval(p.get(), z.get(), jw(f));
        f += df;
        return h;
    });
    // Row 0 lies at f = 0, so its real part is the DC value to divide by.
    if (t && normalise)
        scale_response(t, 1, dc_norm(tlmx_val(t, 0, 1)));
    return t;
}

tlmx *tlflt_pzfstorder(double wz, double wp, double fmax, int64_t n, int64_t normalise,
                       double lopass_tau, double hipass_tau)
{
    tl::owned<tlmx> m(tlfilt::getfstorderfilt(wz, wp));
    if (!m)
        return nullptr;
    return tlfilt::getpzfltresp(m.get(), fmax, n, normalise, lopass_tau, hipass_tau);
}

tlmx *tlfilt::get_rdnrup(double a, double f0, double fmax, int64_t n, int64_t normalise,
                         double lopass_tau, double hipass_tau, int64_t polezero, int64_t timedomain)
{
    // Attenuation in dB becomes an amplitude ratio: a = 20 gives l = 0.1. In the pole-zero form wz
    // is then a tenth of wp, so the gain is 0.1 at DC and nears 1 at high frequency.
    const double l = pow(10.0, a / -20.0);
    const double wp = 2.0 * TLFLT_PI * f0;
    const double wz = polezero ? wp * l : 0.0;
    // The time-domain branch uses neither normalise nor the two time constants. In the pole form
    // wz = 0 makes the DC value 0, so normalise changes nothing there either.
    tlmx *t = timedomain ? tlfilt::getfstordertd_impinvariance(wz, wp, fmax, n, 0.0, 1)
                         : tlflt_pzfstorder(wz, wp, fmax, n, normalise, lopass_tau, hipass_tau);
    // The pole form has no l in its corners and gets it here. The pole-zero form already carries
    // it in wz, and scaling again would pull its high-frequency gain down to l.
    if (t && !polezero)
        tlmx_scalmulr1(t, l);
    return t;
}

tlmx *tlflt_rdnrup_pole(double a, double f0, double fmax, int64_t n, int64_t normalise,
                        double lopass_tau, double hipass_tau)
{
    return tlfilt::get_rdnrup(a, f0, fmax, n, normalise, lopass_tau, hipass_tau, 0, 0);
}

tlmx *tlflt_rdnrup_polezero(double a, double f0, double fmax, int64_t n, int64_t normalise,
                            double lopass_tau, double hipass_tau)
{
    return tlfilt::get_rdnrup(a, f0, fmax, n, normalise, lopass_tau, hipass_tau, 1, 0);
}

void tlflt_normbygain(tlmx *table, double gain)
{
    if (!table)
        return;
    int64_t c = tlmx_colsize(table) > 2 ? 1 : 0;
    // Worked out before the loop changes row 0. It uses the magnitude, not the real part as the
    // design functions do: 3 + 4j gives a gain of 0.2 and keeps its phase.
    if (gain == 0.0)
        gain = dc_norm(tlcmplx_mag({tlmx_val(table, 0, c), tlmx_val(table, 0, c + 1)}));
    int64_t rows = tlmx_rowsize(table);
    for (int64_t i = 0; i < rows; ++i) {
        tlmx_installr(table, i, c, tlmx_val(table, i, c) * gain);
        tlmx_installr(table, i, c + 1, tlmx_val(table, i, c + 1) * gain);
    }
}

tlmx *tlflt_rat(tlmx *a, tlmx *b, double fmax, int64_t n, const char *mode)
{
    if (!a || !(fmax > 0.0))
        return nullptr;
    if (n <= 99)
        n = 1024;
    // The callee takes poles first, so the denominator list b goes before the numerator list a.
    if (mode && strcasecmp(mode, "pz") == 0)
        return tlflt_getpz_transfer_func(b, a, fmax, n, 0);
    // The matrix takes the longer of the two lengths, so numerator and denominator may differ in
    // degree while row k still means power k in both.
    int64_t rows = tlmx_rowsize(a);
    if (tlmx_rowsize(b) > rows)
        rows = tlmx_rowsize(b);
    tl::owned<tlmx> m(tlmx_newlpk(rows, 2, 1, nullptr));
    if (!m)
        return nullptr;
    for (int64_t k = 0; k < tlmx_rowsize(a); ++k)
        tlmx_install(m.get(), k, 0, tlmx_cval(a, k, 0));
    for (int64_t k = 0; k < tlmx_rowsize(b); ++k)
        tlmx_install(m.get(), k, 1, tlmx_cval(b, k, 0));
    return tlfilt::getpzfltresp(m.get(), fmax, n, 0, 0.0, 0.0);
}

tlmx *tlflt_getratzresp(tlmx *matrix, int64_t n)
{
    // The matrix is in powers of z^-1, so the evaluator is given e^(-jw) itself. For 1 - 0.5 z^-1
    // the value at w = 0 is 0.5.
    return tlfilt::finite_table(tlfltutl::unit_circle_table(n, TLFLT_PI, [&](double w) {
        const tlcmplx h = tlfilt::ratpolyval(matrix, tlcmplx_exp({0.0, -w}));
        return tlfltutl::cplx(h.re, h.im);
    }));
}
