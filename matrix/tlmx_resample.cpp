/* Rows as evenly spaced samples: column prediction between rows and resampling. */
#include "tlmx.h"

tlcmplx _tlmx_colpredict(tlmx *m, int64_t r, int64_t c, double t)
{
    const int64_t rows = tlmx_rowsize(m);
    const tlcmplx v = r >= 0 && r < rows ? tlmx_cval(m, r, c) : tlcmplx{0.0, 0.0};
    const int64_t n = t < 0 ? r - 1 : r + 1;
    if (t == 0 || rows < 2 || n < 0 || n >= rows)
        return v;
    const tlcmplx w = tlmx_cval(m, n, c);
    return {v.re + (w.re - v.re) * t, v.im + (w.im - v.im) * t};
}

tlmx *tlmx_resample(tlmx *m, int64_t n, int64_t mode)
{
    const int64_t rows = tlmx_rowsize(m), cols = tlmx_colsize(m);
    if (!m || n <= 1 || rows <= 1)
        return nullptr;
    tlmx *out = tlmx_newlpk(n, cols, tlmx_IsCmplx(m), nullptr);
    if (!out)
        return nullptr;
    const double step = static_cast<double>(rows - 1) / static_cast<double>(n - 1);
    for (int64_t i = 0; i < cols; ++i) {
        const bool scaled = mode == -1 || (mode != 0 && mode != i);
        for (int64_t j = 0; j < n; ++j) {
            const double p = static_cast<double>(j) * step;
            const int64_t r = static_cast<int64_t>(p);
            tlcmplx v = _tlmx_colpredict(m, r, i, p - static_cast<double>(r));
            if (scaled)
                v = {v.re * step, v.im * step};
            tlmx_install(out, j, i, v);
        }
    }
    return out;
}
