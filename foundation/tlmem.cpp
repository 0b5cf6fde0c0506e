#include "tlmem.h"
#include "tlmem_cxx.h"
#include "tlmem_internal.h"

#include <stdint.h>
#include <stdlib.h>

#include <atomic>

namespace {
/* Allocations left before the one that fails; 0: none fails. */
std::atomic<int64_t> g_fail_countdown{0};
/* Memory shortages met by this thread. */
thread_local int64_t g_shortages = 0;
} // namespace

int64_t tlmem_shortages(void)
{
    return g_shortages;
}

void tlmem_noteshortage(void)
{
    ++g_shortages;
}

void tlmem_failafter(int64_t k)
{
    g_fail_countdown.store(k > 0 ? k : 0, std::memory_order_relaxed);
}

int64_t tlmem_failleft(void)
{
    return g_fail_countdown.load(std::memory_order_relaxed);
}

int64_t tlmem_failnow(void)
{
    if (g_fail_countdown.load(std::memory_order_relaxed) == 0)
        return 0;
    return g_fail_countdown.fetch_sub(1, std::memory_order_relaxed) == 1 ? 1 : 0;
}

void *tlcalloc(int64_t count, int64_t size)
{
    if (count < 0 || size < 0)
        return NULL;
    if (count == 0 || size == 0) {
        count = 1;
        size = 1;
    }
    void *p = NULL;
    if ((uint64_t)count <= SIZE_MAX / (uint64_t)size && !tlmem_failnow())
        p = calloc((size_t)count, (size_t)size);
    if (!p)
        tlmem_noteshortage();
    return p;
}

void tlfree(void *p)
{
    free(p);
}
