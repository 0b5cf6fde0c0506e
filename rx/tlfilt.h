/* Filter design: rational transfer functions and pole/zero lists evaluated over frequency, the
   first-order pole/zero (roll-down/roll-up) equalizer, and turning a response into an impulse
   table.

   A rational matrix has two columns, numerator in column 0 and denominator in column 1, row k the
   coefficient of power k (of s for analog designs, of z^-1 for sampled ones). A root list is one
   column, one root per row. A frequency response table has columns f (Hz), re, im. Angular
   frequencies are w = 2 * (22/7) * f throughout the designs.

   The passive, peaking, PLL and magnitude designs and the impulse tables hand out no value that
   is not finite: an argument that is not a number, or a finite one whose result overflows
   (frequencies near 1e154, time constants near 1e-310), gives NULL.

   The names of its functions (tlflt_*, tlfilt_*, _tlfilt_*, getpasseq_ztdflt and passeqtd) and of
   the record tlflt_pass are fixed by the model's design and stay as they are. */
#ifndef TLFILT_H
#define TLFILT_H

#include <stdint.h>
#include "tlcmplx.h"
#include "tlexport.h"
#include "tlflttdsimp.h"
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
   value at DC (unless it is 0). NULL when memory is short or a value is not finite. */
TLAPI tlmx *tlflt_pzfstorder(double wz, double wp, double fmax, int64_t n, int64_t normalise,
                             double lopass_tau, double hipass_tau);
/* Roll-down/roll-up equalizer with A dB of low-frequency attenuation and its pole at f0:
   pole form L * s / (s + wp), pole-zero form (s + wz) / (s + wp), L = 10^(-A/20), wz = wp * L.
   NULL when memory is short or a value is not finite. */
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

/* Largest point count of a design's table. */
#define TLFLT_MAX_POINTS (INT64_C(1) << 22)

/* ---- Time-domain forms (tlfilt_td*.cpp) -------------------------------------------------------
   Sampled at T = 1 / (2 fhalf), fhalf half the sampling rate in Hz (positive and finite, else
   NULL). Analog designs become matched-Z filters (tls2z.h) started at rest. */

/* Impulse table (t_i = i T, h_i) of n rows (n <= 99 means 100) of the roll-down/roll-up
   equalizer: the matched-Z filter's response to a unit sample, divided by T; the pole form's
   values times L. f0 = 0 gives the unit sample (times L). */
TLAPI tlmx *tlflt_rdnrup_pole_td(double a, double f0, double fhalf, int64_t n);
TLAPI tlmx *tlflt_rdnrup_polezero_td(double a, double f0, double fhalf, int64_t n);
/* The equalizer as a sampled filter: pole-zero form (1 - e^(-wz T) u) / (1 - e^(-wp T) u), pole
   form L (1 - u) / (1 - e^(-wp T) u), u = z^-1; f0 = 0 gives the plain gain 1 (L). */
TLAPI tlflttdsimp *tlflt_rdnrup_pole_tdflt(double a, double f0, double fhalf);
TLAPI tlflttdsimp *tlflt_rdnrup_polezero_tdflt(double a, double f0, double fhalf);
/* Sampled form of tlflt_rat: matched Z of the coefficient columns a / b with the response at
   z = 1 set to the analog gain at s = 0 (tls2z_srat2ztd2), or with mode "pz" (any case) of the
   zero list a and the pole list b. NULL without a. */
TLAPI tlflttdsimp *tlflt_rat_tdflt(tlmx *a, tlmx *b, double fhalf, const char *mode);

/* ---- First-order passive equalizers (tlfilt_passive*.cpp) --------------------------------------
   (s + wz) / (s + wp) with A dB of boost at high frequency over DC, design frequency f:
   inductive form wz = w / sqrt(G), wp = w sqrt(G); capacitive form wz = w / (G - 1), wp = wz G
   (G = 10^(A/20), w = 2 (22/7) f). */

/* Frequency table (f, re, im) of n rows (n <= 1 means 1024) from 0 to fmax (1.3 f when f lies
   above fmax), shaped by lopass/hipass for taus > 0, times G with `scale`. NULL for A <= 0 or
   f <= 0. */
TLAPI tlmx *tlflt_passeq(double a, double f, double fmax, int64_t n, int64_t scale,
                         double lopass_tau, double hipass_tau);
TLAPI tlmx *tlflt_passcapeq(double a, double f, double fmax, int64_t n, int64_t scale,
                            double lopass_tau, double hipass_tau);
/* Matched-Z sampled filter from rest; A = 0 gives the plain gain 1. NULL for A < 0, f <= 0 or
   f >= fhalf. */
TLAPI tlflttdsimp *getpasseq_ztdflt(double a, double f, double fhalf, int64_t capacitive);
TLAPI tlflttdsimp *tlflt_passeq_tdflt(double a, double f, double fhalf);
TLAPI tlflttdsimp *tlflt_passcapeq_tdflt(double a, double f, double fhalf);
/* Impulse table (t_i = i T, h_i) of n rows (n <= 99 means 100) of the bilinear section, divided
   by T with `divide`; A <= 0 or f <= 0 gives the unit sample. NULL for f >= fhalf. The tlflt_
   forms divide. */
TLAPI tlmx *passeqtd(double a, double f, double fhalf, int64_t n, int64_t capacitive,
                     int64_t divide);
TLAPI tlmx *tlflt_passeqtd(double a, double f, double fhalf, int64_t n);
TLAPI tlmx *tlflt_passcapeqtd(double a, double f, double fhalf, int64_t n);
/* Backward-Euler coefficients (s = (1 - z^-1) / T) of the inductive form: forward
   ((1 + wz T) / (1 + wp T), -1 / (1 + wp T)), feedback (1, -1 / (1 + wp T)), each to its out
   (released when NULL). 1; 0 (outs NULL) for T < 0, A <= 0 or f <= 0. */
TLAPI int64_t tlflt_getpasseq_td_coeff(double a, double f, double t, tlmx **forward,
                                       tlmx **feedback);

/* Passive RLC equalizer network of boost A dB at f, in a 50 ohm system. */
typedef struct tlflt_pass {
    tlObj hdr;
    double r1; /* ohms */
    double c;  /* farads */
    double l;  /* henries */
    double r2; /* ohms */
    double r0; /* ohms, 50 */
    double f;  /* design frequency, Hz */
    double a;  /* boost, dB */
    tlmx *rat; /* owned: its rational function in s, three coefficients each */
} tlflt_pass;

/* NULL for A <= 0, f <= 0, a boost whose 10^(A/20) rounds to 1, or values that are not
   finite. */
TLAPI tlflt_pass *tlflt_initpass(double a, double f);
/* Frequency table (f, re, im) of n rows (n <= 1 means 1024) from 0 to fmax. NULL without
   network or for fmax <= 0. */
TLAPI tlmx *tlflt_passresp(tlflt_pass *network, double fmax, int64_t n);

/* ---- Magnitude targets and the PLL jitter transfer (tlfilt_designs.cpp) ------------------- */

/* Sloped high-pass: level g = 10^(-A/20) up to f1 (f1 <= 0 means 0.1), then g (f / f1)^slope,
   held at cap (cap <= 0 means 1) once reached; n rows (n <= 99 means 1024) from 0 to fmax. The
   minimum-phase (f, magnitude, phase) table is returned, and its (f, re, im) form goes to `ri`
   when given (cleared first). NULL for A <= 0, slope < 0 or fmax not positive. */
TLAPI tlmx *tlflt_gethipass(double a, double f1, double fmax, double cap, double slope,
                            int64_t n, tlmx **ri);
/* CTLE magnitude made minimum phase, as (f, re, im): m g up to fz, a linear rise to m at
   fp1 = fz / g, m up to fp2, then m fp2 / f (m = a / fp2, g = 10^(-A/20)); n rows (n <= 100
   means 2048) up to fmax, or 2 fp2 when fp2 lies above fmax. NULL for A < 0, fz < 0, fp2 <= 0 or
   fp1 >= fp2. */
TLAPI tlmx *tlflt_pcix3spec_ctlf(double a, double adb, double fz, double fp2, double fmax,
                                 int64_t n);
/* PLL jitter transfer s^2 / (s^2 + 2 zeta wn s + wn^2) (wn in rad/s): frequency table of n rows
   (n <= 0 means 1024) from 0 to fmax, NULL for fmax <= 0; or its matched-Z sampled filter at
   T = 1 / (2 fhalf) (its response at z = 1 stays the matched one, 0). */
TLAPI tlmx *tlflt_2ndorderplljitxfr(double wn, double zeta, double fmax, int64_t n);
TLAPI tlflttdsimp *tlflt_2ndorderplljitxfr_tdflt(double wn, double zeta, double fhalf);

TL_END_DECLS

#endif
