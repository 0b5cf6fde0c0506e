/* Sparse-layer pieces shared inside the library (nothing here is exported): reading a matrix
   without making elements. */
#ifndef WKQSPARSE_CXX_H
#define WKQSPARSE_CXX_H

#include <stdint.h>
#include "wkqsparse.h"

TL_BEGIN_DECLS

/* Size of the matrix; 0 for NULL. */
int64_t wkq_spSize(const wkqSpMatrix *m);
/* 1 for a complex matrix. */
int wkq_spIsComplex(const wkqSpMatrix *m);
/* Address of element (row, col), from 1, or NULL when it was never made. */
double *wkq_spFindElement(const wkqSpMatrix *m, int64_t row, int64_t col);
/* Calls fn(ctx, row, col, value) for every element made so far, rows and columns from 1. */
typedef void (*wkqElementFn)(void *ctx, int64_t row, int64_t col, const double *value);
void wkq_spForEachElement(const wkqSpMatrix *m, wkqElementFn fn, void *ctx);

TL_END_DECLS

#endif
