/* The transmitter's sample-domain filters: the symbol-spaced FIR and feedback filters of a sample
   array, their matrix form, the equalised pulse with its main and ISI energies, and the RC
   roll-off. The names amiutl_filtfwdbwd, srfilt, srfiltbwd, ffefilt, getffepul and rcfilt are
   fixed by the model's design and stay as they are. */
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

TL_END_DECLS

#endif
