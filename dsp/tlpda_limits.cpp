/* Tap limits and the weights of a driver made of parallel current branches. */
#include "tlpda.h"

#include <math.h>

void tlpda_lffelmtcoeff(tlmx *limits, tlmx *taps)
{
    if (!limits || !taps)
        return;
    const int64_t rows = tlmx_rowsize(taps);
    for (int64_t i = 0; i < rows; ++i) {
        const double w = tlmx_val(taps, i, 0);
        const double l = tlmx_val(limits, i, 0);
        if (l < 0.0 && w >= 0.0)
            continue;
        if (fabs(w) > fabs(l)) {
            const double f = fabs(l / w);
            for (int64_t j = 0; j < rows; ++j)
                tlmx_installr(taps, j, 0, tlmx_val(taps, j, 0) * f);
        }
    }
}

tlmx *tlpda_coeff2nmoscoeff(tlmx *taps, double a, double b)
{
    if (!taps)
        return nullptr;
    const int64_t rows = tlmx_rowsize(taps);
    for (int64_t i = 0; i < rows; ++i)
        if (fabs(tlmx_val(taps, i, 0)) > 1.0)
            return nullptr;
    tl::owned<tlmx> out(tlmx_newlpk(rows, 1, 0, nullptr));
    if (!out)
        return nullptr;
    const double r = a / b;
    for (int64_t i = 0; i < rows; ++i) {
        const double c = tlmx_val(taps, i, 0);
        const double w = (c < 0.0 ? -1.0 : 1.0) * (1.0 - r) * fabs(c) / (1.0 - fabs(c) * r);
        /* A division by zero (b = 0, or |c| r = 1) gives no weights rather than inf or NaN. */
        if (!isfinite(w) || !tlmx_installr(out.get(), i, 0, w))
            return nullptr;
    }
    return out.release();
}

tlmx *tlpda_coeff2nmoscoeff2(tlmx *taps, double a, double b, double c)
{
    return tlpda_coeff2nmoscoeff(taps, a * c, b);
}
