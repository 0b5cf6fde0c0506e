/* Partitioned convolver: the streaming block filter's engine. Filters a stream delivered in
 * pieces of any length with a fixed FIR response of M taps, in place and without delay, as if
 * the stream had stood at a starting level forever; its cost per sample barely depends on the
 * length of the pieces.
 *
 * A response whose non-zero taps are few (an FFE's taps a bit apart) is summed directly over them,
 * with no transform: its convolver makes no sets of levels and no frames. Otherwise, two ways
 * through, chosen per piece by a fixed cost model (so the same stream cut the same way always
 * takes the same way, and gives the same outputs to the bit):
 * - Levels, for short pieces: the response is cut into partitions grouped in levels whose block
 *   size B grows from level to level. Each level keeps the spectra of its last input windows (2B
 *   samples ending on a block boundary) and, once per block of B samples, multiplies them with
 *   its partitions' spectra and transforms the sum back, which gives that level's share of the
 *   block's outputs. A later level starts at a tap m*B >= B, so it needs only inputs at least B
 *   samples old and its share of a block is ready when the block starts. The first level's first
 *   partition is taken with the rest of a whole block when a piece covers one; over any other
 *   run of up to B+1 samples it is summed directly or through one transform of the run's window.
 *   Several sets of levels are kept, their first blocks 64, 128, ... samples (longer for very long
 *   responses), 100, and 125, 250, ... samples: each call of the filter takes the set
 *   whose blocks suit its length best, so that common block lengths are whole blocks of one.
 * - Frames, for long pieces: plain overlap-save frames of up to three power-of-two sizes.
 * Blocks are counted from a stream index of the set's own (its origin), so that a set can take a
 * host's blocks whole wherever they fall. A set's input spectra are rebuilt from the history
 * (and its origin moved to the piece at hand) when it takes over from another set or from the
 * frames, or when the host's blocks fall off its grid; rebuilds that are not due are made only
 * when they pay for themselves or when the work since the last one is many times their cost, so
 * that no schedule of blocks makes them a large part of the work.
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
   bins 0..B and zero padding up to nbins, the next multiple of 8, in the grouped split form of
   the kernels below (2*nbins doubles each). */
typedef struct tlblkpart_level {
    int64_t B;         /* block and partition length: 2^a 5^b samples, b <= 3 */
    int shift;         /* log2 B when B is a power of two, else -1 */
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
    double *run;       /* one spectrum, first level only: the window of a run (else NULL) */
    const double **terms; /* 2K: the spectra multiplied, input then response */
    int64_t yblock;    /* block y belongs to; -1 when none */
    int64_t origin;    /* stream index where block 0 starts */
} tlblkpart_level;

/* One set of levels, the first from tap 0 with block B0. */
typedef struct tlblkpart_set {
    int64_t first;           /* first block: levels[0].B */
    int64_t nlevels;
    tlblkpart_level *levels; /* owned array */
    int64_t head;            /* taps of the first partition: min(M, B0) */
    uint8_t headfft;         /* 1 when a whole first-level block is cheaper through its spectra */
    double levelcost;        /* modelled ns per sample of blocks that fall on its grid */
    double offgrid;          /* the same for other pieces, but for the first partition's runs */
    double runcost;          /* modelled ns of the first partition over a run by its transform */
    int64_t directmax;       /* longest run whose first partition is summed directly */
    double synccost;         /* modelled ns of rebuilding its input spectra */
} tlblkpart_set;

typedef struct tlblkpart {
    tlObj hdr;
    int64_t M;               /* taps */
    double *h;               /* owned: the response */
    int64_t nsets;
    tlblkpart_set *sets;     /* owned array, first blocks ascending */
    int64_t set;             /* the set in use */
    int64_t ntaps;           /* non-zero taps when they are summed directly, no sets nor frames
                                made (a sparse response); 0 otherwise */
    int64_t *tapat;          /* owned, M entries when summed directly: their positions */
    double *tapval;          /* owned, M entries when summed directly: their values */
    int64_t nframes;
    tlfftblkconv **frames;   /* owned overlap-save convolvers, ascending size */
    double *framecost;       /* modelled ns of one frame of each */
    double *hist;            /* owned: hcap doubles of inputs, the newest at hist[hend-1] */
    int64_t histlen;         /* inputs that every way of filtering may read */
    int64_t hcap;
    int64_t hend;
    int64_t maxpiece;        /* longest piece taken through the levels at once */
    int64_t t;               /* samples taken so far */
    uint8_t synced;          /* 1 when the set in use's input spectra follow the stream */
    double credit;           /* modelled ns of work since the last rebuild that was not due */
    int64_t lastcount;       /* the call length whose best set is `best` (0 none) */
    int64_t best;
    uint8_t bestgrid;        /* 1 when calls of lastcount are whole blocks of `best` */
    double bestns;           /* set_ns of `best` for calls of lastcount */
    int64_t waycount;        /* the call length whose way is `way` and piece `waypiece` (0 none), */
    uint8_t waysynced;       /* chosen with the levels synced or not */
    int64_t way;
    int64_t waypiece;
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
