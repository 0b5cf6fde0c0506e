/* Products and quotients of spectra in the real transform's packing. */
#include <cstring>

#include "tlcmplx.h"
#include "tlzfft.h"

namespace {

typedef double v2d __attribute__((vector_size(16)));

/* The pairs (re, im) at p[0..2*count-1]: c = a * b, with the arithmetic of tlcmplx_mul. Two-lane
   vectors: the block filters run every sample through here. */
void multiply_pairs(const double *a, const double *b, double *c, int64_t count)
{
    const v2d sign = {-1.0, 1.0};
    for (int64_t k = 0; k < count; ++k) {
        v2d x, y;
        std::memcpy(&x, a + 2 * k, sizeof x);
        std::memcpy(&y, b + 2 * k, sizeof y);
        const v2d re_part = x * v2d{y[0], y[0]};                /* (ar*br, ai*br) */
        const v2d im_part = v2d{x[1], x[0]} * v2d{y[1], y[1]};  /* (ai*bi, ar*bi) */
        const v2d z = re_part + im_part * sign;
        std::memcpy(c + 2 * k, &z, sizeof z);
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
