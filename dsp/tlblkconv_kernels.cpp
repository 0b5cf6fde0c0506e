/* The block convolver's sample loops: direct convolution of short tails and the scaled copy of
   outputs, with two-lane vectors (SSE2 on every x86-64) and several accumulators. */
#include "tlblkconv.h"
#include "tlblkconv_cxx.h"
#include "tlblkconv_internal.h"
#include "tlblkcost_cxx.h"
#include "tlvec2_cxx.h"

namespace {

using tl::load2;
using tl::store2;
using v2d = tl::vec2;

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

} // namespace

/* y[j] = sum over i = 0..M-1 of h[i] * x[j - i], j = 0..c-1 (x readable from index 1-M). */
void tlblkconv_direct(const double *h, int64_t M, const double *x, double *y, int64_t c)
{
    int64_t j = 0;
    for (; j + 8 <= c; j += 8)
        direct8(h, M, x + j, y + j);
    for (; j < c; ++j)
        y[j] = direct1(h, M, x + j);
}

int64_t tlblkconv_direct_cheaper(int64_t c, int64_t M, int64_t N)
{
    return tlblkcost_direct_ns(M, c) < tlblkcost_frame_ns(N);
}

/* out[j] = in[j] * s, j = 0..n-1. */
void tlblkconv_scaled_copy(const double *in, double *out, int64_t n, double s)
{
    const v2d sv = {s, s};
    int64_t j = 0;
    for (; j + 4 <= n; j += 4) {
        store2(out + j, load2(in + j) * sv);
        store2(out + j + 2, load2(in + j + 2) * sv);
    }
    for (; j < n; ++j)
        out[j] = in[j] * s;
}

