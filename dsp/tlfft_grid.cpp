/* Frequency grids of one-sided spectra changed through the time domain: the span widened, or the
   grid refined over the same span. Bare ri matrices or ri tables (column 0 the axis). */
#include "tlfft.h"
#include "tlfft_internal.h"
#include "tlobj_cxx.h"

#include <math.h>

namespace {

/* The table's data columns through `change`, the axis rebuilt as i * span * factor / (rows - 1). */
tlmx *change_table(tlmx *tbl, double x, double factor, tlmx *(*change)(tlmx *, double))
{
    const int64_t rows = tlmx_rowsize(tbl);
    tl::owned<tlmx> data(tlfft_tbldata(tbl));
    tl::owned<tlmx> changed(data ? change(data.get(), x) : nullptr);
    if (!changed)
        return nullptr;
    const int64_t n = tlmx_rowsize(changed.get());
    const double span = tlmx_val(tbl, rows - 1, 0) - tlmx_val(tbl, 0, 0);
    return tlfft_tblattach(changed.get(), n, nullptr, span * factor / double(n - 1), 0);
}

tlmx *realfdresample(tlmx *m, double x) { return tlfft_mxrealfdresample(m, x); }
tlmx *realfdinterpol(tlmx *m, double x) { return tlfft_mxrealfdinterpol(m, x); }

} // namespace

tlmx *tlfft_mxrealfdresample(tlmx *m, double x)
{
    if (!m || !(x > 0.0))
        return nullptr;
    tl::owned<tlmx> t(tlfft_mxrealfft(m, -1));
    if (!t)
        return nullptr;
    const double rows = floor(double(tlmx_rowsize(t.get())) * x);
    /* Fewer than two rows cannot be resampled; an absurd factor is refused before the size. */
    if (!(rows >= 2.0 && rows < 9.0e15))
        return nullptr;
    tl::owned<tlmx> r(tlmx_resample(t.get(), int64_t(rows), 0));
    if (!r)
        return nullptr;
    tlmx_scalmulr(r.get(), 1.0 / x);
    return tlfft_forwardpairs(r.get());
}

tlmx *tlfft_mxtblrealfdresample(tlmx *tbl, double x)
{
    return change_table(tbl, x, x, realfdresample);
}

tlmx *tlfft_mxrealfdinterpol(tlmx *m, double x)
{
    if (!m || !isfinite(x))
        return nullptr;
    tl::owned<tlmx> t(tlfft_mxrealfft(m, -1));
    if (!t)
        return nullptr;
    const int64_t N = tlmx_rowsize(t.get()), cols = tlmx_colsize(t.get());
    const double grow = floor(double(N) * (x - 1.0));
    /* A factor of 0 or less leaves no rows: refused instead of a negative size. */
    if (!(double(N) + grow >= 1.0 && grow < 9.0e15))
        return nullptr;
    const int64_t a = int64_t(grow), rows = N + a;
    const int64_t half = (a > 0 ? N : rows) / 2;
    tl::owned<tlmx> z(tlmx_newlpk(rows, cols, 0, nullptr));
    if (!z)
        return nullptr;
    for (int64_t c = 0; c < cols; ++c) {
        const double *src = _tlmx_colvec(t.get(), c);
        double *dst = _tlmx_colvec(z.get(), c);
        for (int64_t i = 0; i < half; ++i) {
            dst[i] = src[i];
            dst[rows - half + i] = src[N - half + i];
        }
    }
    return tlfft_forwardpairs(z.get());
}

tlmx *tlfft_mxtblrealfdinterpolate(tlmx *tbl, double x)
{
    return change_table(tbl, x, 1.0, realfdinterpol);
}

tlmx *tlfft_mxtblrealfdresampleandinterpolate(tlmx *tbl, double r, double i)
{
    if (!tbl || !(r > 0.0) || !(i > 0.0))
        return nullptr;
    if (r == 1.0 && i == 1.0)
        return tlmx_dup(tbl);
    tl::owned<tlmx> widened(r != 1.0 ? tlfft_mxtblrealfdresample(tbl, r) : nullptr);
    tlmx *src = r != 1.0 ? widened.get() : tbl;
    if (!src)
        return nullptr;
    return i != 1.0 ? tlfft_mxtblrealfdinterpolate(src, i) : widened.release();
}
