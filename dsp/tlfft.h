/* tlfft: FFTs of tlmx columns and plain arrays, and the spectra built on them.

   Conventions of this module (they differ from the plan layer's, tlzfft.h):
     direction  nonzero forward (a spectrum), 0 inverse (a time signal);
     forward transforms are unscaled, inverse ones are divided by n;
     complex arrays are interleaved (re, im) doubles.
   A tlmx carries two spectrum flags: its FFT direction (the direction of the transform that made
   it, 0 for a matrix that never went through one) and a two-sided mark (set on the result of an
   explicitly requested forward transform; such a matrix is never taken for a one-sided spectrum).

   Power spectrum of an n-point transform X: n/2 + 1 bins (integer division),
     P0 = 2|X0|^2,  Pk = |Xk|^2 + |X(n-k)|^2 for 0 < k < n/2 (and k = n/2 when n is odd),
     P(n/2) = |X(n/2)|^2 when n is even;
   normalised to sum 1, or in decibels as 20 log10(Pk / Pmax). A spectrum of zeros gives zeros.

   Sections of this header, by topic (the per-thread plan cache, among the module-internal
   declarations, lives in tlfft_plancache.cpp):
     real FFTs of columns and tables .... tlfft_real.cpp
       causal completion by the sign .... tlfft_hilbert.cpp
       inverse transforms of spectra .... tlfft_tblifft.cpp
     matrix FFTs and spectra ............ tlfft_spectra.cpp
     real-FFT packing ................... tlfft_pack.cpp
     convolution and filtering .......... tlfft_conv.cpp
     table transforms ................... tlfft_tbl.cpp
     resampling and uniform axes ........ tlfft_tblresample.cpp
     frequency-grid changes ............. tlfft_grid.cpp
     causal completion by folding ....... tlfft_hilbert_fold.cpp
     table filtering, pulse and step .... tlfft_tblfilt.cpp
     overlap-add filter ................. tlfft_ovradd.cpp
   Module-internal declarations (not exported) close the header. */
#ifndef TLFFT_H
#define TLFFT_H

#include <stdint.h>
#include "tlexport.h"
#include "tlmx.h"
#include "tlzfft.h"

TL_BEGIN_DECLS

/* ------------------------------------------------------------------------------------------ */
/* Real FFTs of columns and real-FFT tables (tlfft_real.cpp)                                   */
/* ------------------------------------------------------------------------------------------ */

/* One column per column: direction > 0, real columns of N rows forward into the real transform's
   packing, unscaled; direction < 0 with `packed` clear, one-sided spectra of R rows (complex, or
   real (re, im) pairs) packed into 2R reals, backward and divided by 2R; with `packed` set, packed
   columns of N reals backward and divided by N. NULL for NULL or when memory runs out. */
TLAPI tlmx *_tlfft_mxrealfft(tlmx *m, int64_t direction, int64_t packed);
TLAPI tlmx *tlfft_mxrealfft(tlmx *m, int64_t direction);
/* direction > 0: a real time table of N rows becomes a one-sided frequency table in ri layout
   (N/2 rows, f_k = k / (N dt) for even N, column 0 the axis, then one (re, im) pair per data
   column). direction < 0: a ri frequency table of R >= 2 rows becomes a real time table of 2R
   rows at t_i = i / (2 (f_last - f_0)). NULL for a NULL or complex table, fewer than two
   columns, or too few rows. */
TLAPI tlmx *tlfft_mxtblrealfft(tlmx *tbl, int64_t direction);

/* Causal completion by the sign function of a bare ri matrix of R rows: the given parts (real,
   or imaginary with `from_imaginary`) are inverted to N = 2R time samples, weighted by the named
   window of len + 1 points in circular layout (len <= 0: N - 1; NULL window: none), multiplied by
   the sign of time and transformed forward; the given parts are returned unchanged and the
   others computed. NULL for fewer than two columns, complex storage, or a window longer than N. */
TLAPI tlmx *_tlfft_mxhilbert_get_realorimag(tlmx *m, int64_t from_imaginary, const char *window,
                                            int64_t len);
/* The same on the data columns of a ri table; column 0 carried over. */
TLAPI tlmx *_tlfft_mxtblhilbert_get_realorimag(tlmx *tbl, int64_t from_imaginary,
                                               const char *window, int64_t len);

/* Inverse transform of a bare spectrum over all its rows (a real matrix is paired into complex
   columns first; a one-sided spectrum is mirrored), rotated by half its length when `rotate`. */
TLAPI tlmx *tlfft_mxifft_rot(tlmx *m, int64_t rotate);
TLAPI tlmx *tlfft_mxifft(tlmx *m);
/* Real time table from a frequency table: t_i = i / span (the span scaled by the growth of the
   row count), the real parts of the inverse transform of the data columns; all rows when
   rotating, else the table's row count. NULL for fewer than two columns or rows. */
TLAPI tlmx *tlfft_mxtblifft_rot(tlmx *tbl, int64_t rotate);
TLAPI tlmx *tlfft_mxtblifft(tlmx *tbl);

/* ------------------------------------------------------------------------------------------ */
/* Matrix FFTs and spectra                                                                     */
/* ------------------------------------------------------------------------------------------ */

/* Transform of n values (n complex pairs, or n reals when `cmplx` is 0): forward when
   `direction` is nonzero, inverse (divided by n) when it is 0. Returns a new array of n complex
   pairs (tlfree); `power`, when given, receives a new array (tlfree) of the n/2 + 1 bins of the
   result's power spectrum normalised to sum 1, or NULL. NULL for NULL values, n <= 0 or when
   memory runs out. */
TLAPI double *tlfft_array(const double *values, int64_t cmplx, int64_t direction, int64_t n,
                          double **power);

/* Complex transform of every column of m into a new complex matrix of m's size.
   power (optional): receives a new real (n/2 + 1) x cols matrix of the columns' power spectra,
     normalised or, with `db` set, in decibels relative to the largest bin.
   direction (optional): 0 inverse, nonzero forward; absent: the opposite of m's stored direction.
   sided: before an explicitly requested inverse (direction given as 0), 0 never mirrors m,
     1 mirrors it (tlfft_mx2s) when it is taken for a one-sided spectrum, 2 always mirrors it.
   The result's direction flag is the direction used; it is marked two-sided when a direction
   > 0 was given. NULL when m is NULL or memory runs out. */
TLAPI tlmx *_tlfft_mx(tlmx *m, tlmx **power, int64_t db, int64_t *direction, int64_t sided);
/* _tlfft_mx with sided 1. */
TLAPI tlmx *tlfft_mx(tlmx *m, tlmx **power, int64_t db, int64_t *direction);
/* tlfft_mx of m resampled linearly (values unscaled) to the smallest power of two >= rows,
   at least 2; NULL when the resampling fails (m of one row). */
TLAPI tlmx *tlfft_mx2(tlmx *m, tlmx **power, int64_t db, int64_t *direction);

/* tlfft_mx of m cut or zero-padded to n rows (n <= 0: all rows), direction from the stored flag
   (tlfftn) or inverse (tlifftn). */
TLAPI tlmx *tlfftn(tlmx *m, int64_t n);
TLAPI tlmx *tlifftn(tlmx *m, int64_t n);
/* As tlfftn and tlifftn, rows added beyond m taking row 0 of `fill` (per column; zeros when fill
   is NULL), with the power spectrum and the decibel switch of _tlfft_mx. */
TLAPI tlmx *_tlfftn(tlmx *m, int64_t n, tlmx *fill, tlmx **power, int64_t db);
TLAPI tlmx *_tlifftn(tlmx *m, int64_t n, tlmx *fill, tlmx **power, int64_t db);

/* 1 when m is taken for a one-sided spectrum: not marked two-sided, and in column 0 X1 is not
   exactly the conjugate of X(n-1) (X1 reads as 0 in a one-row matrix); else 0 (also for NULL). */
TLAPI int64_t _tlfftmx_is1sided(tlmx *m);
/* Two-sided spectrum of 2R rows from a one-sided one of R rows (complex): rows 0..R-1 copied,
   row 2R-i the conjugate of row i (i = 1..R-1), row R zero. NULL for NULL. */
TLAPI tlmx *tlfft_mx2s(tlmx *m);
/* Direct DFT W m with W(i, k) = exp(j sign 2 pi i k / N), N = rows(m), unscaled. When `w` is
   given, W is returned through it (the caller owns it); a complex N x N matrix already there is
   refilled and used, any other is destroyed and replaced. NULL for NULL m or short memory. */
TLAPI tlmx *_tlfft_dir(tlmx *m, int64_t sign, tlmx **w);

/* ------------------------------------------------------------------------------------------ */
/* Real-FFT packing                                                                            */
/* ------------------------------------------------------------------------------------------ */

/* Packs one-sided complex columns of R rows into 2R reals per column in the real transform's
   packing: [Re X0, Re X1, Im X1, ..., Re X(R-1), Im X(R-1), 0] (Im X0 and the Nyquist term are
   not represented); a real m is read as (re, im) column pairs (tlmx_2c). NULL for NULL or when
   memory runs out. */
TLAPI tlmx *_tlfft_mxreal_cmx2rmx(tlmx *m);

/* ------------------------------------------------------------------------------------------ */
/* Convolution and filtering                                                                   */
/* ------------------------------------------------------------------------------------------ */

/* Column j of x convolved with column j of h (deconvolved: X/H per bin) through FFTs of L points:
   L = Lx when Lx = Lh and `linear` is clear (circular), else L = Lx + Lh (linear, last sample 0).
   A new L-row matrix, complex when both inputs are. NULL when the column counts differ, one input
   is complex and the other real, or memory runs out. */
TLAPI tlmx *tlzfft_filt(tlmx *x, tlmx *h, int64_t linear, int64_t deconvolve);
/* Both zero-padded to P(Lx + Lh) rows (P: the power of two >= a, at least 2), then convolved
   circularly: the linear convolution (Lx + Lh - 1 samples) followed by zeros. */
TLAPI tlmx *tlzfft_filt2(tlmx *x, tlmx *h, int64_t deconvolve);
/* As tlzfft_filt2; with `frequency_domain` the padded matrices are taken as spectra instead and
   multiplied element by element (deconvolving: h / x), a complex result. NULL when the column
   counts differ. */
TLAPI tlmx *tlfft_mxfilt(tlmx *x, tlmx *h, int64_t deconvolve, int64_t frequency_domain);
/* tlfft_mxfilt(x, h, deconvolve, 0) cut to rows: mode 0, the full Lx + Lh - 1; mode 1, the first
   Lx; any other mode, Lx rows from f = (Lx + Lh - 1)/2 - Lx/2 (centred). */
TLAPI tlmx *tlfft_mxconvordeconv(tlmx *x, tlmx *h, int64_t mode, int64_t deconvolve);
TLAPI tlmx *tlfft_mxconv(tlmx *x, tlmx *h, int64_t mode);
/* Linear convolution over Lx + Lh rows: by FFT, or with `time_domain` directly,
   y(i) = sum over k <= i of x(i - k) h(k) (real parts), O(L^2) per column, the reference. NULL
   when the column counts differ. */
TLAPI tlmx *tlfft_mxfilt_t(tlmx *x, tlmx *h, int64_t time_domain);

/* ------------------------------------------------------------------------------------------ */
/* Table transforms                                                                            */
/* ------------------------------------------------------------------------------------------ */
/* A table: column 0 the axis, the data columns after it; its step is x1 - x0, its span
   x_last - x0. Results are new matrices owned by the caller; the inputs are not changed. */

/* tlfft_mxtblrealfft after n > 0 more rows: forward, the axis continues by the first step and the
   new rows are zero; inverse, the ri table is resampled to rows + n rows through magnitude and
   unwrapped phase. n <= 0: tlfft_mxtblrealfft itself. */
TLAPI tlmx *tlfft_mxtblrealfftpad(tlmx *tbl, int64_t direction, int64_t n);
/* tlfft_mxtblrealfftpad to the next power of two of the row count. */
TLAPI tlmx *tlfft_mxtblrealfft2n(tlmx *tbl, int64_t direction);
/* Complex table transform over N = max(rows, n) rows (n = P(n) with pow2; n <= 3 means 256; a
   shorter table is first resampled linearly to n rows). Forward: the first N/2 rows of the
   transform, axis k / (N (x1 - x0)). Inverse (mirrored when one-sided): every row of the result,
   axis k / (2 span). Column 0 the axis, then the transformed columns. NULL for fewer than two
   columns. */
TLAPI tlmx *tlfft_mxtbl2(tlmx *tbl, int64_t forward, int64_t n, int64_t pow2);
TLAPI tlmx *tlfft_mxtbl(tlmx *tbl, int64_t forward, int64_t n);
/* Divides every data column in place by the first axis step: 1; 0 for fewer than two columns or
   rows. */
TLAPI int64_t tlfft_mxtbl2imp(tlmx *tbl);
/* m zero-padded to n rows when shorter, resampled by position (column values at j / P(rows) of
   an axis i / rows, no extrapolation) to P(rows) rows, then transformed over all rows: inverse
   (tlifft2n) or forward with the transform resampled by position back to m's row count
   (tlfft2n). */
TLAPI tlmx *tlifft2n(tlmx *m, int64_t n);
TLAPI tlmx *tlfft2n(tlmx *m, int64_t n);

/* ------------------------------------------------------------------------------------------ */
/* Resampling and uniform axes                                                                 */
/* ------------------------------------------------------------------------------------------ */

/* Table of n rows on the axis x0, x0 + h, ... (h = span / (n - 1), added cumulatively), data
   interpolated linearly without extrapolation, unscaled; resample2 to P(n) rows, 2pow2 to
   P(rows) rows. NULL for n <= 1. */
TLAPI tlmx *tlfft_mxtblresample(tlmx *tbl, int64_t n);
TLAPI tlmx *tlfft_mxtblresample2(tlmx *tbl, int64_t n);
TLAPI tlmx *tlfft_mxtbl2pow2(tlmx *tbl);
/* m's rows followed by zero rows up to n rows; NULL when m already has n rows or more. */
TLAPI tlmx *tlfft_mxpad(tlmx *m, int64_t n);
/* A copy of a table whose axis is uniform; otherwise the table in ri layout resampled onto a
   uniform axis from x0 while x <= x_last, its step the last step differing (exactly) in
   magnitude from the reference step x[R/2] - x[R/2 - 1]. NULL when that step is not positive or
   so small against the span that the axis would pass 2^24 rows. */
TLAPI tlmx *tlfft_mxrinonuniform2uniform(tlmx *tbl);

/* ------------------------------------------------------------------------------------------ */
/* Frequency-grid changes of one-sided spectra                                                 */
/* ------------------------------------------------------------------------------------------ */

/* Bare ri matrix of R rows: the span widened by x (the 2R-sample time function resampled
   linearly to floor(2R x) rows and divided by x, then transformed forward). NULL for x <= 0 or
   fewer than two time rows. */
TLAPI tlmx *tlfft_mxrealfdresample(tlmx *m, double x);
/* The same on a ri table; axis i * span * x / (rows_out - 1). */
TLAPI tlmx *tlfft_mxtblrealfdresample(tlmx *tbl, double x);
/* Bare ri matrix: the grid refined by x over the same span (the time function zero-extended, or
   cut, in its middle to 2R + floor(2R (x - 1)) rows). NULL when x leaves no rows (x <= 0). */
TLAPI tlmx *tlfft_mxrealfdinterpol(tlmx *m, double x);
/* The same on a ri table; axis i * span / (rows_out - 1). */
TLAPI tlmx *tlfft_mxtblrealfdinterpolate(tlmx *tbl, double x);
/* Widened by r when r != 1, then refined by i when i != 1; a copy when both are 1. NULL when
   r <= 0 or i <= 0. */
TLAPI tlmx *tlfft_mxtblrealfdresampleandinterpolate(tlmx *tbl, double r, double i);

/* ------------------------------------------------------------------------------------------ */
/* Causal completion by folding                                                                */
/* ------------------------------------------------------------------------------------------ */
/* Bare ri matrices of R rows, time functions of N = 2R samples; results ri matrices of R rows. */

/* The part not given computed by folding the time function of the given part: samples
   1 .. N/2-1 doubled, those above N/2 zeroed (from the imaginary parts, sample 0 taken from the
   inverse of both parts). NULL for fewer than two columns or complex storage. */
TLAPI tlmx *_tlfft_mxhilbert(tlmx *m, int64_t from_imaginary);
/* _tlfft_mxhilbert from the real parts. */
TLAPI tlmx *tlfft_mxrealfft_hilbert_transform(tlmx *m);
/* Iterative completion from both parts: at most max(n, 1) passes, stopping after a pass whose
   two inverses agree within tol (relative; tol <= 0 means 0.001). */
TLAPI tlmx *tlfft_mxrealfft_hilbert_transform_ri(tlmx *m, int64_t n, double tol);
/* Table forms: the data columns completed iteratively or by folding, the axis kept. NULL for
   fewer than three columns. */
TLAPI tlmx *_tlfft_mxtblrealfft_hilbert_transform2(tlmx *tbl, int64_t iterative, int64_t n,
                                                    int64_t from_imaginary, double tol);
TLAPI tlmx *_tlfft_mxtblrealfft_hilbert_transform(tlmx *tbl, int64_t iterative, int64_t n,
                                                   double tol);
TLAPI tlmx *tlfft_mxtblrealfft_hilbert_transform(tlmx *tbl);
TLAPI tlmx *tlfft_mxtblrealfft_hilbert_transform_im(tlmx *tbl);
/* One-sided doubling: a copy of a real table with its columns 2, 4, ... zeroed goes through
   tlfft_mxtblrealfft in the given direction, and every data value of rows 1 and above is
   doubled. NULL for NULL or complex input. */
TLAPI tlmx *tlfft_mxtblrealfft_hilbert(tlmx *tbl, int64_t direction);

/* ------------------------------------------------------------------------------------------ */
/* Table filtering, pulse and step responses                                                   */
/* ------------------------------------------------------------------------------------------ */
/* Tables of at least two columns: column 0 the time axis, the data columns after it. Results
   are new tables owned by the caller; NULL for fewer than two columns or when memory runs out.

   Filtering: the common step d is the smaller in magnitude of the two first axis steps (a tie
   takes x's). When the steps or the row counts differ, each table whose row count differs from
   floor((last - first) / d) + 1 is resampled linearly to that count (tlfft_mxtblresample). x's
   data columns are extended to P(rows) rows by repeating their last row, h's by zeros, and
   convolved linearly (tlzfft_filt); the output has the larger row count of the two tables on
   the step d, its axis from x's first time advancing by d (added cumulatively), real parts.
   NULL also for a table of fewer than two rows, differing column counts, a first step of either
   table that is not positive and finite, or a table that would pass 2^24 rows on the step d. */

/* h taken as discrete taps: a resampled h is scaled by the step ratio |d / dh|, and the output
   multiplied by d / scale when scale != 0. */
TLAPI tlmx *tlfft_mxtblfilt(tlmx *x, tlmx *h, double scale);
/* h taken as samples of a continuous impulse response: resampled unscaled, and the output
   multiplied by its own first time step (the convolution integral). */
TLAPI tlmx *tlfft_mxtblfilt_normr(tlmx *x, tlmx *h);

/* Pulse response of an impulse-response table to a trapezoid pulse of the given width, rise and
   fall times, starting after `delay`: count = floor((t_last - t0) / step) rows at t = i * step,
   step = width / spu (spu <= 0 means 64). Each data column is sampled at those times (from time
   0 whatever the table's first time, its end value beyond it), convolved with the sampled pulse
   (the first count samples) and multiplied by step. The pulse is 0 unless
   delay < t <= delay + width; there, with r = t - delay: 1 when rise <= 0 and fall <= 0, r / rise
   while r < rise, 1 up to width - fall, then (width - r) / fall. When `pulse` is given it
   receives the pulse as a real table (time, value). NULL (pulse unchanged) for a width that is
   not positive, rise + fall >= width, a non-finite width, rise, fall or delay, no row or more
   than 2^24 rows. */
TLAPI tlmx *_tlfft_mxtblpulresp(tlmx *imp, int64_t spu, tlmx **pulse, double width, double rise,
                                double fall, double delay);
/* The rectangular unit pulse of the given width from time 0. */
TLAPI tlmx *tlfft_mxtblpulresp(tlmx *imp, int64_t spu, double width);
/* Step response: a table of imp's size, the time column copied; per data column row 0 is 0 and
   row j the running sum of y_k (t_k - t_(k-1)) for k = 1..j. `summary` (optional) receives a
   7-row table per data column (column 0 zero): the final sum, the smallest and the largest
   sample y (by real part, the first occurrence), their times and their row indexes. */
TLAPI tlmx *tlfft_imp2ramp(tlmx *imp, tlmx **summary);

/* ------------------------------------------------------------------------------------------ */
/* Overlap-add filter                                                                          */
/* ------------------------------------------------------------------------------------------ */

/* Block filter of signal columns by response columns: blocks of at most L rows are convolved by
   real FFTs of N = L + M points and the tail of each frame is added to the next block's output.
   Made by _tlmxfft_filtoveraddsetup, released with tlDestroy. */
typedef struct fftovradd {
    tlObj hdr;
    tlmx *spectra;      /* N rows: each response column zero-padded and transformed forward */
    zdfft_plan *plan;   /* real plan of N points */
    int64_t N;          /* FFT size, a power of two */
    int64_t M;          /* response length */
    int64_t L;          /* block length, N - M */
    tlmx *frames;       /* N rows per signal column: the previous block's frame; NULL at first */
    int64_t lastrows;   /* rows of the previous block */
} fftovradd;

/* Filter of the columns of h (M rows each). *L is the wanted block length on entry (2M when
   M >= *L) and receives the one used: N = P(M + L), L = N - M. NULL (with *L unchanged) for a
   NULL argument, N above 2^24 or when memory runs out. */
TLAPI fftovradd *_tlmxfft_filtoveraddsetup(tlmx *h, int64_t *L);
/* Filters the next block of B <= L rows (real parts), column j by response column j: a new
   real matrix of L rows, the block's linear convolution plus the previous frame from the
   previous block's row count on. Rows 0..B-1 are the stream's output for the block; the rows
   after them hold the tail so far, which the next block continues from row B. NULL for a NULL
   argument, a block longer than L, a column count other than the responses', or when memory
   runs out (the filter then stays as it was). */
TLAPI tlmx *_tlmxfft_filtovradd(fftovradd *f, tlmx *x);
/* Steady-state output of the responses h for the constant input Re x(0, c) in column c, that is
   x(0, c) times the sum of column c: a one-row matrix (complex when x is, imaginary parts 0).
   NULL for a NULL argument or differing column counts. */
TLAPI tlmx *_tlmxfft_dcout(tlmx *h, tlmx *x);

/* ------------------------------------------------------------------------------------------ */
/* Module-internal (not exported)                                                              */
/* ------------------------------------------------------------------------------------------ */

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
/* _tlfft_mxtblhilbert_get_realorimag from the real parts (window over the whole length) whose
   inverse transform takes each column's last real part as its Nyquist term instead of 0: the
   minimum phase of a log magnitude, so that a constant magnitude gets phase 0 in every row. */
tlmx *tlfft_tblhilbert_nyqlast(tlmx *tbl, const char *window);

/* Packed real-FFT columns (tlfft_mxrealfft forward) unfolded into (re, im) pairs: row 0
   (packed[0], 0), row k (packed[2k-1], packed[2k]). tlfft_unfold gives `rows` rows (NULL for
   none); rcmx2ri N/2 rows (N even) or (N+1)/2 rows (N odd), the Nyquist term dropped, NULL for
   N <= 2. */
tlmx *tlfft_unfold(tlmx *packed, int64_t rows);
tlmx *rcmx2ri(tlmx *packed);

TL_END_DECLS

#endif
