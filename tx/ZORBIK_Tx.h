/* ZORBIK_Tx: the transmitter model, a three-tap FFE with tap limits and quantisation, an RC
   roll-off and a pattern-dependent boost, driven by a channel simulator through AMI_Init,
   AMI_GetWave and AMI_Close. Besides the entry points this header declares the model's own
   pieces, one section per source file:
     the instance and the pattern-dependent boost ... ZORBIK_Tx_inst.cpp */
#ifndef ZORBIK_TX_H
#define ZORBIK_TX_H

#include <stdint.h>
#include "tlblkflt.h"
#include "tlexport.h"
#include "tlmx.h"
#include "tlobj.h"
#include "tlrrlst.h"

TL_BEGIN_DECLS

/* ------------------------------------------------------------------------------------------ */
/* The instance and the pattern-dependent boost (ZORBIK_Tx_inst.cpp)                          */
/* ------------------------------------------------------------------------------------------ */

/* The instance handed to the host in time-domain mode. */
typedef struct amitx_mem {
    tlObj hdr;
    double sample_interval;    /* seconds */
    double bit_time;           /* seconds */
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
    double *mid;               /* owned cell of the mid level; NULL while measuring */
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
} amitx_mem;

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

TL_END_DECLS

#endif
