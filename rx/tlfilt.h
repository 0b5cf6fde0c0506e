/* Filter design: rational transfer functions and pole/zero lists evaluated over frequency, the
   first-order pole/zero (roll-down/roll-up) equalizer, and turning a response into an impulse
   table.

   A rational matrix has two columns, numerator in column 0 and denominator in column 1, row k the
   coefficient of power k (of s for analog designs, of z^-1 for sampled ones). A root list is one
   column, one root per row. A frequency response table has columns f (Hz), re, im. Angular
   frequencies are w = 2 * (22/7) * f throughout the designs. */
#ifndef TLFILT_H
#define TLFILT_H

#include <stdint.h>
#include "tlcmplx.h"
#include "tlexport.h"
#include "tlmx.h"

TL_BEGIN_DECLS

/* The designs' value of pi. */
#define TLFLT_PI (22.0 / 7.0)

/* Frequency table of prod(s - zeros) / prod(s - poles) at n points from 0 to fmax (n <= 1 means
   1024); each complex root without its conjugate in the list gets it added. With `normalise` the
   values are divided by Re H(0) (left as they are when it is 0). NULL for fmax <= 0. */
TLAPI tlmx *tlflt_getpz_transfer_func(tlmx *poles, tlmx *zeros, double fmax, int64_t n,
                                      int64_t normalise);
/* Frequency table of (s + wz) / (s + wp), optionally shaped by first-order low- and high-pass
   sections (time constants in seconds, 0 for none); `normalise` divides by the rational part's
   value at DC (unless it is 0). */
TLAPI tlmx *tlflt_pzfstorder(double wz, double wp, double fmax, int64_t n, int64_t normalise,
                             double lopass_tau, double hipass_tau);
/* Roll-down/roll-up equalizer with A dB of low-frequency attenuation and its pole at f0:
   pole form L * s / (s + wp), pole-zero form (s + wz) / (s + wp), L = 10^(-A/20), wz = wp * L. */
TLAPI tlmx *tlflt_rdnrup_pole(double a, double f0, double fmax, int64_t n, int64_t normalise,
                              double lopass_tau, double hipass_tau);
TLAPI tlmx *tlflt_rdnrup_polezero(double a, double f0, double fmax, int64_t n, int64_t normalise,
                                  double lopass_tau, double hipass_tau);
/* Scales the (re, im) columns of a response table in place (columns 1, 2 when it has more than
   2 columns, else 0, 1); a gain of 0 means 1 / |H| of row 0, or 1 when that is 0. */
TLAPI void tlflt_normbygain(tlmx *table, double gain);
/* Rational design from coefficient columns a (numerator), b (denominator), or with mode "pz"
   (any case) from zero list a and pole list b. n <= 99 means 1024. NULL without a or fmax <= 0. */
TLAPI tlmx *tlflt_rat(tlmx *a, tlmx *b, double fmax, int64_t n, const char *mode);
/* Response of a rational matrix in z^-1 at z = exp(j * i * (22/7) / n), i = 0 .. n-1, as a
   two-column (re, im) table; n < 1 means 512. */
TLAPI tlmx *tlflt_getratzresp(tlmx *matrix, int64_t n);

/* Impulse table of a filter table: a frequency table (3 columns: f, re, im) by inverse real FFT
   (2R rows at step 1 / (2 * span), summing to Re H(0)); a step table (2 columns or more whose
   column 1 settles away from its start) by differencing column 1, divided by the time step unless
   `nodivide`; any other table copied. NULL for one column or less, or a complex frequency table. */
TLAPI tlmx *_tlfilt_2imp(tlmx *table, int64_t nodivide);
TLAPI tlmx *tlfilt_2imp(tlmx *table);
/* Frequency table to time table as above, any other table copied, without the step test. */
TLAPI tlmx *tlfilt_fdortd2td(tlmx *table);
/* Narrow pulses on a uniform axis of step `width` from a step table on any time axis (positions
   up to its last time, reached within 1e-9 of a width): each value the step's increment over its
   interval, after (value - c) * scale, c the column's first value
   when `subtractfirst`; a scale of 0 means 1. NULL for a missing table, one column or less, or a
   width that is not positive and finite. */
TLAPI tlmx *_tlfilt_nonuniformstep_2_narrowpul(tlmx *table, double width, int64_t subtractfirst,
                                               double scale);

TL_END_DECLS

/* Module-internal (not exported): shared by the design files of this module. */
tlcmplx polyval(tlmx *matrix, int64_t column, tlcmplx s);
tlcmplx ratpolyval(tlmx *matrix, tlcmplx s);
tlcmplx polezeromul(tlmx *roots, tlcmplx s);
tlcmplx gethval(tlmx *poles, tlmx *zeros, tlcmplx s);
int64_t iscmplxpz(tlcmplx root);
int64_t findconj(tlmx *roots, int64_t k);
tlmx *pzconjfix(tlmx *roots);
tlcmplx hipass(tlcmplx h, double f, double tau);
tlcmplx lopass(tlcmplx h, double f, double tau);
tlmx *getfstorderfilt(double wz, double wp);
tlmx *getpzfltresp(tlmx *matrix, double fmax, int64_t n, int64_t normalise, double lopass_tau,
                   double hipass_tau);
int64_t isstep(tlmx *table);
tlmx *step2imp(tlmx *table, int64_t nodivide);
tlmx *get_rdnrup(double a, double f0, double fmax, int64_t n, int64_t normalise,
                 double lopass_tau, double hipass_tau, int64_t polezero);

#endif
