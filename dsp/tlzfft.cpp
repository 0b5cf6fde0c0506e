/* FFT plans over FFTW: every FFTW call of the library lives in this file.
 *
 * A complex plan holds one out-of-place FFTW plan per direction, which writes into the second
 * half of the workspace (FFTW runs in-place complex transforms of most sizes through a buffer it
 * allocates at each execution, and aborts when it gets none); a real plan an r2c and a c2r plan,
 * whose half spectrum [X0, 0, Re X1, Im X1, ...] is the packed form shifted by one double, so
 * packing is one copy. FFTW's plans (the engines) are made once per kind and size and shared by
 * every plan record of the process: planning and releasing run under one lock (FFTW's planner is
 * not thread-safe, its execution is), an engine is counted by its users, and an engine nobody
 * uses is kept for a later plan of its size (up to TLZFFT_IDLE_ENGINES of them) until the library
 * is unloaded. Each record has its own aligned workspace, and engines only ever run on the arrays
 * they are given (FFTW's new-array execution), so records that share an engine may run on
 * different threads. Arrays whose alignment differs from the workspace's go through it. Before
 * the first real plan of a size the block convolver uses, the planner takes the wisdom made for
 * those sizes at build time, so that their plans skip the planner's search (wisdom that does not
 * fit the processor is dropped by FFTW, which then plans as without it). The engines made and the
 * wisdom imports are counted under the same lock (tlzfft_counters).
 */
#include "tlzfft.h"

#include <fftw3.h>

#include <climits>
#include <cstring>
#include <mutex>

#include "tlmem.h"
#include "tlmem_cxx.h"
#include "tlzfft_internal.h"

namespace {

std::mutex planner_lock;

/* The FFTW plans of one kind and size, shared by every plan record of that kind and size. */
struct Engines {
    int64_t n;
    uint8_t iscmplx;
    fftw_plan fwd, bwd;
    int64_t users;
    Engines *next;
};

/* Every engine pair made, under planner_lock, and what was done (tlzfft_counters). */
Engines *engines = nullptr;
int idle_engines = 0;
bool wisdom_taken = false;
tlzfft_counts counts = {0, 0};

void destroy_engines(Engines *e)
{
    if (e->fwd)
        fftw_destroy_plan(e->fwd);
    if (e->bwd)
        fftw_destroy_plan(e->bwd);
    tlfree(e);
}

/* When the library is unloaded (a host's dlclose of a model, or the end of the process), the
   engines, FFTW's planner and everything it keeps go with it. Runs after every other release of
   plans. */
__attribute__((destructor(101))) void release_fftw()
{
    std::lock_guard<std::mutex> hold(planner_lock);
    while (engines) {
        Engines *next = engines->next;
        destroy_engines(engines);
        engines = next;
    }
    idle_engines = 0;
    wisdom_taken = false;
    fftw_cleanup();
}

/* Offset in doubles of the real scratch inside a real plan's workspace: past the n/2+1 complex
   half spectrum, rounded up to a 64-byte boundary. */
int64_t real_scratch_offset(int64_t n)
{
    return ((n / 2 + 1) * 2 + 7) & ~int64_t{7};
}

/* Offset in doubles of a complex plan's output inside its workspace: past its n complex inputs,
   rounded up to a 64-byte boundary. */
int64_t complex_output_offset(int64_t n)
{
    return (2 * n + 7) & ~int64_t{7};
}

bool aligned_like_workspace(const double *p)
{
    return fftw_alignment_of(const_cast<double *>(p)) == 0;
}

/* Allocates the plan record and its zeroed, aligned workspace; NULL for sizes FFTW cannot take
   and when memory runs out (a shortage then noted). */
zdfft_plan *new_plan(int64_t n, uint8_t iscmplx)
{
    if (n < 1 || n > INT_MAX)
        return nullptr;
    auto *plan = static_cast<zdfft_plan *>(tlcalloc(1, sizeof(zdfft_plan)));
    if (!plan)
        return nullptr;
    plan->n = n;
    plan->iscmplx = iscmplx;
    plan->lensave = iscmplx ? 4 * n + 16 : 2 * n + 16;
    plan->wsave = static_cast<double *>(fftw_malloc(sizeof(double) * plan->lensave));
    if (!plan->wsave) {
        tlmem_noteshortage();
        tlfree(plan);
        return nullptr;
    }
    std::memset(plan->wsave, 0, sizeof(double) * plan->lensave);
    return plan;
}

/* Before the first real plan of a size the built wisdom holds, the planner takes it (once: FFTW
   checks a text of wisdom against all its algorithms, which costs as much as a few plans from
   wisdom). Called under planner_lock. */
void take_wisdom(int64_t n)
{
    if (wisdom_taken)
        return;
    for (const int64_t *size = tlzfft_built_sizes; *size; ++size)
        if (*size == n) {
            if (fftw_import_wisdom_from_string(tlzfft_built_wisdom))
                ++counts.wisdom_imports;
            wisdom_taken = true;
            return;
        }
}

/* New engines of the plan's kind and size, planned on its workspace (which they never use again:
   every execution names its arrays). Called under planner_lock. */
Engines *make_engines(const zdfft_plan *plan)
{
    auto *e = static_cast<Engines *>(tlcalloc(1, sizeof(Engines)));
    if (!e)
        return nullptr;
    e->n = plan->n;
    e->iscmplx = plan->iscmplx;
    const int n = static_cast<int>(plan->n);
    double *ws = plan->wsave;
    auto *c = reinterpret_cast<fftw_complex *>(ws);
    if (plan->iscmplx) {
        auto *out = reinterpret_cast<fftw_complex *>(ws + complex_output_offset(plan->n));
        e->fwd = fftw_plan_dft_1d(n, c, out, FFTW_FORWARD, FFTW_ESTIMATE);
        e->bwd = fftw_plan_dft_1d(n, c, out, FFTW_BACKWARD, FFTW_ESTIMATE);
    } else {
        double *r = ws + real_scratch_offset(plan->n);
        e->fwd = fftw_plan_dft_r2c_1d(n, r, c, FFTW_ESTIMATE);
        e->bwd = fftw_plan_dft_c2r_1d(n, c, r, FFTW_ESTIMATE);
    }
    if (!e->fwd || !e->bwd) {
        destroy_engines(e);
        return nullptr;
    }
    ++counts.engines_made;
    return e;
}

/* The shared engines of the plan's kind and size, made when there are none; NULL when they
   cannot be made. */
Engines *take_engines(const zdfft_plan *plan)
{
    std::lock_guard<std::mutex> hold(planner_lock);
    for (Engines *e = engines; e; e = e->next)
        if (e->n == plan->n && e->iscmplx == plan->iscmplx) {
            if (e->users++ == 0)
                --idle_engines;
            return e;
        }
    if (!plan->iscmplx)
        take_wisdom(plan->n);
    Engines *e = make_engines(plan);
    if (!e)
        return nullptr;
    e->users = 1;
    e->next = engines;
    engines = e;
    return e;
}

/* One user less; engines nobody uses beyond TLZFFT_IDLE_ENGINES are destroyed. */
void drop_engines(Engines *e)
{
    std::lock_guard<std::mutex> hold(planner_lock);
    if (--e->users > 0)
        return;
    if (idle_engines < TLZFFT_IDLE_ENGINES) {
        ++idle_engines;
        return;
    }
    for (Engines **at = &engines; *at; at = &(*at)->next)
        if (*at == e) {
            *at = e->next;
            break;
        }
    destroy_engines(e);
}

zdfft_plan *create_plan(int64_t n, uint8_t iscmplx)
{
    zdfft_plan *plan = new_plan(n, iscmplx);
    if (!plan)
        return nullptr;
    Engines *e = take_engines(plan);
    if (!e) {
        zdfft_destroy_plan(plan);
        return nullptr;
    }
    plan->fwd = e->fwd;
    plan->bwd = e->bwd;
    plan->engines = e;
    return plan;
}

/* Complex transform of 2n doubles in place: into the workspace's output, then copied back. */
void complex_transform(zdfft_plan *plan, double *a, int direction)
{
    auto *engine = static_cast<fftw_plan>(direction > 0 ? plan->fwd : plan->bwd);
    const size_t bytes = sizeof(double) * 2 * plan->n;
    double *in = aligned_like_workspace(a) ? a : plan->wsave;
    double *out = plan->wsave + complex_output_offset(plan->n);
    if (in != a)
        std::memcpy(in, a, bytes);
    fftw_execute_dft(engine, reinterpret_cast<fftw_complex *>(in),
                     reinterpret_cast<fftw_complex *>(out));
    std::memcpy(a, out, bytes);
}

/* Forward real transform of n doubles from src into FFTPACK packing at dst (src may be dst). */
void real_forward(zdfft_plan *plan, const double *src, double *dst)
{
    const int64_t n = plan->n;
    double *half = plan->wsave;
    double *scratch = plan->wsave + real_scratch_offset(n);
    auto *engine = static_cast<fftw_plan>(plan->fwd);
    auto *c = reinterpret_cast<fftw_complex *>(half);
    if (!aligned_like_workspace(src)) {
        std::memcpy(scratch, src, sizeof(double) * n);
        src = scratch;
    }
    fftw_execute_dft_r2c(engine, const_cast<double *>(src), c);
    dst[0] = half[0];
    std::memcpy(dst + 1, half + 2, sizeof(double) * (n - 1));
}

/* Backward real transform of the FFTPACK packing at src into n doubles at dst (src may be
   dst). Im X0 and, for even n, Im X(n/2) are taken as 0. */
void real_backward(zdfft_plan *plan, const double *src, double *dst)
{
    const int64_t n = plan->n;
    double *half = plan->wsave;
    double *scratch = plan->wsave + real_scratch_offset(n);
    auto *engine = static_cast<fftw_plan>(plan->bwd);
    auto *c = reinterpret_cast<fftw_complex *>(half);
    half[0] = src[0];
    half[1] = 0.0;
    std::memcpy(half + 2, src + 1, sizeof(double) * (n - 1));
    if (n % 2 == 0)
        half[n + 1] = 0.0;
    if (aligned_like_workspace(dst)) {
        fftw_execute_dft_c2r(engine, c, dst);
    } else {
        fftw_execute_dft_c2r(engine, c, scratch);
        std::memcpy(dst, scratch, sizeof(double) * n);
    }
}

} // namespace

extern "C" {

tlzfft_counts tlzfft_counters(void)
{
    std::lock_guard<std::mutex> hold(planner_lock);
    return counts;
}

TLAPI zdfft_plan *zfft_create_plan(int64_t n)
{
    return create_plan(n, 1);
}

TLAPI zdfft_plan *dfft_create_plan(int64_t n)
{
    return create_plan(n, 0);
}

TLAPI void zdfft_destroy_plan(zdfft_plan *plan)
{
    if (!plan)
        return;
    if (plan->engines)
        drop_engines(static_cast<Engines *>(plan->engines));
    fftw_free(plan->wsave);
    tlfree(plan);
}

TLAPI void zdfft(zdfft_plan *plan, double *array, int direction)
{
    zdfft2(plan, array, array, direction);
}

TLAPI void zdfft2(zdfft_plan *plan, const double *source, double *destination, int direction)
{
    if (!plan || !source || !destination)
        return;
    if (plan->iscmplx) {
        if (source != destination)
            std::memmove(destination, source, sizeof(double) * 2 * plan->n);
        complex_transform(plan, destination, direction);
    } else if (direction > 0) {
        real_forward(plan, source, destination);
    } else {
        real_backward(plan, source, destination);
    }
}

} // extern "C"
