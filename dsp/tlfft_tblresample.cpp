/* Tables resampled onto uniform axes: linear resampling to a row count, padding with zero rows,
   and detection and repair of non-uniform axes. */
#include "tlfft.h"
#include "tlfft_internal.h"

#include <math.h>

#include "tlcmplx.h"
#include "tlmx_cxx.h"
#include "tlobj_cxx.h"

namespace {

/* Rows of a uniform axis beyond which a repair is refused: a step tiny against the span would
   otherwise ask for an unbounded table. */
constexpr int64_t kMaxRepairRows = int64_t(1) << 24;

/* Step of the uniform axis of column 0 (see tlfft_mxrinonuniform2uniform); *uniform tells
   whether every step had the magnitude of the reference one. */
double uniform_step(tlmx *tbl, int64_t *uniform)
{
    const int64_t rows = tlmx_rowsize(tbl);
    *uniform = 1;
    if (rows < 2)
        return 0.0;
    double r = tlmx_val(tbl, rows / 2, 0) - tlmx_val(tbl, rows / 2 - 1, 0);
    for (int64_t i = 1; i < rows; ++i) {
        const double d = tlmx_val(tbl, i, 0) - tlmx_val(tbl, i - 1, 0);
        if (fabs(d) != fabs(r)) {
            *uniform = 0;
            r = d;
        }
    }
    return r;
}

/* The complex table c (column 0 the axis) sampled from x0 in steps of r while x <= x_last, every
   data column interpolated without extrapolation. NULL for a step that is not positive or that
   asks for more than kMaxRepairRows rows. */
tlmx *repair_axis(tlmx *c, double r)
{
    const int64_t rows = tlmx_rowsize(c), cols = tlmx_colsize(c);
    const double x0 = tlmx_val(c, 0, 0), last = tlmx_val(c, rows - 1, 0);
    if (!(r > 0.0) || !isfinite(x0) || !isfinite(last) || (last - x0) / r >= double(kMaxRepairRows))
        return nullptr;
    int64_t n = 0;
    for (double x = x0; x <= last && n < kMaxRepairRows; x += r)
        ++n;
    tlmx *out = tlmx_newlpk(n, cols, 1, nullptr);
    if (!out)
        return nullptr;
    double x = x0;
    for (int64_t i = 0; i < n; ++i, x += r) {
        tlmx_install(out, i, 0, {x, 0.0});
        for (int64_t k = 1; k < cols; ++k)
            tlmx_install(out, i, k, _tlmxtbl_predict(c, {x, 0.0}, 0, k, 0, nullptr, nullptr));
    }
    return out;
}

} // namespace

tlmx *resamplemx2(tlmx *tbl, int64_t n, int64_t scale)
{
    const int64_t rows = tlmx_rowsize(tbl), cols = tlmx_colsize(tbl);
    /* n <= 1 has no step; a scaled resampling needs the table's own first step. */
    if (!tbl || n <= 1 || (scale && rows < 2))
        return nullptr;
    const tlcmplx x0 = tlmx_cval(tbl, 0, 0);
    const tlcmplx h = tlcmplx_div(tlcmplx_sub(tlmx_cval(tbl, rows - 1, 0), x0),
                                  {double(n - 1), 0.0});
    const double s =
        scale ? tlcmplx_mag(tlcmplx_div(h, tlcmplx_sub(tlmx_cval(tbl, 1, 0), x0))) : 1.0;
    tlmx *out = tlmx_newlpk(n, cols, tlmx_IsCmplx(tbl), nullptr);
    if (!out)
        return nullptr;
    tlcmplx x = x0;
    for (int64_t i = 0; i < n; ++i) {
        tlmx_install(out, i, 0, x);
        for (int64_t c = 1; c < cols; ++c) {
            tlcmplx v = _tlmxtbl_predict(tbl, x, 0, c, 0, nullptr, nullptr);
            if (s != 1.0)
                v = {v.re * s, v.im * s};
            tlmx_install(out, i, c, v);
        }
        x = tlcmplx_add(x, h);
    }
    return out;
}

tlmx *tlfft_mxtblresample(tlmx *tbl, int64_t n)
{
    return resamplemx2(tbl, n, 0);
}

tlmx *tlfft_mxtblresample2(tlmx *tbl, int64_t n)
{
    return resamplemx2(tbl, tlfft_pow2(n), 0);
}

tlmx *tlfft_mxtbl2pow2(tlmx *tbl)
{
    return resamplemx2(tbl, tlfft_pow2(tlmx_rowsize(tbl)), 0);
}

tlmx *tlfft_mxpad(tlmx *m, int64_t n)
{
    const int64_t rows = tlmx_rowsize(m);
    if (!m || rows >= n)
        return nullptr;
    return tlmx_pad(m, n - rows, 0);
}

tlmx *tlfft_mxrinonuniform2uniform(tlmx *tbl)
{
    if (!tbl)
        return nullptr;
    int64_t uniform = 1;
    const double r = uniform_step(tbl, &uniform);
    if (uniform)
        return tlmx_dup(tbl);
    tl::owned<tlmx> paired;
    tlmx *c = tl::complex_view(tbl, paired);
    if (!c)
        return nullptr;
    tl::owned<tlmx> repaired(repair_axis(c, r));
    return repaired ? tlmxtbl_2r(repaired.get(), 1) : nullptr;
}
