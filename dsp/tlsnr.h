/* Pulse SNR: the energy in the main cursor's unit interval over the energy everywhere else (ISI),
   both as deviations from the response's first sample; and the pulse responses it is measured on.

   Responses are columns of a tlmx (column 0) sampled at a fixed step, or tables (column 0 time,
   column 1 the response, further columns crosstalk responses). spu is the samples per unit
   interval. */
#ifndef TLSNR_H
#define TLSNR_H

#include <stdint.h>
#include "tlexport.h"
#include "tlmx.h"

TL_BEGIN_DECLS

/* main / ISI of column 0 with every deviation |y[i] - y[0]| raised to the power p. The main window
   is the spu/2 samples (integer half) either side of the first sample of largest deviation, both
   ends included. ISI of exactly 0 counts as 1e-32. main and isi, when given, receive the sums
   (0 when the column is empty and spu <= 1). */
TLAPI double _tlsnr_pulm(tlmx *y, int64_t spu, double *main, double *isi, double p);
/* _tlsnr_pulm with p = 2. */
TLAPI double _tlsnr_pul(tlmx *y, int64_t spu, double *main, double *isi);
TLAPI double tlsnr_pul(tlmx *y, int64_t spu);

/* New column: the pulse response of a bit n samples long, sample j the sum of x[j-n+1 .. j]
   (samples before the start absent), as many rows as x. No scaling by the sample step. */
TLAPI tlmx *tlsnr_imp2pul(tlmx *x, int64_t n);

/* Pulse SNR of an impulse-response table's column 1 with unit interval ui: the table resampled to
   spu samples per unit interval, times the step, summed over one unit interval. 0 for fewer than
   2 columns or ui <= 0; spu <= 0 means 32. */
TLAPI double _tlsnr_imp2(tlmx *table, int64_t spu, double *main, double *isi, double ui);
TLAPI double tlsnr_imp2(tlmx *table, int64_t spu, double ui);

/* New impulse-response table from a step-response table (differenced column 1, further columns
   zero), or a copy when the table is not a step response; NULL for one column or less, no rows,
   or short memory. */
TLAPI tlmx *tlsnr_2imp(tlmx *table);

/* Main, ISI and crosstalk fractions of a table whose column 1 is the through channel and further
   columns crosstalk: M/(M+I), I/(M+I), X/(M+I), crosstalk energy counted in I and X. 1, or 0 for a
   missing table or ui <= 0. spu <= 0 means 50. */
TLAPI int64_t _tlsnr_imp2_norm_withxtk(tlmx *table, double ui, int64_t spu, double *mainfrac,
                                       double *isifrac, double *xtkfrac);

TL_END_DECLS

#ifdef __cplusplus
/* The measures over plain arrays, for callers that evaluate many responses of one length
   without making columns (not exported). */
namespace tlsnr {

/* The pulse response of the count samples of x over a bit of n samples into out (count samples;
   out must not overlap x), as tlsnr_imp2pul; all zero for n <= 0. */
void window_sums(const double *x, int64_t count, int64_t n, double *out) noexcept;
/* _tlsnr_pulm of the count samples of v. */
double pulm(const double *v, int64_t count, int64_t spu, double *main, double *isi,
            double p) noexcept;

/* Whether column 1 of the table holds a step response: |y_last - y_0| > |y_peak - y_0| / 2,
   y_peak its first value of largest magnitude. false without rows or with fewer than 2 columns. */
bool is_step(tlmx *table) noexcept;

/* The first row of an impulse made from a step. The conversions keep different rules:
   tlsnr_2imp starts the impulse at 0; the receiver's filter module reads the step as rising
   from 0 just before its first sample, y_0 / (t_1 - t_0). */
enum class StepStart { zero, rise_from_zero };
/* New real table of the table's size from a step table: column 0 copied; column 1 row i >= 1
   (y_i - y_(i-1)) / (t_i - t_(i-1)), the plain difference with `plain`; row 0 as `start`
   says (y_0 alone with `plain`); further columns 0. NULL when memory is short. */
tlmx *step_to_impulse(tlmx *table, StepStart start, bool plain) noexcept;

} // namespace tlsnr
#endif

#endif
