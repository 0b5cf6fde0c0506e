#include "tlfilt_internal.h"

#include <math.h>

#include <algorithm>

#include "tlfft.h"
#include "tlobj_cxx.h"
#include "tlsnr_cxx.h"

namespace tlfilt {

int64_t isstep(tlmx *table)
{
    return tlsnr::is_step(table) ? 1 : 0;
}

tlmx *step2imp(tlmx *table, int64_t nodivide)
{
    return tlsnr::step_to_impulse(table, tlsnr::StepStart::rise_from_zero, nodivide != 0);
}

} // namespace tlfilt

tlmx *tlfilt_fdortd2td(tlmx *table)
{
    int64_t cols = tlmx_colsize(table);
    if (cols <= 1)
        return nullptr;
    if (cols == 3)
        return tlmx_IsCmplx(table) ? nullptr : tlfft_mxtblrealfft(table, -1);
    return tlmx_dup(table);
}

tlmx *_tlfilt_2imp(tlmx *table, int64_t nodivide)
{
    int64_t cols = tlmx_colsize(table);
    if (cols <= 1 || cols == 3)
        return tlfilt_fdortd2td(table);
    if (tlfilt::isstep(table))
        return tlfilt::step2imp(table, nodivide);
    return tlmx_dup(table);
}

tlmx *tlfilt_2imp(tlmx *table)
{
    return _tlfilt_2imp(table, 0);
}

tlmx *_tlfilt_nonuniformstep_2_narrowpul(tlmx *table, double width, int64_t subtractfirst,
                                         double scale)
{
    int64_t rows = tlmx_rowsize(table), cols = tlmx_colsize(table);
    if (cols <= 1)
        return nullptr;
    const double t0 = tlmx_val(table, 0, 0);
    const double span = tlmx_val(table, rows - 1, 0) - t0;
    /* A width that is not positive would never reach the end of the table. */
    if (!(width > 0.0) || !isfinite(width) || !(span / width < 1e8))
        return nullptr;
    /* The step shifted to start at time 0 with every value column starting at 0. */
    tl::owned<tlmx> zeroed(tlmx_newlpk(rows, cols, 0, nullptr));
    if (!zeroed)
        return nullptr;
    for (int64_t i = 0; i < rows; ++i) {
        tlmx_installr(zeroed.get(), i, 0, tlmx_val(table, i, 0) - t0);
        for (int64_t c = 1; c < cols; ++c)
            tlmx_installr(zeroed.get(), i, c, tlmx_val(table, i, c) - tlmx_val(table, 0, c));
    }
    /* Positions i * width up to the last time; one that passes it by no more than rounding
       (1e-9 of a width) is the last time itself, so the step's last increment is kept. */
    const int64_t n = static_cast<int64_t>(span / width + 1e-9) + 1;
    tlmx *out = tlmx_newlpk(n, cols, 0, nullptr);
    if (!out)
        return nullptr;
    if (scale == 0.0)
        scale = 1.0;
    for (int64_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) * width;
        const double at = std::min(t, span);
        tlmx_installr(out, i, 0, t);
        for (int64_t c = 1; c < cols; ++c)
            tlmx_installr(out, i, c,
                          _tlmxtbl_predictr(zeroed.get(), at, 0, c, 0, nullptr, nullptr));
    }
    for (int64_t c = 1; c < cols; ++c) {
        const double first = subtractfirst ? tlmx_val(out, 0, c) : 0.0;
        for (int64_t i = 0; i < n; ++i)
            tlmx_installr(out, i, c, (tlmx_val(out, i, c) - first) * scale);
        for (int64_t i = n - 1; i >= 1; --i)
            tlmx_installr(out, i, c, tlmx_val(out, i, c) - tlmx_val(out, i - 1, c));
    }
    return out;
}
