#include "tlmem.h"
#include "tlmem_cxx.h"
#include "tlmem_internal.h"

#include <stdint.h>
#include <stdlib.h>

#include <atomic>

#ifndef _WIN32
#include <pthread.h>
#endif

namespace {
/* Allocations left before the one that fails; 0: none fails. */
std::atomic<int64_t> g_fail_countdown{0};

#ifdef _WIN32
/* Memory shortages met by this thread. */
thread_local int64_t g_shortages = 0;

int64_t shortages()
{
    return g_shortages;
}

void add_shortage()
{
    ++g_shortages;
}
#else
/* Memory shortages met by this thread, as the value of a thread-specific key (the count itself,
   not a pointer to it). Not a thread_local: the C library allocates a loaded library's
   thread-local block at its first use in each thread and ends the process when it cannot, and
   placing it when the library is loaded (initial-exec) takes static thread-local space that
   libraries unloaded out of order never give back. A key's value lives in the thread itself
   (among its first 32 keys; beyond, a setting that finds no memory is lost, never fatal). The
   key is made when the library is loaded and deleted when it is unloaded. */
pthread_key_t g_shortage_key;
bool g_have_key = false;

__attribute__((constructor(101))) void make_shortage_key()
{
    g_have_key = pthread_key_create(&g_shortage_key, nullptr) == 0;
}

__attribute__((destructor(101))) void delete_shortage_key()
{
    if (g_have_key)
        pthread_key_delete(g_shortage_key);
    g_have_key = false;
}

int64_t shortages()
{
    return g_have_key ? static_cast<int64_t>(
                            reinterpret_cast<uintptr_t>(pthread_getspecific(g_shortage_key)))
                      : 0;
}

void add_shortage()
{
    if (g_have_key)
        pthread_setspecific(g_shortage_key,
                            reinterpret_cast<void *>(static_cast<uintptr_t>(shortages()) + 1));
}
#endif
} // namespace

int64_t tlmem_shortages(void)
{
    return shortages();
}

void tlmem_noteshortage(void)
{
    add_shortage();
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
