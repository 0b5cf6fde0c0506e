/* Products and quotients of spectra in the real transform's packing. */
#include "tlcmplx.h"
#include "tlvec2_cxx.h"
#include "tlzfft.h"

namespace {

using tl::load2;
using tl::store2;
using v2d = tl::vec2;

/* c = a * b for count (re, im) pairs, with the arithmetic of tlcmplx_mul: two pairs at a time,
   real and imaginary parts gathered into lanes. The block filters run every sample through
   here. */
void multiply_pairs(const double *a, const double *b, double *c, int64_t count)
{
    int64_t k = 0;
    for (; k + 2 <= count; k += 2) {
        const v2d a0 = load2(a + 2 * k), a1 = load2(a + 2 * k + 2);
        const v2d b0 = load2(b + 2 * k), b1 = load2(b + 2 * k + 2);
        const v2d ar = {a0[0], a1[0]}, ai = {a0[1], a1[1]};
        const v2d br = {b0[0], b1[0]}, bi = {b0[1], b1[1]};
        const v2d re = ar * br - ai * bi, im = ai * br + ar * bi;
        store2(c + 2 * k, v2d{re[0], im[0]});
        store2(c + 2 * k + 2, v2d{re[1], im[1]});
    }
    for (; k < count; ++k) {
        const double ar = a[2 * k], ai = a[2 * k + 1], br = b[2 * k], bi = b[2 * k + 1];
        c[2 * k] = ar * br - ai * bi;
        c[2 * k + 1] = ai * br + ar * bi;
    }
}

void divide_pairs(const double *a, const double *b, double *c, int64_t count)
{
    for (int64_t k = 0; k < count; ++k) {
        tlcmplx q = tlcmplx_div({a[2 * k], a[2 * k + 1]}, {b[2 * k], b[2 * k + 1]});
        c[2 * k] = q.re;
        c[2 * k + 1] = q.im;
    }
}

} // namespace

void _tlzfft_dfftconvolve(const double *a, const double *b, double *c, int64_t n, int64_t divide)
{
    if (!a || !b || !c || n < 1)
        return;
    const int64_t pairs = (n - 1) / 2; /* elements 1..2*pairs; an even n adds X(n/2) at n-1 */
    c[0] = divide ? a[0] / b[0] : a[0] * b[0];
    if (divide)
        divide_pairs(a + 1, b + 1, c + 1, pairs);
    else
        multiply_pairs(a + 1, b + 1, c + 1, pairs);
    if (n % 2 == 0)
        c[n - 1] = divide ? a[n - 1] / b[n - 1] : a[n - 1] * b[n - 1];
}
