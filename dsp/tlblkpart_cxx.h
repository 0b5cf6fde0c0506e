/* Partitioned convolver: the streaming block filter's engine. Filters a stream delivered in
 * pieces of any length with a fixed FIR response of M taps, in place and without delay, as if
 * the stream had stood at a starting level forever; its cost per sample barely depends on the
 * length of the pieces.
 *
 * Two ways through, chosen per piece by a fixed cost model (so the same stream cut the same way
 * always takes the same way, and gives the same outputs to the bit):
 * - Levels, for short pieces: the response is cut into partitions grouped in levels whose block
 *   size B grows from level to level (64 samples for the first, unless the response is very
 *   long). Each level keeps the spectra of its last input windows (2B samples ending on a block
 *   boundary) and, once per block of B samples, multiplies them with its partitions' spectra and
 *   transforms the sum back, which gives that level's share of the block's outputs. A later
 *   level starts at a tap m*B >= B, so it needs only inputs at least B samples old and its share
 *   of a block is ready when the block starts. The first level's first partition is summed
 *   directly for samples whose block is not yet complete.
 * - Frames, for long pieces: plain overlap-save frames of up to three power-of-two sizes.
 * After a piece went through a frame (or was filtered elsewhere) the levels' spectra are
 * rebuilt from the history before the levels serve again.
 *
 * Library-internal: nothing here is exported.
 */
#ifndef TLBLKPART_CXX_H
#define TLBLKPART_CXX_H

#include <stdint.h>
#include "tlblkconv.h"
#include "tlmx.h"
#include "tlobj.h"
#include "tlzfft.h"

TL_BEGIN_DECLS

/* One level: K partitions of B taps from tap `start` (a multiple of B). Its spectra hold the
   bins 0..B and zero padding up to nbins = B+8, in the grouped split form of the kernels
   below (2*nbins doubles each). */
typedef struct tlblkpart_level {
    int64_t B;         /* block and partition length, a power of two */
    int shift;         /* log2 B */
    int64_t start;     /* first tap */
    int64_t K;         /* partitions: taps start .. start + K*B - 1 */
    int64_t slots;     /* input spectra kept */
    zdfft_plan *plan;  /* owned real plan of 2B points */
    double *hspec;     /* K response spectra, scaled by 1/(2B) */
    double *xspec;     /* slots input spectra: the window ending with block j in slot j mod slots */
    double *acc;       /* one spectrum: sum of products */
    double *frame;     /* 2B: a packed spectrum */
    double *out;       /* 2B: inverse transform of acc; its upper half is the level's share of
                          the outputs of block yblock */
    const double **terms; /* 2K: the spectra multiplied, input then response */
    int64_t yblock;    /* block y belongs to; -1 when none */
} tlblkpart_level;

typedef struct tlblkpart {
    tlObj hdr;
    int64_t M;               /* taps */
    double *h;               /* owned: the response */
    int64_t head;            /* taps summed directly: min(M, B of level 0) */
    uint8_t headfft;         /* 1 when a whole level-0 block is cheaper through its spectra */
    int64_t nlevels;
    tlblkpart_level *levels; /* owned array; level 0 starts at tap 0 */
    int64_t nframes;
    tlfftblkconv **frames;   /* owned overlap-save convolvers, ascending size */
    double *framecost;       /* modelled ns of one frame of each */
    double levelcost;        /* modelled ns per sample through the levels */
    int64_t framemin;        /* shortest piece a frame can serve more cheaply */
    double *hist;            /* owned: hcap doubles of inputs, the newest at hist[hend-1] */
    int64_t histlen;         /* inputs that every way of filtering may read */
    int64_t hcap;
    int64_t hend;
    int64_t maxpiece;        /* longest piece taken through the levels at once */
    int64_t t;               /* samples taken so far */
    uint8_t synced;          /* 1 when the levels' input spectra follow the stream */
} tlblkpart;

/* New convolver of the M-tap response (M >= 1), its history at level. NULL when h is NULL,
   M < 1 or memory runs out. */
tlblkpart *tlblkpart_new(const double *h, int64_t M, double level);

/* Filters count samples in place: 1, or 0 (nothing done) for a NULL convolver or array or
   count <= 0. */
int64_t tlblkpart_filter(tlblkpart *part, double *samples, int64_t count);

/* Takes count input samples into the history that were filtered elsewhere. */
void tlblkpart_pass(tlblkpart *part, const double *samples, int64_t count);

/* Replaces the response by column 0 of r, a real matrix of M rows: 1, or 0 (nothing changed)
   otherwise. The history is kept. */
int64_t tlblkpart_setresp(tlblkpart *part, tlmx *r);

TL_END_DECLS

#endif
