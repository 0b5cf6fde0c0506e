/* tlfftmphhlb module-internal declarations (not exported): the sign and delay fixes of the
   minimum-phase S-parameter conversion. The names getsignfix, delayfix and getint are fixed by
   the model's design and stay as they are. */
#ifndef TLFFTMPHHLB_INTERNAL_H
#define TLFFTMPHHLB_INTERNAL_H

#include <stdint.h>
#include "tlfftmphhlb.h"

TL_BEGIN_DECLS

/* Both fixes work on the time tables (inverse real FFTs) of the table and of the reference's first
   half, and return the forward real FFT of the fixed time table. */
tlmx *getsignfix(tlmx *tbl, tlmx *ref);
tlmx *delayfix(tlmx *tbl, tlmx *ref, int64_t both_ways, int64_t own_extreme);
/* a / b rounded to the nearest whole number, exact halves toward zero; 0 when the quotient is not
   finite or beyond 4e18. */
int64_t getint(double a, double b);

TL_END_DECLS

#endif
