/* The header every library object starts with, and the one call that releases any object. */
#ifndef TLOBJ_H
#define TLOBJ_H

#include <stdint.h>
#include "tlexport.h"

TL_BEGIN_DECLS

typedef void (*tlDestroyFn)(void *obj);

/* Compare functions: positive when a comes first, negative when b comes first, 0 when equal. */
typedef int64_t (*tlCompareFn)(void *a, void *b);

typedef struct tlObj {
    void *parent;           /* back pointer, not owned */
    int64_t code;           /* kind code (tree item kind, generator kind), else 0 */
    uint8_t tmplcode;       /* which container template made the object */
    tlDestroyFn destroy;    /* frees members and the record; NULL: record not freed */
    void *dataxt;           /* owned data extensions, made on first install */
    uint8_t visit;          /* graph-walk flag, 0 or 1 */
    void *children;         /* owned children, made by the first added child */
} tlObj;

/* Releases extensions, then children, then calls the destroy function. NULL is ignored. */
TLAPI void tlDestroy(void *obj);

TLAPI void tlObjInstallDestroyFunc(void *obj, tlDestroyFn fn);
TLAPI tlDestroyFn tlObjDestroyFunc(void *obj);
/* Returns the destroy function and clears it. */
TLAPI tlDestroyFn tlObjFlushDestroyFunc(void *obj);

TLAPI void tlObjInstallParent(void *obj, void *parent);
TLAPI void *tlObjParent(void *obj);
TLAPI void tlObjInstallCode(void *obj, int64_t code);
TLAPI int64_t tlObjCode(void *obj);
/* Stores the low 8 bits. */
TLAPI void tlObjInstallTmplCode(void *obj, int64_t code);

TLAPI void tlSetVisitFlg(void *obj);
TLAPI void tlUnSetVisitFlg(void *obj);
TLAPI int64_t tlVisitFlg(void *obj);

/* Data extensions: data attached to any object under a key, each with an optional destroy
   function that runs on the data when the object is destroyed or the entry replaced or removed.
   Keys: user data, application data by index i >= 0, numbered extensions by id >= 0. */
typedef struct tlObjDataXt {
    tlObj hdr;              /* parent: the object the entry belongs to */
    void *data;
    int64_t key;
    tlDestroyFn datadestroy;
} tlObjDataXt;

/* Installs replace the entry under the key (the old data's destroy function runs unless the
   data is the same pointer) and return the new entry; NULL data removes the entry and returns
   NULL. NULL also for a NULL object, a negative index or id, or exhausted memory (the previous
   entry then stays). Finds return the data, NULL when absent, and never make anything. */
TLAPI tlObjDataXt *tlObjInstallUserData(void *obj, void *data, tlDestroyFn fn);
TLAPI void *tlObjFindUserData(void *obj);
TLAPI tlObjDataXt *tlObjInstallApplData(void *obj, void *data, int64_t i, tlDestroyFn fn);
TLAPI void *tlObjFindApplData(void *obj, int64_t i);
TLAPI tlObjDataXt *tlObjInstallDataXt(void *obj, void *data, int64_t id, tlDestroyFn fn);
TLAPI void *tlObjFindDataXt(void *obj, int64_t id);

/* The process-wide printf format of one double, used by every writer of numbers: the buffer
   itself (200 characters), "%lg" until tlsetLG12 changes it. */
TLAPI char *tlLG12(void);
/* Stores the current precision in *digits when given (6 when the format has none); when n > 6
   the format becomes "%.<n>lg", otherwise it is left as it is. */
TLAPI void tlsetLG12(int64_t n, int64_t *digits);

/* Makes child an owned child of obj: its destroy function moves to obj's children, so that
   tlDestroy(obj) destroys it. NULL obj or child: nothing. */
TLAPI void tlObjAddChild(void *obj, void *child);

TL_END_DECLS

#ifdef __cplusplus
#include <cstddef>
#include <memory>
#include <type_traits>
#include "tlmem.h"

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

#endif
