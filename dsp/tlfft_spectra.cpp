/* Matrix FFTs and spectra: complex transforms of arrays and tlmx columns, power spectra, the
   one-sided to two-sided mirror and the direct DFT. */
#include "tlfft.h"
#include "tlfft_internal.h"

#include <cmath>
#include <cstring>

#include "tlmem.h"
#include "tlnumeric_cxx.h"
#include "tlobj_cxx.h"

namespace {

/* ---- Plans and the column engine --------------------------------------------------------- */

zdfft_plan *plan_for(zdfft_plan **slot, int64_t n, bool real)
{
    // A slot serves one length: a plan of another n is refused, not replaced, and the caller then
    // sees the same NULL as when planning fails.
    if (*slot && (*slot)->n != n)
        return nullptr;
    if (!*slot)
        *slot = real ? dfft_create_plan(n) : zfft_create_plan(n);
    return *slot;
}

/* Expands FFTPACK's packing of a real signal's spectrum, held in out[0..n-1], in place to the
   n complex values of the full spectrum, the upper half the exact conjugate of the lower. */
void unpack_real_spectrum(double *out, int64_t n)
{
    // The number of packed (re, im) pairs, without row 0 and, for even n, the Nyquist term: 3 for
    // n = 7 and for n = 8.
    const int64_t half = (n - 1) / 2;
    // The Nyquist term moves first, because the shift below overwrites out[n-1]. For n = 4, [r0,
    // r1, i1, r2] ends as r0, 0, r1, i1, r2, 0, r1, -i1.
    if (n % 2 == 0) {
        out[n] = out[n - 1];
        out[n + 1] = 0.0;
    }
    // The mirrored half starts at out[n+1] or higher, above all packed values, so the lower pairs
    // are still intact for the shift that follows.
    for (int64_t k = 1; k <= half; ++k) {
        out[2 * (n - k)] = out[2 * k - 1];
        out[2 * (n - k) + 1] = -out[2 * k];
    }
    // Runs downward because pair k moves up one place and writes out[2k+1], where the real part of
    // pair k+1 was packed. An upward loop would destroy that value before it was read.
    for (int64_t k = half; k >= 1; --k) {
        const double re = out[2 * k - 1], im = out[2 * k];
        out[2 * k] = re;
        out[2 * k + 1] = im;
    }
    // Cleared last, since out[1] holds the real part of row 1 (the Nyquist term for n = 2) until
    // it has been moved.
    out[1] = 0.0;
}

/* Transform of n values into out (2n doubles): forward unscaled, inverse divided by n. The
   forward transform of real values takes the real plan, so its spectrum is exactly conjugate
   symmetric. false when a plan cannot be made. */
bool transform_into(const double *values, bool cmplx, bool forward, int64_t n, double *out,
                    tlfft_plans *plans)
{
    if (!cmplx && forward) {
        zdfft_plan *plan = plan_for(&plans->real, n, true);
        if (!plan)
            return false;
        zdfft2(plan, values, out, 1);
        unpack_real_spectrum(out, n);
        return true;
    }
    // The inverse of real values is complex in general, so it cannot use the real plan. Real input
    // is widened to pairs with zero imaginary parts instead.
    zdfft_plan *plan = plan_for(&plans->cplx, n, false);
    if (!plan)
        return false;
    // Complex values may overlap out thanks to memmove. Real values must lie elsewhere, as the
    // widening loop writes out[2i] ahead of its reading position.
    if (cmplx) {
        std::memmove(out, values, sizeof(double) * 2 * n);
    } else {
        for (int64_t i = 0; i < n; ++i) {
            out[2 * i] = values[i];
            out[2 * i + 1] = 0.0;
        }
    }
    zdfft(plan, out, forward ? 1 : -1);
    if (!forward) {
        const double dn = static_cast<double>(n);
        for (int64_t i = 0; i < 2 * n; ++i)
            out[i] /= dn;
    }
    return true;
}

/* The n/2 + 1 power bins of the n-point spectrum X, normalised to sum 1 or, with db, as
   20 log10(Pk / Pmax). A spectrum without power gives zeros. */
void power_bins(const double *X, int64_t n, double *P, bool db)
{
    auto mag2 = [X](int64_t k) { return X[2 * k] * X[2 * k] + X[2 * k + 1] * X[2 * k + 1]; };
    const int64_t half = n / 2;
    // Row 0 counts twice here because P[0] does too, which makes the bins add up to total. With n
    // = 4 and every squared magnitude 1, total is 5, the bins are 2, 2, 1 and the normalised
    // values 0.4, 0.4, 0.2.
    double total = 2.0 * mag2(0);
    for (int64_t k = 1; k < n; ++k)
        total += mag2(k);
    P[0] = 2.0 * mag2(0);
    // Row k is folded with its mirror n - k. For even n the middle row is its own mirror and
    // counts once.
    for (int64_t k = 1; k <= half; ++k)
        P[k] = (n % 2 == 0 && k == half) ? mag2(k) : mag2(k) + mag2(n - k);
    double pmax = 0.0;
    for (int64_t k = 0; k <= half; ++k)
        pmax = std::fmax(pmax, P[k]);
    // In dB the largest bin is the reference and reads 0, and a bin without power becomes minus
    // infinity. The test for a zero reference keeps 0/0 out of a silent column.
    const double ref = db ? pmax : total;
    for (int64_t k = 0; k <= half; ++k) {
        if (ref == 0.0)
            P[k] = 0.0;
        else
            P[k] = db ? 20.0 * std::log10(P[k] / ref) : P[k] / ref;
    }
}

/* ---- Column access -------------------------------------------------------------------------- */

/* Reads rows 0..count-1 of column c into dst, as complex pairs or real parts; rows beyond m read
   as 0. */
void read_column(tlmx *m, int64_t c, int64_t count, bool cmplx, double *dst)
{
    const int64_t rows = tlmx_rowsize(m);
    const int64_t have = count < rows ? count : rows;
    const double *col = _tlmx_colvec(m, c);
    // The block copy needs direct access to the column and the same element kind on both sides.
    // Otherwise each value goes through tlmx_cval, and its imaginary part is dropped when real
    // output is wanted.
    if (col && cmplx == (tlmx_IsCmplx(m) != 0)) {
        std::memcpy(dst, col, sizeof(double) * (cmplx ? 2 : 1) * have);
    } else {
        for (int64_t r = 0; r < have; ++r) {
            const tlcmplx v = tlmx_cval(m, r, c);
            if (cmplx) {
                dst[2 * r] = v.re;
                dst[2 * r + 1] = v.im;
            } else {
                dst[r] = v.re;
            }
        }
    }
    // The tail is cleared explicitly, so dst may hold old data. Nothing is cleared when m has at
    // least count rows.
    const int64_t width = cmplx ? 2 : 1;
    std::memset(dst + width * have, 0, sizeof(double) * width * (count - have));
}

// _tlfft_mx reads this when its caller gives no direction: 0 leads to a forward transform,
// anything else to an inverse.
int8_t stored_direction(const tlmx *m)
{
    return m->fftdir;
}

/* Stores a direction as the matrix flag; a nonzero direction stays nonzero. */
void store_direction(tlmx *m, int64_t d)
{
    // The flag keeps just the low byte, so a direction of 256 would become 0 and read as an
    // inverse. It is stored as 1 instead.
    const int8_t low = static_cast<int8_t>(d & 0xff);
    m->fftdir = (d != 0 && low == 0) ? int8_t{1} : low;
}

// Both flags steer a later _tlfft_mx: fftdir chooses the default direction, and twosided keeps an
// inverse from mirroring the spectrum when sided is 1.
void copy_flags(tlmx *dst, const tlmx *src)
{
    dst->fftdir = src->fftdir;
    dst->twosided = src->twosided;
}

/* m cut or padded to n rows; added rows take row 0 of fill per column (zeros without fill).
   The copy keeps m's spectrum flags. */
tlmx *cut_or_pad(tlmx *m, int64_t n, tlmx *fill)
{
    const bool cmplx = tlmx_IsCmplx(m) != 0;
    const int64_t cols = tlmx_colsize(m), rows = tlmx_rowsize(m);
    tlmx *cut = tlmx_newlpk(n, cols, cmplx, nullptr);
    if (!cut)
        return nullptr;
    for (int64_t c = 0; c < cols; ++c) {
        double *col = _tlmx_colvec(cut, c);
        read_column(m, c, n, cmplx, col);
        // read_column has already zeroed the added rows, so without fill the column is finished.
        // When m is cut rather than padded, rows >= n and the fill loop does not run.
        if (!fill)
            continue;
        const tlcmplx v = tlmx_cval(fill, 0, c);
        for (int64_t r = rows; r < n; ++r) {
            if (cmplx) {
                col[2 * r] = v.re;
                col[2 * r + 1] = v.im;
            } else {
                col[r] = v.re;
            }
        }
    }
    copy_flags(cut, m);
    return cut;
}

// Common path of the four n-point functions. When n is not positive or equals the row count, m is
// transformed without a copy. A NULL direction leaves the choice to m's fftdir flag, while a
// pointer to 0 forces the inverse.
tlmx *mxfft(tlmx *m, int64_t n, tlmx *fill, tlmx **power, int64_t db, int64_t *direction)
{
    if (power)
        *power = nullptr;
    if (!m)
        return nullptr;
    if (n <= 0 || n == tlmx_rowsize(m))
        return tlfft_mx(m, power, db, direction);
    tl::owned<tlmx> cut(cut_or_pad(m, n, fill));
    if (!cut)
        return nullptr;
    return tlfft_mx(cut.get(), power, db, direction);
}

} // namespace

void tlfft_plans_release(tlfft_plans *plans)
{
    zdfft_destroy_plan(plans->cplx);
    zdfft_destroy_plan(plans->real);
    // With the slots back at NULL the struct can take plans of another length, which plan_for
    // refuses while an old plan is held.
    plans->cplx = plans->real = nullptr;
}

int64_t tlfft_pow2(int64_t a)
{
    // Gives 8 for a = 5 and for a = 8, and 2 for any a up to 2, negative values included.
    int64_t p = 2;
    while (p < a) {
        // Tested before doubling, as signed overflow is undefined. The largest result is 2^62.
        if (p > INT64_MAX / 2)
            return 0;
        p *= 2;
    }
    return p;
}

// A nonzero direction means forward. The returned array and the power array come from tlcalloc and
// belong to the caller.
double *getfftarray(const double *values, int64_t cmplx, int64_t direction, int64_t n,
                    double **power, tlfft_plans *plans, int64_t db)
{
    if (power)
        *power = nullptr;
    if (!values || n <= 0)
        return nullptr;
    auto *out = static_cast<double *>(tlcalloc(n, 2 * sizeof(double)));
    if (!out)
        return nullptr;
    tlfft_plans local = {nullptr, nullptr};
    tlfft_plans *use = plans ? plans : &local;
    const bool done = transform_into(values, cmplx != 0, direction != 0, n, out, use);
    // Frees the plan made for this call alone. When the caller passed plans, local is still empty
    // and the caller's plans stay alive.
    tlfft_plans_release(&local);
    if (!done) {
        tlfree(out);
        return nullptr;
    }
    // Running out of memory for the bins does not fail the call: *power stays NULL and the
    // transform is still returned.
    if (power) {
        *power = static_cast<double *>(tlcalloc(n / 2 + 1, sizeof(double)));
        if (*power)
            power_bins(out, n, *power, db != 0);
    }
    return out;
}

extern "C" {

TLAPI double *tlfft_array(const double *values, int64_t cmplx, int64_t direction, int64_t n,
                          double **power)
{
    return getfftarray(values, cmplx, direction, n, power, nullptr, 0);
}

// Transforms each column into a new complex matrix. A direction of 0 means inverse and nonzero
// forward; without a direction the call goes opposite to m's stored flag, so two calls in a row
// lead there and back.
TLAPI tlmx *_tlfft_mx(tlmx *m, tlmx **power, int64_t db, int64_t *direction, int64_t sided)
{
    if (power)
        *power = nullptr;
    if (!m || tlmx_rowsize(m) <= 0)
        return nullptr;
    tl::owned<tlmx> mirrored;
    tlmx *src = m;
    // Mirroring needs an explicit inverse: sided 2 forces it, another nonzero value leaves it to
    // the symmetry test. The result then has twice the rows of m. An inverse chosen through the
    // stored flag is never mirrored.
    if (direction && *direction == 0 && (sided == 2 || (sided && _tlfftmx_is1sided(m)))) {
        mirrored.reset(tlfft_mx2s(m));
        if (!mirrored)
            return nullptr;
        src = mirrored.get();
    }
    const int64_t n = tlmx_rowsize(src), cols = tlmx_colsize(src);
    const bool cmplx = tlmx_IsCmplx(src) != 0;
    const int64_t d = direction ? *direction : (stored_direction(m) == 0);

    tl::owned<tlmx> res(tlmx_newlpk(n, cols, 1, nullptr));
    tl::owned<tlmx> pw(power ? tlmx_newlpk(n / 2 + 1, cols, 0, nullptr) : nullptr);
    auto *in = static_cast<double *>(tlcalloc(n, (cmplx ? 2 : 1) * sizeof(double)));
    // pw is not tested here, so a failed power matrix leaves *power NULL without stopping the
    // transform.
    if (!res || !in) {
        tlfree(in);
        return nullptr;
    }
    tlfft_plans plans = {nullptr, nullptr};
    bool ok = true;
    for (int64_t c = 0; c < cols && ok; ++c) {
        read_column(src, c, n, cmplx, in);
        double *out = _tlmx_colvec(res.get(), c);
        ok = transform_into(in, cmplx, d != 0, n, out, &plans);
        if (ok && pw)
            power_bins(out, n, _tlmx_colvec(pw.get(), c), db != 0);
    }
    tlfft_plans_release(&plans);
    tlfree(in);
    if (!ok)
        return nullptr;
    store_direction(res.get(), d);
    // The mark makes _tlfftmx_is1sided answer 0 later, so the inverse uses this full spectrum as
    // it is.
    if (direction && *direction > 0)
        res->twosided = 1;
    if (power)
        *power = pw.release();
    return res.release();
}

TLAPI tlmx *tlfft_mx(tlmx *m, tlmx **power, int64_t db, int64_t *direction)
{
    return _tlfft_mx(m, power, db, direction, 1);
}

TLAPI tlmx *tlfft_mx2(tlmx *m, tlmx **power, int64_t db, int64_t *direction)
{
    if (power)
        *power = nullptr;
    if (!m)
        return nullptr;
    // The row count is rounded up to a power of two by resampling, 5 rows becoming 8. With no
    // direction given, the flag consulted is that of the resampled matrix, not of m.
    tl::owned<tlmx> resampled(tlmx_resample(m, tlfft_pow2(tlmx_rowsize(m)), 0));
    if (!resampled)
        return nullptr;
    return tlfft_mx(resampled.get(), power, db, direction);
}

TLAPI tlmx *tlfftn(tlmx *m, int64_t n)
{
    // No direction is passed, so a matrix whose fftdir is nonzero is transformed back rather than
    // forward.
    return mxfft(m, n, nullptr, nullptr, 0, nullptr);
}

TLAPI tlmx *tlifftn(tlmx *m, int64_t n)
{
    int64_t inverse = 0;
    return mxfft(m, n, nullptr, nullptr, 0, &inverse);
}

TLAPI tlmx *_tlfftn(tlmx *m, int64_t n, tlmx *fill, tlmx **power, int64_t db)
{
    return mxfft(m, n, fill, power, db, nullptr);
}

TLAPI tlmx *_tlifftn(tlmx *m, int64_t n, tlmx *fill, tlmx **power, int64_t db)
{
    int64_t inverse = 0;
    return mxfft(m, n, fill, power, db, &inverse);
}

// The full spectrum of a real signal has its last row equal to the conjugate of row 1. Only column
// 0 is compared, and exactly, which relies on unpack_real_spectrum copying values instead of
// computing both halves. A complex signal's spectrum generally lacks this symmetry and needs the
// twosided flag.
TLAPI int64_t _tlfftmx_is1sided(tlmx *m)
{
    if (!m || m->twosided)
        return 0;
    const int64_t n = tlmx_rowsize(m);
    const tlcmplx x1 = n > 1 ? tlmx_cval(m, 1, 0) : tlcmplx{0.0, 0.0};
    const tlcmplx xlast = tlmx_cval(m, n - 1, 0);
    return (x1.re != xlast.re || x1.im != -xlast.im) ? 1 : 0;
}

TLAPI tlmx *tlfft_mx2s(tlmx *m)
{
    if (!m || tlmx_rowsize(m) <= 0)
        return nullptr;
    const int64_t R = tlmx_rowsize(m), cols = tlmx_colsize(m);
    tlmx *res = tlmx_newlpk(2 * R, cols, 1, nullptr);
    if (!res)
        return nullptr;
    for (int64_t c = 0; c < cols; ++c) {
        double *col = _tlmx_colvec(res, c);
        read_column(m, c, R, true, col);
        // Row 2R - i receives the conjugate of row i. For R = 3 the rows are X0, X1, X2, the
        // untouched row 3, conj X2, conj X1.
        for (int64_t i = 1; i < R; ++i) {
            col[2 * (2 * R - i)] = col[2 * i];
            col[2 * (2 * R - i) + 1] = -col[2 * i + 1];
        }
    }
    res->fftdir = m->fftdir;
    return res;
}

TLAPI tlmx *_tlfft_dir(tlmx *m, int64_t sign, tlmx **w)
{
    if (!m || tlmx_rowsize(m) <= 0)
        return nullptr;
    const int64_t N = tlmx_rowsize(m);
    // A fitting *w saves the allocation, but its elements are computed again below. One that does
    // not fit is destroyed and replaced, and the caller owns the matrix left in *w, even if the
    // product fails.
    tlmx *W = (w && *w && tlmx_IsCmplx(*w) && tlmx_rowsize(*w) == N && tlmx_colsize(*w) == N)
                  ? *w
                  : tlmx_newlpk(N, N, 1, nullptr);
    if (!W)
        return nullptr;
    if (w && *w != W) {
        tlDestroy(*w);
        *w = W;
    }
    const double step = static_cast<double>(sign) * 2.0 * tl::pi / static_cast<double>(N);
    for (int64_t i = 0; i < N; ++i) {
        for (int64_t k = 0; k < N; ++k) {
            // Reducing i * k modulo N keeps the angle within one turn, where cos and sin lose less
            // precision: for N = 8, 7 * 7 = 49 becomes 1. The result is not scaled for either
            // sign.
            const double a = step * static_cast<double>((i * k) % N);
            tlmx_install(W, i, k, tlcmplx{std::cos(a), std::sin(a)});
        }
    }
    tlmx *res = tlmx_mul(W, m);
    if (!w)
        tlDestroy(W);
    return res;
}

} // extern "C"
