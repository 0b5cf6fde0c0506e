/* FFT plans: every Fourier transform of the library runs through a zdfft_plan.
 *
 * Conventions, shared by the whole signal-processing library:
 *   forward   X[k] = sum_j x[j] exp(-2 pi i j k / n)
 *   backward  x[j] = sum_k X[k] exp(+2 pi i j k / n)
 * Neither direction scales: forward then backward multiplies by n.
 * Direction > 0 is forward, direction <= 0 is backward.
 *
 * Array forms:
 *   complex plan: n complex values as 2n interleaved doubles (re, im);
 *   real plan:    n doubles; the spectrum is packed in place as
 *                 [X0, Re X1, Im X1, ..., Re Xm, Im Xm (, X(n/2) when n is even)],
 *                 m = (n-1)/2. The backward transform reads the same packing.
 */
#ifndef TLZFFT_H
#define TLZFFT_H

#include <stdint.h>
#include "tlexport.h"

TL_BEGIN_DECLS

/* ---- Plans ---------------------------------------------------------------------------------- */

typedef struct zdfft_plan {
    int64_t n;          /* number of points */
    int64_t lensave;    /* workspace length in doubles: 4n+16 complex, 2n+16 real */
    uint8_t iscmplx;    /* 1 complex plan, 0 real plan */
    double *wsave;      /* owned workspace: the transform's scratch area */
    void *fwd;          /* private transform engines, shared with every plan of the same kind */
    void *bwd;          /* and size in the process */
    void *engines;      /* private: the shared record that holds them */
} zdfft_plan;

/* Complex plan of n points; NULL when n < 1, n is too large or memory runs out. */
TLAPI zdfft_plan *zfft_create_plan(int64_t n);
/* Real plan of n points; NULL when n < 1, n is too large or memory runs out. */
TLAPI zdfft_plan *dfft_create_plan(int64_t n);
/* Releases the plan; NULL is ignored. */
TLAPI void zdfft_destroy_plan(zdfft_plan *plan);

/* ---- Transforms ----------------------------------------------------------------------------- */

/* Transforms the array in place (see the array forms above). A NULL plan or array does nothing.
   A plan serves one transform at a time; different plans may run on different threads. */
TLAPI void zdfft(zdfft_plan *plan, double *array, int direction);
/* Transforms source into destination (2n doubles for a complex plan, n for a real one);
   the source is left unchanged. Nothing happens when any pointer is NULL. */
TLAPI void zdfft2(zdfft_plan *plan, const double *source, double *destination, int direction);

/* ---- Spectra -------------------------------------------------------------------------------- */

/* c = a times b (divide 0) or a divided by b (divide non-zero), element by element, for two real
   spectra of n points in the packing above; c may be a or b. Nothing happens when an array is
   NULL. */
TLAPI void _tlzfft_dfftconvolve(const double *a, const double *b, double *c, int64_t n,
                                int64_t divide);

TL_END_DECLS

#endif
