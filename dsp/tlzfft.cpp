/* FFT plans over FFTW: every FFTW call of the library lives in this file.
 *
 * A complex plan holds one in-place FFTW plan per direction, made on its own aligned workspace.
 * A real plan holds an r2c and a c2r plan; the r2c half spectrum [X0, 0, Re X1, Im X1, ...] is
 * the packed form shifted by one double, so packing is one copy. Arrays whose alignment differs
 * from the workspace's go through the workspace (FFTW's new-array execution needs equal
 * alignment). Planning and plan release run under one lock: FFTW's planner is not thread-safe,
 * its execution is.
 */
#include "tlzfft.h"

#include <fftw3.h>

#include <climits>
#include <cstring>
#include <mutex>

#include "tlmem.h"

namespace {

std::mutex planner_lock;

/* When the library is unloaded (a host's dlclose of a model, or the end of the process), FFTW's
   planner and everything it keeps go with it. Runs after every other release of plans. */
__attribute__((destructor(101))) void release_fftw()
{
    std::lock_guard<std::mutex> hold(planner_lock);
    fftw_cleanup();
}

/* Offset in doubles of the real scratch inside a real plan's workspace: past the n/2+1 complex
   half spectrum, rounded up to a 64-byte boundary. */
int64_t real_scratch_offset(int64_t n)
{
    return ((n / 2 + 1) * 2 + 7) & ~int64_t{7};
}

bool aligned_like_workspace(const double *p)
{
    return fftw_alignment_of(const_cast<double *>(p)) == 0;
}

/* Allocates the plan record and its zeroed, aligned workspace; NULL for sizes FFTW cannot take. */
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
        tlfree(plan);
        return nullptr;
    }
    std::memset(plan->wsave, 0, sizeof(double) * plan->lensave);
    return plan;
}

void make_engines(zdfft_plan *plan)
{
    const int n = static_cast<int>(plan->n);
    double *ws = plan->wsave;
    std::lock_guard<std::mutex> hold(planner_lock);
    if (plan->iscmplx) {
        auto *c = reinterpret_cast<fftw_complex *>(ws);
        plan->fwd = fftw_plan_dft_1d(n, c, c, FFTW_FORWARD, FFTW_ESTIMATE);
        plan->bwd = fftw_plan_dft_1d(n, c, c, FFTW_BACKWARD, FFTW_ESTIMATE);
    } else {
        auto *c = reinterpret_cast<fftw_complex *>(ws);
        double *r = ws + real_scratch_offset(plan->n);
        plan->fwd = fftw_plan_dft_r2c_1d(n, r, c, FFTW_ESTIMATE);
        plan->bwd = fftw_plan_dft_c2r_1d(n, c, r, FFTW_ESTIMATE);
    }
}

zdfft_plan *create_plan(int64_t n, uint8_t iscmplx)
{
    zdfft_plan *plan = new_plan(n, iscmplx);
    if (!plan)
        return nullptr;
    make_engines(plan);
    if (!plan->fwd || !plan->bwd) {
        zdfft_destroy_plan(plan);
        return nullptr;
    }
    return plan;
}

/* In-place complex transform of 2n doubles. */
void complex_transform(zdfft_plan *plan, double *a, int direction)
{
    auto *engine = static_cast<fftw_plan>(direction > 0 ? plan->fwd : plan->bwd);
    const size_t bytes = sizeof(double) * 2 * plan->n;
    if (aligned_like_workspace(a)) {
        auto *c = reinterpret_cast<fftw_complex *>(a);
        fftw_execute_dft(engine, c, c);
        return;
    }
    std::memcpy(plan->wsave, a, bytes);
    fftw_execute(engine);
    std::memcpy(a, plan->wsave, bytes);
}

/* Forward real transform of n doubles from src into FFTPACK packing at dst (src may be dst). */
void real_forward(zdfft_plan *plan, const double *src, double *dst)
{
    const int64_t n = plan->n;
    double *half = plan->wsave;
    double *scratch = plan->wsave + real_scratch_offset(n);
    auto *engine = static_cast<fftw_plan>(plan->fwd);
    auto *c = reinterpret_cast<fftw_complex *>(half);
    if (aligned_like_workspace(src)) {
        fftw_execute_dft_r2c(engine, const_cast<double *>(src), c);
    } else {
        std::memcpy(scratch, src, sizeof(double) * n);
        fftw_execute(engine);
    }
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
        fftw_execute(engine);
        std::memcpy(dst, scratch, sizeof(double) * n);
    }
}

} // namespace

extern "C" {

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
    {
        std::lock_guard<std::mutex> hold(planner_lock);
        if (plan->fwd)
            fftw_destroy_plan(static_cast<fftw_plan>(plan->fwd));
        if (plan->bwd)
            fftw_destroy_plan(static_cast<fftw_plan>(plan->bwd));
    }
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
