/* Minimum-phase rebuild of S-parameter columns: each response keeps its magnitude and takes the
   minimum phase of it; the rebuilt responses can then take the polarity and the delay of a
   reference. */
#include "tlfftmphhlb.h"

#include <math.h>

#include "tlfft.h"
#include "tlfft_cxx.h"
#include "tlfftmphhlb_internal.h"
#include "tlobj_cxx.h"

namespace {

/* Real ri copy of tbl holding ln|H| (1e-10 in place of a magnitude <= 0) and the unwrapped
   phase of every pair. */
tlmx *log_magnitude_phase(tlmx *tbl)
{
    tl::owned<tlmx> caph(tlmx_convert_ri2caph(tbl));
    if (!caph || !tlmx_unwrap(caph.get(), 1))
        return nullptr;
    const int64_t rows = tlmx_rowsize(tbl), cols = tlmx_colsize(tbl);
    tlmx *out = tlmx_newlpk(rows, cols, 0, nullptr);
    if (!out)
        return nullptr;
    for (int64_t r = 0; r < rows; ++r) {
        tlmx_installr(out, r, 0, tlmx_val(tbl, r, 0));
        for (int64_t k = 1; 2 * k < cols; ++k) {
            const tlcmplx v = tlmx_cval(caph.get(), r, k);
            tlmx_installr(out, r, 2 * k - 1, log(v.re > 0.0 ? v.re : 1e-10));
            tlmx_installr(out, r, 2 * k, v.im);
        }
    }
    return out;
}

/* A time table and its per-column extremes (4 rows: minimum, maximum, their rows). */
struct TimeView {
    tl::owned<tlmx> t, e;
};

/* The table's time table and, for the reference, its rows 0 .. rows/2 only. */
bool time_views(tlmx *tbl, tlmx *ref, TimeView &p, TimeView &r)
{
    p.t.reset(tlfft_mxtblrealfft(tbl, -1));
    tl::owned<tlmx> full(tlfft_mxtblrealfft(ref, -1));
    if (!p.t || !full)
        return false;
    const int64_t half = tlmx_rowsize(full.get()) / 2;
    r.t.reset(tlmx_submx(full.get(), 0, half, 0, tlmx_colsize(full.get()) - 1));
    p.e.reset(_tlmx_minmax_real(p.t.get()));
    r.e.reset(r.t ? _tlmx_minmax_real(r.t.get()) : nullptr);
    return p.e && r.e;
}

/* 1 when column c's dominant extreme is its minimum (|minimum| > |maximum|). */
bool minimum_dominates(tlmx *e, int64_t c)
{
    return fabs(tlmx_val(e, 0, c)) > fabs(tlmx_val(e, 1, c));
}

/* Column c of the lpk matrix t moved down by k rows (k > 0, a delay) or up by -k rows (an
   advance), zeros shifted in. */
void shift_column(tlmx *t, int64_t c, int64_t k)
{
    const int64_t rows = tlmx_rowsize(t);
    double *x = _tlmx_colvec(t, c);
    if (k >= 0)
        for (int64_t n = rows - 1; n >= 0; --n)
            x[n] = n - k >= 0 ? x[n - k] : 0.0;
    else
        for (int64_t j = 0; j < rows; ++j)
            x[j] = j - k < rows ? x[j - k] : 0.0;
}

} // namespace

int64_t getint(double a, double b)
{
    const double q = a / b;
    /* No step, or a shift beyond any table: no whole number of rows to move by. */
    if (!isfinite(q) || fabs(q) > 4.0e18)
        return 0;
    int64_t k = int64_t(q);
    if (fabs(q - double(k)) > 0.5)
        k += q < 0.0 ? -1 : 1;
    return k;
}

tlmx *getsignfix(tlmx *tbl, tlmx *ref)
{
    TimeView p, r;
    if (!time_views(tbl, ref, p, r))
        return nullptr;
    const int64_t cols = tlmx_colsize(p.t.get()), rcols = tlmx_colsize(r.t.get());
    if (!_tlmx_convert(p.t.get(), TLMX_LPK))
        return nullptr;
    for (int64_t c = 1; c < cols && c < rcols; ++c)
        if (minimum_dominates(r.e.get(), c) != minimum_dominates(p.e.get(), c)) {
            double *x = _tlmx_colvec(p.t.get(), c);
            for (int64_t i = 0; i < tlmx_rowsize(p.t.get()); ++i)
                x[i] = -x[i];
        }
    return tlfft_mxtblrealfft(p.t.get(), 1);
}

tlmx *delayfix(tlmx *tbl, tlmx *ref, int64_t both_ways, int64_t own_extreme)
{
    TimeView p, r;
    if (!time_views(tbl, ref, p, r) || !_tlmx_convert(p.t.get(), TLMX_LPK))
        return nullptr;
    tlmx *tp = p.t.get(), *tr = r.t.get();
    const int64_t cols = tlmx_colsize(tp), rcols = tlmx_colsize(tr);
    const double dt = tlmx_val(tp, 1, 0) - tlmx_val(tp, 0, 0);
    for (int64_t c = 1; c < cols && c < rcols; ++c) {
        const bool rmin = minimum_dominates(r.e.get(), c);
        const bool pmin = own_extreme ? minimum_dominates(p.e.get(), c) : rmin;
        const int64_t rrow = int64_t(tlmx_val(r.e.get(), rmin ? 2 : 3, c));
        const int64_t prow = int64_t(tlmx_val(p.e.get(), pmin ? 2 : 3, c));
        const double d = tlmx_val(tr, rrow, 0) - tlmx_val(tp, prow, 0);
        if (d > 0.0 || both_ways)
            shift_column(tp, c, getint(d, dt));
    }
    return tlfft_mxtblrealfft(tp, 1);
}

tlmx *_tlfft_mxtblrealfft_sparam_magph_hilbert(tlmx *tbl, tlmx *ref, int64_t delay_fix,
                                               int64_t both_ways, int64_t own_extreme,
                                               int64_t sign_fix, int64_t window)
{
    const int64_t cols = tlmx_colsize(tbl);
    if (!tbl || cols <= 2 || tlmx_IsCmplx(tbl) || cols % 2 == 0)
        return nullptr;
    tl::owned<tlmx> logmag(log_magnitude_phase(tbl));
    if (!logmag)
        return nullptr;
    tl::owned<tlmx> done(window ? tlfft_tblhilbert_nyqlast(logmag.get(), "hanning")
                                : tlfft_mxtblrealfft_hilbert_transform(logmag.get()));
    if (!done)
        return nullptr;
    const int64_t rows = tlmx_rowsize(done.get());
    for (int64_t c = 1; c < tlmx_colsize(done.get()); c += 2)
        for (int64_t i = 0; i < rows; ++i)
            tlmx_installr(done.get(), i, c, exp(tlmx_val(done.get(), i, c)));
    tl::owned<tlmx> result(tlmx_convert_caph2ri(done.get(), 1));
    if (result && sign_fix)
        result.reset(getsignfix(result.get(), ref));
    if (result && delay_fix)
        result.reset(delayfix(result.get(), ref, both_ways, own_extreme));
    return result.release();
}

tlmx *tlfft_mxtblrealfft_sparam_magph_hilbert(tlmx *tbl, tlmx *ref, int64_t delay_fix,
                                              int64_t both_ways, int64_t own_extreme,
                                              int64_t sign_fix)
{
    return _tlfft_mxtblrealfft_sparam_magph_hilbert(tbl, ref, delay_fix, both_ways, own_extreme,
                                                    sign_fix, 0);
}
