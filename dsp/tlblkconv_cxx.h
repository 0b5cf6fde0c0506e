/* Block convolver pieces shared inside the library: the streaming filter's tails and the direct
   convolution of the partitioned convolver (nothing here is exported). */
#ifndef TLBLKCONV_CXX_H
#define TLBLKCONV_CXX_H

#include <stdint.h>
#include "tlblkconv.h"

TL_BEGIN_DECLS

/* The streaming filter's path: the last c outputs (c = 1..L) of the frame held in the ring,
   written to out, as tlfftblkconv_addfullblkrr would give them in output frame elements N-c..N-1
   (the frame itself is left undefined). Short tails are convolved directly where that is cheaper.
   1, or 0 for a NULL convolver or out, a ring of the wrong size or c outside 1..L. */
int64_t tlfftblkconv_tailrr(tlfftblkconv *conv, tlrrlist *ring, int64_t c, double *out);
/* The same from N consecutive samples at frame (oldest first) instead of a ring. */
int64_t tlfftblkconv_tail(tlfftblkconv *conv, const double *frame, int64_t c, double *out);

/* tlblkconv_kernels.cpp: y[j] = sum over i = 0..M-1 of h[i] * x[j - i], j = 0..c-1 (x readable
   from index 1-M). */
void tlblkconv_direct(const double *h, int64_t M, const double *x, double *y, int64_t c);

TL_END_DECLS

#endif
