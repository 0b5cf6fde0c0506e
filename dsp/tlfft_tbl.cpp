/* Table transforms: real-FFT tables extended before transforming, complex table transforms with
   their rebuilt axes, impulse scaling, and transforms of matrices resampled by position. */
#include "tlfft.h"
#include "tlfft_internal.h"
#include "tlmx_cxx.h"
#include "tlobj_cxx.h"

namespace {

/* Copy of the real time table with n rows appended: the axis continues by the first step,
   added cumulatively, and the data rows are zero. NULL for fewer than two rows. */
tlmx *extend_time_table(tlmx *tbl, int64_t n)
{
    const int64_t rows = tlmx_rowsize(tbl);
    if (rows < 2)
        return nullptr;
    tlmx *out = tlmx_pad(tbl, n, 0);
    if (!out)
        return nullptr;
    // The step comes from the first two rows, hence the need for two. An axis 0, 0.5, 1 extended
    // by n = 2 continues with 1.5 and 2.
    const double step = tlmx_val(tbl, 1, 0) - tlmx_val(tbl, 0, 0);
    double x = tlmx_val(tbl, rows - 1, 0);
    double *axis = _tlmx_colvec(out, 0);
    for (int64_t i = rows; i < rows + n; ++i) {
        x += step;
        axis[i] = x;
    }
    return out;
}

/* Every column of m sampled at the positions j/n (j = 0..n-1) of a temporary axis i/rows, by
   the table lookup without extrapolation. */
tlmx *resample_by_position(tlmx *m, int64_t n)
{
    // With rows = 4 the temporary axis is 0, 0.25, 0.5, 0.75, and n = 8 asks for 0, 0.125 up to
    // 0.875. The last position lies past the axis end, where the lookup is told not to
    // extrapolate.
    const int64_t rows = tlmx_rowsize(m), cols = tlmx_colsize(m);
    const int64_t cmplx = tlmx_IsCmplx(m);
    tl::owned<tlmx> tbl(tlmx_newlpk(rows, cols + 1, cmplx, nullptr));
    tlmx *out = (tbl && n >= 1) ? tlmx_newlpk(n, cols, cmplx, nullptr) : nullptr;
    if (!out)
        return nullptr;
    for (int64_t i = 0; i < rows; ++i) {
        tlmx_install(tbl.get(), i, 0, {double(i) / double(rows), 0.0});
        for (int64_t c = 0; c < cols; ++c)
            tlmx_install(tbl.get(), i, c + 1, tlmx_cval(m, i, c));
    }
    for (int64_t j = 0; j < n; ++j) {
        const tlcmplx x = {double(j) / double(n), 0.0};
        for (int64_t c = 0; c < cols; ++c)
            tlmx_install(out, j, c,
                         _tlmxtbl_predict(tbl.get(), x, 0, c + 1, 0, nullptr, nullptr));
    }
    return out;
}

/* m zero-padded to n rows when shorter, then resampled by position to P(rows) rows. */
tlmx *pad_and_resample(tlmx *m, int64_t n)
{
    // A smaller n never shortens m. With 5 rows and n = 6, one zero row is added and the 6 rows
    // are resampled to 8.
    const int64_t rows = tlmx_rowsize(m);
    tl::owned<tlmx> padded(rows < n ? tlmx_pad(m, n - rows, 0) : nullptr);
    tlmx *src = rows < n ? padded.get() : m;
    if (!src)
        return nullptr;
    const int64_t p = tlfft_pow2(tlmx_rowsize(src));
    return p ? resample_by_position(src, p) : nullptr;
}

} // namespace

tlmx *tlfft_tbldata(tlmx *tbl)
{
    const int64_t rows = tlmx_rowsize(tbl), cols = tlmx_colsize(tbl);
    return cols < 2 ? nullptr : tlmx_submx(tbl, 0, rows - 1, 1, cols - 1);
}

tlmx *tlfft_tblattach(tlmx *d, int64_t rows, tlmx *axis_of, double step, int64_t cmplx)
{
    const int64_t cols = tlmx_colsize(d);
    // Narrowed so that out is complex only if d is; the raw copy of real columns below depends on
    // out being real too.
    cmplx = cmplx && tlmx_IsCmplx(d);
    tlmx *out = rows >= 0 ? tlmx_newlpk(rows, cols + 1, cmplx, nullptr) : nullptr;
    if (!out)
        return nullptr;
    for (int64_t i = 0; i < rows; ++i) {
        const double x = axis_of ? tlmx_val(axis_of, i, 0) : static_cast<double>(i) * step;
        tlmx_install(out, i, 0, {x, 0.0});
    }
    for (int64_t c = 0; c < cols; ++c) {
        // Reads the column storage directly, so rows must not exceed the rows of d. Other layouts
        // go element by element.
        if (!tlmx_IsCmplx(d) && _tlmx_isplaindense(d)) {
            const double *src = _tlmx_colvec(d, c);
            double *dst = _tlmx_colvec(out, c + 1);
            for (int64_t i = 0; i < rows; ++i)
                dst[i] = src[i];
            continue;
        }
        for (int64_t i = 0; i < rows; ++i)
            tlmx_install(out, i, c + 1, tlmx_cval(d, i, c));
    }
    return out;
}

tlmx *tlfft_mxtblrealfftpad(tlmx *tbl, int64_t direction, int64_t n)
{
    if (n <= 0)
        return tlfft_mxtblrealfft(tbl, direction);
    if (!tbl || tlmx_IsCmplx(tbl))
        return nullptr;
    // Forward, the time signal gains n zero rows; inverse, the spectrum is resampled to n more
    // rows over its axis instead of being padded.
    tl::owned<tlmx> ext(direction > 0 ? extend_time_table(tbl, n)
                                      : tlmx_unwrap_resample_ri(tbl, tlmx_rowsize(tbl) + n));
    return ext ? tlfft_mxtblrealfft(ext.get(), direction) : nullptr;
}

tlmx *tlfft_mxtblrealfft2n(tlmx *tbl, int64_t direction)
{
    const int64_t rows = tlmx_rowsize(tbl);
    // A table of 5 rows is extended by 3. One that already has a power of two gives 0 and goes
    // straight to tlfft_mxtblrealfft.
    return tlfft_mxtblrealfftpad(tbl, direction, tlfft_pow2(rows) - rows);
}

tlmx *tlfft_mxtbl2(tlmx *tbl, int64_t forward, int64_t n, int64_t pow2)
{
    const int64_t rows = tlmx_rowsize(tbl), cols = tlmx_colsize(tbl);
    if (!tbl || cols < 2)
        return nullptr;
    // The rounding comes before the default, so n = 3 with pow2 becomes 4 and is kept, while n = 2
    // stays 2 and turns into 256.
    if (pow2)
        n = tlfft_pow2(n);
    if (n <= 3)
        n = 256;
    // Resampling only lengthens a table. One with n rows or more is used whole, which is why N is
    // read back from src.
    tl::owned<tlmx> resampled(rows < n ? tlfft_mxtblresample(tbl, n) : nullptr);
    tlmx *src = rows < n ? resampled.get() : tbl;
    if (!src)
        return nullptr;
    const int64_t N = tlmx_rowsize(src);
    tl::owned<tlmx> data(tlfft_tbldata(src));
    tl::owned<tlmx> t(data ? (forward ? tlfftn(data.get(), N) : tlifftn(data.get(), N)) : nullptr);
    if (!t)
        return nullptr;
    const double x0 = tlmx_val(src, 0, 0);
    // The forward result keeps the first N/2 rows, with a frequency step of 1 / (dt * N): dt =
    // 0.001 and N = 256 give 3.90625.
    if (forward)
        return tlfft_tblattach(t.get(), N / 2, nullptr,
                               (1.0 / (tlmx_val(src, 1, 0) - x0)) / double(N), 1);
    // The row count is taken from t because tlifftn may mirror a one-sided spectrum and return 2N
    // rows. The time step is 1 / (2 * span), so frequencies from 0 to 500 give 0.001.
    return tlfft_tblattach(t.get(), tlmx_rowsize(t.get()), nullptr,
                           1.0 / (2.0 * (tlmx_val(src, N - 1, 0) - x0)), 1);
}

tlmx *tlfft_mxtbl(tlmx *tbl, int64_t forward, int64_t n)
{
    return tlfft_mxtbl2(tbl, forward, n, 0);
}

int64_t tlfft_mxtbl2imp(tlmx *tbl)
{
    /* A single row has no step to divide by. */
    if (!tbl || tlmx_colsize(tbl) < 2 || tlmx_rowsize(tbl) < 2)
        return 0;
    // Changes the caller's table in place. The factor is computed from the axis before the scaling
    // starts.
    tlmx_scalmulr1(tbl, 1.0 / (tlmx_val(tbl, 1, 0) - tlmx_val(tbl, 0, 0)));
    return 1;
}

tlmx *tlifft2n(tlmx *m, int64_t n)
{
    if (!m)
        return nullptr;
    tl::owned<tlmx> r(pad_and_resample(m, n));
    // Passing the matrix's own row count makes mxfft transform it directly, without another copy.
    return r ? tlifftn(r.get(), tlmx_rowsize(r.get())) : nullptr;
}

tlmx *tlfft2n(tlmx *m, int64_t n)
{
    if (!m)
        return nullptr;
    tl::owned<tlmx> r(pad_and_resample(m, n));
    tl::owned<tlmx> t(r ? tlfftn(r.get(), tlmx_rowsize(r.get())) : nullptr);
    // The spectrum is brought back to the row count of m, whatever padding and rounding came
    // before: 5 rows are transformed as 8 and returned as 5. tlifft2n has no such step.
    return t ? resample_by_position(t.get(), tlmx_rowsize(m)) : nullptr;
}
