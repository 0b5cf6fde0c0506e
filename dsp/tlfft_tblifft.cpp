/* Inverse transforms of whole spectra and of frequency tables into time tables. */
#include "tlfft.h"
#include "tlfft_internal.h"
#include "tlmx_cxx.h"
#include "tlobj_cxx.h"

tlmx *tlfft_mxifft_rot(tlmx *m, int64_t rotate)
{
    if (!m)
        return nullptr;
    tl::owned<tlmx> paired;
    tlmx *c = tl::complex_view(m, paired);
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
    const int64_t rows = tlmx_rowsize(tbl);
    // A single row spans 0, which would make the step 1.0 / span infinite.
    if (rows < 2)
        return nullptr;
    tl::owned<tlmx> data(tlfft_tbldata(tbl));
    tl::owned<tlmx> t(data ? tlfft_mxifft_rot(data.get(), rotate) : nullptr);
    if (!t)
        return nullptr;
    const int64_t trows = tlmx_rowsize(t.get());
    double span = tlmx_val(tbl, rows - 1, 0) - tlmx_val(tbl, 0, 0);
    // A transform longer than the table covers proportionally more of the axis: 1000 rows over a
    // span of 999 that come back as 1024 rows count as 999 * 1.024 = 1022.976.
    if (trows != rows)
        span *= static_cast<double>(trows) / static_cast<double>(rows);
    // Rotation puts the halves of the result in swapped order, so all its rows are kept; otherwise
    // the tail beyond the table's own row count is dropped (5 rows in, 8 out: 5 kept).
    const int64_t outrows = rotate ? trows : rows < trows ? rows : trows;
    return tlfft_tblattach(t.get(), outrows, nullptr, 1.0 / span, 0);
}

tlmx *tlfft_mxtblifft(tlmx *tbl)
{
    return tlfft_mxtblifft_rot(tbl, 0);
}
