/* The pulse measures over plain arrays, for callers that evaluate many responses of one length
   without making columns (C++; nothing here is exported). */
#ifndef TLSNR_CXX_H
#define TLSNR_CXX_H

#include "tlsnr.h"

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
