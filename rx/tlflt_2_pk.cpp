#include "tlflt_2_pk.h"

#include <math.h>

#include "tlfilt.h"
#include "tlfilt_cxx.h"
#include "tlobj_cxx.h"

namespace {

/* Divisors of the peaking design below this are rounding noise (about 64 ulps of 1). */
constexpr double kDegenerate = 1e-14;

/* The band-edge checks of the frequency forms. */
bool edges_ok(double g, double f1, double f2, double fhalf)
{
    return g >= 0.0 && f1 >= 0.0 && f2 >= 0.0 && fhalf >= 0.0 && f1 < f2 && f2 <= fhalf;
}

tlmx *pk_of_edges(double g, double f1, double f2, double fhalf)
{
    if (!edges_ok(g, f1, f2, fhalf))
        return nullptr;
    return tlflt_2_pk(TLFLT_PI * f1 / fhalf, TLFLT_PI * f2 / fhalf, g);
}

/* A z-response table (re, im) with a frequency column in front: i * fmax / (rows - 1); with
   tau > 0 every value passes through lopass. NULL for one row or less. */
tlmx *norm2stdfresp(tlmx *resp, double fmax, double tau)
{
    const int64_t rows = tlmx_rowsize(resp), cols = tlmx_colsize(resp);
    if (rows <= 1)
        return nullptr;
    tlmx *t = tlmx_newlpk(rows, cols + 1, 0, nullptr);
    if (!t)
        return nullptr;
    const double df = fmax / static_cast<double>(rows - 1);
    for (int64_t i = 0; i < rows; ++i) {
        const double f = static_cast<double>(i) * df;
        tlmx_installr(t, i, 0, f);
        for (int64_t c = 0; c < cols; ++c)
            tlmx_installr(t, i, c + 1, tlmx_val(resp, i, c));
        for (int64_t c = 1; tau > 0.0 && c + 1 <= cols; c += 2) {
            const tlcmplx h = tlfilt::lopass({tlmx_val(t, i, c), tlmx_val(t, i, c + 1)}, f, tau);
            tlmx_installr(t, i, c, h.re);
            tlmx_installr(t, i, c + 1, h.im);
        }
    }
    return t;
}

double gain_or_one(double g)
{
    return g <= 0.0 ? 1.0 : g;
}

} // namespace

tlmx *tlflt_2_pk(double w1, double w2, double gdb)
{
    if (w1 < 0.0 || w2 < 0.0)
        return nullptr;
    const double g = pow(10.0, gdb / 20.0);
    double w0, b;
    if (w1 + w2 == TLFLT_PI) {
        w0 = TLFLT_PI / 2.0;
        b = (sqrt(g) / 2.0) * fabs(1.0 / tan(w1 - w2));
    } else {
        /* Both divisors vanish for degenerate bands (coinciding edges, edges symmetric about pi);
           near there they hold only rounding noise and the design has no precision left. */
        const double cs = cos(w1) + cos(w2);
        const double c = (cos(w1) * cos(w2) + 1.0) / cs;
        const double sgn = c >= 0.0 ? 1.0 : -1.0;
        w0 = acos(c - sgn * sqrt(c * c - 1.0));
        const double d = 2.0 * cos(w0) - cs;
        if (fabs(cs) < kDegenerate || fabs(d) < kDegenerate)
            return nullptr;
        b = 0.5 * sqrt(g * sin(w0) * sin(w0) * cs / d);
    }
    const double k = (2.0 * b - sin(w0)) / (2.0 * b + sin(w0));
    const double b0 = (1.0 + k) / 2.0 + (1.0 - k) / 2.0 * g;
    const double b2 = (1.0 + k) / 2.0 - (1.0 - k) / 2.0 * g;
    const double b1 = -(1.0 + k) * cos(w0);
    const double num[3] = {b0, b1, b2}, den[3] = {1.0, b1, k};
    return finite_rational(num, den, 3);
}

tlflttdsimp *tlflt_2_pk_tdflt(double g, double f1, double f2, double fhalf)
{
    tl::owned<tlmx> bq(pk_of_edges(g, f1, f2, fhalf));
    return bq ? flt2simptd(bq.get(), 1.0 / (2.0 * fhalf)) : nullptr;
}

tlmx *tlflt_2_pk_fresp(double g, double f1, double f2, double fhalf, int64_t n, tlmx **biquad,
                       double tau)
{
    if (biquad)
        *biquad = nullptr;
    if (n <= 0)
        n = 1024;
    if (n > TLFLT_MAX_POINTS)
        return nullptr;
    tl::owned<tlmx> bq(pk_of_edges(g, f1, f2, fhalf));
    if (!bq)
        return nullptr;
    tl::owned<tlmx> z(tlflt_getratzresp(bq.get(), n));
    tlmx *t = norm2stdfresp(z.get(), fhalf, tau);
    if (t && biquad)
        *biquad = bq.release();
    return t;
}

tlmx *tlflt_biquad(double a, double b, double c, double d, double e)
{
    const double num[3] = {a, a * b, a * c}, den[3] = {1.0, d, e};
    return finite_rational(num, den, 3);
}

tlmx *tlflt_pk_const_reson_gain(double r, double w, double g)
{
    return tlflt_biquad(gain_or_one(g) * (1.0 - r), 0.0, -r, -2.0 * r * cos(w), r * r);
}

tlmx *tlflt_pk_const_peak_gain(double r, double w, double g)
{
    return tlflt_biquad(gain_or_one(g) * (1.0 - r * r) / 2.0, 0.0, -1.0, -2.0 * r * cos(w),
                        r * r);
}

tlmx *tlflt_pk_unnorm(double r, double w, double g)
{
    return tlflt_biquad(gain_or_one(g), 0.0, 0.0, -2.0 * r * cos(w), r * r);
}

tlmx *tlflt_pk_resp(double r, double w, double g, int64_t n, tlflt_pkdesign design)
{
    if (!design)
        return nullptr;
    if (n <= 9)
        n = 1024;
    if (n > TLFLT_MAX_POINTS)
        return nullptr;
    tl::owned<tlmx> bq(design(r, w, g));
    return bq ? tlflt_getratzresp(bq.get(), n) : nullptr;
}
