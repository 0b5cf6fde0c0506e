/* The transmitter's own helpers around its sample-domain filters, shared by its modules: when
   the RC roll-off applies, and the array/matrix copies the filters work through (nothing here
   is exported). The names mx2a, a2mx and a2mxcol are fixed by the model's design and stay as
   they are; rcfilt_applies says what it tests. */
#ifndef AMIFILT_CXX_H
#define AMIFILT_CXX_H

#include <stdint.h>
#include "amifilt.h"
#include "tlmx.h"

namespace amifilt {
/* Whether rcfilt applies a roll-off of this time constant: dt > 0, rc > 0 and rc at least one
   sample interval (dt/rc <= 1). */
bool rcfilt_applies(double dt, double rc);
} // namespace amifilt

TL_BEGIN_DECLS

/* Copies between matrices and plain arrays of doubles (real parts), in column order.
   mx2a: new array of rows x cols doubles (tlfree), NULL for NULL or when memory runs out.
   a2mx: new rows x cols matrix of the array, NULL for a NULL array or a size below 1.
   a2mxcol: column c of a rows x cols array as a new one-column matrix, NULL when c is outside. */
double *mx2a(tlmx *m);
tlmx *a2mx(const double *a, int64_t rows, int64_t cols);
tlmx *a2mxcol(const double *a, int64_t rows, int64_t cols, int64_t c);

TL_END_DECLS

#endif
