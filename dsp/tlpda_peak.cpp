/* The signed peak of a column, as the pulse analysis and the transmitter take it. */
#include "tlmx_cxx.h"
#include "tlpda.h"
#include "tlpda_cxx.h"

#include <math.h>

namespace tlpda {

bool peak(tlmx *m, int64_t c, Peak *out) noexcept
{
    if (!m || c < 0 || c >= tlmx_colsize(m))
        return false;
    /* The extremes of the real parts as _tlmx_minmax_real finds them (strict tests: ties keep
       the first occurrence), read in place: a peak never fails for memory. */
    double lo = _tlmx_peek(m, 0, c).re, hi = lo;
    int64_t ilo = 0, ihi = 0;
    for (int64_t r = 1, rows = tlmx_rowsize(m); r < rows; ++r) {
        const double v = _tlmx_peek(m, r, c).re;
        if (v > hi) {
            hi = v;
            ihi = r;
        } else if (v < lo) {
            lo = v;
            ilo = r;
        }
    }
    const bool low = fabs(lo) > fabs(hi);
    out->value = low ? lo : hi;
    out->row = low ? ilo : ihi;
    return true;
}

} // namespace tlpda
