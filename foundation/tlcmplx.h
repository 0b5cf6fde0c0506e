/* Complex numbers: a pair of doubles passed and returned by value. */
#ifndef TLCMPLX_H
#define TLCMPLX_H

#include <stdint.h>
#include "tlexport.h"

TL_BEGIN_DECLS

typedef struct tlcmplx {
    double re;
    double im;
} tlcmplx;

TLAPI tlcmplx tlcmplx_add(tlcmplx z, tlcmplx w);
TLAPI tlcmplx tlcmplx_sub(tlcmplx z, tlcmplx w);
TLAPI tlcmplx tlcmplx_mul(tlcmplx z, tlcmplx w);
/* No test for a zero divisor: the parts are then infinite or not a number. */
TLAPI tlcmplx tlcmplx_div(tlcmplx z, tlcmplx w);
TLAPI tlcmplx tlcmplx_conj(tlcmplx z);
TLAPI double tlcmplx_mag(tlcmplx z);
TLAPI double tlcmplx_ph(tlcmplx z);
/* 1 when both parts equal 0 exactly (-0.0 included). */
TLAPI int64_t tlcmplx_IsZero(tlcmplx z);
TLAPI tlcmplx tlcmplx_zero(void);
TLAPI tlcmplx tlcmplx_exp(tlcmplx z);
TLAPI tlcmplx tlcmplx_log(tlcmplx z);
TLAPI tlcmplx tlcmplx_log10(tlcmplx z);
/* Real power through the polar form. */
TLAPI tlcmplx tlcmplx_pow(tlcmplx z, double p);
/* Complex power z^(p + iq). */
TLAPI tlcmplx tlcmplx_cpow(tlcmplx z, double p, double q);
TLAPI tlcmplx tlcmplx_sin(tlcmplx z);
TLAPI tlcmplx tlcmplx_cos(tlcmplx z);

TL_END_DECLS

#endif
