/* What the library gives back when it is unloaded. A model carries its own copy of the C++
   runtime, whose emergency exception pool would otherwise outlive the model after a host's
   dlclose. */
#include "tlmem.h"

namespace __gnu_cxx {
void __freeres() noexcept; /* libstdc++: releases the emergency exception pool */
}

namespace {

/* Last of the library's releases at unload. */
__attribute__((destructor(101))) void release_runtime()
{
    __gnu_cxx::__freeres();
}

} // namespace
