/* tlpda: pulse, eye and equalizer analysis of sampled responses.

   Responses are one-column tlmx matrices (column 0) sampled at a fixed step; spu is the number
   of samples per unit interval. The peak of a column is its minimum when |minimum| > |maximum|,
   else its maximum (first occurrence); its baseline is its first sample.

   Sections of this header, by topic:
     tap limits and driver weights ........ tlpda_limits.cpp
     signed peak (C++ helper) ............. tlpda_peak.cpp */
#ifndef TLPDA_H
#define TLPDA_H

#include <stdint.h>
#include "tlexport.h"
#include "tlmx.h"

TL_BEGIN_DECLS

/* ------------------------------------------------------------------------------------------ */
/* Tap limits and driver weights                                                               */
/* ------------------------------------------------------------------------------------------ */
/* Tap and limit columns hold one row per tap. A limit bounds the magnitude of its tap; a
   negative limit bounds only taps of its own (negative) sign. */

/* Limits the tap column in place: row by row, when the tap (as rescaled so far) exceeds its
   limit in magnitude, the whole column is multiplied by |limit / tap|, so that tap becomes
   +-|limit|; a tap of 0 or more under a negative limit is not tested. A limit row missing from
   `limits` reads 0 (the column becomes 0). A missing limit column leaves the taps unchanged. */
TLAPI void tlpda_lffelmtcoeff(tlmx *limits, tlmx *taps);
/* New column of driver weights of parallel current branches, r = a / b: each tap c becomes
   sign(c) (1 - r) |c| / (1 - |c| r). NULL for missing taps, a tap with |c| > 1, or a weight
   that is not finite (b = 0, |c| r = 1). */
TLAPI tlmx *tlpda_coeff2nmoscoeff(tlmx *taps, double a, double b);
/* tlpda_coeff2nmoscoeff(taps, a * c, b). */
TLAPI tlmx *tlpda_coeff2nmoscoeff2(tlmx *taps, double a, double b, double c);

TL_END_DECLS

#ifdef __cplusplus
/* C++ helpers of the analysis, shared with the transmitter (not exported). */
namespace tlpda {

/* Row and value of a column's peak. */
struct Peak {
    int64_t row;
    double value;
};

/* The peak of column c of m (see above): true, or false for a missing matrix or column. */
bool peak(tlmx *m, int64_t c, Peak *out) noexcept;

} // namespace tlpda
#endif

#endif
