/* Allocation wrappers used by every module. */
#ifndef TLMEM_H
#define TLMEM_H

#include <stdint.h>
#include "tlexport.h"

TL_BEGIN_DECLS

/* count * size zeroed bytes; NULL when memory runs out or the request is negative or overflows. */
TLAPI void *tlcalloc(int64_t count, int64_t size);
/* Releases memory from tlcalloc; NULL is ignored. */
TLAPI void tlfree(void *p);

/* Allocation-failure testing, library-internal (not exported): after tlmem_failafter(k), k >= 1,
   the k-th allocation from then on fails (tlcalloc gives NULL) and the countdown ends; 0 ends it
   at once. tlmem_failnow counts one allocation and says (1) whether it is the one to fail: a
   test program routes its own operator new through it too. tlmem_failleft: the allocations left
   up to the failing one, 0 when none will fail. Off unless a test arms it. */
void tlmem_failafter(int64_t k);
int64_t tlmem_failnow(void);
int64_t tlmem_failleft(void);

/* Memory shortages met by the calling thread, library-internal (not exported): allocations
   tlcalloc could not make, and bodies that tl::guarded ended by an exception. A caller that gets
   a failure it would otherwise take for a property of its data (a singular matrix) compares the
   count before and after. tlmem_noteshortage counts one. */
int64_t tlmem_shortages(void);
void tlmem_noteshortage(void);

/* Tracked allocation, library-internal (not exported): galloc's blocks are counted, with their
   sizes, until gfree releases them. No path of the models allocates through them; they stay as
   the entry points of the tracking table that tlmemsize, tlmemnetalloc and tlmemreset report. */
void *galloc(int64_t count, int64_t size);
void gfree(void *p);

/* Bytes held by tracked blocks; 0 before the first tracked allocation. */
TLAPI int64_t tlmemsize(void);
/* Sets the mark to the bytes held now. */
TLAPI void tlmemreset(void);
/* Bytes held now minus the mark. */
TLAPI int64_t tlmemnetalloc(void);

TL_END_DECLS

#endif
