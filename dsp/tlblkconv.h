/* FFT block convolver: convolves an unbounded stream with a fixed real impulse response of M
 * samples by overlap-save with real FFTs of a power-of-two size N. Each block of L = N - M new
 * samples stands behind the last M samples of the stream; of the N-sample frame's circular
 * convolution with the response, elements M..N-1 are free of wrap-around and are the exact linear
 * convolution of the stream at those positions (no delay).
 *
 * Two ways of feeding: sample by sample into the convolver's own frame (it keeps the history),
 * or a whole N-sample frame read from a ring list that the caller keeps. A convolver serves one
 * of the two.
 */
#ifndef TLBLKCONV_H
#define TLBLKCONV_H

#include <stdint.h>
#include "tlexport.h"
#include "tlobj.h"
#include "tlrrlst.h"
#include "tlzfft.h"

TL_BEGIN_DECLS

typedef struct tlfftblkconv {
    tlObj hdr;
    double *resp;      /* N: the impulse response in 0..M-1, zeros after */
    double *respspec;  /* N: forward real FFT of resp (packed) */
    double *framespec; /* N: forward FFT of the input frame */
    double *prodspec;  /* N: framespec times respspec */
    double *outframe;  /* N: backward FFT of prodspec; M..N-1 are the outputs, divided by N */
    double *inframe;   /* N: 0..M-1 history, M..N-1 the current block */
    double *blkwrite;  /* inframe + M: where the current block's samples go */
    int64_t M;         /* response length */
    int64_t k;         /* samples of the current block received so far (0..L-1) */
    int64_t L;         /* block step, N - M */
    int64_t N;         /* FFT size, a power of two */
    zdfft_plan *plan;  /* owned real plan of N points */
    uint8_t specset;   /* 1 when respspec came from a frequency response: resp does not match it */
} tlfftblkconv;

/* Ratio N/M of the FFT size chosen for a response of M samples: N is the factor times M rounded up
   to a power of two (a factor below 1.5, or not a number, counts as 1.5), capped at 65536 unless
   1.5*M rounded up is larger, and never below M+1 rounded up. 0 when M < 1 or is too large. */
TLAPI double setfftblkfactor(int64_t M, double factor);

/* New convolver of the M-sample response; the stream is taken to have stood at level forever
   before its first sample. The block step L = N - M is stored through L when given. NULL when the
   response is NULL, M < 1 or memory runs out. */
TLAPI tlfftblkconv *tlfftblkconv_init(const double *response, int64_t M, int64_t *L,
                                      double factor, double level);

/* Adds one sample; 1 when it completed a block (its L outputs are then ready), else 0. */
TLAPI int64_t tlfftblkconv_add(tlfftblkconv *conv, double sample);
/* Adds count samples; the result of the last add (0 when count <= 0 or samples is NULL). */
TLAPI int64_t tlfftblkconv_addblk(tlfftblkconv *conv, const double *samples, int64_t count);
/* The L outputs of the last completed block, count set to L, while no sample of a new block has
   been received; else NULL with count 0. A NULL convolver gives NULL and leaves count alone. */
TLAPI double *tlfftblkconv_showsr(tlfftblkconv *conv, int64_t *count);

/* Convolves the frame held in the ring (the first double of each record, oldest first): 1, or 0
   for a NULL convolver or a ring that does not hold exactly N records. */
TLAPI int64_t tlfftblkconv_addfullblkrr(tlfftblkconv *conv, tlrrlist *ring);
/* The N-element output frame (valid part M..N-1); NULL for a NULL convolver. */
TLAPI double *tlfftblkconv_fullblkshowsr(tlfftblkconv *conv);
/* N; 0 for a NULL convolver. */
TLAPI int64_t tlfftblkconv_fullblksize(tlfftblkconv *conv);

/* Replaces the response: a real one-column r of at most M rows is a new impulse response
   (zero-padded to M); a complex or multi-column r of at most M/2 rows is a one-sided frequency
   response, resampled to N/2 bins and stored as the response spectrum. 1 when replaced, else 0
   and nothing changed. */
TLAPI int64_t tlfftblkconv_replace_r(tlfftblkconv *conv, tlmx *r);

TL_END_DECLS

#endif
