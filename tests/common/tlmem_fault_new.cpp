// The standard library's allocations count down with the library's (tlmem.h): the
// allocation-failure programs link this replacement of operator new.
#include <cstdlib>
#include <new>

#include "tlmem.h"
#include "tlmem_internal.h"

void *operator new(std::size_t n)
{
    void *p = tlmem_failnow() ? nullptr : std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}
void *operator new[](std::size_t n) { return operator new(n); }
void *operator new(std::size_t n, const std::nothrow_t &) noexcept
{
    return tlmem_failnow() ? nullptr : std::malloc(n ? n : 1);
}
void *operator new[](std::size_t n, const std::nothrow_t &t) noexcept { return operator new(n, t); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
