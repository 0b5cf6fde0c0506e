// A model's AMI_Init (amifault.h) with each of its allocations failing in turn, checked without
// gtest's assertions, so that it also serves a death test's child: every run that fails says
// that memory ran out and names no other cause, and every run that succeeds hands back exactly
// what the run without a failure does.
#pragma once

#include <string>
#include <vector>

#include "amifault.h"
#include "tlmem_fault.h"

namespace oomsweep {

// Whether a model's message says that memory ran out and offers no other cause ("... or ...").
inline bool says_out_of_memory_alone(const std::string &msg)
{
    return msg.find("out of memory") != std::string::npos && msg.find(" or ") == std::string::npos;
}

// The first thing that went wrong over the sweep of one call, "" when nothing did.
inline std::string first_fault(const amifault::Call &c, const std::vector<double> &impulse,
                               const std::vector<double> &w, double dt, double bit)
{
    const amifault::Result want = amifault::run(c, impulse, w, dt, bit);
    if (want.rc != 1)
        return c.params + ": fails with every allocation made: " + want.msg;
    std::string fault;
    int64_t k = 0;
    const int64_t allocations = faults::each_allocation_fails(c.params, [&] {
        ++k;
        const amifault::Result r = amifault::run(c, impulse, w, dt, bit);
        const auto note = [&](const std::string &what) {
            if (fault.empty())
                fault = c.params + ", allocation " + std::to_string(k) + " failing: " + what;
        };
        if (r.init_rc == 0 && !says_out_of_memory_alone(r.msg))
            note("a failure that does not say that memory ran out, alone: '" + r.msg + "'");
        if (r.rc == 1 && (r.matrix != want.matrix || r.files != want.files ||
                          r.waveform != want.waveform ||
                          (!r.banner.empty() && r.banner != want.banner)))
            note("a success whose results differ from those made with every allocation");
        return r.rc == 1;
    });
    if (allocations < 0 && fault.empty())
        fault = c.params + ": the sweep did not end";
    return fault;
}

} // namespace oomsweep
