/* FFE refinement: a small randomised coordinate search that improves a tap column under its tap
   limits, minimising the share of ISI in the equalised response.

   The objective J of a tap column (in [0, 1], lower is better) is measured on the impulse
   normalised as (x - x0) / xe (x0 its first sample, xe its peak: the minimum when
   |minimum| > |maximum|, else the maximum): the first npre taps filter it forward, any further
   taps as feedback, taps k samples apart; with h > 1 the result becomes its pulse response over h
   samples; with main and ISI its energies (deviations from the first sample raised to p, the main
   window h/2 samples either side of the peak), J = ISI g / (ISI g + main f).

   A search starts from given or random taps and sweeps the taps one at a time, each a Newton step
   toward J = 0 on a finite-difference derivative, bounded by `step`; a trial that is strictly
   better becomes the best, a trial that ties the best exactly (from the second sweep on) is
   retried once with a random step. Taps are handled relative to the limits divided by their peak
   entry, and every trial is limited by tlpda_lffelmtcoeff. The random numbers come from counter
   generators made inside the call, so the same input gives the same taps, bit for bit, on every
   machine and in any thread.

   Names: the entry points and the search's steps in ffenl.cpp (norm, normlffe, getfilt,
   getnoise, getnoise2, getjac, getrndcoeff, getcoeff2varcoeff, getvarcoeff2coeff) keep the names
   the model's design fixes; the file's other helpers say what they do. */
#ifndef FFENL_H
#define FFENL_H

#include <stdint.h>
#include "tlexport.h"
#include "tlmx.h"
#include "tlrndobj.h"

TL_BEGIN_DECLS

/* Largest number of sweeps of one search and of random starts of a refinement; larger requests
   are cut to these. */
#define FFENL_MAX_SWEEPS 1000
#define FFENL_MAX_STARTS 1000

/* The transmitter's refinement: ffenl_opt_rnd(imp, lffe, taps, k, 0, 0, p, 1, 1, h), that is
   a search from the taps and two random starts drawn from tlcrndobj(0). */
TLAPI tlmx *ffenl_refine(tlmx *imp, tlmx *lffe, tlmx *taps, int64_t k, int64_t h, double p);

/* The best of a search from the given taps (when given) and nrnd searches from random starts
   (nrnd <= 0: 2), all with 20 sweeps and step |min L| / 10, L the limits over their peak entry;
   the random starts share one generator tlcrndobj(seed). A random start replaces the result only
   when its objective is strictly smaller in magnitude (without given taps the first random start
   is the first result). New tap column in the units of L, or NULL as ffenl_opt (also when any of
   the searches fails). */
TLAPI tlmx *ffenl_opt_rnd(tlmx *imp, tlmx *lffe, tlmx *taps, int64_t k, int64_t nrnd,
                          int64_t seed, double p, double f, double g, int64_t h);

/* One search. Defaults: f or g of 0 become 1, p <= 0 becomes 1, step <= 0 becomes 0.1,
   nsweep <= 0 becomes 20, npre <= 0 becomes the number of limits.
   Start: random taps from `generator` when given (each limit a < 1 replaced by a uniform value
   in [a, 0] for a < 0, in [-a, a] otherwise, one draw per replaced limit in row order, limits of
   1 or more kept without a draw); else the given taps over the limits' peak entry, limited; else
   the normalised limits themselves.
   New tap column of as many rows as limits, in the units of the normalised limits, and the best
   objective through J when given. NULL (J untouched) for a missing impulse or limit column,
   npre above the number of limits, given taps whose rows differ from the limits', k < 0, h < 1,
   p, f, g or step not finite, an impulse holding a sample that is not finite, an impulse or
   limit column whose peak is 0 or not finite, a start that is not finite or all zero, an
   objective that is 0 / 0 at every point tried (an impulse without deviation from its first
   sample, such as a constant one), or when memory runs out. */
TLAPI tlmx *ffenl_opt(tlmx *imp, tlmx *lffe, tlmx *taps, int64_t k, int64_t npre, int64_t nsweep,
                      double step, double p, double f, double g, double *J, tlrndobj *generator,
                      int64_t h);

TL_END_DECLS

#endif
