/* Real FFTs of whole columns, and time tables to one-sided frequency tables in ri layout and
   back. */
#include "tlfft.h"
#include "tlfft_internal.h"
#include "tlobj_cxx.h"

#include <vector>


namespace {

/* Every column of the real lpk matrix m transformed in place by one plan of its length; the
   backward direction divided by `scale`. 0 when the plan cannot be made. */
int64_t transform_columns(tlmx *m, int direction, double scale)
{
    const int64_t n = tlmx_rowsize(m), cols = tlmx_colsize(m);
    zdfft_plan *plan = dfft_create_plan(n);
    if (!plan)
        return 0;
    for (int64_t c = 0; c < cols; ++c) {
        double *x = _tlmx_colvec(m, c);
        zdfft(plan, x, direction);
        if (direction < 0)
            for (int64_t i = 0; i < n; ++i)
                x[i] /= scale;
    }
    zdfft_destroy_plan(plan);
    return 1;
}

/* A dense real copy of m (the input is never changed). */
tlmx *real_copy(tlmx *m)
{
    tlmx *c = tlmx_dup(m);
    if (c && !_tlmx_convert(c, TLMX_LPK)) {
        tlDestroy(c);
        return nullptr;
    }
    return c;
}

} // namespace

tlmx *_tlfft_mxrealfft(tlmx *m, int64_t direction, int64_t packed)
{
    if (!m)
        return nullptr;
    if (direction > 0) {
        if (tlmx_IsCmplx(m))
            return nullptr;
        tl::owned<tlmx> out(real_copy(m));
        if (!out || !transform_columns(out.get(), 1, 1.0))
            return nullptr;
        return out.release();
    }
    tl::owned<tlmx> out(packed ? (tlmx_IsCmplx(m) ? nullptr : real_copy(m))
                               : _tlfft_mxreal_cmx2rmx(m));
    if (!out || !transform_columns(out.get(), -1, static_cast<double>(tlmx_rowsize(out.get()))))
        return nullptr;
    return out.release();
}

tlmx *tlfft_mxrealfft(tlmx *m, int64_t direction)
{
    return _tlfft_mxrealfft(m, direction, 0);
}

tlmx *tlfft_mxtblrealfft(tlmx *tbl, int64_t direction)
{
    const int64_t rows = tlmx_rowsize(tbl), cols = tlmx_colsize(tbl);
    if (!tbl || tlmx_IsCmplx(tbl) || cols < 2)
        return nullptr;
    const double x0 = tlmx_val(tbl, 0, 0);
    if (direction > 0) {
        const int64_t half = rows / 2;
        if (half < 1)
            return nullptr;
        tl::owned<tlmx> data(tlfft_tbldata(tbl));
        tl::owned<tlmx> spectrum(data ? tlfft_mxrealfft(data.get(), 1) : nullptr);
        tl::owned<tlmx> pairs(spectrum ? tlfft_unfold(spectrum.get(), half) : nullptr);
        if (!pairs)
            return nullptr;
        const double dt = tlmx_val(tbl, 1, 0) - x0;
        const double df = (1.0 / (2.0 * dt)) / static_cast<double>(half);
        return tlfft_tblattach(pairs.get(), half, nullptr, df, 0);
    }
    /* Inverse: the (re, im) pairs after the axis (after the first pair of an even column count,
       as the pairing of a real matrix goes) become real time columns of 2R samples. A single row
       spans no frequencies and gives no time axis. */
    if (rows < 2)
        return nullptr;
    const int64_t first = (cols % 2) ? 1 : 2;
    if (cols - first < 2)
        return nullptr;
    const int64_t last = first + 2 * ((cols - first) / 2) - 1;
    tl::owned<tlmx> pairs(tlmx_submx(tbl, 0, rows - 1, first, last));
    tl::owned<tlmx> time(pairs ? tlfft_mxrealfft(pairs.get(), -1) : nullptr);
    if (!time)
        return nullptr;
    const double dt = 1.0 / (2.0 * (tlmx_val(tbl, rows - 1, 0) - x0));
    return tlfft_tblattach(time.get(), tlmx_rowsize(time.get()), nullptr, dt, 0);
}
