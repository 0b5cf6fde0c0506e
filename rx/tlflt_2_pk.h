/* tlflt_2_pk: digital peaking and resonator sections, biquads in powers of z^-1.

   A biquad is a 3 x 2 rational matrix (numerator in column 0, denominator in column 1, row k
   the coefficient of z^-k; tlfilt.h). Band edges and pole angles are in radians per sample;
   band-edge frequencies in Hz map to (22/7) * f / fhalf, fhalf half the sampling rate.

   The names tlflt_2_pk, tlflt_2_pk_tdflt, tlflt_2_pk_fresp, tlflt_biquad,
   tlflt_pk_const_reson_gain, tlflt_pk_const_peak_gain, tlflt_pk_unnorm and tlflt_pk_resp are
   fixed by the model's design and stay as they are; tlflt_pkdesign says what it is. */
#ifndef TLFLT_2_PK_H
#define TLFLT_2_PK_H

#include <stdint.h>
#include "tlexport.h"
#include "tlflttdsimp.h"
#include "tlmx.h"

TL_BEGIN_DECLS

/* Peaking biquad of gain 1 at 0 and pi, G dB at its centre w0 and half the dB gain at the band
   edges w1 and w2. NULL for a negative or non-finite argument, for a degenerate band (w1 = w2,
   an edge at 0), for a band so narrow (or a cut so deep) that k lies within 1e-10 of 1 (or -1),
   where doubles no longer carry the design, and whenever a coefficient is not finite. */
TLAPI tlmx *tlflt_2_pk(double w1, double w2, double g);
/* The peaking biquad of band-edge frequencies f1 < f2 <= fhalf, as a sampled filter of time step
   1 / (2 fhalf). NULL for a negative argument, f1 >= f2, f2 > fhalf, a time step that is not
   finite, or as tlflt_2_pk. */
TLAPI tlflttdsimp *tlflt_2_pk_tdflt(double g, double f1, double f2, double fhalf);
/* Its frequency table (f, re, im) of n rows (n <= 0 means 1024): row i holds the response at
   (22/7) i / n radians per sample and the frequency i fhalf / (n - 1); with tau > 0 each value
   passes through the first-order low-pass of time constant tau (lopass). The biquad goes to
   `biquad` when given (cleared first). NULL as tlflt_2_pk_tdflt, for n = 1, or when a value
   is not finite. */
TLAPI tlmx *tlflt_2_pk_fresp(double g, double f1, double f2, double fhalf, int64_t n,
                             tlmx **biquad, double tau);

/* Biquad a * (1, b, c) / (1, d, e). NULL when memory runs out. */
TLAPI tlmx *tlflt_biquad(double a, double b, double c, double d, double e);
/* Resonators of pole radius r and angle w, denominator (1, -2 r cos w, r^2), gain g (g <= 0
   means 1): numerators g (1 - r) (1, 0, -r) (constant resonance gain), g (1 - r^2) / 2 (1, 0, -1)
   (constant peak gain) and (g, 0, 0) (unnormalised). */
TLAPI tlmx *tlflt_pk_const_reson_gain(double r, double w, double g);
TLAPI tlmx *tlflt_pk_const_peak_gain(double r, double w, double g);
TLAPI tlmx *tlflt_pk_unnorm(double r, double w, double g);
/* A resonator design function. */
typedef tlmx *(*tlflt_pkdesign)(double r, double w, double g);
/* z-response table (tlflt_getratzresp) of n rows (n <= 9 means 1024) of design(r, w, g). NULL
   without design. */
TLAPI tlmx *tlflt_pk_resp(double r, double w, double g, int64_t n, tlflt_pkdesign design);

TL_END_DECLS

#endif
