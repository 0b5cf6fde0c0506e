/* First-order passive equalizers (frequency tables, backward-Euler coefficients) and the passive
   RLC network. */
#include "tlfilt_internal.h"
#include "tlnumeric_cxx.h"
#include "tlobj_cxx.h"

#include <math.h>

namespace {

using tl::all_finite;

/* (s + wz) / (s + wp) when both are finite, with the outs set; NULL otherwise. */
tlmx *fstorder_rational(double wz, double wp, double *wzout, double *wpout)
{
    // A very small a can make a root infinite by dividing by zero; it is refused here.
    if (!all_finite({wz, wp}))
        return nullptr;
    tlmx *m = tlfilt::getfstorderfilt(wz, wp);
    // The outs are written only on success, so the zeros set by the callers survive a failure.
    if (m) {
        *wzout = wz;
        *wpout = wp;
    }
    return m;
}

/* Column of the values given. */
tlmx *column(std::initializer_list<double> values)
{
    tlmx *m = tlmx_newlpk(static_cast<int64_t>(values.size()), 1, 0, nullptr);
    int64_t r = 0;
    for (double v : values)
        tlmx_installr(m, r++, 0, v);
    return m;
}

// Accepts a NULL rat, so the callers need not test their design first. rat stays with the caller.
tlmx *passeq_table(tlmx *rat, double a, double f, double fmax, int64_t n, int64_t scale,
                   double lopass_tau, double hipass_tau)
{
    n = tlfilt::design_points(n, 1, 1024);
    if (!rat || n == 0)
        return nullptr;
    // Keeps the corner inside the table: f = 10 with fmax = 5 is tabulated up to 13.
    tlmx *t = tlfilt::getpzfltresp(rat, f > fmax ? 1.3 * f : fmax, n, 0, lopass_tau, hipass_tau);
    // The gain at f = 0 is wz / wp = 10^(-a/20) in both forms; this factor brings it back to 1.
    if (t && scale)
        tlmx_scalmulr1(t, pow(10.0, a / 20.0));
    return tlfilt::finite_table(t);
}

// Given to new_obj as the release function; the network owns rat, so rat goes before the object
// itself.
void destroy_pass(void *obj)
{
    tlDestroy(static_cast<tlflt_pass *>(obj)->rat);
    tlfree(obj);
}

} // namespace

// Places the roots symmetrically about w, so wz wp = w^2 and wz / wp = 1 / G. For a = 20, G = 10,
// so wz = 0.316 w and wp = 3.16 w.
tlmx *tlfilt::getpasseqflt(double a, double f, double *wz, double *wp)
{
    *wz = *wp = 0.0;
    if (!(a > 0.0) || !(f > 0.0))
        return nullptr;
    const double root_g = sqrt(pow(10.0, a / 20.0));
    const double w = 2.0 * TLFLT_PI * f;
    return fstorder_rational(w / root_g, w * root_g, wz, wp);
}

tlmx *tlfilt::getpasscapeqflt(double a, double f, double *wz, double *wp)
{
    *wz = *wp = 0.0;
    if (!(a > 0.0) || !(f > 0.0))
        return nullptr;
    const double g = pow(10.0, -a / 20.0);
    // This choice makes wp - wz = w. For a = 20, 1/g - 1 = 9, so wz = w / 9 and wp = 10 w / 9.
    const double z = 2.0 * TLFLT_PI * f / (1.0 / g - 1.0);
    return fstorder_rational(z, z / g, wz, wp);
}

void tlfilt::passive_roots(double a, double f, int64_t capacitive, double *wz, double *wp)
{
    // The matrix is built only to run the design's checks and is released on return; the result is
    // in wz and wp.
    tl::owned<tlmx> rat(capacitive ? tlfilt::getpasscapeqflt(a, f, wz, wp)
                                   : tlfilt::getpasseqflt(a, f, wz, wp));
}

tlmx *tlflt_passeq(double a, double f, double fmax, int64_t n, int64_t scale, double lopass_tau,
                   double hipass_tau)
{
    double wz, wp;
    tl::owned<tlmx> rat(tlfilt::getpasseqflt(a, f, &wz, &wp));
    return passeq_table(rat.get(), a, f, fmax, n, scale, lopass_tau, hipass_tau);
}

tlmx *tlflt_passcapeq(double a, double f, double fmax, int64_t n, int64_t scale,
                      double lopass_tau, double hipass_tau)
{
    double wz, wp;
    tl::owned<tlmx> rat(tlfilt::getpasscapeqflt(a, f, &wz, &wp));
    return passeq_table(rat.get(), a, f, fmax, n, scale, lopass_tau, hipass_tau);
}

// Backward Euler puts s = (1 - z^-1) / t into (s + wz) / (s + wp) and divides by 1 + wp t. With wz
// = 1, wp = 3 and t = 0.5, forward is {0.6, -0.4} and feedback {1, -0.4}, whose gain at f = 0 is
// 0.2 / 0.6 = wz / wp.
int64_t tlflt_getpasseq_td_coeff(double a, double f, double t, tlmx **forward, tlmx **feedback)
{
    if (forward)
        *forward = nullptr;
    if (feedback)
        *feedback = nullptr;
    double wz, wp;
    tl::owned<tlmx> rat(tlfilt::getpasseqflt(a, f, &wz, &wp));
    if (!(t >= 0.0) || !rat)
        return 0;
    const double d = 1.0 + wp * t;
    tl::owned<tlmx> fw(column({(1.0 + wz * t) / d, -1.0 / d})), fb(column({1.0, -1.0 / d}));
    if (!fw || !fb || !all_finite({(1.0 + wz * t) / d, -1.0 / d}))
        return 0;
    // Handed over only after every check, so a return of 0 leaves the outs NULL.
    tl::give(forward, fw.release());
    tl::give(feedback, fb.release());
    return 1;
}

tlflt_pass *tlflt_initpass(double a, double f)
{
    if (!(a > 0.0) || !(f > 0.0))
        return nullptr;
    const double g = pow(10.0, a / 20.0), s = sqrt(g), w = 2.0 * TLFLT_PI * f;
    // A tiny a can round g to exactly 1, and the elements below divide by g - 1.
    if (g - 1.0 == 0.0)
        return nullptr;
    tl::owned<tlflt_pass> p(tl::new_obj<tlflt_pass>(destroy_pass));
    if (!p)
        return nullptr;
    p->r0 = 50.0;
    p->r1 = 50.0 * (g - 1.0) / (g + 1.0);
    p->r2 = 50.0 * 2.0 * g / (g * g - 1.0);
    // l and c are scaled so that l / c = 50^2, the square of r0.
    p->l = s / (g - 1.0) * 50.0 / w;
    p->c = s / (g - 1.0) / (50.0 * w);
    p->f = f;
    p->a = a;
    // Must follow the element assignments, which findpassfltrat reads. If it fails, p is released
    // through destroy_pass.
    p->rat = tlfilt::findpassfltrat(p.get());
    return p->rat ? p.release() : nullptr;
}

// Coefficients are in rising powers of s. Equal s^2 terms make the gain 1 at high frequency; the
// constant terms set it at f = 0. For a = 20, r1 = 40.9 and r2 = 10.1 give 0.1235 / 1.2346 = 0.1,
// which is 10^(-a/20).
tlmx *tlfilt::findpassfltrat(tlflt_pass *p)
{
    const double r1 = p->r1, r2 = p->r2, r0 = p->r0, l = p->l, c = p->c, lc = l * c;
    const double rc = 1.0 / (2.0 * r1 * c);
    const double num[3] = {r2 / (2.0 * r1), (r1 / (2.0 * l) + r2 / l + rc) * lc, lc};
    const double den[3] = {r2 / (2.0 * r1) + r2 / r0 + r1 / (2.0 * r0) + 0.5,
                           (r1 / (2.0 * l) + r2 / l + rc * (2.0 * r1 / r0 + 1.0)) * lc, lc};
    return tlfilt::finite_rational(num, den, 3);
}

// Only reads the network, which stays with the caller.
tlmx *tlflt_passresp(tlflt_pass *network, double fmax, int64_t n)
{
    n = tlfilt::design_points(n, 1, 1024);
    if (!network || !network->rat || !(fmax > 0.0) || n == 0)
        return nullptr;
    return tlfilt::finite_table(tlfilt::getpzfltresp(network->rat, fmax, n, 0, 0.0, 0.0));
}
