#include "tlflt_2_pk.h"

#include <math.h>

#include "tlfilt.h"
#include "tlfilt_cxx.h"
#include "tlobj_cxx.h"

namespace {

/* Smallest distance of the poles' k from +-1: the response near a band edge then carries
   rounding errors of about 1e-16 / kNarrow relative. Narrower bands (or deeper cuts) are
   beyond what doubles can carry. */
constexpr double kNarrow = 1e-10;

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

/* A z-response table (re, im) with a frequency column in front: i * fmax / (rows - 1) (a
   product, not a running sum of steps); with tau > 0 every value passes through lopass. NULL
   for one row or less, or when a value is not finite. */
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
    return tlfilt::finite_table(t);
}

double gain_or_one(double g)
{
    return g <= 0.0 ? 1.0 : g;
}

} // namespace

tlmx *tlflt_2_pk(double w1, double w2, double gdb)
{
    if (!(w1 >= 0.0) || !(w2 >= 0.0) || !isfinite(w1) || !isfinite(w2) || !isfinite(gdb))
        return nullptr;
    const double g = pow(10.0, gdb / 20.0);
    /* k, 1 + k, 1 - k and cos w0 of the design. */
    double k, opk, omk, cos_w0;
    if (w1 + w2 == TLFLT_PI) {
        const double w0 = TLFLT_PI / 2.0;
        const double b = (sqrt(g) / 2.0) * fabs(1.0 / tan(w1 - w2));
        k = (2.0 * b - sin(w0)) / (2.0 * b + sin(w0));
        opk = 1.0 + k;
        omk = 1.0 - k;
        cos_w0 = cos(w0);
    } else {
        /* The centre and bandwidth in half-angle form. With t_i = |tan(w_i / 2)| and T = t1 t2,
           the cosine form's c = (cos w1 cos w2 + 1) / (cos w1 + cos w2) and
           b = sqrt(g sin^2 w0 (cos w1 + cos w2) / (2 cos w0 - cos w1 - cos w2)) / 2 reduce to
           cos w0 = (1 - T) / (1 + T) and b = sqrt(g T) / |t1 - t2|, so that
           k = (sqrt(g) (1 + T) - |t1 - t2|) / (sqrt(g) (1 + T) + |t1 - t2|). The cosine form
           subtracts nearly equal numbers for narrow bands (its edge gains drift from sqrt(g))
           and divides 0 by 0 for edges symmetric about pi; this one does neither. |t1 - t2| is
           |sin((w1 -+ w2) / 2)| / |cos(w1 / 2) cos(w2 / 2)|, exact for close edges. */
        const double h1 = w1 / 2.0, h2 = w2 / 2.0;
        const double tan1 = tan(h1), tan2 = tan(h2);
        const double tt = fabs(tan1 * tan2);
        const double gap = fabs(tan1 * tan2 >= 0.0 ? sin(h1 - h2) : sin(h1 + h2)) /
                           fabs(cos(h1) * cos(h2));
        /* An edge at 0 leaves no centre; coinciding edges no band. */
        if (!(tt > 0.0) || !(gap > 0.0))
            return nullptr;
        const double sg = sqrt(g) * (1.0 + tt);
        k = (sg - gap) / (sg + gap);
        opk = 2.0 * sg / (sg + gap);
        omk = 2.0 * gap / (sg + gap);
        if (!(omk >= kNarrow) || !(opk >= kNarrow))
            return nullptr;
        cos_w0 = (1.0 - tt) / (1.0 + tt);
    }
    const double b0 = opk / 2.0 + omk / 2.0 * g;
    const double b2 = opk / 2.0 - omk / 2.0 * g;
    const double b1 = -opk * cos_w0;
    const double num[3] = {b0, b1, b2}, den[3] = {1.0, b1, k};
    return tlfilt::finite_rational(num, den, 3);
}

tlflttdsimp *tlflt_2_pk_tdflt(double g, double f1, double f2, double fhalf)
{
    double t = 0.0;
    tl::owned<tlmx> bq(pk_of_edges(g, f1, f2, fhalf));
    return bq && tlfilt::half_rate_step(fhalf, &t) ? tlfilt::flt2simptd(bq.get(), t) : nullptr;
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
    return tlfilt::finite_rational(num, den, 3);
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
