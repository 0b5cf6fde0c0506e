/* A stream filter whose every buffer and FFT plan is made before its first block (C++; nothing
   here is exported): filtering blocks of any size then allocates nothing. */
#ifndef TLBLKFLT_CXX_H
#define TLBLKFLT_CXX_H

#include <stdint.h>

#include "tlblkflt.h"

namespace tl {
/* tlblkflt_init for n >= 1 taps: a single tap gets a zero second one, so that the filter scales
   the stream. */
tlblkflt *blkflt_new(const double *response, int64_t n, double level);
/* A filter of the n-tap response with its history at 0, whose partitioned convolver, made now,
   serves every block: the filter has no overlap-save convolver of its own (no transform nor plan
   beyond the partitioned convolver's) nor input ring (the convolver holds the history: the ring's
   accessors give none), and takes no replacement. The response's sum goes through gain. NULL
   when n < 1 or memory is short. */
tlblkflt *blkflt_primed(const double *response, int64_t n, double *gain);
/* Filters count samples in place through a filter whose history stands at 0, for a stream that
   stood at `level` forever before its first sample: the samples less the level go through it,
   and the level's steady output, level * gain (gain the response's sum), is added back. As
   tlblkflt_add. */
int64_t blkflt_around(tlblkflt *filter, double *samples, int64_t count, double level,
                      double gain);
} // namespace tl

#endif
