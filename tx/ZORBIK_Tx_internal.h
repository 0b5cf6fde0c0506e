/* The transmitter model's own names, shared by its files and its tests (not exported). */
#ifndef ZORBIK_TX_INTERNAL_H
#define ZORBIK_TX_INTERNAL_H

#include <stdint.h>
#include "ZORBIK_Tx.h"

TL_BEGIN_DECLS

/* Largest filter response (taps spread over spb samples each, plus the RC tail) and largest boost
   history, in samples: longer ones would only exhaust the host's memory. */
#define AMITX_MAX_RESPONSE (INT64_C(1) << 20)
#define AMITX_MAX_HISTORY (INT64_C(1) << 20)

/* New instance holding a copy of the taps, the sample interval and bit time (spb their truncated
   ratio), the roll-off and the boost parameters, ready for its first block. NULL when memory is
   short or spb is not a number of at most AMITX_MAX_RESPONSE samples. */
amitx_mem *amitx_new(tlmx *taps, double sample_interval, double bit_time, double rc,
                     double max_boost, int64_t boost_states, int64_t min_conseq_states);

/* Samples of the filter's RC tail, trunc(50 rc / dt) (0 for rc <= 0: no roll-off), through n: 1,
   or 0 when rc is not a number or the count overflows or makes the response longer than
   AMITX_MAX_RESPONSE after the `spread` samples of the spread taps. */
int64_t amitx_rctail(double rc, double dt, int64_t spread, int64_t *n);
/* Records of the boost history, (boost_states + 2) * spb, through n: 1, or 0 when that is not
   positive or exceeds AMITX_MAX_HISTORY. */
int64_t amitx_historysize(int64_t boost_states, int64_t spb, int64_t *n);

/* One AMI_GetWave block: the first non-empty block builds the filter (taps spb samples apart,
   with the RC tail) started at its first sample; then the boost is added sample by sample and
   the block filtered in place. 1; 0 for a NULL instance or wave, a negative size, a filter that
   cannot be built, or an output that is not finite from finite input. An empty block does
   nothing and gives 1. */
int64_t amitx_getwave(amitx_mem *m, double *wave, int64_t wave_size);

/* The finishing of designed or given taps, in place: limited (tlpda_lffelmtcoeff), scaled so
   that their magnitudes sum to 1 (sumlmtcoeff), limited again (scaling up can push a tap past
   its limit), quantised (quantize) and, when there is a DFE column, the DFE taps scaled by the
   peak FFE tap (scaledfe). 1, or 0 when the taps are missing or cannot be normalised (all
   zero): then no taps are available. */
int64_t amitx_finishtaps(tlmx *lffe, tlmx *qffe, tlmx *taps, tlmx *dfe, int64_t dec);

TL_END_DECLS

#endif
