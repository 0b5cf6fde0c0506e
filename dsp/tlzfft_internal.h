/* Names of the FFT plan layer used only by its own files. */
#ifndef TLZFFT_INTERNAL_H
#define TLZFFT_INTERNAL_H

#include <stdint.h>

/* FFTW's wisdom for a real transform of n points (FFTW_ESTIMATE, as the layer plans), made at
   build time; the table ends with n 0. */
typedef struct tlzfft_wisdom {
    int64_t n;
    const char *text;
} tlzfft_wisdom;

extern const tlzfft_wisdom tlzfft_built_wisdom[];

#endif
