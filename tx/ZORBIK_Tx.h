/* ZORBIK_Tx: the transmitter model, a three-tap FFE with tap limits and quantisation, an RC
   roll-off and a pattern-dependent boost, driven by a channel simulator through AMI_Init,
   AMI_GetWave and AMI_Close. Besides the entry points (ami.h, defined in ZORBIK_Tx.cpp) this
   header declares the model's own pieces, one section per source file:
     the instance and the pattern-dependent boost ... ZORBIK_Tx_inst.cpp
     tap limits, normalisation and quantisation ..... ZORBIK_Tx_taps.cpp
   The record amitx_mem and the steps isboost, get_patdep_boost, getvmeas, getstate,
   lffe2lffeqffe, lffe2lffeqffestd, normlffein, sumlmtcoeff, quantize, getqcoeff, scaledfe and
   printndfe are fixed by the model's design and stay as they are; amitx_mem_new and
   amitx_mem_dest are the record's constructor and destroy. */
#ifndef ZORBIK_TX_H
#define ZORBIK_TX_H

#include <stdint.h>
#include "ami.h"
#include "tlblkflt.h"
#include "tlexport.h"
#include "tlmx.h"
#include "tlobj.h"
#include "tlparam.h"
#include "tlrrlst.h"

TL_BEGIN_DECLS

/* ------------------------------------------------------------------------------------------ */
/* The instance and the pattern-dependent boost (ZORBIK_Tx_inst.cpp)                          */
/* ------------------------------------------------------------------------------------------ */

/* The instance handed to the host in time-domain mode. Its fields and their order are the
   record's fixed layout, exported through `new` and `dest`: `bit_time` stays in it though nothing
   reads it after AMI_Init. */
typedef struct amitx_mem {
    tlObj hdr;
    double sample_interval;    /* seconds */
    double bit_time;           /* seconds (stored, never read) */
    tlblkflt *filter;          /* owned; made by the first non-empty block */
    tlmx *taps;                /* owned copy of the final FFE taps (after scalef) */
    double rc;                 /* RC roll-off time constant, 0 or less for none */
    tlrrlist *history;         /* owned: recent input samples of the boost, one per record */
    int64_t boost_states;      /* bits counted by the boost */
    int64_t min_conseq_states; /* shortest run of bits that is boosted */
    double max_boost;          /* boost amplitude */
    double boost;              /* the boost last decided */
    int64_t hold;              /* samples a boost lasts without a new decision */
    int64_t hold_count;        /* samples since the last decision, for the hold test */
    double *mid;               /* owned cell of the mid level (made with the instance when it
                                  is readied, else when the measurement ends) */
    int64_t meas_window;       /* bits measured for the levels */
    int64_t meas_start;        /* sample count at which the measurement starts */
    int64_t spb;               /* samples per bit */
    int64_t phase;             /* samples after a decision before the next decision test */
    int64_t phase_count;       /* samples since the last decision, for the phase test */
    int64_t count;             /* samples seen by the boost */
    double ref;                /* decision reference: the input at the last decision */
    double vmin, vmax;         /* input levels seen during the measurement */
    double band_lo, band_hi;   /* the middle band, where no boost is added */
    uint8_t first;             /* set until the first measured sample */
    double level;              /* the stream's level before its first sample: the first
                                  non-empty block's first sample (0 when not finite) */
    double gain;               /* the filter's response summed: its output for a steady 1 */
    double gain_bound;         /* a bound of the filter's gain: twice the taps' magnitudes
                                  summed (set with the filter) */
    uint8_t started;           /* set by the first non-empty block */
    uint8_t filled;            /* set once the history holds the first boosted sample */
    uint8_t measured;          /* set when the level measurement has ended */
} amitx_mem;

/* The instance's constructor and destructor, exported as `new` and `dest` (names C++ cannot
   spell, hence the labels). new: a zeroed instance with dest installed as its destroy hook,
   NULL when memory is short. dest: releases the block filter, the tap copy, the history and
   the mid-level cell, then the instance; NULL is ignored. */
TLAPI amitx_mem *amitx_mem_new(void) __asm__("new");
TLAPI void amitx_mem_dest(void *instance) __asm__("dest");

/* Whether the boost is on: boost_states > 0 and max_boost > 0. */
TLAPI int64_t isboost(amitx_mem *m);
/* The boost to add to input sample x, the caller having counted it already. The first 100 bits
   measure the levels (boost 0). After them a decision is taken when the state of x differs from
   that of the input at the last decision (0.0 before the first): the run of bits before x in the
   other state is boosted by max_boost / boost_states per bit (at most boost_states bits; none
   below min_conseq_states), in the new direction, for one bit or until the next decision;
   samples inside the middle band get none. */
TLAPI double get_patdep_boost(amitx_mem *m, double x);
/* The mid-level cell once the level measurement is over (made then); NULL while it lasts. */
TLAPI double *getvmeas(amitx_mem *m, int64_t count, double x);
/* +1 when x is at or above the level, else -1 (also for NaN). */
TLAPI int64_t getstate(double x, double level);

/* ------------------------------------------------------------------------------------------ */
/* Tap limits, normalisation and quantisation (ZORBIK_Tx_taps.cpp)                             */
/* ------------------------------------------------------------------------------------------ */
/* One-column matrices, one row per tap:
     limit column (lffe)  the largest magnitude of each tap, signed (tlpda_lffelmtcoeff);
     bit column (qffe)    q, the bits of each tap: its levels per limit are 2^q - 1, or q itself
                          with decimal quantisation (both truncated to integers); a tap with
                          q <= 0 is not quantised.
   A combined column holds limits, then optionally the separator (an entry of magnitude exactly
   100) and bit values. Among the limits, the first entry of -1 or less is derived from the
   others: 1 - (sum of the other limits' magnitudes). */

/* New limit column from a combined column: entry i before the separator is limit i (at least
   one row, 0 when none). With a separator the bit column goes to *qffe (when given): the values
   after it (further separators ignored; row 0 stays 0 when none follow), filled with `fill` up
   to as many rows as limits. *qffe is NULL without a separator. NULL for a missing input. */
TLAPI tlmx *lffe2lffeqffe(tlmx *combined, tlmx **qffe, double fill);
/* lffe2lffeqffe; without a separator *qffe is a column of as many rows as limits, row i the
   default bit column's row i truncated to an integer, or `fill` beyond it. NULL (and *qffe
   NULL) when the input or qffe is missing or a column cannot be made. */
TLAPI tlmx *lffe2lffeqffestd(tlmx *combined, tlmx *defbits, tlmx **qffe, double fill);
/* Divides every limit by the limit of largest magnitude, signed. A column whose largest limit
   is 0 (or not finite) is left as it is. */
TLAPI void normlffein(tlmx *limits);
/* Scales the taps in place so that their magnitudes sum to 1; the parameter tree is not read.
   1, or 0 with the taps unchanged when they are missing or their magnitudes sum to 0 or to a
   value that is not finite, or sum so close to 0 that 1 / sum overflows (all-zero taps cannot
   be normalised). */
TLAPI int64_t sumlmtcoeff(tlmx *taps, tlParam *params);
/* Quantises the taps in place: a = tap / limit * levels, code k = a rounded to the nearest
   integer with exact halves rounded down, and toward zero for a negative a (a tap of the
   opposite sign to its limit); the tap becomes k * limit / levels. Taps with q <= 0, and taps
   whose code or quantised value would not be finite (a limit of 0), are left unchanged. A tap
   quantised to code 0 is +0. */
TLAPI void quantize(tlmx *qffe, tlmx *lffe, tlmx *taps, int64_t dec);
/* New column of the taps' integer codes (as doubles), the k of quantize: a quantised tap gives
   back exactly the code it was made from. A code that would not be finite (a limit of 0) is 0.
   NULL when an argument is missing, a tap, limit or bit count is not finite, or memory is
   short. */
TLAPI tlmx *getqcoeff(tlmx *taps, tlmx *qffe, tlmx *lffe, int64_t dec);
/* Multiplies the DFE column, when there is one, by the magnitude of the FFE taps' peak (the
   minimum when |minimum| > |maximum|, else the maximum). */
TLAPI void scaledfe(tlmx *dfe, tlmx *ffe);
/* Writes the DFE column as a numeric table (created or truncated, as every output file of the
   model: never blocking on a FIFO, never raising SIGPIPE) to the path that is the first value of
   `ndfeout` (any case; "nil" in any case: none). 1 when it was written or there is nothing to
   write (no path, no DFE column: no file is made); 0 when writing failed. */
TLAPI int64_t printndfe(tlmx *dfe, tlParam *params);

TL_END_DECLS

#endif
