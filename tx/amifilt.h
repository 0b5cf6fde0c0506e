/* The transmitter's sample-domain filters: the symbol-spaced FIR and feedback filters of a sample
   array, their matrix form, the equalised pulse with its main and ISI energies, and the RC
   roll-off; with the array/matrix copies they work through. The names amiutl_filtfwdbwd,
   srfilt, srfiltbwd, ffefilt, getffepul, rcfilt, mx2a, a2mx and a2mxcol are fixed by the
   model's design and stay as they are; rcfilt_applies says what it tests. */
#ifndef AMIFILT_H
#define AMIFILT_H

#include <stdint.h>
#include "tlexport.h"
#include "tlmx.h"

TL_BEGIN_DECLS

/* In place on the n samples of x: the forward taps b (nb of them) as a causal FIR
   y[a] = sum b[i] x[a - k i] (srfilt), then the feedback taps a (na of them) as the recursion
   y[i] = x[i] - sum a[j] y[i - k (j + 1)] (srfiltbwd), each only when given; taps are k samples
   apart and samples before the start count as absent. 1, or 0 when neither set of taps is given,
   x is NULL, n, nb, na or k is negative (nothing is then changed). */
TLAPI int64_t amiutl_filtfwdbwd(double *x, int64_t n, const double *b, int64_t nb,
                                const double *a, int64_t na, int64_t k);
TLAPI int64_t srfilt(double *x, int64_t n, const double *b, int64_t nb, int64_t k);
TLAPI int64_t srfiltbwd(double *x, int64_t n, const double *a, int64_t na, int64_t k);

/* New matrix of m's shape: m's samples, read in column order as one sequence, through the taps
   (all of the taps' elements in column order) as forward taps k samples apart. NULL for a
   missing argument, k < 0, or when memory runs out. */
TLAPI tlmx *ffefilt(tlmx *m, tlmx *taps, int64_t k);

/* The equalised pulse: the pulse response of the impulse column over spu samples, through the
   taps k samples apart (a new column owned by the caller), with its main and ISI energies
   (exponent 2, a window of spu samples) through main and isi when given. NULL when it cannot be
   made. */
TLAPI tlmx *getffepul(tlmx *impulse, tlmx *taps, int64_t k, int64_t spu, double *main,
                      double *isi);

/* The RC roll-off in place on the n samples of x: the first n samples of the convolution of x
   with h_i = (dt/rc) exp(-t_i/rc), t_0 = 0, t_(i+1) = t_i + dt (DC gain
   (dt/rc) / (1 - exp(-dt/rc))). 1 when applied; 0, with x unchanged, when x is NULL, n < 1,
   rcfilt_applies(dt, rc) is false or memory runs out. */
TLAPI int64_t rcfilt(double *x, int64_t n, double dt, double rc);
/* Model-internal (not exported). */

/* Whether rcfilt applies a roll-off of this time constant: dt > 0, rc > 0 and rc at least one
   sample interval (dt/rc <= 1). */
int64_t rcfilt_applies(double dt, double rc);

/* Copies between matrices and plain arrays of doubles (real parts), in column order.
   mx2a: new array of rows x cols doubles (tlfree), NULL for NULL or when memory runs out.
   a2mx: new rows x cols matrix of the array, NULL for a NULL array or a size below 1.
   a2mxcol: column c of a rows x cols array as a new one-column matrix, NULL when c is outside. */
double *mx2a(tlmx *m);
tlmx *a2mx(const double *a, int64_t rows, int64_t cols);
tlmx *a2mxcol(const double *a, int64_t rows, int64_t cols, int64_t c);

TL_END_DECLS

#endif
