/* The signed peak of a column, as the pulse analysis and the transmitter take it. */
#include "tlpda.h"

#include <math.h>

namespace tlpda {

bool peak(tlmx *m, int64_t c, Peak *out) noexcept
{
    if (!m || c < 0 || c >= tlmx_colsize(m))
        return false;
    tl::owned<tlmx> e(_tlmx_minmax_real(m));
    if (!e)
        return false;
    const double lo = tlmx_val(e.get(), 0, c), hi = tlmx_val(e.get(), 1, c);
    const bool low = fabs(lo) > fabs(hi);
    out->value = low ? lo : hi;
    out->row = static_cast<int64_t>(tlmx_val(e.get(), low ? 2 : 3, c));
    return true;
}

} // namespace tlpda
