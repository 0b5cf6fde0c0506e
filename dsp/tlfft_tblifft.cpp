/* Inverse transforms of whole spectra and of frequency tables into time tables. */
#include "tlfft.h"

tlmx *tlfft_mxifft_rot(tlmx *m, int64_t rotate)
{
    if (!m)
        return nullptr;
    tl::owned<tlmx> paired(tlmx_IsCmplx(m) ? nullptr : tlmx_2c(m));
    tlmx *c = tlmx_IsCmplx(m) ? m : paired.get();
    if (!c)
        return nullptr;
    tl::owned<tlmx> t(tlifftn(c, tlmx_rowsize(c)));
    if (!t || !rotate)
        return t.release();
    return tlmx_rrot(t.get(), tlmx_rowsize(t.get()) / 2);
}

tlmx *tlfft_mxifft(tlmx *m)
{
    return tlfft_mxifft_rot(m, 0);
}

tlmx *tlfft_mxtblifft_rot(tlmx *tbl, int64_t rotate)
{
    const int64_t rows = tlmx_rowsize(tbl), cols = tlmx_colsize(tbl);
    if (!tbl || cols < 2 || rows < 2)
        return nullptr;
    tl::owned<tlmx> data(tlmx_submx(tbl, 0, rows - 1, 1, cols - 1));
    tl::owned<tlmx> t(data ? tlfft_mxifft_rot(data.get(), rotate) : nullptr);
    if (!t)
        return nullptr;
    const int64_t trows = tlmx_rowsize(t.get()), tcols = tlmx_colsize(t.get());
    double span = tlmx_val(tbl, rows - 1, 0) - tlmx_val(tbl, 0, 0);
    if (trows != rows)
        span *= static_cast<double>(trows) / static_cast<double>(rows);
    const int64_t outrows = rotate ? trows : rows < trows ? rows : trows;
    tlmx *out = tlmx_newlpk(outrows, tcols + 1, 0, nullptr);
    if (!out)
        return nullptr;
    double *time = _tlmx_colvec(out, 0);
    for (int64_t i = 0; i < outrows; ++i)
        time[i] = static_cast<double>(i) * (1.0 / span);
    for (int64_t c = 0; c < tcols; ++c) {
        double *dst = _tlmx_colvec(out, c + 1);
        for (int64_t i = 0; i < outrows; ++i)
            dst[i] = tlmx_val(t.get(), i, c);
    }
    return out;
}

tlmx *tlfft_mxtblifft(tlmx *tbl)
{
    return tlfft_mxtblifft_rot(tbl, 0);
}
