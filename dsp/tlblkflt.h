/* Streaming block filter: filters a stream delivered in blocks of any length, in place and
 * without delay, with a fixed FIR response, as if the stream had stood at a starting level
 * forever before its first sample. Output t is sum over i = 0..M-1 of h(i) * x(t - i), with
 * x(t) = level before the first sample, whatever the cutting of the stream into blocks.
 *
 * The last N inputs are kept in a ring. A stream fed in several blocks is filtered by a
 * partitioned convolver whose cost per sample barely depends on the block length (short blocks
 * through spectra of short partitions, long ones through overlap-save frames); a single block,
 * as a filter used once is fed, goes through the FFT block convolver's N-sample frames of the
 * ring, in chunks of at most L. A response can be replaced at once or gradually, one coefficient
 * per sample; while a gradual replacement runs, each sample is convolved alone as the ring's
 * frame.
 */
#ifndef TLBLKFLT_H
#define TLBLKFLT_H

#include <stdint.h>
#include "tlblkconv.h"
#include "tlexport.h"
#include "tlmx.h"
#include "tllist.h"
#include "tlobj.h"
#include "tlrrlst.h"

TL_BEGIN_DECLS

typedef struct tlblkflt {
    tlObj hdr;
    int64_t L;            /* longest chunk convolved with one frame (N - M) */
    tlfftblkconv *conv;   /* owned convolver: FFT size N, response of M samples (NULL in a
                             filter made primed for the models, which the partitioned
                             convolver serves alone) */
    tlrrlist *ring;       /* owned: the last N inputs, one double per record (NULL in a
                             primed filter: its partitioned convolver holds the history) */
    tlmx *resp;           /* owned: current response, one real column of M rows */
    tlList *pending;      /* owned queue of tlblkflt_repl, in queue order; NULL when none */
    double level;         /* starting (DC) level */
    struct tlblkpart *part; /* owned: the partitioned convolver that filters a stream's
                               blocks from the second on; NULL before, or when it could not
                               be made */
    uint8_t partstate;    /* 0 nothing filtered yet, 1 the convolver is due, 2 made or refused */
} tlblkflt;

/* A gradual replacement in progress; its parent is the filter (no ownership). */
typedef struct tlblkflt_repl {
    tlObj hdr;
    int64_t next;         /* next coefficient to copy, from 0 */
    tlmx *resp;           /* owned copy of the replacing response */
} tlblkflt_repl;

/* New filter of the n-sample response, its history at level. NULL when response is NULL, n <= 1
   or memory runs out. */
TLAPI tlblkflt *tlblkflt_init(const double *response, int64_t n, double level);

/* Filters count samples in place (each replaced by the filter's output): 1, or 0 for a NULL
   filter, a NULL array or count <= 0 (nothing is then read or changed). */
TLAPI int64_t tlblkflt_add(tlblkflt *filter, double *samples, int64_t count);

/* Replaces the response by a real one-column response of the same length: at once (gradual 0),
   or gradually, coefficient i taking effect i samples after the next sample filtered. 1 when
   made or queued; 0, with nothing changed, for a NULL filter or response, a response of another
   shape, or when memory runs out. */
TLAPI int64_t tlblkflt_replace_imp(tlblkflt *filter, tlmx *response, int64_t gradual);

/* Impulse response of k samples per tap: a new real column of k * rows(taps) rows, zero except
   row k*i = Re taps(i, 0). NULL for NULL taps or when that size is not positive or too large. */
TLAPI tlmx *tlblkflt_coeff_2_r(tlmx *taps, int64_t k);

/* N, the ring's length (0 for NULL); the level (0.0 for NULL); the ring itself (NULL for NULL). */
TLAPI int64_t _tlblkflt_s_blk_size(tlblkflt *filter);
TLAPI double _tlblkflt_dcval(tlblkflt *filter);
TLAPI tlrrlist *_tlblkflt_s_blk(tlblkflt *filter);

TL_END_DECLS

#endif
