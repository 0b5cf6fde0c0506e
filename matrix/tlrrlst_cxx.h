/* Ring-list pieces shared inside the library and the models: the streaming filters' fast path
   (nothing here is exported). */
#ifndef TLRRLST_CXX_H
#define TLRRLST_CXX_H

#include <stdint.h>
#include "tlrrlst.h"

TL_BEGIN_DECLS

/* Adds count records from consecutive memory (count*m doubles), exactly as count tlrrlist_add
   calls in order would. */
void tlrrlist_addn(tlrrlist *list, const double *records, int64_t count);
/* All n records side by side from the oldest to the newest (n*m doubles), valid until the next
   add; NULL for a NULL list. */
const double *tlrrlist_view(const tlrrlist *list);

TL_END_DECLS

#endif
