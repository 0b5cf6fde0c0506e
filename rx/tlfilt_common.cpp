/* Helpers shared by the design files of the filter module. */
#include "tlfilt_internal.h"
#include "tlmx_cxx.h"
#include "tlnumeric_cxx.h"

#include <math.h>

// Guards shared by the filter designs: they check numbers going in and tables coming out, and a
// refusal is a value the caller must test (NULL, 0 or false). Point counts and steps are settled
// before a design allocates; finite_table comes last and takes ownership of its argument.
tlmx *tlfilt::finite_rational(const double *num, const double *den, int64_t rows)
{
    if (!tl::all_finite(num, rows) || !tl::all_finite(den, rows))
        return nullptr;
    double *n = nullptr, *d = nullptr;
    tlmx *m = tl::new_column_pair(rows, &n, &d);
    if (!m)
        return nullptr;
    for (int64_t k = 0; k < rows; ++k) {
        n[k] = num[k];
        d[k] = den[k];
    }
    return m;
}

tlmx *tlfilt::finite_table(tlmx *t)
{
    if (!tl::all_finite(t)) {
        tlDestroy(t);
        return nullptr;
    }
    return t;
}

int64_t tlfilt::design_points(int64_t n, int64_t atmost, int64_t dflt)
{
    if (n <= atmost)
        return dflt;
    return n <= TLFLT_MAX_POINTS ? n : 0;
}

bool tlfilt::half_rate_step(double fhalf, double *t)
{
    const double step = 1.0 / (2.0 * fhalf);
    // A negated test also refuses NaN; fhalf = 0 gives infinity and fails isfinite.
    if (!(step > 0.0) || !isfinite(step))
        return false;
    *t = step;
    return true;
}
