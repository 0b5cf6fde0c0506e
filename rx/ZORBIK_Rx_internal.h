/* Names the receiver's own source files share: its bounds and its checks of finite results. */
#ifndef ZORBIK_RX_INTERNAL_H
#define ZORBIK_RX_INTERNAL_H

#include <stdint.h>
#include "tlmx.h"

/* Most grid points `n` may ask for. The equalizer then has about twice as many taps at the
   sample interval, and the block filter that carries them needs a few hundred MB. */
#define AMIRX_MAX_GRID_POINTS (INT64_C(1) << 19)

/* 1 when every value is finite (none counts as finite), else 0. */
int64_t amirx_finite_values(const double *values, int64_t n);
/* 1 when the table is there and every element of it is finite, else 0. */
int64_t amirx_finite(tlmx *table);

#endif
