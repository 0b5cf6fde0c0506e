/*
 * Does complex arithmetic on plain values, with no shared state. Sums, products and quotients work
 * on the parts, while logarithms and powers go through magnitude and phase. Sine and cosine are
 * built from two exponentials by Euler's formulas.
 */
#include "tlcmplx.h"

#include <math.h>

/* The formulas keep their order of operations: results are reproducible to the last bit. */

tlcmplx tlcmplx_add(tlcmplx z, tlcmplx w) { return {z.re + w.re, z.im + w.im}; }

tlcmplx tlcmplx_sub(tlcmplx z, tlcmplx w) { return {z.re - w.re, z.im - w.im}; }

tlcmplx tlcmplx_mul(tlcmplx z, tlcmplx w)
{
    return {z.re * w.re - z.im * w.im, z.im * w.re + z.re * w.im};
}

tlcmplx tlcmplx_div(tlcmplx z, tlcmplx w)
{
    // Multiplying by the conjugate makes the divisor real: (1+2i)/(3+4i) becomes (11+2i)/25 =
    // 0.44+0.08i.
    tlcmplx num = tlcmplx_mul(z, tlcmplx_conj(w));
    double den = w.re * w.re + w.im * w.im;
    return {num.re / den, num.im / den};
}

tlcmplx tlcmplx_conj(tlcmplx z) { return {z.re, -z.im}; }

double tlcmplx_mag(tlcmplx z) { return pow(z.im * z.im + z.re * z.re, 0.5); }

double tlcmplx_ph(tlcmplx z) { return atan2(z.im, z.re); }

int64_t tlcmplx_IsZero(tlcmplx z) { return (z.re == 0.0 && z.im == 0.0) ? 1 : 0; }

tlcmplx tlcmplx_zero(void) { return {0.0, 0.0}; }

tlcmplx tlcmplx_exp(tlcmplx z)
{
    double m = exp(z.re);
    // Keeps the imaginary part exactly zero for a real argument; with m overflowed to infinity, m
    // * sin(0) would be NaN.
    if (z.im == 0.0)
        return {m, 0.0};
    return {m * cos(z.im), m * sin(z.im)};
}

tlcmplx tlcmplx_log(tlcmplx z) { return {log(tlcmplx_mag(z)), tlcmplx_ph(z)}; }

tlcmplx tlcmplx_log10(tlcmplx z)
{
    tlcmplx l = tlcmplx_log(z);
    double ln10 = log(10.0);
    return {l.re / ln10, l.im / ln10};
}

tlcmplx tlcmplx_pow(tlcmplx z, double p)
{
    double m = pow(tlcmplx_mag(z), p);
    // The phase is the principal one, so -1 to the power 0.5 gives about i.
    double phi = tlcmplx_ph(z);
    return {m * cos(p * phi), m * sin(p * phi)};
}

tlcmplx tlcmplx_cpow(tlcmplx z, double p, double q)
{
    tlcmplx ziq = {1.0, 0.0};
    // The factor z^(iq) has magnitude exp(-q*phase) and angle q*ln|z|. Skipping it for q = 0
    // spares a zero z the product 0 * -infinity, which is NaN.
    if (q != 0.0) {
        double lnm = log(tlcmplx_mag(z));
        double a = exp(-q * tlcmplx_ph(z));
        ziq = {a * cos(q * lnm), a * sin(q * lnm)};
    }
    return tlcmplx_mul(tlcmplx_pow(z, p), ziq);
}

tlcmplx tlcmplx_sin(tlcmplx z)
{
    tlcmplx eiz = tlcmplx_exp({-z.im, z.re});
    tlcmplx emiz = tlcmplx_exp({z.im, -z.re});
    return tlcmplx_div(tlcmplx_sub(eiz, emiz), {0.0, 2.0});
}

tlcmplx tlcmplx_cos(tlcmplx z)
{
    tlcmplx eiz = tlcmplx_exp({-z.im, z.re});
    tlcmplx emiz = tlcmplx_exp({z.im, -z.re});
    return tlcmplx_div(tlcmplx_add(eiz, emiz), {2.0, 0.0});
}
