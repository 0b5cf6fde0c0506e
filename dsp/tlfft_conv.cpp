/* Convolution and deconvolution of matrix columns through FFTs: circular or linear, real or
   complex, cut to the full, first or centred window; the element-wise product of spectra; and a
   direct (Toeplitz) convolution as reference. */
#include "tlfft.h"
#include "tlfft_internal.h"

#include <algorithm>

#include "tlcmplx.h"
#include "tlobj_cxx.h"

namespace {

/* Column c of m (rows values, complex pairs when `cmplx`) into the zeroed array dst. */
void load_column(tlmx *m, int64_t c, int64_t cmplx, double *dst, int64_t room)
{
    const int64_t rows = tlmx_rowsize(m) < room ? tlmx_rowsize(m) : room;
    const double *col = _tlmx_colvec(m, c);
    const int64_t width = cmplx ? 2 : 1;
    if (col) {
        for (int64_t i = 0; i < rows * width; ++i)
            dst[i] = col[i];
        return;
    }
    for (int64_t r = 0; r < rows; ++r) {
        const tlcmplx v = tlmx_cval(m, r, c);
        dst[r * width] = v.re;
        if (cmplx)
            dst[r * width + 1] = v.im;
    }
}

/* Circular convolution (or deconvolution) over L points of every column of x by the same column
   of h, each zero-padded to L; rows r0 .. r0+count-1 of the result (divided by L) in a new
   matrix, complex when the inputs are. One plan and its work area, kept per thread for repeated
   sizes, serve every column. */
tlmx *convolve(tlmx *x, tlmx *h, int64_t L, int64_t deconvolve, int64_t r0, int64_t count)
{
    const int64_t cols = tlmx_colsize(x), cmplx = tlmx_IsCmplx(x);
    if (!x || !h || cols != tlmx_colsize(h) || cmplx != tlmx_IsCmplx(h) || L < 1 || r0 < 0
        || count < 1 || r0 + count > L)
        return nullptr;
    double *xa = nullptr;
    zdfft_plan *plan = tlfft_cachedplan(L, cmplx, &xa);
    if (!plan)
        return nullptr;
    tl::owned<tlmx> out(tlmx_newlpk(count, cols, cmplx, nullptr));
    if (!out)
        return nullptr;
    const int64_t width = cmplx ? 2 : 1, size = L * width;
    double *ha = xa + size;
    const double scale = 1.0 / static_cast<double>(L);
    for (int64_t c = 0; c < cols; ++c) {
        std::fill(xa, xa + 2 * size, 0.0);
        load_column(x, c, cmplx, xa, L);
        load_column(h, c, cmplx, ha, L);
        zdfft(plan, xa, 1);
        zdfft(plan, ha, 1);
        if (cmplx)
            for (int64_t k = 0; k < L; ++k) {
                const tlcmplx a = {xa[2 * k], xa[2 * k + 1]}, b = {ha[2 * k], ha[2 * k + 1]};
                const tlcmplx v = deconvolve ? tlcmplx_div(a, b) : tlcmplx_mul(a, b);
                xa[2 * k] = v.re;
                xa[2 * k + 1] = v.im;
            }
        else
            _tlzfft_dfftconvolve(xa, ha, xa, L, deconvolve);
        zdfft(plan, xa, -1);
        double *dst = _tlmx_colvec(out.get(), c);
        for (int64_t i = 0; i < count * width; ++i)
            dst[i] = xa[r0 * width + i] * scale;
    }
    return out.release();
}

/* Element (i, j) = x(i, j) * h(i, j), or h(i, j) / x(i, j) when deconvolving, over L rows, both
   matrices read as zero beyond their rows: a new complex matrix. */
tlmx *spectra_product(tlmx *x, tlmx *h, int64_t L, int64_t deconvolve)
{
    const int64_t cols = tlmx_colsize(x);
    tlmx *out = tlmx_newlpk(L, cols, 1, nullptr);
    if (!out)
        return nullptr;
    const int64_t lx = tlmx_rowsize(x), lh = tlmx_rowsize(h);
    for (int64_t c = 0; c < cols; ++c) {
        double *dst = _tlmx_colvec(out, c);
        for (int64_t r = 0; r < L; ++r) {
            const tlcmplx a = r < lx ? tlmx_cval(x, r, c) : tlcmplx_zero();
            const tlcmplx b = r < lh ? tlmx_cval(h, r, c) : tlcmplx_zero();
            const tlcmplx v = deconvolve ? tlcmplx_div(b, a) : tlcmplx_mul(a, b);
            dst[2 * r] = v.re;
            dst[2 * r + 1] = v.im;
        }
    }
    return out;
}

/* y(i) = sum over k = 0..i of x(i - k) * h(k), real parts, over L rows. */
tlmx *toeplitz_convolution(tlmx *x, tlmx *h, int64_t L)
{
    const int64_t cols = tlmx_colsize(x), lx = tlmx_rowsize(x), lh = tlmx_rowsize(h);
    tlmx *out = tlmx_newlpk(L, cols, 0, nullptr);
    if (!out)
        return nullptr;
    for (int64_t c = 0; c < cols; ++c) {
        double *dst = _tlmx_colvec(out, c);
        for (int64_t i = 0; i < L; ++i) {
            tlcmplx sum = tlcmplx_zero();
            for (int64_t k = 0; k <= i && k < lh; ++k)
                if (i - k < lx)
                    sum = tlcmplx_add(sum, tlcmplx_mul(tlmx_cval(x, i - k, c),
                                                       tlmx_cval(h, k, c)));
            dst[i] = sum.re;
        }
    }
    return out;
}

/* Power-of-two length of the padded linear convolution; 0 when it does not fit. */
int64_t padded_length(tlmx *x, tlmx *h)
{
    return tlfft_pow2(tlmx_rowsize(x) + tlmx_rowsize(h));
}

} // namespace

tlmx *tlzfft_filt(tlmx *x, tlmx *h, int64_t linear, int64_t deconvolve)
{
    const int64_t lx = tlmx_rowsize(x), lh = tlmx_rowsize(h);
    const int64_t L = (lx == lh && !linear) ? lx : lx + lh;
    return convolve(x, h, L, deconvolve, 0, L);
}

tlmx *tlzfft_filt2(tlmx *x, tlmx *h, int64_t deconvolve)
{
    const int64_t L = padded_length(x, h);
    return convolve(x, h, L, deconvolve, 0, L);
}

tlmx *tlfft_mxfilt(tlmx *x, tlmx *h, int64_t deconvolve, int64_t frequency_domain)
{
    if (!x || !h || tlmx_colsize(x) != tlmx_colsize(h))
        return nullptr;
    const int64_t L = padded_length(x, h);
    if (frequency_domain)
        return L ? spectra_product(x, h, L, deconvolve) : nullptr;
    return convolve(x, h, L, deconvolve, 0, L);
}

tlmx *tlfft_mxconvordeconv(tlmx *x, tlmx *h, int64_t mode, int64_t deconvolve)
{
    if (!x || !h)
        return nullptr;
    const int64_t lx = tlmx_rowsize(x), lh = tlmx_rowsize(h);
    int64_t first = 0, count = lx;
    if (mode == 0)
        count = lx + lh - 1;
    else if (mode != 1)
        first = (lx + lh - 1) / 2 - lx / 2;
    /* The cut is taken straight from the padded convolution: no full-length copy. */
    return convolve(x, h, padded_length(x, h), deconvolve, first, count);
}

tlmx *tlfft_mxconv(tlmx *x, tlmx *h, int64_t mode)
{
    return tlfft_mxconvordeconv(x, h, mode, 0);
}

tlmx *tlfft_mxfilt_t(tlmx *x, tlmx *h, int64_t time_domain)
{
    if (!x || !h || tlmx_colsize(x) != tlmx_colsize(h))
        return nullptr;
    const int64_t L = tlmx_rowsize(x) + tlmx_rowsize(h);
    return time_domain ? toeplitz_convolution(x, h, L) : convolve(x, h, L, 0, 0, L);
}
