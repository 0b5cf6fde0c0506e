/* ZORBIK_Rx: the receiver model, a first-order pole/zero linear equalizer driven by a channel
   simulator through AMI_Init, AMI_GetWave and AMI_Close (ami.h, its only exports). This header
   holds the names the receiver's own files and its tests share: its bounds, its instance and its
   steps (nothing here is exported). The record's name amirx_mem and the steps new, resample,
   filter and getsnr (amirx_new, amirx_resample, amirx_filter and amirx_getsnr under the module's
   prefix) are fixed by the model's design and stay as they are; amirx_ready says what it does. */
#ifndef ZORBIK_RX_INTERNAL_H
#define ZORBIK_RX_INTERNAL_H

#include <stdint.h>
#include "ami_cxx.h"
#include "tlblkflt.h"
#include "tlexport.h"
#include "tlmx.h"
#include "tlnumeric_cxx.h"
#include "tlparam.h"

TL_BEGIN_DECLS

/* Most grid points `n` may ask for. The equalizer then has about twice as many taps at the
   sample interval, and the block filter that carries them needs a few hundred MB. */
#define AMIRX_MAX_GRID_POINTS (INT64_C(1) << 19)

/* The instance handed to the host in time-domain mode. Its fields up to `sample_interval`, in
   their order, are the record's layout as the model's design fixes it: `params` and `bit_time`
   stay in it though nothing reads them. The fields after it are the model's own: the waveform
   filter's gain and headroom and the stream's starting level. */
typedef struct amirx_mem {
    tlObj hdr;
    tlTree *params;      /* copy of the parameter tree (made, released, never read) */
    tlmx *eq;            /* equalizer impulse table (t, h), already scaled by the gain */
    tlblkflt *filter;    /* the equalizer at the sample interval, its history at 0 (amirx_ready) */
    double bit_time;     /* the host's bit time (stored, never read) */
    double sample_interval;
    double gain;         /* sum of the filter's taps */
    double magnitudes;   /* sum of the filter's taps' magnitudes: a bound of its gain */
    double level;        /* the first sample of the first non-empty block */
    int64_t started;     /* 1 once a non-empty block came */
} amirx_mem;

/* New zeroed instance with its destroy hook; NULL when memory is short. */
amirx_mem *amirx_new(void *parent);

/* Makes the instance's block filter from its equalizer resampled at its sample interval, with
   every FFT plan and buffer its blocks will use: AMI_GetWave then allocates nothing. 1 when made
   (or made before); 0, without a filter, when there is no equalizer, it gives too many taps, its
   taps leave the filter no headroom (tl::ami_headroom of `magnitudes`, then set, is false) or
   memory is short. */
int64_t amirx_ready(amirx_mem *m);

/* Column 1 of a table sampled at positions first + i * step up to its last abscissa (one step in
   1e9 of rounding still inside): one column of values (`valuesonly`) or (position, value) rows.
   A uniform table whose step equals `step` (to 1e-9 relative) keeps its values; a uniform table
   on another step is brought to `step` keeping its area (each value the table's sum over the
   value's own interval); any other table is interpolated at the positions. NULL for a missing
   table, a step that is not positive and finite, or too many positions. */
tlmx *amirx_resample(tlmx *table, int64_t valuesonly, double step);

/* The (t, value) table `input` filtered by the equalizer impulse table, both resampled at `step`:
   a two-column table of the input's rows, the input before its first sample taken as 0. */
tlmx *amirx_filter(tlmx *input, tlmx *eq, double step);

/* Pulse SNR of a table's column 1 with a unit interval of one sample; 0 for none. */
double amirx_getsnr(tlmx *table);

TL_END_DECLS

#endif
