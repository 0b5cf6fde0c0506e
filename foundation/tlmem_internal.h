/* tlmem module-internal declarations (not exported): the allocation-failure countdown of
   tlmem.cpp, armed by the test programs, and the tracked allocation of tlmem_track.cpp. */
#ifndef TLMEM_INTERNAL_H
#define TLMEM_INTERNAL_H

#include <stdint.h>
#include "tlexport.h"

TL_BEGIN_DECLS

/* Allocation-failure testing: after tlmem_failafter(k), k >= 1, the k-th allocation from then on
   fails (tlcalloc gives NULL) and the countdown ends; 0 ends it at once. tlmem_failnow counts one
   allocation and says (1) whether it is the one to fail: a test program routes its own operator
   new through it too. tlmem_failleft: the allocations left up to the failing one, 0 when none will
   fail. Off unless a test arms it. */
void tlmem_failafter(int64_t k);
int64_t tlmem_failnow(void);
int64_t tlmem_failleft(void);

/* Tracked allocation: galloc's blocks are counted, with their sizes, until gfree releases them.
   No path of the models allocates through them; they stay as the entry points of the tracking
   table that tlmemsize, tlmemnetalloc and tlmemreset report. */
void *galloc(int64_t count, int64_t size);
void gfree(void *p);

TL_END_DECLS

#endif
