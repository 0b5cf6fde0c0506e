/* tlpda: pulse, eye and equalizer analysis of sampled responses.

   Responses are one-column tlmx matrices (column 0) sampled at a fixed step; spu is the number
   of samples per unit interval. The peak of a column is its minimum when |minimum| > |maximum|,
   else its maximum (first occurrence); its baseline is its first sample.

   Sections of this header, by topic:
     FFE/DFE tap design ................... tlpda_design.cpp
     cursor sampling ...................... tlpda_cursors.cpp
     eyes ................................. tlpda_eye.cpp
     ideal equalisation ................... tlpda_eqideal.cpp
     worst-case bit pattern ............... tlpda_worst.cpp
     tap limits and driver weights ........ tlpda_limits.cpp
     signed peak (C++ helper) ............. tlpda_peak.cpp
   Pulse tables (column 0 time, further columns responses) are first resampled to spu samples
   per unit interval ui: spu below 20 becomes 100, the row count trunc((t_last - t_0) /
   (ui / spu)) must lie between 2 and 2^24. Phases beyond 2^61 in magnitude are refused. */
#ifndef TLPDA_H
#define TLPDA_H

#include <stdint.h>
#include "tlexport.h"
#include "tlmx.h"

TL_BEGIN_DECLS

/* ------------------------------------------------------------------------------------------ */
/* FFE/DFE tap design                                                                          */
/* ------------------------------------------------------------------------------------------ */
/* Taps are spaced one unit interval apart: tap j acts on the response delayed by j * spu
   samples. A design returns a new column of nffe FFE taps followed by ndfe DFE taps (a negative
   ndfe counts as 0), or NULL; eq (when given) receives a new column, the designed equalised
   response, and snrgain (when given) its pulse SNR over that of the response (0 when that ratio
   is not finite). Both are set (to NULL and 0) unless the response is missing or spu < 1. A
   design is refused (NULL) when the response holds a sample that is not finite, when it has
   more taps than equations or more than 2^26 matrix elements, when the design matrix is
   rank-deficient (its smallest singular value at or below max(rows, cols) * eps * the largest:
   dependent columns that rounding keeps apart count as dependent) or the least-squares solve
   fails, and, with normalisation, when every tap comes out 0 (the target lies wholly on the
   baseline). */

/* Least squares design on the response P (column 0), y0 = P[0], peak e with value xe. The
   cursor lies at c = e + offset + npre * spu; the window width v is 1 with `impwin`, else spu.
   Target: xe over [c - v/2, c - v/2 + v), y0 elsewhere. FFE column j, row i: P[i - j*spu], y0
   before the start. DFE column nffe + k, row i: -D[i - k*spu] (-D[0] before the start), D being
   +1 (xe > y0) or -1 over the v samples after the cursor window, 0 elsewhere. With cw > 0 the
   samples of P in [e - v/2, e - v/2 + v) are weighted by cw in the solved matrix (a cw that is
   not finite is refused). With
   `normalise` every tap is divided by the tap of largest magnitude (the first such, signed). eq
   is the unweighted matrix times the taps. */
TLAPI tlmx *_tlpda_ffedfelmscoeff4(tlmx *p, int64_t spu, int64_t offset, int64_t nffe,
                                   int64_t ndfe, tlmx **eq, double cw, int64_t npre,
                                   int64_t normalise, double *snrgain, int64_t impwin);
/* _tlpda_ffedfelmscoeff4 without weighting (cw = 0). */
TLAPI tlmx *_tlpda_ffedfelmscoeff3(tlmx *p, int64_t spu, int64_t offset, int64_t nffe,
                                   int64_t ndfe, tlmx **eq, int64_t npre, int64_t normalise,
                                   double *snrgain, int64_t impwin);
/* _tlpda_ffedfelmscoeff3 with the window of one unit interval (impwin off). */
TLAPI tlmx *_tlpda_ffedfelmscoeff2(tlmx *p, int64_t spu, int64_t offset, int64_t nffe,
                                   int64_t ndfe, tlmx **eq, int64_t npre, int64_t normalise,
                                   double *snrgain);
/* Symbol-spaced design on the cursors C of P at phase b = e + offset (NULL when b lies outside
   P), main cursor m, extended with zeros to the smallest power of two N >= max(2, 2 rows(C)):
   target 1 at row m + npre, 0 elsewhere; FFE column j: C delayed by j rows (0 before the
   start); DFE column nffe + k: -1 at row m + npre + 1 + k. eq: P filtered by the FFE taps
   spaced spu apart (samples before the start omitted), DFE tap j (from 1) subtracted over the
   unit interval [b' - spu/2, b' + spu/2) + j spu, b' = b + npre spu. */
TLAPI tlmx *_tlpda_ffedfelmscoeff(tlmx *p, int64_t spu, int64_t offset, int64_t nffe,
                                  int64_t ndfe, tlmx **eq, int64_t npre, int64_t normalise,
                                  double *snrgain);
/* New column: x filtered by its first nffe taps, tap j delayed by j * k samples, started in the
   steady state of x[0] (samples before the start read x[0]); then, when w has more than one row
   and more than nffe rows and c > 0, with e the peak of the result, w[nffe + m] is subtracted
   from the sample e + (m + 1) c while that lies inside. NULL for missing x, nffe < 1, fewer than
   nffe taps, k < 0, or a sample or tap that is not finite. */
TLAPI tlmx *tlpda_ffedfe_modimp(tlmx *x, tlmx *w, int64_t nffe, int64_t k, int64_t c);

/* ------------------------------------------------------------------------------------------ */
/* Cursor sampling, eyes, ideal equalisation and the worst-case bit pattern                    */
/* ------------------------------------------------------------------------------------------ */
/* The cursor sequence of a column at phase ph with spacing s: the samples at first, first + s,
   first + 2s, ... below the column's length, first = ph reduced into [0, s) (a true modulo, also
   for a negative ph). The main cursor is the one at ph itself; when ph lies outside the column
   the main cursor reads the baseline y0. */

/* Positions (sample indices) of the cursors of every column i of P at phase phases[i] with
   spacing spacings[i] (truncated to whole numbers): one column per column of P, as many rows as
   the longest sequence; rows beyond a column's cursors hold -1 (row 0 of a column without
   cursors stays 0). When given, *first receives a new 1 x cols(P) row of the first positions,
   *summag the sum of |cursor| over every column except the main cursor of column 0, and *sum
   the signed sum of every cursor. NULL (outputs NULL and 0) for a missing argument, a phase or
   spacing that is not finite, or a spacing below 1. */
TLAPI tlmx *_tlpda_cursors(tlmx *p, tlmx *phases, tlmx *spacings, tlmx **first, double *summag,
                           double *sum);

/* Peak-distortion eye of column 0 of P: spu + 1 rows for the phases j = c - spu/2 ..
   c - spu/2 + spu, c = e + offset. With m the main cursor and isi the sum of |cursor| of the
   other cursors at phase j (spacing spu): rmin = min((m+isi)/2, (m-isi)/2), kept on the peak's
   side of y0 (max(rmin, y0) when m > y0, else min(rmin, y0)); rmax = max of the two. Row
   (ui = (j - c)/spu, rmin, rmax, fmin = -rmin (rmin itself when it equals y0), fmax = -rmax);
   column names ui, rmin, rmax, fmin, fmax. Phases beyond the column (a unit interval longer
   than the pulse) read y0. NULL for a missing column, a sample that is not finite, spu < 1 or
   spu above 2^23. */
TLAPI tlmx *tlpda_eye(tlmx *p, int64_t spu, int64_t offset);
/* DC eye: 2 spu rows for the phases j = c - spu .. c + spu - 1, s the signed sum of every cursor
   at phase j: row (ui, s, s, -s, -s); *v (when given) receives s at j = c. NULL as tlpda_eye. */
TLAPI tlmx *tlpda_eyedc(tlmx *p, int64_t spu, int64_t offset, double *v);
/* The eyes of the pulse table's first data column resampled with unit interval ui (offset 0). */
TLAPI tlmx *tlpda_eye_from_pultbl(tlmx *table, int64_t spu, double ui);
TLAPI tlmx *tlpda_eyedc_from_pultbl(tlmx *table, int64_t spu, double *v, double ui);

/* Copy of column 0 of P with cursors cancelled: with b = e + offset and the cursors at phase b
   (spacing spu), for i from 1 - npre to npost except 0, cursor i after the main one (t, 0
   beyond the sequence) is subtracted from the unit interval [b + i spu - spu/2,
   b + i spu - spu/2 + spu) (within the column). *cursors (when given) receives a new column of
   max(1, npost + 1) rows, row i >= 1 holding -t of post-cursor i (pre-cursor corrections are
   applied to the pulse only). NULL for a missing column, a sample that is not finite, spu < 1,
   npre < 1 or npost of 2^24 or more. */
TLAPI tlmx *tlpda_eqideal(tlmx *p, int64_t spu, int64_t offset, int64_t npre, int64_t npost,
                          tlmx **cursors);
/* tlpda_eqideal of the resampled table's first data column, the time column put in front.
   NULL for fewer than 2 columns, ui <= 0 or npre < 2 (the table form always cancels at least
   one pre-cursor). */
TLAPI tlmx *tlpda_eqideal_from_pultbl(tlmx *table, int64_t spu, int64_t offset, int64_t npre,
                                      int64_t npost, tlmx **cursors, double ui);

/* Worst-case bit pattern for post-cursor ISI, one column per column of P, at the phase e + offset
   (NULL when it lies outside P) with spacing spu. The post-cursors are first trimmed: the tail
   whose magnitudes sum to no more than `fraction` of all cursor magnitudes (the main cursor of
   column 0 left out) is dropped, the first post-cursor always kept. Pattern W: the oldest bit
   first, the main bit last; the bit of a post-cursor is 1 when it lies on the other side of
   y0 = P[0] than the column's main cursor (exactly one of the two above y0), else 0; a column
   whose main cursor lies on the other side of y0 than column 0's is complemented, its main bit
   then 0. Mode >= 2: the complement of W, a 0, then W. A 0 is put in front and at the end.
   NULL for a missing column, a sample that is not finite, spu < 1 or a fraction that is not
   finite. */
TLAPI tlmx *tlpda_worst(tlmx *p, int64_t spu, int64_t offset, int64_t mode, double fraction);
/* tlpda_worst of the resampled table's data columns (offset 0). */
TLAPI tlmx *tlpda_worst_from_pultbl(tlmx *table, int64_t spu, int64_t mode, double ui,
                                    double fraction);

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
