/* Names of the FFT plan layer used only by its own files. */
#ifndef TLZFFT_INTERNAL_H
#define TLZFFT_INTERNAL_H

#include <stdint.h>

/* FFTW's wisdom for the real transforms of the sizes listed (FFTW_ESTIMATE, as the layer plans
   them), made at build time; the list ends with 0. */
extern const char *const tlzfft_built_wisdom;
extern const int64_t tlzfft_built_sizes[];

#endif
