/* Plans kept per thread for sizes a thread transforms again and again (the repeated convolutions
   of a tap refinement): the few most recently used plans of each kind, each with a work area of
   two transform arrays, so a repeated size neither plans nor allocates again. */
#include "tlfft.h"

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

    PlanCache() = default;
    PlanCache(const PlanCache &) = delete;
    PlanCache &operator=(const PlanCache &) = delete;
    ~PlanCache()
    {
        for (auto &kind : slot)
            for (Slot &s : kind)
                release(s);
    }
};

thread_local PlanCache cache;

} // namespace

zdfft_plan *tlfft_cachedplan(int64_t n, int64_t cmplx, double **work)
{
    Slot *kind = cache.slot[cmplx ? 1 : 0];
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
