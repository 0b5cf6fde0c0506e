/* tlblkconv module-internal declarations (not exported): the kernels of tlblkconv_kernels.cpp
   used by the convolver. */
#ifndef TLBLKCONV_INTERNAL_H
#define TLBLKCONV_INTERNAL_H

#include <stdint.h>
#include "tlblkconv_cxx.h"

TL_BEGIN_DECLS

/* 1 when c outputs of an M-tap response cost less directly than through an N-point frame. */
int64_t tlblkconv_direct_cheaper(int64_t c, int64_t M, int64_t N);
/* out[j] = in[j] * s, j = 0..n-1 (out may be in). */
void tlblkconv_scaled_copy(const double *in, double *out, int64_t n, double s);

TL_END_DECLS

#endif
