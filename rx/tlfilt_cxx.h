/* Pieces of the receiver's filter-design module shared with its peaking sections (tlflt_2_pk): the
   first-order shaping of responses, finite rationals and tables, the sampled form of a rational
   and its half-rate step (C++; nothing here is exported). The names hipass, lopass and flt2simptd
   are fixed by the model's design and stay as they are; finite_rational, finite_table and
   half_rate_step say what they do. */
#ifndef TLFILT_CXX_H
#define TLFILT_CXX_H

#include <stdint.h>
#include "tlcmplx.h"
#include "tlflttdsimp.h"
#include "tlmx.h"

namespace tlfilt {
/* The response value h at frequency f shaped by a first-order high-pass (hipass: h tau jc /
   (1 + jc)) or low-pass (lopass: (h / tau) / (1 + jc)) of time constant tau, with
   c = 2 (22/7) f tau. */
tlcmplx hipass(tlcmplx h, double f, double tau);
tlcmplx lopass(tlcmplx h, double f, double tau);
/* New real rational matrix of `rows` numerator and denominator coefficients; NULL when one is not
   finite or memory runs out. */
tlmx *finite_rational(const double *num, const double *den, int64_t rows);
/* t itself when every element is finite; otherwise t is released and NULL returned (also for
   NULL). A design's table passes through this before it is handed out. */
tlmx *finite_table(tlmx *t);
/* T = 1 / (2 fhalf); false (T untouched) unless T comes out positive and finite. */
bool half_rate_step(double fhalf, double *t);

/* tlflttdsimp of a rational matrix in z^-1 (column 1 missing: FIR), from rest, step dt. */
tlflttdsimp *flt2simptd(tlmx *matrix, double dt);
} // namespace tlfilt

#endif
