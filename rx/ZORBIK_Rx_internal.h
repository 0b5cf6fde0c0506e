/* Names the receiver's own source files share: its bounds, and the library's test of finite
   results (tlnumeric.h). */
#ifndef ZORBIK_RX_INTERNAL_H
#define ZORBIK_RX_INTERNAL_H

#include <stdint.h>
#include "tlmx.h"
#include "tlnumeric.h"

/* Most grid points `n` may ask for. The equalizer then has about twice as many taps at the
   sample interval, and the block filter that carries them needs a few hundred MB. */
#define AMIRX_MAX_GRID_POINTS (INT64_C(1) << 19)

#endif
