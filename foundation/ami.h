/* The IBIS-AMI entry points: each model defines these three and exports them to the channel
   simulator that loads it. 1 for success, 0 for failure. */
#ifndef AMI_H
#define AMI_H

#include "tlexport.h"

TL_BEGIN_DECLS

TLAPI long AMI_Init(double *impulse_matrix, long row_size, long aggressors, double sample_interval,
                    double bit_time, char *AMI_parameters_in, char **AMI_parameters_out,
                    void **AMI_memory_handle, char **msg);
TLAPI long AMI_GetWave(double *wave, long wave_size, double *clock_times,
                       char **AMI_parameters_out, void *AMI_memory);
TLAPI long AMI_Close(void *AMI_memory);

TL_END_DECLS

#ifdef __cplusplus
#include "tlguard.h"
#include "tlparam.h"

namespace tl {
/* Prints a model's text (a banner, a notice) on the host's standard output and flushes it. A
   write the output refuses is dropped: it raises no SIGPIPE in the host (the signal is blocked in
   the calling thread for the write and one the write left pending is taken), and the host's
   signal mask, signal actions and errno are as they were. */
void ami_print(const char *text) noexcept;

/* The first value of the path parameter `name` (a direct sub-parameter, any case); NULL when it
   is missing or is "nil" (any case), which means no file. */
const char *ami_path(tlParam *tree, const char *name) noexcept;

/* A model's AMI_Init around its own `init()`: the instance handle and the message are NULL on
   entry, an exception is a failure, and a failure that left no message gets the one
   `out_of_memory(msg)` leaves. Returns what init returned, 0 when it threw. */
template <class Init, class Report>
long ami_init(void **AMI_memory_handle, char **msg, Init &&init, Report &&out_of_memory) noexcept
{
    if (AMI_memory_handle)
        *AMI_memory_handle = nullptr;
    if (msg)
        *msg = nullptr;
    const long result = tl::guarded(0L, init);
    if (!result && msg && !*msg)
        out_of_memory(msg);
    return result;
}
} // namespace tl
#endif

#endif
