/* Sparse square matrices: element store, factorisation and solve.

   A handle holds an n x n real or complex matrix whose elements exist only once they have been
   asked for. Element indices count from 1. The address of an element's value stays valid for the
   life of the handle, across factorisation and re-initialisation; a complex value is two doubles,
   real then imaginary. Factorisation works on a dense copy of the elements (LU with partial
   pivoting), so the element values are kept as loaded. Right-hand sides and solutions are plain
   arrays counted from 0: n doubles, or n interleaved (re, im) pairs for a complex matrix. */
#ifndef WKQSPARSE_H
#define WKQSPARSE_H

#include <stdint.h>
#include "tlexport.h"

TL_BEGIN_DECLS

typedef struct wkqSpMatrix wkqSpMatrix;

/* Error codes of the layer (also the factorisation status). */
enum {
    WKQ_OK = 0,
    WKQ_SINGULAR = 1, /* the matrix is singular: no factors */
    WKQ_NOMEM = 2,    /* memory is short */
    WKQ_RANGE = 3     /* a size or index outside what the layer accepts */
};

/* New all-zero size x size matrix, complex when `cmplx` is non-zero. Sizes from 1 to INT32_MAX.
   NULL on failure; `err` (optional) receives the error code. */
TLAPI wkqSpMatrix *wkq_spCreate(int64_t size, int cmplx, int64_t *err);

/* Address of element (row, col), both from 1, made with value 0 when absent. NULL for a NULL
   handle, an index outside 1..size, or when memory is short. */
TLAPI double *wkq_spGetElement(wkqSpMatrix *m, int64_t row, int64_t col);

/* Factors the matrix as loaded. WKQ_OK (0) on success; a status greater than 0 is a failure
   (singular, memory, NULL handle) and leaves the matrix without factors. */
TLAPI int64_t wkq_spFactor(wkqSpMatrix *m);

/* Solves with the stored factors. `sol` receives the solution of the system whose right-hand
   side is `rhs`; both may be the same array. WKQ_OK, or greater than 0 when the handle or an array
   is NULL or the matrix has no factors (then nothing is written). */
TLAPI int64_t wkq_spSolve(wkqSpMatrix *m, const double *rhs, double *sol);

/* Sets every element to 0 (their addresses stay valid) and drops the factors, so the matrix can
   be loaded and factored again. The second argument is reserved and must be NULL. */
TLAPI void wkq_spInitialize(wkqSpMatrix *m, void *reserved);

/* Releases the matrix; NULL is ignored. */
TLAPI void wkq_spDestroy(wkqSpMatrix *m);

TL_END_DECLS

#endif
