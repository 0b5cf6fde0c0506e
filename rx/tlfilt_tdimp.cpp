/* Impulse-table forms of the designs, through the time-domain filter on a free time axis. */
#include "tlfilt_internal.h"

#include <math.h>

#include "tlmx_cxx.h"
#include "tlobj_cxx.h"
#include "tlspctof.h"

namespace {

/* Column of the values given. */
tl::owned<tlmx> column(std::initializer_list<double> values)
{
    tl::owned<tlmx> m(tlmx_newlpk(static_cast<int64_t>(values.size()), 1, 0, nullptr));
    int64_t r = 0;
    for (double v : values)
        tlmx_installr(m.get(), r++, 0, v);
    return m;
}

/* Unit-sample response of n rows (n <= 99 means 100) of make(T), T = 1 / (2 fhalf), divided by
   T with `divide`. */
template <class Make>
tlmx *impulse_table(double fhalf, int64_t n, int64_t divide, Make &&make)
{
    double t = 0.0;
    n = tlfilt::design_points(n, 99, 100);
    if (!tlfilt::half_rate_step(fhalf, &t) || n == 0)
        return nullptr;
    tl::owned<tlfilttd> filter(make(t));
    // A tmax of (n - 1) t makes gettdimp return n rows: fhalf = 5 and n = 100 give t = 0.1, tmax =
    // 9.9 and 100 rows.
    tlmx *table =
        filter ? tlfilt::gettdimp(filter.get(), t, static_cast<double>(n - 1) * t) : nullptr;
    // Dividing by the step turns the response to a unit sample into one for a pulse of unit area.
    if (table && divide)
        tlmx_scalmulr1(table, 1.0 / t);
    return tlfilt::finite_table(table);
}

} // namespace

// Drives the filter with 1 at time 0 and 0 afterwards and records its output. The filter is
// advanced by this and stays with the caller.
tlmx *tlfilt::gettdimp(tlfilttd *filter, double dt, double tmax)
{
    int64_t last = 0;
    // The 1e-9 keeps the last row when rounding puts tmax / dt just below a whole number. The
    // upper limit is one below TLFLT_MAX_POINTS because row 0 is added next.
    if (!filter || !(dt > 0.0) || !(dt < tmax) ||
        !tldbl2i64(tmax / dt + 1e-9, 0, TLFLT_MAX_POINTS - 1, &last))
        return nullptr;
    const int64_t n = last + 1;
    double *t = nullptr, *h = nullptr;
    tlmx *table = tl::new_column_pair(n, &t, &h);
    if (!table)
        return nullptr;
    // Rows must be taken in rising time, as each output depends on the filter's earlier inputs.
    for (int64_t i = 0; i < n; ++i) {
        t[i] = static_cast<double>(i) * dt;
        h[i] = tlfilttd_y(filter, t[i], i == 0 ? 1.0 : 0.0);
    }
    return table;
}

tlfilttd *tlfilt::getfstorder_tdflt(double wz, double wp, double fhalf, double x0)
{
    double t = 0.0;
    if (!tlfilt::half_rate_step(fhalf, &t))
        return nullptr;
    // Equal roots cancel, so the filter is a numerator of 1 with no denominator.
    if (wz == wp) {
        tl::owned<tlmx> one(column({1.0}));
        return one ? tlfilttd_init2(one.get(), nullptr, t, x0) : nullptr;
    }
    tl::owned<tlmx> p(column({-wp})), z(column({-wz}));
    return p && z ? tls2z_spz2ztd(p.get(), z.get(), t, x0) : nullptr;
}

tlmx *tlfilt::getfstordertd_impinvariance(double wz, double wp, double fhalf, int64_t n, double x0,
                                          int64_t divide)
{
    // The step passed in is ignored because getfstorder_tdflt derives the same one from fhalf.
    return impulse_table(fhalf, n, divide,
                         [&](double) { return tlfilt::getfstorder_tdflt(wz, wp, fhalf, x0); });
}

tlmx *tlflt_rdnrup_pole_td(double a, double f0, double fhalf, int64_t n)
{
    // The last two arguments choose the pole form and the time domain; fhalf takes the place of
    // fmax, and normalising and both time constants are off.
    return tlfilt::get_rdnrup(a, f0, fhalf, n, 0, 0.0, 0.0, 0, 1);
}

tlmx *tlflt_rdnrup_polezero_td(double a, double f0, double fhalf, int64_t n)
{
    return tlfilt::get_rdnrup(a, f0, fhalf, n, 0, 0.0, 0.0, 1, 1);
}

// Multiplies the substituted fraction through by t (1 + z^-1) and divides by d, so den[0] is 1.
// With wz = 1, wp = 3 and t = 0.5, d = 3.5, num = {0.714, -0.429} and den = {1, -0.143}; the gain
// at f = 0 stays wz / wp = 1/3.
tlmx *tlfilt::getfstordertdflt(double wz, double wp, double t)
{
    if (!(t > 0.0))
        return nullptr;
    const double d = 2.0 + wp * t;
    const double num[2] = {(wz * t + 2.0) / d, (wz * t - 2.0) / d};
    const double den[2] = {1.0, (wp * t - 2.0) / d};
    // A d of zero, possible for negative wp, gives values that are not finite and is refused here.
    return tlfilt::finite_rational(num, den, 2);
}

tlfilttd *tlfilt::getfstordertdflt2(double wz, double wp, double t, double x0)
{
    tl::owned<tlmx> rat(tlfilt::getfstordertdflt(wz, wp, t));
    if (!rat)
        return nullptr;
    // Splits the two columns into the separate numerator and denominator that tlfilttd_init2
    // takes.
    tl::owned<tlmx> num(tlmx_submx(rat.get(), 0, 1, 0, 0));
    tl::owned<tlmx> den(tlmx_submx(rat.get(), 0, 1, 1, 1));
    return num && den ? tlfilttd_init2(num.get(), den.get(), t, x0) : nullptr;
}

tlmx *tlfilt::getfstordertdimp(double wz, double wp, double fhalf, int64_t n, double x0,
                               int64_t divide)
{
    return impulse_table(fhalf, n, divide,
                         [&](double t) { return tlfilt::getfstordertdflt2(wz, wp, t, x0); });
}

// When a is not positive both roots stay 0, the section's columns are both {1, -1}, and the table
// is a single pulse at time 0, of height 1 / T with divide.
tlmx *passeqtd(double a, double f, double fhalf, int64_t n, int64_t capacitive, int64_t divide)
{
    if (!(f < fhalf))
        return nullptr;
    double wz = 0.0, wp = 0.0;
    tlfilt::passive_roots(a, f, capacitive, &wz, &wp);
    return tlfilt::getfstordertdimp(wz, wp, fhalf, n, 0.0, divide);
}

tlmx *tlflt_passeqtd(double a, double f, double fhalf, int64_t n)
{
    // The flags select the inductive form and division by T.
    return passeqtd(a, f, fhalf, n, 0, 1);
}

tlmx *tlflt_passcapeqtd(double a, double f, double fhalf, int64_t n)
{
    return passeqtd(a, f, fhalf, n, 1, 1);
}
