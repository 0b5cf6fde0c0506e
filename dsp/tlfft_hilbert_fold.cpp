/* Causal completion of one-sided spectra in ri layout by folding the time function (from one
   part, or iteratively from both), its table forms, and the one-sided doubling of real-FFT
   tables. */
#include "tlfft.h"
#include "tlfft_internal.h"
#include "tlobj_cxx.h"

#include <math.h>

// Completes one-sided spectra by making their time function causal: the samples past the middle
// are cleared and what they held is folded into the first half, then the forward transform gives
// both parts. One route starts from the real or the imaginary parts alone, the other repeats the
// fold with both. The table forms remove the axis, run one of these routes and attach the axis
// again. The last function works differently, doubling the output of a table transform instead of
// folding.
tlmx *tlfft_keepparts(tlmx *m, int64_t keep_imag)
{
    const int64_t rows = tlmx_rowsize(m), cols = tlmx_colsize(m);
    tlmx *out = tlmx_newlpk(rows, cols, 0, nullptr);
    if (!out)
        return nullptr;
    // The columns of the other part are not written, so dropping it relies on tlmx_newlpk handing
    // out zeros.
    for (int64_t c = keep_imag ? 1 : 0; c < cols; c += 2) {
        double *dst = _tlmx_colvec(out, c);
        for (int64_t r = 0; r < rows; ++r)
            dst[r] = tlmx_val(m, r, c);
    }
    return out;
}

// The Nyquist term of the packed transform is lost in rcmx2ri, so 2R samples come back as R rows.
tlmx *tlfft_forwardpairs(tlmx *t)
{
    tl::owned<tlmx> packed(tlfft_mxrealfft(t, 1));
    return packed ? rcmx2ri(packed.get()) : nullptr;
}

namespace {

/* Time function (2R samples per pair) of the given parts of the ri matrix m alone. */
tlmx *inverse_of_parts(tlmx *m, int64_t keep_imag)
{
    tl::owned<tlmx> given(tlfft_keepparts(m, keep_imag));
    return given ? tlfft_mxrealfft(given.get(), -1) : nullptr;
}

/* One pass of the iterative completion on the ri matrix m; *changed reports whether any sample
   of the two inverses differed by more than the tolerance. */
tlmx *iterate_once(tlmx *m, double tol, int64_t *changed)
{
    // Real parts give the even half of the time function and imaginary parts the odd half; their
    // sum is the whole function.
    tl::owned<tlmx> e(inverse_of_parts(m, 0)), o(inverse_of_parts(m, 1));
    if (!e || !o)
        return nullptr;
    const int64_t n = tlmx_rowsize(e.get()), cols = tlmx_colsize(e.get());
    for (int64_t c = 0; c < cols; ++c) {
        double *ev = _tlmx_colvec(e.get(), c);
        const double *ov = _tlmx_colvec(o.get(), c);
        for (int64_t k = 1; k < n; ++k) {
            const double a = ev[k], b = ov[k];
            if (fabs(a - b) > fabs(a) * tol)
                *changed = 1;
            // With n = 8, samples 1 to 3 take the sum, sample 4 the mean, and 5 to 7 become 0.
            // Sample 0 stays as the even half has it, since an odd function is 0 there.
            ev[k] = k < n / 2 ? a + b : k == n / 2 ? (a + b) / 2.0 : 0.0;
        }
    }
    return tlfft_forwardpairs(e.get());
}

} // namespace

tlmx *_tlfft_mxhilbert(tlmx *m, int64_t from_imaginary)
{
    if (!m || tlmx_colsize(m) < 2 || tlmx_IsCmplx(m))
        return nullptr;
    // The inverse of both parts is needed only for its sample 0, which the imaginary parts cannot
    // determine.
    tl::owned<tlmx> f(from_imaginary ? tlfft_mxrealfft(m, -1) : nullptr);
    tl::owned<tlmx> t(inverse_of_parts(m, from_imaginary ? 1 : 0));
    if (!t || (from_imaginary && !f))
        return nullptr;
    const int64_t n = tlmx_rowsize(t.get()), cols = tlmx_colsize(t.get());
    for (int64_t c = 0; c < cols; ++c) {
        double *x = _tlmx_colvec(t.get(), c);
        // A causal function has even and odd halves of equal size before the middle, so doubling
        // either one restores the sum. With n = 8, samples 1 to 3 double and 5 to 7 are cleared,
        // while 0 and 4 have no separate mirror and are not doubled.
        for (int64_t k = 1; k < n / 2; ++k)
            x[k] *= 2.0;
        for (int64_t k = n / 2 + 1; k < n; ++k)
            x[k] = 0.0;
        if (from_imaginary)
            x[0] = _tlmx_colvec(f.get(), c)[0];
    }
    return tlfft_forwardpairs(t.get());
}

tlmx *tlfft_mxrealfft_hilbert_transform(tlmx *m)
{
    return _tlfft_mxhilbert(m, 0);
}

tlmx *tlfft_mxrealfft_hilbert_transform_ri(tlmx *m, int64_t n, double tol)
{
    if (!m || tlmx_colsize(m) < 2 || tlmx_IsCmplx(m))
        return nullptr;
    // The tolerance is relative to the even sample: at 0.001, a sample of 2 allows a difference of
    // 0.002.
    if (tol <= 0.0)
        tol = 0.001;
    tl::owned<tlmx> cur;
    // An n of 0 or less still makes one pass, so cur is set whenever the loop ends normally.
    const int64_t passes = n > 1 ? n : 1;
    for (int64_t p = 0; p < passes; ++p) {
        int64_t changed = 0;
        tlmx *next = iterate_once(cur ? cur.get() : m, tol, &changed);
        if (!next)
            return nullptr;
        // Replaced only now, because the pass above reads the old cur. A failed pass discards the
        // earlier ones too.
        cur.reset(next);
        if (!changed)
            break;
    }
    return cur.release();
}

// The iterative route ignores from_imaginary because it uses both parts; the direct one ignores n
// and tol.
tlmx *_tlfft_mxtblrealfft_hilbert_transform2(tlmx *tbl, int64_t iterative, int64_t n,
                                              int64_t from_imaginary, double tol)
{
    if (tlmx_colsize(tbl) < 3)
        return nullptr;
    tl::owned<tlmx> data(tlfft_tbldata(tbl));
    if (!data)
        return nullptr;
    tl::owned<tlmx> done(iterative ? tlfft_mxrealfft_hilbert_transform_ri(data.get(), n, tol)
                                   : _tlfft_mxhilbert(data.get(), from_imaginary));
    return done ? tlfft_tblattach(done.get(), tlmx_rowsize(done.get()), tbl, 0.0, 0) : nullptr;
}

tlmx *_tlfft_mxtblrealfft_hilbert_transform(tlmx *tbl, int64_t iterative, int64_t n, double tol)
{
    return _tlfft_mxtblrealfft_hilbert_transform2(tbl, iterative, n, 0, tol);
}

tlmx *tlfft_mxtblrealfft_hilbert_transform(tlmx *tbl)
{
    return _tlfft_mxtblrealfft_hilbert_transform2(tbl, 0, 0, 0, 0.0);
}

tlmx *tlfft_mxtblrealfft_hilbert_transform_im(tlmx *tbl)
{
    return _tlfft_mxtblrealfft_hilbert_transform2(tbl, 0, 0, 1, 0.0);
}

tlmx *tlfft_mxtblrealfft_hilbert(tlmx *tbl, int64_t direction)
{
    if (!tbl || tlmx_IsCmplx(tbl))
        return nullptr;
    tl::owned<tlmx> copy(tlmx_dup(tbl));
    // The loops below write through _tlmx_colvec, so the copy is brought to TLMX_LPK first; tbl
    // itself stays unchanged.
    if (!copy || !_tlmx_convert(copy.get(), TLMX_LPK))
        return nullptr;
    const int64_t rows = tlmx_rowsize(copy.get()), cols = tlmx_colsize(copy.get());
    // Column 0 is the axis and column 1 the first real part, so the imaginary parts are columns 2,
    // 4 and so on.
    for (int64_t c = 2; c < cols; c += 2) {
        double *col = _tlmx_colvec(copy.get(), c);
        for (int64_t r = 0; r < rows; ++r)
            col[r] = 0.0;
    }
    tlmx *out = tlfft_mxtblrealfft(copy.get(), direction);
    if (!out)
        return nullptr;
    const int64_t orows = tlmx_rowsize(out), ocols = tlmx_colsize(out);
    // The axis and row 0 keep their values; the other rows are doubled for either direction.
    for (int64_t c = 1; c < ocols; ++c) {
        double *col = _tlmx_colvec(out, c);
        for (int64_t r = 1; r < orows; ++r)
            col[r] *= 2.0;
    }
    return out;
}
