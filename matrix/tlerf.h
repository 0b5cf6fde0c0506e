/* tlerf: the error function and its complement of a real argument, by the Chebyshev-fitted
   approximation erfcc (fractional error below 1.2e-7 everywhere). The approximation is kept as
   published: erf(0) is -3e-8, not 0. */
#ifndef TLERF_H
#define TLERF_H

#include "tlexport.h"

TL_BEGIN_DECLS

/* erfc(x): tends to 0 for large positive x and to 2 for large negative x. */
TLAPI double tlerfc(double x);
/* erf(x) = 1 - erfc(x), an odd function. */
TLAPI double tlerf(double x);
/* f(x); not a number, without a call, when f is NULL. */
TLAPI double _tlerf(double (*f)(double), double x);

TL_END_DECLS

#endif
