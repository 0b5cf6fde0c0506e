/* tlfft module-internal declarations (not exported): plan handling, the transform engine and
   the table frames shared by the FFT toolkit's files. */
#ifndef TLFFT_INTERNAL_H
#define TLFFT_INTERNAL_H

#include "tlfft.h"
#include "tlfft_cxx.h"

TL_BEGIN_DECLS

/* Plans kept across the columns of one matrix transform: made on first use, released with
   tlfft_plans_release. */
typedef struct tlfft_plans {
    zdfft_plan *cplx;   /* complex plan */
    zdfft_plan *real;   /* real plan, for forward transforms of real values */
} tlfft_plans;
void tlfft_plans_release(tlfft_plans *plans);

/* Engine of tlfft_array and _tlfft_mx: the transform of n values as a new array of n complex
   pairs; `power` (optional) receives a new array of the n/2 + 1 bins, normalised or in dB.
   `plans` (optional) keeps the plans for further calls of the same n. */
double *getfftarray(const double *values, int64_t cmplx, int64_t direction, int64_t n,
                    double **power, tlfft_plans *plans, int64_t db);

/* Smallest power of two >= a, at least 2; 0 when it does not fit in 63 bits. */
int64_t tlfft_pow2(int64_t a);

/* A plan of n points (complex when `cmplx`) kept by the calling thread among its few most recently
   used ones (tlfft_plancache.cpp), and through `work` (optional) its work area of two arrays of
   the transform's size (2n doubles each when complex, n when real): borrowed, valid until the
   thread asks for other sizes. NULL when it cannot be made. */
zdfft_plan *tlfft_cachedplan(int64_t n, int64_t cmplx, double **work);

/* Linear resampling of a table to n rows (tlfft_mxtblresample); with `scale` every value is
   multiplied by |h / (x1 - x0)|, h the new step. NULL for n <= 1, or with scale for one row. */
tlmx *resamplemx2(tlmx *tbl, int64_t n, int64_t scale);
/* Dense real copy of the bare ri matrix m with only its real (keep_imag 0) or imaginary
   (keep_imag 1) columns kept, the others zero. */
tlmx *tlfft_keepparts(tlmx *m, int64_t keep_imag);
/* Tables as bare data columns and back (tlfft_tbl.cpp), the frame of every table transform:
   tlfft_tbldata, the data columns (1 ..) of a table as a new bare matrix, NULL for fewer than
   two columns; tlfft_tblattach, a new table of `rows` rows whose column 0 is the axis of
   `axis_of` (its first rows) when given, else i * step, followed by the first `rows` rows of
   every column of d: complex when d is and `cmplx` is set, else real (the real parts). */
tlmx *tlfft_tbldata(tlmx *tbl);
tlmx *tlfft_tblattach(tlmx *d, int64_t rows, tlmx *axis_of, double step, int64_t cmplx);
/* Forward real transform of time columns, unfolded into (re, im) pairs (rcmx2ri). */
tlmx *tlfft_forwardpairs(tlmx *t);
/* Packed real-FFT columns (tlfft_mxrealfft forward) unfolded into (re, im) pairs: row 0
   (packed[0], 0), row k (packed[2k-1], packed[2k]). tlfft_unfold gives `rows` rows (NULL for
   none); rcmx2ri N/2 rows (N even) or (N+1)/2 rows (N odd), the Nyquist term dropped, NULL for
   N <= 2. */
tlmx *tlfft_unfold(tlmx *packed, int64_t rows);
tlmx *rcmx2ri(tlmx *packed);

TL_END_DECLS

#endif
