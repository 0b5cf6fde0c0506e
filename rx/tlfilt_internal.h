/* tlfilt module-internal declarations (not exported), shared by the design files of the filter
   module. The names polyval, ratpolyval, polezeromul, gethval, iscmplxpz, findconj, pzconjfix,
   getfstorderfilt, getpzfltresp, isstep, step2imp, get_rdnrup, get_rdnrup_tdflt,
   getfstorder_tdflt, getfstordertd_impinvariance, gettdimp, getpasseqflt, getpasscapeqflt,
   getfstordertdflt, getfstordertdflt2, getfstordertdimp and findpassfltrat are fixed by the
   model's design and stay as they are; design_points, fstorder_ztdflt and passive_roots say what
   they do. */
#ifndef TLFILT_INTERNAL_H
#define TLFILT_INTERNAL_H

#include "tlfilt.h"
#include "tlfilt_cxx.h"
#include "tls2z.h"

namespace tlfilt {

/* Evaluation of rational matrices and root lists. */
tlcmplx polyval(tlmx *matrix, int64_t column, tlcmplx s);
tlcmplx ratpolyval(tlmx *matrix, tlcmplx s);
tlcmplx polezeromul(tlmx *roots, tlcmplx s);
tlcmplx gethval(tlmx *poles, tlmx *zeros, tlcmplx s);
int64_t iscmplxpz(tlcmplx root);
int64_t findconj(tlmx *roots, int64_t k);
tlmx *pzconjfix(tlmx *roots);
tlmx *getfstorderfilt(double wz, double wp);
tlmx *getpzfltresp(tlmx *matrix, double fmax, int64_t n, int64_t normalise, double lopass_tau,
                   double hipass_tau);

/* Step tables made impulse tables (the tlfilt_2imp conversions). */
int64_t isstep(tlmx *table);
tlmx *step2imp(tlmx *table, int64_t nodivide);

/* A point count n: dflt when n <= atmost, n up to TLFLT_MAX_POINTS, else 0 (refused). */
int64_t design_points(int64_t n, int64_t atmost, int64_t dflt);

/* Roll-down/roll-up equalizer (L = 10^(-A/20), wp = 2 (22/7) f0, wz = wp L in the pole-zero
   form, 0 in the pole form): frequency table, or with `timedomain` the impulse table
   getfstordertd_impinvariance(wz, wp, fmax, n, 0, on) with fmax as half the sampling rate; the
   pole form's values times L. */
tlmx *get_rdnrup(double a, double f0, double fmax, int64_t n, int64_t normalise,
                 double lopass_tau, double hipass_tau, int64_t polezero, int64_t timedomain);
/* The equalizer as a matched-Z sampled filter from rest; the pole form times L. */
tlflttdsimp *get_rdnrup_tdflt(double a, double f0, double fhalf, int64_t polezero);
/* Matched-Z sampled filter of (s + wz) / (s + wp) from rest at step t: the plain gain 1 when the
   pole and the zero cancel (wz = wp, the f0 = 0 and A = 0 limits). */
tlflttdsimp *fstorder_ztdflt(double wz, double wp, double t);

/* Matched-Z tlfilttd of (s + wz) / (s + wp) at T = 1 / (2 fhalf) started at x0 (the plain gain
   when they cancel). NULL for fhalf not positive. */
tlfilttd *getfstorder_tdflt(double wz, double wp, double fhalf, double x0);
/* Impulse table of n rows (n <= 99 means 100) of getfstorder_tdflt, values divided by T with
   `divide`. */
tlmx *getfstordertd_impinvariance(double wz, double wp, double fhalf, int64_t n, double x0,
                                  int64_t divide);
/* Unit-sample response table (t_i = i dt, filter output) for t_i <= tmax (within 1e-9 of a
   step). NULL for a missing filter, dt not positive, dt >= tmax, or too many rows. */
tlmx *gettdimp(tlfilttd *filter, double dt, double tmax);

/* First-order passive equalizers (s + wz) / (s + wp), A > 0 dB and f > 0 Hz, else NULL with
   wz = wp = 0: inductive wz = w / sqrt(G), wp = w sqrt(G); capacitive wz = w / (1/g - 1),
   wp = wz / g (G = 1/g = 10^(A/20), w = 2 (22/7) f). */
tlmx *getpasseqflt(double a, double f, double *wz, double *wp);
tlmx *getpasscapeqflt(double a, double f, double *wz, double *wp);
/* wz and wp of the inductive or the capacitive form; both 0 when it has none. */
void passive_roots(double a, double f, int64_t capacitive, double *wz, double *wp);

/* Bilinear first-order section in z^-1 (s = (2/T)(1 - z^-1)/(1 + z^-1)); NULL for T <= 0. Its
   tlfilttd, and its impulse table of n rows (n <= 99 means 100), divided by T with `divide`. */
tlmx *getfstordertdflt(double wz, double wp, double t);
tlfilttd *getfstordertdflt2(double wz, double wp, double t, double x0);
tlmx *getfstordertdimp(double wz, double wp, double fhalf, int64_t n, double x0, int64_t divide);

/* The RLC network's rational function in s from its elements; NULL when not finite. */
tlmx *findpassfltrat(tlflt_pass *network);

} // namespace tlfilt

#endif
