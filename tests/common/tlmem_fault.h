// Allocation-failure tests: an operation is run again and again, the k-th allocation inside it
// failing on the k-th run, until it runs through without reaching its k-th allocation. Every run
// must end cleanly: a failure reported as the operation documents it (NULL, 0) or a success that
// absorbed the failure, never a crash, an exception or (under LeakSanitizer) a leak.
//
// The countdown lives in tlcalloc (foundation/tlmem.h); a test program that also wants the
// standard library's allocations to fail routes its operator new through tlmem_failnow.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tlmem.h"
#include "tlmem_internal.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace faults {

// Runs fn with the countdown held, so that its allocations never fail (setting up and checking
// an operation inside a run), then lets the countdown go on.
template <class F>
auto unarmed(F &&fn)
{
    struct Resume {
        int64_t left;
        ~Resume() { tlmem_failafter(left); }
    } resume{tlmem_failleft()};
    tlmem_failafter(0);
    return fn();
}

// Runs op() (which returns whether it succeeded) with its k-th allocation failing, for
// k = 1, 2, ... until a run allocates fewer than k times; that run must succeed. Returns the
// number of allocations of a full run.
template <class Op>
int64_t each_allocation_fails(const std::string &what, Op op, int64_t limit = 200000)
{
    for (int64_t k = 1; k <= limit; ++k) {
        tlmem_failafter(k);
        const bool ok = op();
        const bool failed_one = tlmem_failleft() == 0;
        tlmem_failafter(0);
        if (!failed_one) {
            EXPECT_TRUE(ok) << what << ": a run without a failed allocation must succeed";
            return k - 1;
        }
        if (::testing::Test::HasFatalFailure())
            return -1;
    }
    ADD_FAILURE() << what << ": still allocating after " << limit << " allocations";
    return -1;
}

// No memory unreachable from the program (checked under LeakSanitizer; elsewhere always true).
inline bool no_leak()
{
#if defined(__SANITIZE_ADDRESS__)
    return __lsan_do_recoverable_leak_check() == 0;
#else
    return true;
#endif
}

} // namespace faults
