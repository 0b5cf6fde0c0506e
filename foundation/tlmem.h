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

/* Bytes held by tracked blocks; 0 before the first tracked allocation. */
TLAPI int64_t tlmemsize(void);
/* Sets the mark to the bytes held now. */
TLAPI void tlmemreset(void);
/* Bytes held now minus the mark. */
TLAPI int64_t tlmemnetalloc(void);

TL_END_DECLS

#endif
