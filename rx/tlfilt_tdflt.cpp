/* Sampled-filter (tlflttdsimp) forms of the designs. */
#include "tlfilt_internal.h"
#include "tlobj_cxx.h"

#include <math.h>
#include <strings.h>

namespace {

/* One-root list. */
tl::owned<tlmx> root(double r)
{
    return tl::owned<tlmx>(tlmx_new_valr(1, 1, r));
}

} // namespace

tlflttdsimp *tlfilt::fstorder_ztdflt(double wz, double wp, double t)
{
    // Also taken for wz = wp = 0, which passive_roots leaves when there is no equalizer.
    if (wz == wp)
        return tlflttdsimp_init_memoryless(1.0, 0, 0.0, t);
    // The lists hold root positions, so the factor s + wp is entered as -wp.
    tl::owned<tlmx> p(root(-wp)), z(root(-wz));
    if (!p || !z)
        return nullptr;
    return tls2z_spz2ztd2(p.get(), z.get(), t, 0.0);
}

tlflttdsimp *tlfilt::get_rdnrup_tdflt(double a, double f0, double fhalf, int64_t polezero)
{
    double t = 0.0;
    if (!tlfilt::half_rate_step(fhalf, &t))
        return nullptr;
    const double l = pow(10.0, a / -20.0);
    const double wp = 2.0 * TLFLT_PI * f0;
    // The pole-zero form gets its loss from the zero, since wz / wp = l. The pole form has its
    // zero at s = 0, so l is applied as a gain afterwards. For a = 20, l = 0.1.
    tl::owned<tlflttdsimp> f(tlfilt::fstorder_ztdflt(polezero ? wp * l : 0.0, wp, t));
    if (!f || (!polezero && !_tlflttdsimp_setgain(f.get(), l)))
        return nullptr;
    return f.release();
}

tlflttdsimp *tlflt_rdnrup_pole_tdflt(double a, double f0, double fhalf)
{
    return tlfilt::get_rdnrup_tdflt(a, f0, fhalf, 0);
}

tlflttdsimp *tlflt_rdnrup_polezero_tdflt(double a, double f0, double fhalf)
{
    return tlfilt::get_rdnrup_tdflt(a, f0, fhalf, 1);
}

tlflttdsimp *tlflt_rat_tdflt(tlmx *a, tlmx *b, double fhalf, const char *mode)
{
    double t = 0.0;
    if (!a || !tlfilt::half_rate_step(fhalf, &t))
        return nullptr;
    // In this mode a lists zeros and b poles. The arguments swap because the root conversion takes
    // poles first, while the coefficient conversion below takes the numerator first.
    if (mode && strcasecmp(mode, "pz") == 0)
        return tls2z_spz2ztd2(b, a, t, 0.0);
    return tls2z_srat2ztd2(a, b, t, 0.0);
}

tlflttdsimp *tlfilt::flt2simptd(tlmx *matrix, double dt)
{
    const int64_t rows = tlmx_rowsize(matrix);
    if (rows < 1)
        return nullptr;
    tl::owned<tlmx> num(tlmx_submx(matrix, 0, rows - 1, 0, 0));
    tl::owned<tlmx> den(tlmx_colsize(matrix) > 1 ? tlmx_submx(matrix, 0, rows - 1, 1, 1) : nullptr);
    // A NULL den is valid for a one-column matrix (FIR); with a second column it means the
    // extraction failed.
    if (!num || (tlmx_colsize(matrix) > 1 && !den))
        return nullptr;
    return tlflttdsimp_init3(num.get(), den.get(), 1, 0, 0.0, dt);
}

tlflttdsimp *getpasseq_ztdflt(double a, double f, double fhalf, int64_t capacitive)
{
    double t = 0.0;
    // Unlike the frequency tables, a = 0 is accepted: passive_roots then leaves both roots 0 and
    // the result is the plain gain 1. f must lie below fhalf, half the sampling rate.
    if (!(a >= 0.0) || !(f > 0.0) || !(f < fhalf) || !tlfilt::half_rate_step(fhalf, &t))
        return nullptr;
    double wz = 0.0, wp = 0.0;
    tlfilt::passive_roots(a, f, capacitive, &wz, &wp);
    return tlfilt::fstorder_ztdflt(wz, wp, t);
}

tlflttdsimp *tlflt_passeq_tdflt(double a, double f, double fhalf)
{
    return getpasseq_ztdflt(a, f, fhalf, 0);
}

tlflttdsimp *tlflt_passcapeq_tdflt(double a, double f, double fhalf)
{
    return getpasseq_ztdflt(a, f, fhalf, 1);
}
