/* Generic sorted insertion, lookup and deletion over linked structures, with a cached array of
   element pointers for binary search. The structure is described by callbacks; elements are
   opaque pointers. Compare functions follow tlCompareFn: positive when a sorts before b. */
#ifndef TLLSTTMPL_H
#define TLLSTTMPL_H

#include <stdint.h>
#include "tlexport.h"
#include "tlobj.h"

TL_BEGIN_DECLS

/* Search array: the structure's elements in order (index 0 the first). A cache that any
   operation may drop; a search rebuilds it when its count differs from the structure's. */
typedef struct tlListBinArray {
    void **items;
    int64_t count;     /* valid items */
    int64_t capacity;  /* allocated length of items, at least 2 */
    int64_t lastfound; /* index of the last item probed by a search; -1 after an insertion */
} tlListBinArray;

typedef void *(*tlLstStepFn)(void *e);             /* next or previous element, NULL at the ends */
typedef void (*tlLstLinkFn)(void *e, void *link);  /* sets a link of e; must ignore a NULL e */
typedef void *(*tlLstObjFn)(void *e);              /* the object compared for element e */
typedef void *(*tlLstAllocFn)(void *probe, int64_t len); /* makes the element to insert */
typedef void (*tlLstDestroyFn)(void *e, void *user);

/* Binary search for probe; when added is given, insertion as well (a duplicate goes right after
   the equal element met first, and only when dups is non-zero). Returns the element found or
   inserted, NULL when a find misses or the new element could not be made. added receives 1 only
   when an element was linked. last, count, getobj, alloc and array may be NULL. */
TLAPI void *__tlListTmplAddFindBin(void **first, void **last, void *probe, int64_t *count,
                                   int64_t len, int64_t *added, int64_t dups, tlLstStepFn next,
                                   tlLstStepFn prev, tlLstLinkFn putprev, tlLstLinkFn putnext,
                                   tlCompareFn cmp, tlLstObjFn getobj, tlLstAllocFn alloc,
                                   tlListBinArray **array);

/* With cmp: __tlListTmplAddFindBin. Without: links the new element after the last one (append
   non-zero) or before the first one, and drops the search array, which no longer matches. */
TLAPI void *__tlListTmplAddFind(void **first, void **last, void *probe, int64_t *count,
                                int64_t len, int64_t *added, int64_t dups, tlLstStepFn next,
                                tlLstStepFn prev, tlLstLinkFn putprev, tlLstLinkFn putnext,
                                tlCompareFn cmp, tlLstObjFn getobj, tlLstAllocFn alloc,
                                int64_t append, tlListBinArray **array);

/* binary non-zero: binary search (find only). Otherwise the first element from the front that
   compares equal to probe. NULL when none. */
TLAPI void *__tlListTmplFind(void *first, void *probe, int64_t *count, tlLstObjFn getobj,
                             tlCompareFn cmp, tlLstStepFn next, tlLstStepFn prev, int64_t binary,
                             tlListBinArray **array);

/* Unlinks e (first, last and count updated when given) and runs destroy(e, user) when given.
   The search array is not touched: the caller drops it or removes e from it. */
TLAPI void __tlListTmplDelete(void **first, void **last, void *e, int64_t *count,
                              tlLstStepFn next, tlLstStepFn prev, tlLstLinkFn putprev,
                              tlLstLinkFn putnext, tlLstDestroyFn destroy, void *user);

/* Frees the array and sets the pointer to NULL. */
TLAPI void __tlListTmplDestroyBinArray(tlListBinArray **array);

/* Puts newe in place of the last-found item; drops the array when there is no last-found item
   or it is not old (old NULL: not checked). */
TLAPI void __tlListTmplReplaceBinArrayLastFoundItem(tlListBinArray **array, void *old,
                                                    void *newe);

/* Removes the last-found item (right after a successful search for e); drops the array when
   there is no last-found item, it is not e (e NULL: not checked) or it is the only item. */
TLAPI void __tlListTmplDelBinArrayLastFoundItem(tlListBinArray **array, void *e);

TL_END_DECLS

#endif
