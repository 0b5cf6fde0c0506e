/* Causal completion of one-sided spectra in ri layout: the part not given (real or imaginary) is
   computed so that the time function is causal. */
#include "tlfft.h"
#include "tlfft_internal.h"

#include "tlobj_cxx.h"
#include "tlwindow.h"

// Computes the missing part of a one-sided spectrum by way of the time domain. The given part is
// inverse transformed, weighted when a window is named, and the second half of its samples changes
// sign, which turns an even function into an odd one or the reverse; the forward transform is then
// unfolded into (re, im) columns. The table form takes the axis off first and attaches it again at
// the end. Intermediate matrices are held in tl::owned, the result belongs to the caller, and a
// failed step gives nullptr.
tlmx *tlfft_unfold(tlmx *packed, int64_t rows)
{
    const int64_t cols = tlmx_colsize(packed);
    tlmx *out = rows >= 1 ? tlmx_newlpk(rows, 2 * cols, 0, nullptr) : nullptr;
    if (!out)
        return nullptr;
    for (int64_t c = 0; c < cols; ++c) {
        const double *p = _tlmx_colvec(packed, c);
        double *re = _tlmx_colvec(out, 2 * c), *im = _tlmx_colvec(out, 2 * c + 1);
        re[0] = p[0];
        im[0] = 0.0;
        for (int64_t k = 1; k < rows; ++k) {
            re[k] = p[2 * k - 1];
            im[k] = p[2 * k];
        }
    }
    return out;
}

tlmx *rcmx2ri(tlmx *packed)
{
    const int64_t n = tlmx_rowsize(packed);
    if (!packed || n <= 2)
        return nullptr;
    // An even n ends with the Nyquist value, which gets no row: n = 8 gives 4 rows from p[0] to
    // p[6] and drops p[7]. n = 7 also gives 4 rows and uses all seven values.
    return tlfft_unfold(packed, n % 2 ? (n + 1) / 2 : n / 2);
}

namespace {

/* Inverse real transform of one-sided spectra of R rows ((re, im) column pairs) to 2R samples.
   The Nyquist term, which R rows do not hold, is 0, or with `nyquist_last` the last row's real
   part. */
tlmx *inverse_one_sided(tlmx *spectrum, bool nyquist_last)
{
    tl::owned<tlmx> packed(_tlfft_mxreal_cmx2rmx(spectrum));
    if (!packed)
        return nullptr;
    // The last packed value is the Nyquist term, so it has to be set before the inverse. A flat
    // real part then becomes a single sample at 0, which leaves the sign change nothing to act on.
    if (nyquist_last) {
        const int64_t n = tlmx_rowsize(packed.get()), last = tlmx_rowsize(spectrum) - 1;
        for (int64_t c = 0; c < tlmx_colsize(packed.get()); ++c)
            _tlmx_colvec(packed.get(), c)[n - 1] = tlmx_val(spectrum, last, 2 * c);
    }
    return _tlfft_mxrealfft(packed.get(), -1, 1);
}

tlmx *hilbert_parts(tlmx *m, int64_t from_imaginary, const char *window, int64_t len,
                    bool nyquist_last)
{
    const int64_t rows = tlmx_rowsize(m), cols = tlmx_colsize(m);
    if (!m || cols < 2 || tlmx_IsCmplx(m))
        return nullptr;
    tl::owned<tlmx> e;
    // Imaginary parts alone give an odd function, which is 0 at samples 0 and n / 2. The inverse
    // of the real parts is kept to supply those two.
    if (from_imaginary) {
        tl::owned<tlmx> re(tlfft_keepparts(m, 0));
        e.reset(re ? tlfft_mxrealfft(re.get(), -1) : nullptr);
        if (!e)
            return nullptr;
    }
    tl::owned<tlmx> given(tlfft_keepparts(m, from_imaginary ? 1 : 0));
    tl::owned<tlmx> t(given ? inverse_one_sided(given.get(), nyquist_last) : nullptr);
    if (!t)
        return nullptr;
    const int64_t n = tlmx_rowsize(t.get()), tcols = tlmx_colsize(t.get());
    if (window) {
        // The default is also the largest length accepted: with n = 8, 7 passes and 8 is refused.
        // Only t is weighted, not e.
        if (len <= 0)
            len = n - 1;
        if (len + 1 > n)
            return nullptr;
        t.reset(tlwindow_weight(t.get(), len, window));
        if (!t)
            return nullptr;
    }
    for (int64_t c = 0; c < tcols; ++c) {
        double *x = _tlmx_colvec(t.get(), c);
        const double *ev = e ? _tlmx_colvec(e.get(), c) : nullptr;
        // Sample k mirrors n - k. With real parts given, n = 8 and no window, x[5] equals x[3] and
        // becomes -x[3]; x[4] is its own mirror, so an odd function needs it to be 0.
        x[n / 2] = ev ? ev[n / 2] : 0.0;
        for (int64_t k = n / 2 + 1; k < n; ++k)
            x[k] = -x[k];
        if (ev)
            x[0] = ev[0];
    }
    tl::owned<tlmx> spectrum(tlfft_mxrealfft(t.get(), 1));
    // A one-row spectrum has only 2 samples, which rcmx2ri refuses, so at least two rows are
    // needed.
    tlmx *out = spectrum ? rcmx2ri(spectrum.get()) : nullptr;
    if (!out)
        return nullptr;
    /* The given parts come back exactly as they were. */
    for (int64_t c = from_imaginary ? 1 : 0; c < cols && c < tlmx_colsize(out); c += 2)
        for (int64_t r = 0; r < rows && r < tlmx_rowsize(out); ++r)
            tlmx_installr(out, r, c, tlmx_val(m, r, c));
    return out;
}

tlmx *table_hilbert_parts(tlmx *tbl, int64_t from_imaginary, const char *window, int64_t len,
                          bool nyquist_last)
{
    // The least table is the axis and one (re, im) pair.
    if (tlmx_colsize(tbl) < 3)
        return nullptr;
    tl::owned<tlmx> data(tlfft_tbldata(tbl));
    tl::owned<tlmx> done(data ? hilbert_parts(data.get(), from_imaginary, window, len,
                                              nyquist_last)
                              : nullptr);
    return done ? tlfft_tblattach(done.get(), tlmx_rowsize(tbl), tbl, 0.0, 0) : nullptr;
}

} // namespace

tlmx *_tlfft_mxhilbert_get_realorimag(tlmx *m, int64_t from_imaginary, const char *window,
                                      int64_t len)
{
    return hilbert_parts(m, from_imaginary, window, len, false);
}

tlmx *_tlfft_mxtblhilbert_get_realorimag(tlmx *tbl, int64_t from_imaginary, const char *window,
                                         int64_t len)
{
    return table_hilbert_parts(tbl, from_imaginary, window, len, false);
}

tlmx *tlfft_tblhilbert_nyqlast(tlmx *tbl, const char *window)
{
    return table_hilbert_parts(tbl, 0, window, 0, true);
}
