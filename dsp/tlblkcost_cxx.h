/* The block convolvers' cost model (nothing here is exported): modelled CPU time of the ways to
   convolve a stream with a fixed response, from which the overlap-save convolver chooses between
   a direct and a spectral tail, and the partitioned convolver its shape and, call by call, its
   way. Fixed constants, so that a response always gets the same shape and a stream cut the same
   way always takes the same ways. Every figure is in ns. */
#ifndef TLBLKCOST_CXX_H
#define TLBLKCOST_CXX_H

#include <stdint.h>
#include "tlexport.h"

TL_BEGIN_DECLS

/* n outputs of a response of `taps` (non-zero) taps summed directly; the same as one block of
   the partitioned convolver, with the fixed cost of a block. */
double tlblkcost_direct_ns(int64_t taps, int64_t n);
double tlblkcost_direct_block_ns(int64_t taps, int64_t n);
/* One real transform of n points. */
double tlblkcost_fft_ns(int64_t n);
/* One block of B samples of a level of K partitions: forward and inverse transform of 2B points,
   the K partitions' products, packing and copies. */
double tlblkcost_block_ns(int64_t B, int64_t K);
/* The spectrum of one window of 2B samples (a forward transform and its unpacking). */
double tlblkcost_window_ns(int64_t B);
/* One overlap-save frame of N points. */
double tlblkcost_frame_ns(int64_t N);

TL_END_DECLS

#endif
