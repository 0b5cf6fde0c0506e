/* Partitioned convolver: the streaming block filter's engine. Filters a stream delivered in
 * pieces of any length with a fixed FIR response of M taps, in place and without delay, as if
 * the stream had stood at a starting level forever. Its cost per sample depends on the length of
 * the pieces within bounds: pieces of a few dozen samples cost two to three times what long ones
 * do, single samples several times more (each still pays its share of the blocks' transforms).
 *
 * A response whose non-zero taps are few (an FFE's taps a bit apart) is summed directly over them,
 * with no transform: its convolver makes no sets of levels and no frames. Otherwise, two ways
 * through, chosen per piece by a fixed cost model (so the same stream cut the same way always
 * takes the same way, and gives the same outputs to the bit):
 * - Levels, for short pieces: the response is cut into partitions grouped in levels whose block
 *   size B grows from level to level. Each level keeps the spectra of its last input windows (2B
 *   samples ending on a block boundary) and, once per block of B samples, multiplies them with
 *   its partitions' spectra and transforms the sum back, which gives that level's share of the
 *   block's outputs. A later level starts at a tap m*B >= B, so it needs only inputs at least B
 *   samples old and its share of a block is ready when the block starts. The first level's first
 *   partition is taken with the rest of a whole block when a piece covers one; over any other
 *   run of up to B+1 samples it is summed directly or through one transform of the run's window.
 *   Several sets of levels may be kept, their first blocks 64, 128, ... samples (longer for very
 *   long responses), 100, and 125, 250, ... samples, each only when it serves calls of its first
 *   block clearly cheaper than the others: each call takes the set whose blocks suit its length
 *   best, so that common block lengths are whole blocks of one.
 * - Frames, for long pieces: plain overlap-save frames of up to four power-of-two sizes, whose
 *   short tails are summed directly where that is cheaper.
 * Blocks are counted from a stream index of the set's own (its origin), so that a set can take a
 * host's blocks whole wherever they fall. A set's input spectra are rebuilt from the history
 * (and its origin moved to the piece at hand) only once the rebuild has paid back, two calls at
 * least: to take over from the frames (the levels left behind the stream by a long call, or not
 * yet built), once the calls since then have saved its cost; to change sets, or move the grid to
 * the host's blocks, once as many calls of one length in a row have. So a steady stream settles
 * on its way within a bounded number of calls whatever came before, rebuilding once, and no
 * schedule rebuilds at every call.
 * Library-internal: nothing here is exported.
 */
#ifndef TLBLKPART_CXX_H
#define TLBLKPART_CXX_H

#include <stdint.h>
#include "tlexport.h"
#include "tlmx.h"

TL_BEGIN_DECLS

typedef struct tlblkpart tlblkpart;

/* New convolver of the M-tap response (M >= 1), its history at level. NULL when h is NULL,
   M < 1 or memory runs out. */
tlblkpart *tlblkpart_new(const double *h, int64_t M, double level);

/* Filters count samples in place: 1, or 0 (nothing done) for a NULL convolver or array or
   count <= 0. */
int64_t tlblkpart_filter(tlblkpart *part, double *samples, int64_t count);

/* Takes count input samples into the history that were filtered elsewhere. */
void tlblkpart_pass(tlblkpart *part, const double *samples, int64_t count);

/* Replaces the response by column 0 of r, a real matrix of M rows: 1, or 0 (nothing changed)
   otherwise. The history is kept. */
int64_t tlblkpart_setresp(tlblkpart *part, tlmx *r);

TL_END_DECLS

#endif
