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

#endif
