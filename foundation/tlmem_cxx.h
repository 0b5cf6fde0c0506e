/* Memory bookkeeping shared inside the library and the models (nothing here is exported). */
#ifndef TLMEM_CXX_H
#define TLMEM_CXX_H

#include <stdint.h>
#include "tlexport.h"

TL_BEGIN_DECLS

/* Memory shortages met by the calling thread: allocations tlcalloc could not make, and bodies that
   tl::guarded ended by an exception. A caller that gets a failure it would otherwise take for a
   property of its data (a singular matrix) compares the count before and after. tlmem_noteshortage
   counts one. */
int64_t tlmem_shortages(void);
void tlmem_noteshortage(void);

TL_END_DECLS

#endif
