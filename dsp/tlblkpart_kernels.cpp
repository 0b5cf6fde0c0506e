/* The partitioned convolver's spectrum loops: packing between the plan layer's real-spectrum
   order and the grouped split form, the sum of products of grouped spectra and the sum of a
   level's outputs.

   Grouped split form of the bins 0..nbins-1 (nbins a multiple of 8): group g holds the real
   parts of bins 8g..8g+7, then their imaginary parts.

   The sum of products runs with four-lane fused multiply-adds where the processor has them
   (chosen once per process from its features, so a given machine always takes the same loop),
   else with two-lane vectors (SSE2, every x86-64). The four-lane loop is built for 64-bit Linux
   only: Windows compilers do not keep the stack aligned for spilled 32-byte vectors. */
#if defined(__x86_64__) && !defined(_WIN32)
#define TLBLKPART_FMA 1
#include <immintrin.h>
#endif

#include "tlblkpart_cxx.h"
#include "tlblkpart_internal.h"
#include "tlvec2_cxx.h"

namespace {

using tl::load2;
using tl::store2;
using v2d = tl::vec2;

/* Positions of bin k's real and imaginary parts in the grouped split form. */
int64_t re_at(int64_t k)
{
    return (k >> 3) * 16 + (k & 7);
}

int64_t im_at(int64_t k)
{
    return re_at(k) + 8;
}

/* acc = sum over k of x[k] * h[k] for the four bins whose real parts start at off. */
void macsum_half(double *acc, const double *const *x, const double *const *h, int64_t K,
                 int64_t off)
{
    v2d rp0 = {0, 0}, rp1 = rp0, rn0 = rp0, rn1 = rp0, ip0 = rp0, ip1 = rp0, iq0 = rp0, iq1 = rp0;
    for (int64_t k = 0; k < K; ++k) {
        const double *xs = x[k] + off, *hs = h[k] + off;
        const v2d a0 = load2(xs), a1 = load2(xs + 2), b0 = load2(xs + 8), b1 = load2(xs + 10);
        const v2d c0 = load2(hs), c1 = load2(hs + 2), d0 = load2(hs + 8), d1 = load2(hs + 10);
        rp0 += a0 * c0;
        rp1 += a1 * c1;
        rn0 += b0 * d0;
        rn1 += b1 * d1;
        ip0 += a0 * d0;
        ip1 += a1 * d1;
        iq0 += b0 * c0;
        iq1 += b1 * c1;
    }
    store2(acc + off, rp0 - rn0);
    store2(acc + off + 2, rp1 - rn1);
    store2(acc + off + 8, ip0 + iq0);
    store2(acc + off + 10, ip1 + iq1);
}

void macsum_sse2(double *acc, const double *const *x, const double *const *h, int64_t K,
                 int64_t nbins)
{
    for (int64_t off = 0; off < 2 * nbins; off += 16) {
        macsum_half(acc, x, h, K, off);
        macsum_half(acc, x, h, K, off + 4);
    }
}

#ifdef TLBLKPART_FMA
__attribute__((target("avx2,fma"))) void macsum_fma(double *acc, const double *const *x,
                                                    const double *const *h, int64_t K,
                                                    int64_t nbins)
{
    for (int64_t off = 0; off < 2 * nbins; off += 16) {
        __m256d rp0 = _mm256_setzero_pd(), rp1 = rp0, rn0 = rp0, rn1 = rp0;
        __m256d ip0 = rp0, ip1 = rp0, iq0 = rp0, iq1 = rp0;
        for (int64_t k = 0; k < K; ++k) {
            const double *xs = x[k] + off, *hs = h[k] + off;
            const __m256d a0 = _mm256_loadu_pd(xs), a1 = _mm256_loadu_pd(xs + 4);
            const __m256d b0 = _mm256_loadu_pd(xs + 8), b1 = _mm256_loadu_pd(xs + 12);
            const __m256d c0 = _mm256_loadu_pd(hs), c1 = _mm256_loadu_pd(hs + 4);
            const __m256d d0 = _mm256_loadu_pd(hs + 8), d1 = _mm256_loadu_pd(hs + 12);
            rp0 = _mm256_fmadd_pd(a0, c0, rp0);
            rp1 = _mm256_fmadd_pd(a1, c1, rp1);
            rn0 = _mm256_fmadd_pd(b0, d0, rn0);
            rn1 = _mm256_fmadd_pd(b1, d1, rn1);
            ip0 = _mm256_fmadd_pd(a0, d0, ip0);
            ip1 = _mm256_fmadd_pd(a1, d1, ip1);
            iq0 = _mm256_fmadd_pd(b0, c0, iq0);
            iq1 = _mm256_fmadd_pd(b1, c1, iq1);
        }
        _mm256_storeu_pd(acc + off, _mm256_sub_pd(rp0, rn0));
        _mm256_storeu_pd(acc + off + 4, _mm256_sub_pd(rp1, rn1));
        _mm256_storeu_pd(acc + off + 8, _mm256_add_pd(ip0, iq0));
        _mm256_storeu_pd(acc + off + 12, _mm256_add_pd(ip1, iq1));
    }
}

bool has_fma()
{
    static const bool fma = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return fma;
}
#endif

/* First bin after bin 7 that the whole groups of bins 8..B-1 leave out. */
int64_t loose_from(int64_t B)
{
    return B < 16 ? 8 : B / 8 * 8;
}

} // namespace

/* Packed [X0, Re X1, Im X1, ..., Re X(B-1), Im X(B-1), XB] to grouped split bins 0..nbins-1
   (nbins > B); the imaginary parts of X0 and XB and the bins above B are 0. Bins 1..7 and those
   of 8..B-1 beyond the last whole group go one by one. */
void tlblkpart_unpack(const double *packed, double *split, int64_t B, int64_t nbins)
{
    /* Bins 8..B-1, whole groups, in pairs: (Re Xk, Im Xk) sits at packed + 2k - 1. */
    for (int64_t g = 1; g < B / 8; ++g) {
        const double *p = packed + 16 * g - 1;
        double *s = split + 16 * g;
        for (int64_t i = 0; i < 8; i += 2) {
            const v2d a = load2(p + 2 * i), b = load2(p + 2 * i + 2);
            store2(s + i, v2d{a[0], b[0]});
            store2(s + 8 + i, v2d{a[1], b[1]});
        }
    }
    split[re_at(0)] = packed[0];
    split[im_at(0)] = 0.0;
    for (int64_t k = 1; k < B; k = k == 7 ? loose_from(B) : k + 1) {
        split[re_at(k)] = packed[2 * k - 1];
        split[im_at(k)] = packed[2 * k];
    }
    split[re_at(B)] = packed[2 * B - 1];
    split[im_at(B)] = 0.0;
    for (int64_t k = B + 1; k < nbins; ++k)
        split[re_at(k)] = split[im_at(k)] = 0.0;
}

void tlblkpart_pack(const double *split, double *packed, int64_t B)
{
    for (int64_t g = 1; g < B / 8; ++g) {
        double *p = packed + 16 * g - 1;
        const double *s = split + 16 * g;
        for (int64_t i = 0; i < 8; i += 2) {
            const v2d re = load2(s + i), im = load2(s + 8 + i);
            store2(p + 2 * i, v2d{re[0], im[0]});
            store2(p + 2 * i + 2, v2d{re[1], im[1]});
        }
    }
    packed[0] = split[re_at(0)];
    for (int64_t k = 1; k < B; k = k == 7 ? loose_from(B) : k + 1) {
        packed[2 * k - 1] = split[re_at(k)];
        packed[2 * k] = split[im_at(k)];
    }
    packed[2 * B - 1] = split[re_at(B)];
}

void tlblkpart_macsum(double *acc, const double *const *x, const double *const *h, int64_t K,
                      int64_t nbins)
{
#ifdef TLBLKPART_FMA
    if (has_fma()) {
        macsum_fma(acc, x, h, K, nbins);
        return;
    }
#endif
    macsum_sse2(acc, x, h, K, nbins);
}

void tlblkpart_addto(double *out, const double *in, int64_t n)
{
    int64_t j = 0;
    for (; j + 2 <= n; j += 2)
        store2(out + j, load2(out + j) + load2(in + j));
    for (; j < n; ++j)
        out[j] += in[j];
}

void tlblkpart_sparse(const int64_t *at, const double *val, int64_t ntaps, const double *x,
                      double *out, int64_t n)
{
    for (int64_t i = 0; i < n; ++i)
        out[i] = 0.0;
    for (int64_t j = 0; j < ntaps; ++j) {
        const double v = val[j];
        const double *from = x - at[j];
        for (int64_t i = 0; i < n; ++i)
            out[i] += v * from[i];
    }
}
