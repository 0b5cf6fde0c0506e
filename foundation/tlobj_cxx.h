/* C++ helpers over library objects and memory (tl::owned and the rest), shared inside the library
   and the models; nothing here is exported. */
#ifndef TLOBJ_CXX_H
#define TLOBJ_CXX_H

#include <cstddef>
#include <memory>
#include <type_traits>

#include "tlmem.h"
#include "tlobj.h"

namespace tl {

/* Deleter for temporaries held by RAII: one tlDestroy. */
struct ObjDeleter {
    void operator()(void *obj) const noexcept { tlDestroy(obj); }
};
template <class T>
using owned = std::unique_ptr<T, ObjDeleter>;

/* Deleter for memory from tlcalloc that is not an object (texts, arrays of numbers): one tlfree. */
struct MemDeleter {
    void operator()(void *p) const noexcept { tlfree(p); }
};
template <class T>
using owned_mem = std::unique_ptr<T, MemDeleter>;

/* Zeroed array of `count` T from tlcalloc, room for one T at least (an empty array is still a
   block, not a failure); empty for a negative count or when memory is short. */
template <class T>
owned_mem<T[]> calloc_array(int64_t count) noexcept
{
    static_assert(std::is_trivially_copyable_v<T>, "tlcalloc memory holds plain values");
    if (count < 0)
        return nullptr;
    return owned_mem<T[]>(static_cast<T *>(tlcalloc(count > 0 ? count : 1, sizeof(T))));
}

/* Zeroed record with its destroy function installed, as every constructor starts.
   The record must be a plain struct whose first member is the tlObj header. */
template <class T>
T *new_obj(tlDestroyFn destroy) noexcept
{
    static_assert(std::is_standard_layout_v<T> && std::is_trivially_default_constructible_v<T>,
                  "library records are plain C structs");
    T *rec = static_cast<T *>(tlcalloc(1, sizeof(T)));
    if (rec)
        tlObjInstallDestroyFunc(rec, destroy);
    return rec;
}

/* Destroy function of records that own nothing but themselves. */
inline void free_record(void *obj) noexcept { tlfree(obj); }

/* Hands obj (possibly NULL) to the caller through `out`, or destroys it when out is NULL. */
template <class T>
void give(T **out, T *obj) noexcept
{
    if (out)
        *out = obj;
    else
        tlDestroy(obj);
}

} // namespace tl

#endif
