/* The transmitter model's own names, shared by its files and its tests (not exported). */
#ifndef ZORBIK_TX_INTERNAL_H
#define ZORBIK_TX_INTERNAL_H

#include <stdint.h>
#include "ZORBIK_Tx.h"
#include "ami_cxx.h"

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

/* Makes everything the instance's blocks need whatever their sizes: the waveform filter (taps
   spb samples apart, with the RC tail) with all its FFT plans, and, when the boost is on, its
   history and mid-level cell; AMI_GetWave then allocates nothing. 1 when made (or made before);
   0, without a filter, when there are no taps, the response cannot be built or memory is short
   (a history or cell made on the way stays the instance's). */
int64_t amitx_ready(amitx_mem *m);

/* One AMI_GetWave block: the instance is readied when it was not; the first non-empty block's
   first sample is the level the stream stood at before; the boost is added sample by sample and
   the block filtered in place. 1; 0 for a NULL instance or wave, a negative size, an instance
   that cannot be readied, an output that is not finite, or a block beyond what the filter
   carries (tl::ami_block_fits: a NaN or infinite sample, or its largest magnitude plus the
   boost's max_boost, times twice the taps' magnitudes summed), which changes nothing. An empty
   block does nothing and gives 1. */
int64_t amitx_getwave(amitx_mem *m, double *wave, int64_t wave_size);

/* The parameter that takes the waveform filter's headroom (tl::ami_headroom): "scalef" when
   twice the taps' magnitudes summed (a bound of the filter's gain, roll-off included) leaves none,
   "max_boost" when the boost, or the boost times that gain, leaves none; NULL when both leave
   it. */
const char *amitx_headroom(amitx_mem *m);

/* The finishing of designed or given taps, in place: limited (tlpda_lffelmtcoeff), scaled so
   that their magnitudes sum to 1 (sumlmtcoeff), limited again (scaling up can push a tap past
   its limit), quantised (quantize) and, when there is a DFE column, the DFE taps scaled by the
   peak FFE tap (scaledfe). 1, or 0 when the taps are missing or cannot be normalised (all
   zero): then no taps are available. */
int64_t amitx_finishtaps(tlmx *lffe, tlmx *qffe, tlmx *taps, tlmx *dfe, int64_t dec);

/* Bounds of the tap design's work: its least-squares solve costs about rows x (3 + ndfe)^2
   multiply-adds, and building its matrices about rows x (3 + ndfe) element writes (what counts
   for a tall design, whose columns do not stay in the caches); within them a design takes well
   under a second more than one without DFE taps. */
#define AMITX_MAX_DESIGN_WORK (INT64_C(1) << 27)
#define AMITX_MAX_DESIGN_SIZE (INT64_C(1) << 21)

/* The most DFE taps a design on `rows` samples may have within both bounds (0 when even none
   keep to them). */
int64_t amitx_maxndfe(int64_t rows);

/* Most rows the refinement runs on: each of its up to 543 objective evaluations (three searches
   of 20 sweeps over 3 taps) filters and measures the whole impulse column, with a pow per sample
   for an exponent other than 1; at this bound it takes about a second on one core. */
#define AMITX_MAX_REFINE_ROWS (INT64_C(1) << 17)

/* Whether the taps file's `len` bytes at `text`, read by the numeric table reader as `taps`,
   hold a tap that is not a finite number: column 0 of a data line, or the first word of a line
   that the reader takes for a header or skips ("nan", "-inf", ...). 1 when they hold none; 0
   with the file's 1-based line through `line` when they do; -1 when memory is short. */
int64_t amitx_tapsfile_finite(const char *text, int64_t len, tlmx *taps, int64_t *line);

/* The banner's main-to-ISI ratio of the impulse column's one-bit pulse through the taps spb
   samples apart, measured on the column scaled by a power of two near its peak: the same ratio,
   without the squares overflowing for a column of huge values. 1 with the ratio through
   `snrgain`; 0 when memory is short or the ratio is not finite. */
int64_t amitx_snrgain(tlmx *column, tlmx *taps, int64_t spb, double *snrgain);

TL_END_DECLS

#endif
