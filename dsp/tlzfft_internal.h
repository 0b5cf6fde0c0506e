/* Names of the FFT plan layer used only by its own files (and its tests). */
#ifndef TLZFFT_INTERNAL_H
#define TLZFFT_INTERNAL_H

#include <stdint.h>
#include "tlexport.h"

TL_BEGIN_DECLS

/* FFTW's wisdom for the real transforms of the sizes listed (FFTW_ESTIMATE, as the layer plans
   them), made at build time; the list ends with 0. */
extern const char *const tlzfft_built_wisdom;
extern const int64_t tlzfft_built_sizes[];

/* Engines (the forward and backward FFTW plans of one kind and size) that nobody uses and that
   are kept for later plans of their size; engines released beyond these are destroyed. */
enum { TLZFFT_IDLE_ENGINES = 64 };

/* What the layer has done since the library was loaded: engines made, and imports of the built
   wisdom that FFTW accepted. */
typedef struct tlzfft_counts {
    int64_t engines_made;
    int64_t wisdom_imports;
} tlzfft_counts;

/* The counts as they stand, read under the planner's lock. */
tlzfft_counts tlzfft_counters(void);

TL_END_DECLS

#endif
