/* Window functions of n + 1 points as one-column matrices, laid out for circular (zero-phase)
   time on request, and weighting of a matrix's columns by such a window. A window of order 0 is
   the single point [1]. */
#ifndef TLWINDOW_H
#define TLWINDOW_H

#include <stdint.h>
#include "tlexport.h"
#include "tlmx.h"

TL_BEGIN_DECLS

TLAPI tlmx *tlwindow_rect(int64_t n);
TLAPI tlmx *tlwindow_bartlett(int64_t n);
TLAPI tlmx *tlwindow_hanning(int64_t n);
TLAPI tlmx *tlwindow_hamming(int64_t n);
/* The window named "bartlett", "hamming" or "hanning" (any case; any other name or NULL: the
   rectangle) of order n over len rows, centre point at row 0, right half after it, left half
   wrapped to the end, zeros between. NULL when len < n + 1. */
TLAPI tlmx *tlwindow(int64_t n, int64_t len, const char *name);
/* Real copy of m with each row r scaled by row r of tlwindow(n, rows(m), name). NULL when
   rows(m) < n + 1. */
TLAPI tlmx *tlwindow_weight(tlmx *m, int64_t n, const char *name);

TL_END_DECLS

#endif
