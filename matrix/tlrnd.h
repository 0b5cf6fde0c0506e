/* The three process-wide random generators and their shared seed. Their state is process-wide
   and not guarded: one caller at a time. Code that must be reproducible or run in parallel uses
   the random-number objects of tlrndobj.h instead (the models use nothing else).

   Seeds: a negative seed (re)starts a generator from it; a generator sets the seed to 1 once it
   has started, so that later calls continue its sequence. */
#ifndef TLRND_H
#define TLRND_H

#include <stdint.h>
#include "tlexport.h"

TL_BEGIN_DECLS

/* A process-wide generator, called with the address of its seed. */
typedef double (*tlrndSeededFn)(int64_t *seed);

/* rand() / RAND_MAX, after srand(seed) when the seed is negative. -1 for a NULL seed. */
TLAPI double tlrans(int64_t *seed);
/* A uniform in [0, 1) from a 97-entry shuffle over rand(), started (srand(seed), 97 values
   discarded, the table filled) on first use or with a negative seed. -1 for a NULL seed. */
TLAPI double tlran0(int64_t *seed);
/* A uniform in [0, 1] from the process-wide subtractive generator (tlrndobj.h describes the
   method). -1 for a NULL seed. */
TLAPI double tlran3(int64_t *seed);
/* The generator's next number with the shared seed (initially -1): when the generator differs
   from the previous call's, it is first drawn once and the shared seed becomes trunc(1e8 * u).
   -1 for a NULL generator. */
TLAPI double tlranseed(tlrndSeededFn generator);

TL_END_DECLS

#endif
