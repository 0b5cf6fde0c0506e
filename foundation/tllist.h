/* Doubly linked lists of object pointers: unordered (grown at either end) or kept sorted by a
   compare function (positive when a sorts before b, see tlCompareFn), with binary search
   through a cached search array. */
#ifndef TLLIST_H
#define TLLIST_H

#include <stdint.h>
#include "tlexport.h"
#include "tllsttmpl.h"
#include "tlobj.h"

TL_BEGIN_DECLS

typedef struct tlListHandle {
    struct tlListHandle *prev;
    struct tlListHandle *next;
    void *obj; /* the caller's object, or a private copy when added with len > 0 */
} tlListHandle;

typedef struct tlList {
    tlObj hdr;
    tlListHandle *first;
    tlListHandle *last;
    int64_t count;
    tlCompareFn cmp;        /* stored by the sorted add that made the list; NULL if unordered */
    tlDestroyFn objdestroy; /* run on every object when the list is destroyed */
    tlListBinArray *binarray; /* search cache, dropped on every change but a sorted add */
} tlList;

/* List-level operations take the list (NULL: one is made) and return it; they return NULL when
   the list or the new handle could not be made (the list given then stays as it was).
   A new list's item destroy function is the given one, else tlfree when len > 0; an existing
   list keeps its own, and its compare function unless one is given for the call.
   A NULL object is never added. */

/* Sorted add refusing an object equal to one present (added: 1 when a handle was added). */
TLAPI tlList *tlListAddBuff(tlList *list, void *obj, int64_t len, tlCompareFn cmp,
                            tlDestroyFn destroy, int64_t *added);
/* Sorted add keeping equal objects (the new one goes right after the equal one probed). */
TLAPI tlList *tlListAddSortBuff(tlList *list, void *obj, int64_t len, tlCompareFn cmp,
                                tlDestroyFn destroy);
/* tlListAddBuff with the pointer compare: highest address first, no copy, no destroy. */
TLAPI tlList *tlListAdd(tlList *list, void *obj);
/* Appends at the back, no copy, no destroy. */
TLAPI tlList *tlListAppend(tlList *list, void *obj);

/* Handle-level operations update *list (made when NULL) and return the handle, NULL on failure. */

/* As tlListAddBuff; returns the new handle or the handle of the equal object present. */
TLAPI tlListHandle *_tlListHandleAdd(tlList **list, void *obj, int64_t len, tlCompareFn cmp,
                                     tlDestroyFn destroy, int64_t *added);
TLAPI tlListHandle *_tlListHandleAddSort(tlList **list, void *obj, int64_t len, tlCompareFn cmp,
                                         tlDestroyFn destroy);
TLAPI tlListHandle *_tlListHandleAppend(tlList **list, void *obj, int64_t len, tlDestroyFn destroy);
TLAPI tlListHandle *_tlListHandlePrepend(tlList **list, void *obj, int64_t len,
                                         tlDestroyFn destroy);

/* With cmp, else the stored compare: binary search for the object equal to key. Without either:
   the handle whose object is the key pointer itself. */
TLAPI tlListHandle *_tlListHandleFind(tlList *list, void *key, tlCompareFn cmp);
TLAPI void *tlListFind(tlList *list, void *key);
/* First handle from the front whose object o gives cmp(key, o) == 0 (no cmp: o == key). */
TLAPI tlListHandle *_tlListHandleNonOrderedListFind(tlList *list, void *key, tlCompareFn cmp);

/* Unlinks and frees the handle; destroy (not the list's own) runs on its object when given. */
TLAPI void _tlListDeleteHandle(tlList *list, tlListHandle *handle, tlDestroyFn destroy);
/* Stores obj in the handle (its place stays), running destroy on the old object when given and
   different; a NULL obj deletes the handle. */
TLAPI void _tlListReplaceObjInHandle(tlList *list, tlListHandle *handle, void *obj,
                                     tlDestroyFn destroy);

TLAPI void _tlListInstallComp(tlList *list, tlCompareFn cmp);
TLAPI tlCompareFn _tlListCompareFunc(tlList *list);
TLAPI tlDestroyFn _tlListObjDestroyFunc(tlList *list);

TLAPI tlListHandle *_tlListFirstHandle(tlList *list);
TLAPI tlListHandle *_tlListLastHandle(tlList *list);
TLAPI tlListHandle *_tlListNextHandle(tlListHandle *handle);
TLAPI tlListHandle *_tlListPrevHandle(tlListHandle *handle);
TLAPI void *_tlListObjInHandle(tlListHandle *handle);

/* Iteration: the state is the current handle; NULL past either end. */
TLAPI void *tlListFirst(tlList *list, tlListHandle **state);
TLAPI void *tlListLast(tlList *list, tlListHandle **state);
TLAPI void *tlListNext(tlListHandle **state);
TLAPI void *tlListPrev(tlListHandle **state);
TLAPI int64_t tlListCount(tlList *list);

TL_END_DECLS

#endif
