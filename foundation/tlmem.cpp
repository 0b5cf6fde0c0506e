#include "tlmem.h"

#include <stdint.h>
#include <stdlib.h>

void *tlcalloc(int64_t count, int64_t size)
{
    if (count < 0 || size < 0)
        return NULL;
    if (count == 0 || size == 0) {
        count = 1;
        size = 1;
    }
    if ((uint64_t)count > SIZE_MAX / (uint64_t)size)
        return NULL;
    return calloc((size_t)count, (size_t)size);
}

void tlfree(void *p)
{
    free(p);
}
