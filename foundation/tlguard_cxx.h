/* tlguard: keeps C++ exceptions inside the library.

   The library's interface is C. A function of it whose body can throw (the standard library
   reports exhausted memory with std::bad_alloc) runs that body through tl::guarded, which turns
   any exception into the function's documented failure value. Temporaries the body holds through
   RAII are released on the way out; the exception counts as a memory shortage (tlmem_cxx.h).
   C++ only, nothing exported. */
#ifndef TLGUARD_CXX_H
#define TLGUARD_CXX_H

#ifdef __cplusplus
#include <type_traits>
#include <utility>

#include "tlmem.h"
#include "tlmem_cxx.h"

namespace tl {

/* fn(), or `failed` when fn throws. */
template <class F>
std::invoke_result_t<F &> guarded(std::invoke_result_t<F &> failed, F &&fn) noexcept
{
    try {
        return fn();
    } catch (...) {
        tlmem_noteshortage();
        return failed;
    }
}

/* Runs fn (which returns nothing); false when it threw. */
template <class F>
bool guarded(F &&fn) noexcept
{
    static_assert(std::is_void_v<std::invoke_result_t<F &>>, "give the failure value");
    try {
        fn();
        return true;
    } catch (...) {
        tlmem_noteshortage();
        return false;
    }
}

} // namespace tl
#endif

#endif
