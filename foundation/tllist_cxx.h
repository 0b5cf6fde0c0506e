/* List pieces shared inside the library (nothing here is exported). */
#ifndef TLLIST_CXX_H
#define TLLIST_CXX_H

#include <stdint.h>
#include "tllist.h"

TL_BEGIN_DECLS

/* Pointer compare: 0 for the same pointer, +1 when a is the higher address, else -1. */
int64_t tlListPtrCompare(void *a, void *b);

TL_END_DECLS

#endif
