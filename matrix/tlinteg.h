/* tlinteg: trapezoid and Simpson integration of a user function over an interval. */
#ifndef TLINTEG_H
#define TLINTEG_H

#include <stdint.h>
#include "tlexport.h"

TL_BEGIN_DECLS

/* An integrand: f(x, data); the integrators pass data through unchanged. */
typedef double (*tlinteg_fn)(double x, void *data);

/* Trapezoid estimate of stage n of the integral of f from a to b. Stage 1 is
   (b - a)/2 (f(a) + f(b)) and ignores s; stage n >= 2 adds the 2^(n-2) midpoints of the
   previous stage's intervals to s, which must be the value of stage n - 1. Not a number, with
   no call of f, when f is NULL or n lies outside 1..64. */
TLAPI double tlinteg_trapz(tlinteg_fn f, double a, double b, int64_t n, double s, void *data);

/* Simpson estimate of the integral of f from a to b, refined stage by stage up to the step
   limit (0 or less: 20; at most 30). From stage 6 on it stops when the estimate changes by
   less than 1e-6 of the previous one (or both are exactly 0) and stores that stage through
   steps; without convergence it returns the last estimate and steps holds 0. steps may be
   NULL. Not a number, with no call of f, when f is NULL. */
TLAPI double _tlinteg_simp(tlinteg_fn f, double a, double b, void *data, int64_t limit,
                           int64_t *steps);

TL_END_DECLS

#endif
