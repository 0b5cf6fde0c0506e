/* Names of the partitioned convolver used only by its own files (and its tests): its records, the
   planner of its shape and costs, the choice of its way call by call, and its spectrum loops. */
#ifndef TLBLKPART_INTERNAL_H
#define TLBLKPART_INTERNAL_H

#include <stdint.h>
#include "tlblkconv.h"
#include "tlblkpart_cxx.h"
#include "tlobj.h"
#include "tlzfft.h"

TL_BEGIN_DECLS

/* ---- Shapes and their costs (tlblkpart_plan.cpp) ------------------------------------------- */

/* The shape the cost model chooses for a response of M taps: levels from tap 0 on, their blocks
   growing from level to level, and up to four overlap-save frame sizes, with the modelled cost
   of a steady stream through the levels and of one frame of each size. */
enum { TLBLKPART_MAXLEVELS = 24, TLBLKPART_MAXFRAMES = 4 };
typedef struct tlblkpart_shape {
    int64_t nlevels;
    int64_t B[TLBLKPART_MAXLEVELS], start[TLBLKPART_MAXLEVELS], K[TLBLKPART_MAXLEVELS];
    uint8_t headfft;                  /* 1 when the first level's blocks go through spectra */
    double level_ns_per_sample;       /* blocks that fall on the levels' grid */
    int64_t nframes;
    double factor[TLBLKPART_MAXFRAMES];   /* block factors of the frames */
    int64_t framesize[TLBLKPART_MAXFRAMES];
} tlblkpart_shape;

/* The shape for M taps: 1, or 0 when M < 1 or memory runs out. */
int64_t tlblkpart_plan(int64_t M, tlblkpart_shape *shape);
/* The levels alone for a first block of B0 (2^a 5^b samples with b <= 3, at least the one
   tlblkpart_plan takes for M; later levels double it): nframes 0. 1, or 0 for other arguments
   or when memory runs out. */
int64_t tlblkpart_plan_from(int64_t M, int64_t B0, tlblkpart_shape *shape);

/* What a set of levels of a shape costs (modelled), beside its shape's level_ns_per_sample. */
typedef struct tlblkpart_cost {
    int64_t first;                 /* first block B0 */
    int64_t head;                  /* taps of the first partition: min(M, B0) */
    uint8_t headfft;               /* 1 when a whole first block goes through its spectra */
    double level_ns_per_sample;    /* calls that are whole blocks of its grid */
    double offgrid_ns_per_sample;  /* other calls, but for the first partition's runs */
    double headrun_ns;             /* the first partition over one run through one transform */
    int64_t direct_max;            /* longest run whose first partition is summed directly */
    double sync_ns;                /* rebuilding its input spectra */
} tlblkpart_cost;

/* Earlier input windows a level of K partitions of B from tap start keeps at a block's start. */
int64_t tlblkpart_earlier_windows(int64_t B, int64_t start, int64_t K);
/* The costs of a set of the shape's levels for a response of M taps. */
void tlblkpart_cost_of(const tlblkpart_shape *shape, int64_t M, tlblkpart_cost *cost);
/* Modelled ns per sample of a steady stream of calls of c samples through a set: on its grid when
   c is a multiple of its first block and the grid is aligned with the calls (or can be moved to
   them); else a call that fits in one run of the first partition costs that run besides the
   blocks' later partitions, and a longer one two partial runs besides whole blocks. */
double tlblkpart_set_ns_per_sample(const tlblkpart_cost *cost, int64_t c, int64_t aligned);
/* Modelled ns of n outputs through one overlap-save frame of N points for M taps: the frame, or
   its outputs summed directly when that is cheaper (as the frame's convolver does). */
double tlblkpart_frame_piece_ns(int64_t N, int64_t M, int64_t n);

/* ---- Records (tlblkpart.cpp) --------------------------------------------------------------- */

/* One level: K partitions of B taps from tap `start` (a multiple of B). Its spectra hold the
   bins 0..B and zero padding up to nbins, the next multiple of 8, in the grouped split form of
   the kernels below (2*nbins doubles each). */
typedef struct tlblkpart_level {
    int64_t B;         /* block and partition length: 2^a 5^b samples, b <= 3 */
    int64_t start;     /* first tap */
    int64_t K;         /* partitions: taps start .. start + K*B - 1 */
    int64_t slots;     /* input spectra kept */
    zdfft_plan *plan;  /* the convolver's real plan of 2B points (shared by its levels of B) */
    double *hspec;     /* owned: K response spectra, scaled by 1/(2B) */
    double *xspec;     /* owned: slots input spectra, the window ending with block j in slot
                          j mod slots */
    double *out;       /* owned, 2B: inverse transform of a sum of products; its upper half is
                          the level's share of the outputs of block yblock */
    const double **terms; /* owned, 2K: the spectra multiplied, input then response */
    int64_t yblock;    /* block `out` belongs to; -1 when none */
    int64_t origin;    /* stream index where block 0 starts */
} tlblkpart_level;

/* One set of levels, the first from tap 0 with block B0. */
typedef struct tlblkpart_set {
    int64_t nlevels;
    tlblkpart_level *levels; /* owned array */
    tlblkpart_cost cost;
} tlblkpart_set;

/* The way a piece of a call goes (tlblkpart_choose), and the rebuild that waits for its payback:
   set `rebuild`'s input spectra are rebuilt at the piece's start (its grid moved there), and the
   way chosen again, once the calls that waited for it have saved its cost, two calls at least:
   while the levels follow the stream, the calls of this length in a row, counting this one, reach
   `payback`; while they are left behind, the savings of the calls since then, of any length,
   reach the set's sync_ns. Until then the way named filters. */
enum { TLBLKPART_LEVELS = 0, TLBLKPART_FRAME = 1 };
#define TLBLKPART_NEVER INT64_MAX
typedef struct tlblkpart_way {
    int64_t kind;      /* TLBLKPART_LEVELS (the set in use) or TLBLKPART_FRAME */
    int64_t index;     /* the set or the frame that filters the piece */
    int64_t piece;     /* samples the way takes */
    double ns;         /* modelled ns of the piece that way */
    int64_t rebuild;   /* the set to rebuild; -1 when none */
    double gain_ns;    /* modelled ns the rebuild saves a call of this length */
    int64_t payback;   /* calls of this length that pay the rebuild back (0: due now);
                          TLBLKPART_NEVER when there is none */
} tlblkpart_way;

struct tlblkpart {
    tlObj hdr;
    int64_t M;               /* taps */
    double *h;               /* owned: the response */
    int64_t ntaps;           /* non-zero taps listed in tapat and tapval */
    int64_t *tapat;          /* owned, M entries, set when the response is summed directly over
                                its non-zero taps (a sparse response: no sets nor frames made):
                                their positions */
    double *tapval;          /* owned, M entries when summed directly: their values */
    int64_t nsets;
    tlblkpart_set *sets;     /* owned array, first blocks ascending */
    int64_t nplans;
    zdfft_plan **plans;      /* owned: one real plan per transform size of the levels */
    double *work;            /* owned scratch of the levels: a window or packed spectrum of 2B
                                points, for the largest B */
    double *acc;             /* owned scratch: one spectrum of the largest level */
    double *run;             /* owned scratch: one spectrum of the largest first level */
    int64_t nframes;
    tlfftblkconv **frames;   /* owned overlap-save convolvers, ascending size */
    double *hist;            /* owned: hcap doubles of inputs, the newest at hist[hend-1] */
    int64_t histlen;         /* inputs that every way of filtering may read */
    int64_t hcap;
    int64_t hend;
    int64_t maxpiece;        /* longest piece taken through the levels at once */
    int64_t t;               /* samples taken so far */
    int64_t inuse;           /* the set whose input spectra follow the stream */
    uint8_t synced;          /* 1 when they do */
    int64_t runcount;        /* the length of the calls in a row so far, and how many */
    int64_t runcalls;
    double behind_ns;        /* the savings a rebuild would have made over the calls since the
                                levels were left behind, and how many calls */
    int64_t behind_calls;
    int64_t rebuilds;        /* input spectra rebuilt so far (a count for the tests) */
    /* The last choice, for its count and the state it was made in. */
    int64_t waycount;
    uint8_t waywhole;
    uint8_t waysynced;
    int64_t wayinuse;
    uint8_t wayaligned;      /* tlblkpart_aligned then, or 2 when the way holds for either */
    tlblkpart_way way;
};

/* ---- The choice (tlblkpart_choose.cpp) ----------------------------------------------------- */

/* The way (modelled cheapest for the whole call) of the next piece of a call with count samples
   left, `whole` 1 when the piece is the call's first (count its length), and the rebuild that
   pays back over calls of that length, from the state of the convolver: which set's input
   spectra follow the stream, and whether the next sample starts a block of that set's grid.
   Depends on nothing else and changes nothing. */
tlblkpart_way tlblkpart_choose(const tlblkpart *part, int64_t count, int64_t whole);

/* ---- The grid of the levels' blocks (tlblkpart.cpp) ---------------------------------------- */

/* 1 when the next sample starts a block of the first level of the set in use. */
int64_t tlblkpart_aligned(const tlblkpart *part);
/* a / b rounded toward minus infinity (b > 0). */
int64_t tlblkpart_floor_div(int64_t a, int64_t b);
/* The block of a level that holds stream index tau, and tau's offset in it. */
int64_t tlblkpart_block_of(const tlblkpart_level *lv, int64_t tau);
int64_t tlblkpart_offset_of(const tlblkpart_level *lv, int64_t tau);

/* ---- Spectrum loops (tlblkpart_kernels.cpp) ------------------------------------------------ */

/* Spectra of a 2B-point real transform, packed as the plan layer packs them, to the grouped
   split form of nbins bins (a multiple of 8; group g holds the real parts of bins 8g..8g+7, then
   their imaginary parts) and back; acc = sum over k < K of x[k] * h[k], bin by bin; out[j] +=
   in[j]; the direct sum over a sparse response's taps. */
void tlblkpart_unpack(const double *packed, double *split, int64_t B, int64_t nbins);
void tlblkpart_pack(const double *split, double *packed, int64_t B);
void tlblkpart_macsum(double *acc, const double *const *x, const double *const *h, int64_t K,
                      int64_t nbins);
void tlblkpart_addto(double *out, const double *in, int64_t n);
/* out[i] = sum over j < ntaps of val[j] * x[i - at[j]], i = 0..n-1 (x readable from index
   -max(at)). */
void tlblkpart_sparse(const int64_t *at, const double *val, int64_t ntaps, const double *x,
                      double *out, int64_t n);

TL_END_DECLS

#endif
