#include "tlblkconv.h"

#include <cmath>
#include <cstring>

#include "tlmem.h"
#include "tlfft_pack.h"
#include "tlmx.h"

namespace {

/* FFT sizes stay at or below this cap unless 1.5*M alone needs more (the power of two >= 35000). */
constexpr int64_t kSizeCap = 65536;
/* Longest response accepted: keeps every size product far from overflow. */
constexpr int64_t kMaxResponse = int64_t{1} << 40;

int64_t pow2_at_least(int64_t a)
{
    int64_t p = 1;
    while (p < a)
        p <<= 1;
    return p;
}

/* The FFT size for a response of M samples and a block factor; 0 when M is out of range. A
   single tap would otherwise get N = 1 and a block step of 0: N is never below M+1 rounded up. */
int64_t fft_size(int64_t M, double factor)
{
    if (M < 1 || M > kMaxResponse)
        return 0;
    if (!(factor > 1.0))
        factor = 5.0;
    if (factor < 1.5)
        factor = 1.5;
    const int64_t least = pow2_at_least(M + M / 2); /* P(floor(1.5*M)) */
    int64_t n = least;
    if (least <= kSizeCap) {
        double want = std::floor(static_cast<double>(M) * factor);
        n = want >= static_cast<double>(kSizeCap) ? kSizeCap
                                                   : pow2_at_least(static_cast<int64_t>(want));
        if (n > kSizeCap)
            n = kSizeCap;
    }
    const int64_t floor_size = pow2_at_least(M + 1);
    return n < floor_size ? floor_size : n;
}

void destroy_conv(void *obj)
{
    auto *conv = static_cast<tlfftblkconv *>(obj);
    double *arrays[] = {conv->resp,     conv->respspec, conv->framespec,
                        conv->prodspec, conv->outframe, conv->inframe};
    for (double *a : arrays)
        tlfree(a);
    zdfft_destroy_plan(conv->plan);
    tlfree(conv);
}

double *new_array(int64_t n)
{
    return static_cast<double *>(tlcalloc(n, sizeof(double)));
}

/* Output frame = circular convolution of the input frame with the response; the outputs
   (elements M..N-1) divided by N. */
void convolve_frame(tlfftblkconv *conv)
{
    const int64_t N = conv->N;
    zdfft2(conv->plan, conv->inframe, conv->framespec, 1);
    _tlzfft_dfftconvolve(conv->framespec, conv->respspec, conv->prodspec, N, 0);
    zdfft2(conv->plan, conv->prodspec, conv->outframe, -1);
    const double scale = 1.0 / static_cast<double>(N); /* exact: N is a power of two */
    for (int64_t i = conv->M; i < N; ++i)
        conv->outframe[i] *= scale;
}

bool ring_fits(const tlfftblkconv *conv, tlrrlist *ring)
{
    return tlrrlist_listsize(ring) == conv->N;
}

/* Copies the first double of the ring's records from age index `from` (0 the oldest) to the
   newest into the input frame at the same indices. */
void ring_to_frame(tlfftblkconv *conv, tlrrlist *ring, int64_t from)
{
    int64_t size = 0, pos = 0;
    const double *data = _tlrrlist_pvtvector(ring, &size);
    const int64_t m = tlrrlist_arraysize(ring), n = conv->N;
    tlrrlist_first(ring, &pos);
    pos += from * m;
    if (pos >= size)
        pos -= size;
    double *dst = conv->inframe + from;
    const int64_t count = n - from;
    if (m == 1) {
        int64_t head = size - pos < count ? size - pos : count;
        std::memcpy(dst, data + pos, sizeof(double) * head);
        std::memcpy(dst + head, data, sizeof(double) * (count - head));
        return;
    }
    for (int64_t i = 0; i < count; ++i) {
        dst[i] = data[pos];
        pos += m;
        if (pos >= size)
            pos = 0;
    }
}

/* Replaces the impulse response by column 0 of r (rows beyond r read as 0) and recomputes its
   spectrum. */
int64_t replace_impulse(tlfftblkconv *conv, tlmx *r)
{
    const int64_t rows = tlmx_rowsize(r);
    if (rows > conv->M)
        return 0;
    for (int64_t i = 0; i < conv->M; ++i)
        conv->resp[i] = i < rows ? tlmx_val(r, i, 0) : 0.0;
    zdfft2(conv->plan, conv->resp, conv->respspec, 1);
    conv->specset = 0;
    return 1;
}

/* Stores a one-sided frequency response of at most M/2 bins, resampled to N/2 bins and packed,
   as the response spectrum; the impulse response array is left as it was. */
int64_t replace_spectrum(tlfftblkconv *conv, tlmx *r)
{
    if (tlmx_rowsize(r) > conv->M / 2)
        return 0;
    tl::owned<tlmx> bins(tlmx_resample(r, conv->N / 2, 0));
    if (!bins)
        return 0;
    tl::owned<tlmx> packed(_tlfft_mxreal_cmx2rmx(bins.get()));
    if (!packed || tlmx_rowsize(packed.get()) != conv->N)
        return 0;
    for (int64_t i = 0; i < conv->N; ++i)
        conv->respspec[i] = tlmx_val(packed.get(), i, 0);
    conv->specset = 1;
    return 1;
}

/* Direct convolution of short tails, for chunks too small to pay for a frame's two FFTs. Written
   with two-lane vectors (SSE2 on every x86-64) and several accumulators. */
typedef double v2d __attribute__((vector_size(16)));

inline v2d load2(const double *p)
{
    v2d v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store2(double *p, v2d v)
{
    std::memcpy(p, &v, sizeof v);
}

/* y[0..7] = sum over i of h[i] * x[j - i] for j = 0..7. */
void direct8(const double *h, int64_t M, const double *x, double *y)
{
    v2d a0 = {0, 0}, a1 = a0, a2 = a0, a3 = a0;
    for (int64_t i = 0; i < M; ++i) {
        const double *p = x - i;
        const v2d hv = {h[i], h[i]};
        a0 += hv * load2(p);
        a1 += hv * load2(p + 2);
        a2 += hv * load2(p + 4);
        a3 += hv * load2(p + 6);
    }
    store2(y, a0);
    store2(y + 2, a1);
    store2(y + 4, a2);
    store2(y + 6, a3);
}

/* sum over i of h[i] * x[-i]. */
double direct1(const double *h, int64_t M, const double *x)
{
    v2d a0 = {0, 0}, a1 = a0, a2 = a0, a3 = a0;
    int64_t i = 0;
    for (; i + 8 <= M; i += 8) {
        const v2d x0 = load2(x - i - 1), x1 = load2(x - i - 3);
        const v2d x2 = load2(x - i - 5), x3 = load2(x - i - 7);
        a0 += load2(h + i) * v2d{x0[1], x0[0]};
        a1 += load2(h + i + 2) * v2d{x1[1], x1[0]};
        a2 += load2(h + i + 4) * v2d{x2[1], x2[0]};
        a3 += load2(h + i + 6) * v2d{x3[1], x3[0]};
    }
    const v2d a = (a0 + a1) + (a2 + a3);
    double s = a[0] + a[1];
    for (; i < M; ++i)
        s += h[i] * x[-i];
    return s;
}

/* y[j] = sum over i = 0..M-1 of h[i] * x[j - i], j = 0..c-1 (x readable from index 1-M). */
void direct_convolve(const double *h, int64_t M, const double *x, double *y, int64_t c)
{
    int64_t j = 0;
    for (; j + 8 <= c; j += 8)
        direct8(h, M, x + j, y + j);
    for (; j < c; ++j)
        y[j] = direct1(h, M, x + j);
}

/* Multiply-adds of a direct tail worth one FFT frame, per N*log2(N): measured on the benchmark
   (bench_blkflt) so that each path is taken where it is the faster. */
constexpr double kDirectPerFrame = 1.0;

bool direct_is_cheaper(int64_t c, int64_t M, int64_t N)
{
    const double frame = static_cast<double>(N) * std::log2(static_cast<double>(N));
    return static_cast<double>(c) * static_cast<double>(M) < kDirectPerFrame * frame;
}

} // namespace

double setfftblkfactor(int64_t M, double factor)
{
    int64_t n = fft_size(M, factor);
    return n ? static_cast<double>(n) / static_cast<double>(M) : 0.0;
}

tlfftblkconv *tlfftblkconv_init(const double *response, int64_t M, int64_t *L, double factor,
                                double level)
{
    const int64_t N = fft_size(M, factor);
    if (!response || N == 0)
        return nullptr;
    tl::owned<tlfftblkconv> conv(tl::new_obj<tlfftblkconv>(destroy_conv));
    if (!conv)
        return nullptr;
    double **arrays[] = {&conv->resp,     &conv->respspec, &conv->framespec,
                         &conv->prodspec, &conv->outframe, &conv->inframe};
    for (double **a : arrays)
        if (!(*a = new_array(N)))
            return nullptr;
    conv->M = M;
    conv->N = N;
    conv->L = N - M;
    conv->blkwrite = conv->inframe + M;
    std::memcpy(conv->resp, response, sizeof(double) * M);
    if (!(conv->plan = dfft_create_plan(N)))
        return nullptr;
    zdfft2(conv->plan, conv->resp, conv->respspec, 1);
    if (L)
        *L = conv->L;
    if (level != 0.0) {
        /* The whole history stands at the level (not only its last L samples when L < M);
           one block of levels then leaves the convolver in its steady state. */
        for (int64_t i = 0; i < M; ++i)
            conv->inframe[i] = level;
        for (int64_t i = 0; i < conv->L; ++i)
            tlfftblkconv_add(conv.get(), level);
    }
    return conv.release();
}

int64_t tlfftblkconv_add(tlfftblkconv *conv, double sample)
{
    if (!conv)
        return 0;
    conv->blkwrite[conv->k++] = sample;
    if (conv->k < conv->L)
        return 0;
    convolve_frame(conv);
    conv->k = 0;
    /* The frame's last M samples become the history; the ranges overlap when L < M. */
    std::memmove(conv->inframe, conv->inframe + conv->L, sizeof(double) * conv->M);
    return 1;
}

int64_t tlfftblkconv_addblk(tlfftblkconv *conv, const double *samples, int64_t count)
{
    if (!samples)
        return 0;
    int64_t done = 0;
    for (int64_t i = 0; i < count; ++i)
        done = tlfftblkconv_add(conv, samples[i]);
    return done;
}

double *tlfftblkconv_showsr(tlfftblkconv *conv, int64_t *count)
{
    if (!conv)
        return nullptr;
    if (conv->k != 0) {
        if (count)
            *count = 0;
        return nullptr;
    }
    if (count)
        *count = conv->L;
    return conv->outframe + conv->M;
}

int64_t tlfftblkconv_addfullblkrr(tlfftblkconv *conv, tlrrlist *ring)
{
    if (!conv || !ring_fits(conv, ring))
        return 0;
    ring_to_frame(conv, ring, 0);
    convolve_frame(conv);
    return 1;
}

double *tlfftblkconv_tailrr(tlfftblkconv *conv, tlrrlist *ring, int64_t c)
{
    if (!conv || !ring_fits(conv, ring) || c < 1 || c > conv->L)
        return nullptr;
    const int64_t N = conv->N, M = conv->M;
    if (!conv->specset && direct_is_cheaper(c, M, N)) {
        ring_to_frame(conv, ring, N - c - (M - 1));
        direct_convolve(conv->resp, M, conv->inframe + (N - c), conv->outframe + (N - c), c);
    } else {
        ring_to_frame(conv, ring, 0);
        convolve_frame(conv);
    }
    return conv->outframe + (N - c);
}

double *tlfftblkconv_fullblkshowsr(tlfftblkconv *conv)
{
    return conv ? conv->outframe : nullptr;
}

int64_t tlfftblkconv_fullblksize(tlfftblkconv *conv)
{
    return conv ? conv->N : 0;
}

int64_t tlfftblkconv_replace_r(tlfftblkconv *conv, tlmx *r)
{
    if (!conv || !r)
        return 0;
    if (tlmx_colsize(r) > 1 || tlmx_IsCmplx(r))
        return replace_spectrum(conv, r);
    return replace_impulse(conv, r);
}
