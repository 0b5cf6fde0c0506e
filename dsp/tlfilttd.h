/* Time-domain filter on a free time axis: a recursive filter whose taps sit at arbitrary delays
   in seconds, fed samples at arbitrary (rising) times. Past inputs and outputs are read from
   history curves by linear interpolation at the current time minus each tap's delay:

     y(t) = b_0 x(t) + sum_i>=1 b_i X(t - (u_i - u_0)) - sum_i>=1 a_i Y(t - (v_i - v_0))

   with (u_i, b_i) the numerator rows and (v_i, a_i) the denominator rows (a_0 takes no part).
   The filter starts at rest at input level x0: every read before the first sample's time gives
   x0 (input) or y0 = x0 * sum(b) / sum(a) (output). The histories keep the samples of the last
   history span, at least 1.5 times the furthest delay back from row 0. */
#ifndef TLFILTTD_H
#define TLFILTTD_H

#include <stdint.h>
#include "tlexport.h"
#include "tlmx.h"
#include "tlobj.h"
#include "tlxyc.h"

TL_BEGIN_DECLS

typedef struct tlfilttd {
    tlObj hdr;
    tlmx *num;       /* owned: rows (delay in seconds, b_i) */
    tlmx *den;       /* owned: rows (delay in seconds, a_i) */
    tlxyc *xhist;    /* owned: (time, input); the seed (-1, x0) until the first sample */
    tlxyc *yhist;    /* owned: (time, output); the seed (-1, y0) until the first sample */
    double x0;       /* starting input level */
    double y0;       /* starting output level */
    double minspan;  /* 1.5 times the furthest delay back from row 0, over both tables */
    double span;     /* history kept, in seconds: at least minspan */
    double tstart;   /* time of the first sample */
    int64_t started; /* 1 once the first sample is in */
} tlfilttd;

/* Filter of two-column tables of (delay, coefficient) rows, copied. NULL unless both tables
   have 2 columns and finite values, for a non-finite x0, and when the denominator sums to 0
   with x0 not 0 (no level to start at). */
TLAPI tlfilttd *tlfilttd_init(tlmx *num, tlmx *den, double x0);
/* Coefficient columns (column 0) at delays i * dt, divided by the denominator's first
   coefficient; no denominator: the single row (0, 1). NULL without numerator, for a first
   denominator coefficient of 0, and as tlfilttd_init. */
TLAPI tlfilttd *tlfilttd_init2(tlmx *num, tlmx *den, double dt, double x0);
/* One column of m taps spaced dt apart: the first n forward (numerator), the rest backward
   (denominator rows j >= 1 after the row (0, 1)); n = m gives an FIR filter. NULL for n < 1 or
   fewer than n taps. */
TLAPI tlfilttd *tlfilttd_init3(tlmx *taps, double dt, int64_t n, double x0);
/* Standard coefficient column: row 0 the tap spacing dt, row 1 the number n of forward taps
   (truncated), then the n forward taps and the backward taps. With `negate` set the backward
   taps are feedback taps (negated into the denominator). NULL for n < 1, dt not positive or not
   finite, or fewer than n taps. tlfilttd_initstd negates. */
TLAPI tlfilttd *tlfilttd_initstd2(tlmx *column, double x0, int64_t negate);
TLAPI tlfilttd *tlfilttd_initstd(tlmx *column, double x0);

/* Output at time t for input x, recorded in the histories (a time already recorded keeps its
   first values). 0 for NULL; NaN, with nothing recorded, for a time that is not finite or when
   memory runs short. */
TLAPI double tlfilttd_y(tlfilttd *filter, double t, double x);
/* History span: the request, or the minimum when the request is below it or not a number. */
TLAPI void tlfilttd_setmemory(tlfilttd *filter, double span);

/* New real table of the table's size: column 0 copied, every further column run through its own
   filter started at the column's row-0 value, with time from column 0. ymx builds the filters
   with tlfilttd_init2, ymx2 with tlfilttd_initstd. NULL for a table of one column or less, or
   when a filter cannot be made or run (memory short). */
TLAPI tlmx *tlfilttd_ymx(tlmx *table, tlmx *num, tlmx *den, double dt);
TLAPI tlmx *tlfilttd_ymx2(tlmx *table, tlmx *column);

TL_END_DECLS

#endif
