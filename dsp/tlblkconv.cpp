#include "tlblkconv.h"

#include <cmath>
#include <cstring>

#include "tlblkconv_cxx.h"
#include "tlblkconv_internal.h"
#include "tlfft.h"
#include "tlmem.h"
#include "tlmx.h"
#include "tlobj_cxx.h"
#include "tlrrlst_cxx.h"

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
    if (!(factor >= 1.5))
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

/* Output frame = circular convolution of the frame at src with the response, unscaled. */
void convolve_unscaled(tlfftblkconv *conv, const double *src)
{
    zdfft2(conv->plan, src, conv->framespec, 1);
    _tlzfft_dfftconvolve(conv->framespec, conv->respspec, conv->prodspec, conv->N, 0);
    zdfft2(conv->plan, conv->prodspec, conv->outframe, -1);
}

/* 1/N, exact: N is a power of two. */
double inverse_size(const tlfftblkconv *conv)
{
    return 1.0 / static_cast<double>(conv->N);
}

/* Output frame = circular convolution of the input frame with the response; the outputs
   (elements M..N-1) divided by N. */
void convolve_frame(tlfftblkconv *conv)
{
    convolve_unscaled(conv, conv->inframe);
    tlblkconv_scaled_copy(conv->outframe + conv->M, conv->outframe + conv->M, conv->L, inverse_size(conv));
}

bool ring_fits(const tlfftblkconv *conv, tlrrlist *ring)
{
    return tlrrlist_listsize(ring) == conv->N;
}

/* Copies the first double of the ring's records from age index `from` (0 the oldest) to the
   newest into the input frame at the same indices. */
void ring_to_frame(tlfftblkconv *conv, tlrrlist *ring, int64_t from)
{
    const double *view = tlrrlist_view(ring);
    const int64_t m = tlrrlist_arraysize(ring);
    if (m == 1) {
        std::memcpy(conv->inframe + from, view + from, sizeof(double) * (conv->N - from));
        return;
    }
    for (int64_t i = from; i < conv->N; ++i)
        conv->inframe[i] = view[i * m];
}

/* The ring's frame as N consecutive doubles: the ring itself for one-double records, else
   gathered from age index `from` on into the input frame. */
const double *frame_of(tlfftblkconv *conv, tlrrlist *ring, int64_t from)
{
    if (tlrrlist_arraysize(ring) == 1)
        return tlrrlist_view(ring);
    ring_to_frame(conv, ring, from);
    return conv->inframe;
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

/* The last c outputs of the N-sample frame (c <= L), directly or through the FFT. */
void tail_of_frame(tlfftblkconv *conv, const double *frame, int64_t c, double *out, bool direct)
{
    const int64_t N = conv->N;
    if (direct) {
        tlblkconv_direct(conv->resp, conv->M, frame + (N - c), out, c);
        return;
    }
    convolve_unscaled(conv, frame);
    tlblkconv_scaled_copy(conv->outframe + (N - c), out, c, inverse_size(conv));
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
    const int64_t N = fft_size(M, factor > 1.0 ? factor : 5.0);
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

int64_t tlfftblkconv_tailrr(tlfftblkconv *conv, tlrrlist *ring, int64_t c, double *out)
{
    if (!conv || !ring_fits(conv, ring) || !out || c < 1 || c > conv->L)
        return 0;
    const int64_t N = conv->N, M = conv->M;
    const bool direct = !conv->specset && tlblkconv_direct_cheaper(c, M, N);
    tail_of_frame(conv, frame_of(conv, ring, direct ? N - c - (M - 1) : 0), c, out, direct);
    return 1;
}

int64_t tlfftblkconv_tail(tlfftblkconv *conv, const double *frame, int64_t c, double *out)
{
    if (!conv || !frame || !out || c < 1 || c > conv->L)
        return 0;
    const bool direct = !conv->specset && tlblkconv_direct_cheaper(c, conv->M, conv->N);
    tail_of_frame(conv, frame, c, out, direct);
    return 1;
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
