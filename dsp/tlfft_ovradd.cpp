/* Overlap-add filter: signal columns filtered block by block by impulse-response columns through
   real FFTs of one power-of-two size, each block's tail added to the next block's output; and
   the steady-state (DC) output of responses. */
#include "tlfft.h"
#include "tlfft_internal.h"
#include "tlobj_cxx.h"

#include <algorithm>

namespace {

/* Largest FFT size of a filter: a block or response beyond it would ask for unbounded frames. */
constexpr int64_t kMaxFrame = int64_t(1) << 24;

/* Block length dcout asks for. */
constexpr int64_t kDcBlock = 100;

void destroy_ovradd(void *obj)
{
    fftovradd *f = static_cast<fftovradd *>(obj);
    tlDestroy(f->spectra);
    zdfft_destroy_plan(f->plan);
    tlDestroy(f->frames);
    tlfree(f);
}

/* Real parts of rows 0 .. rows-1 of column c into a, zero to N. */
void load_real(tlmx *m, int64_t c, double *a, int64_t n)
{
    const int64_t rows = std::min(tlmx_rowsize(m), n);
    std::fill(a, a + n, 0.0);
    for (int64_t r = 0; r < rows; ++r)
        a[r] = tlmx_val(m, r, c);
}

} // namespace

fftovradd *_tlmxfft_filtoveraddsetup(tlmx *h, int64_t *L)
{
    if (!h || !L)
        return nullptr;
    const int64_t M = tlmx_rowsize(h), cols = tlmx_colsize(h);
    int64_t l = *L;
    if (M >= l)
        l = 2 * M;
    if (M > kMaxFrame || l > kMaxFrame)
        return nullptr;
    const int64_t N = tlfft_pow2(M + l);
    if (N == 0 || N > kMaxFrame)
        return nullptr;
    tl::owned<fftovradd> f(tl::new_obj<fftovradd>(destroy_ovradd));
    if (!f)
        return nullptr;
    f->N = N;
    f->M = M;
    f->L = N - M;
    f->plan = dfft_create_plan(N);
    f->spectra = tlmx_newlpk(N, cols, 0, nullptr);
    if (!f->plan || !f->spectra)
        return nullptr;
    for (int64_t c = 0; c < cols; ++c) {
        double *a = _tlmx_colvec(f->spectra, c);
        load_real(h, c, a, N);
        zdfft(f->plan, a, 1);
    }
    *L = f->L;
    return f.release();
}

tlmx *_tlmxfft_filtovradd(fftovradd *f, tlmx *x)
{
    if (!f || !x)
        return nullptr;
    const int64_t N = f->N, M = f->M, B = tlmx_rowsize(x), cols = tlmx_colsize(x);
    /* A block longer than L would wrap its convolution around the frame. */
    if (B > f->L || cols != tlmx_colsize(f->spectra))
        return nullptr;
    tl::owned<tlmx> out(tlmx_newlpk(f->L, cols, 0, nullptr));
    tl::owned_mem<double[]> work(tl::calloc_array<double>(N));
    if (!out || !work)
        return nullptr;
    const bool first = f->frames == nullptr;
    if (first && !(f->frames = tlmx_newlpk(N, cols, 0, nullptr)))
        return nullptr;
    double *a = work.get();
    const double scale = 1.0 / double(N);
    for (int64_t c = 0; c < cols; ++c) {
        load_real(x, c, a, N);
        zdfft(f->plan, a, 1);
        _tlzfft_dfftconvolve(a, _tlmx_colvec(f->spectra, c), a, N, 0);
        zdfft(f->plan, a, -1);
        for (int64_t k = 0; k < N; ++k)
            a[k] *= scale;
        double *frame = _tlmx_colvec(f->frames, c);
        /* The previous frame continues after the previous block's own rows. */
        if (!first)
            for (int64_t k = 0; k < M; ++k)
                a[k] += frame[f->lastrows + k];
        std::copy(a, a + N, frame);
        std::copy(a, a + f->L, _tlmx_colvec(out.get(), c));
    }
    f->lastrows = B;
    return out.release();
}

tlmx *_tlmxfft_dcout(tlmx *h, tlmx *x)
{
    if (!h || !x || tlmx_colsize(h) != tlmx_colsize(x))
        return nullptr;
    int64_t L = kDcBlock;
    tl::owned<fftovradd> f(_tlmxfft_filtoveraddsetup(h, &L));
    const int64_t cols = tlmx_colsize(x);
    tl::owned<tlmx> block(f ? tlmx_newlpk(L, cols, 0, nullptr) : nullptr);
    if (!block)
        return nullptr;
    for (int64_t c = 0; c < cols; ++c)
        std::fill_n(_tlmx_colvec(block.get(), c), L, tlmx_val(x, 0, c));
    tl::owned<tlmx> y(_tlmxfft_filtovradd(f.get(), block.get()));
    tlmx *out = y ? tlmx_newlpk(1, cols, tlmx_IsCmplx(x), nullptr) : nullptr;
    if (!out)
        return nullptr;
    for (int64_t c = 0; c < cols; ++c)
        tlmx_installr(out, 0, c, tlmx_val(y.get(), L - 1, c));
    return out;
}
