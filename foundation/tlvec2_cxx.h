/* Two-lane double vectors for the library's inner loops: SSE2 on every x86-64, written with the
   compiler's vector extension. Library-internal, C++ only, nothing exported. */
#ifndef TLVEC2_CXX_H
#define TLVEC2_CXX_H

#ifdef __cplusplus
#include <cstring>

namespace tl {

typedef double vec2 __attribute__((vector_size(16)));

/* Two doubles from memory without alignment requirements. */
inline vec2 load2(const double *p)
{
    vec2 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store2(double *p, vec2 v)
{
    std::memcpy(p, &v, sizeof v);
}

} // namespace tl
#endif

#endif
