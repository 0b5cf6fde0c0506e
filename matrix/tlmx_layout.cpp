/* Complex responses between complex matrices and (re, im) column pairs. */
#include "tlmx.h"

tlmx *tlmx_2c(tlmx *m)
{
    const int64_t rows = tlmx_rowsize(m), a = tlmx_colsize(m);
    if (!m)
        return nullptr;
    const int64_t axis = a % 2; /* an odd count keeps column 0 as a real column */
    tlmx *out = tlmx_newlpk(rows, a / 2 + axis, 1, nullptr);
    if (!out)
        return nullptr;
    for (int64_t i = 0; i < rows; ++i) {
        if (axis)
            tlmx_install(out, i, 0, {tlmx_val(m, i, 0), 0.0});
        for (int64_t j = axis; j < a / 2 + axis; ++j) {
            const int64_t re = axis ? 2 * j - 1 : 2 * j;
            tlmx_install(out, i, j, {tlmx_val(m, i, re), tlmx_val(m, i, re + 1)});
        }
    }
    return out;
}
