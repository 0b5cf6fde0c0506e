/* Names of the partitioned convolver used only by its own files (and its tests). */
#ifndef TLBLKPART_INTERNAL_H
#define TLBLKPART_INTERNAL_H

#include <stdint.h>
#include "tlexport.h"

TL_BEGIN_DECLS

/* tlblkpart_plan.cpp: the shape the cost model chooses for a response of M taps: levels from tap
   0 on, their blocks growing from level to level, and up to three frame sizes (block factors of
   the overlap-save convolver), with the modelled ns per sample of the levels and ns per frame.
   1, or 0 when M < 1 or memory runs out. */
enum { TLBLKPART_MAXLEVELS = 24, TLBLKPART_MAXFRAMES = 3 };
typedef struct tlblkpart_shape {
    int64_t nlevels;
    int64_t B[TLBLKPART_MAXLEVELS], start[TLBLKPART_MAXLEVELS], K[TLBLKPART_MAXLEVELS];
    uint8_t headfft;
    double levelcost;
    int64_t nframes;
    double factor[TLBLKPART_MAXFRAMES];
    int64_t framesize[TLBLKPART_MAXFRAMES];
    double framecost[TLBLKPART_MAXFRAMES];
} tlblkpart_shape;
int64_t tlblkpart_plan(int64_t M, tlblkpart_shape *shape);
/* The levels alone for a first block of B0 (2^a 5^b samples with b <= 3, at least the one
   tlblkpart_plan takes for M; later levels double it): nframes 0. 1, or 0 for other arguments
   or when memory runs out. */
int64_t tlblkpart_plan_from(int64_t M, int64_t B0, tlblkpart_shape *shape);
/* Modelled ns: one block of a level of K partitions of B; n outputs of `taps` taps summed
   directly; the spectrum of one window of 2B samples. */
double tlblkpart_block_ns(int64_t B, int64_t K);
double tlblkpart_direct_ns(int64_t taps, int64_t n);
double tlblkpart_window_ns(int64_t B);

/* tlblkpart_kernels.cpp: spectra of a 2B-point real transform, packed as the plan layer packs
   them, to the grouped split form of nbins bins (a multiple of 8; group g holds the real parts of
   bins 8g..8g+7, then their imaginary parts) and back; acc = sum over k < K of x[k] * h[k], bin
   by bin; out[j] += in[j]. */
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
