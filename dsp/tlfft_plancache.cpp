/* Plans kept per thread for sizes a thread transforms again and again (the repeated convolutions
   of a tap refinement): the few most recently used plans of each kind, each with a work area of
   two transform arrays, so a repeated size neither plans nor allocates again.

   Each thread's cache hangs on a thread key whose destructor releases it when the thread ends.
   (A thread_local object with a destructor would keep a model that used it from being unloaded
   while the thread lives.) When the library is unloaded, the key goes with it and the unloading
   thread's cache is released; a cache of another thread still running is left behind, since no
   destructor may point into code that is gone. */
#include "tlfft.h"
#include "tlfft_internal.h"

#include <pthread.h>

#include <new>

#include "tlmem.h"

namespace {

constexpr int kSlots = 4;

struct Slot {
    zdfft_plan *plan;
    double *work; /* two arrays of the plan's size in doubles (2n complex, n real) */
};

void release(Slot &s)
{
    zdfft_destroy_plan(s.plan);
    tlfree(s.work);
    s = Slot{};
}

struct PlanCache {
    Slot slot[2][kSlots] = {}; /* [complex][most recent first] */
};

void destroy_cache(void *p)
{
    auto *cache = static_cast<PlanCache *>(p);
    if (!cache)
        return;
    for (auto &kind : cache->slot)
        for (Slot &s : kind)
            release(s);
    delete cache;
}

pthread_key_t cache_key;
const bool have_key = pthread_key_create(&cache_key, destroy_cache) == 0;

/* Runs at unload before FFTW releases its own memory (tlzfft.cpp, which goes last). */
__attribute__((destructor(200))) void drop_caches()
{
    if (!have_key)
        return;
    destroy_cache(pthread_getspecific(cache_key));
    pthread_key_delete(cache_key);
}

/* The calling thread's cache, made on first use; NULL when it cannot be made. */
PlanCache *this_thread_cache()
{
    if (!have_key)
        return nullptr;
    auto *cache = static_cast<PlanCache *>(pthread_getspecific(cache_key));
    if (!cache) {
        cache = new (std::nothrow) PlanCache;
        if (cache && pthread_setspecific(cache_key, cache) != 0) {
            delete cache;
            cache = nullptr;
        }
    }
    return cache;
}

} // namespace

zdfft_plan *tlfft_cachedplan(int64_t n, int64_t cmplx, double **work)
{
    PlanCache *cache = this_thread_cache();
    if (!cache)
        return nullptr;
    Slot *kind = cache->slot[cmplx ? 1 : 0];
    int hit = kSlots - 1;
    Slot found{};
    for (int i = 0; i < kSlots; ++i)
        if (kind[i].plan && kind[i].plan->n == n) {
            hit = i;
            found = kind[i];
            break;
        }
    if (!found.plan) {
        found.plan = cmplx ? zfft_create_plan(n) : dfft_create_plan(n);
        found.work = found.plan ? static_cast<double *>(tlcalloc(size_t(cmplx ? 4 : 2) * size_t(n),
                                                                 sizeof(double)))
                                : nullptr;
        if (!found.work) {
            release(found);
            return nullptr;
        }
        release(kind[kSlots - 1]); /* the least recently used one leaves */
    }
    for (int i = hit; i > 0; --i)
        kind[i] = kind[i - 1];
    kind[0] = found;
    if (work)
        *work = found.work;
    return found.plan;
}
