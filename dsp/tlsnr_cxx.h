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

} // namespace tlsnr

#endif
