/* tlRB: an ordered container of object pointers over red-black tree nodes (tlrb.h).
   Compare functions return a positive value when their first argument sorts first. Objects equal
   to one present are refused by the plain adds; the Sort, Append and Prepend adds keep them as an
   equal-key chain. Given len > 0, the tree holds a private copy of len bytes of the object and
   frees it itself. */
#ifndef TLRB2_H
#define TLRB2_H

#include <stdint.h>
#include "tlexport.h"
#include "tlobj.h"
#include "tlrb.h"

TL_BEGIN_DECLS

/* Template code of trees in their tlObj header. */
#define TLRB_TMPLCODE 4

struct tlRB {
    tlObj hdr;
    tlRBNode *root;
    int64_t count;      /* objects held, chain members included */
    int64_t inorder;    /* 1: made for private copies without compare; every add is kept in order */
    tlCompareFn cmp;
};

/* The adds create the tree when given NULL and return it (NULL when it could not be made).
   Without a compare function a new tree orders by address (highest first), or, for private
   copies (len > 0), keeps insertion order. An existing tree keeps its own compare function;
   one given to an add is used for that add only. added (optional) receives 1 only when a node
   was made; node (optional) receives the new node, or the equal node found by a unique add. */
TLAPI tlRB *tlRBAddBuff(tlRB *tree, void *obj, int64_t len, tlCompareFn cmp, tlDestroyFn destroy,
                        int64_t *added);
TLAPI tlRB *tlRBAddBuff2(tlRB *tree, void *obj, int64_t len, tlCompareFn cmp, tlDestroyFn destroy,
                         int64_t *added, tlRBNode **node);
TLAPI tlRB *tlRBAdd(tlRB *tree, void *obj);
/* Equal objects join the end of their key's chain. */
TLAPI tlRB *tlRBAddSortBuff(tlRB *tree, void *obj, int64_t len, tlCompareFn cmp,
                            tlDestroyFn destroy);
TLAPI tlRB *tlRBAddSortBuff2(tlRB *tree, void *obj, int64_t len, tlCompareFn cmp,
                             tlDestroyFn destroy, tlRBNode **node);
/* Insertion order: every object is equal, appended last or prepended first. */
TLAPI tlRB *tlRBAppendBuff2(tlRB *tree, void *obj, int64_t len, tlDestroyFn destroy,
                            tlRBNode **node);
TLAPI tlRB *tlRBAppend2(tlRB *tree, void *obj, tlRBNode **node);
TLAPI tlRB *tlRBPrependBuff2(tlRB *tree, void *obj, int64_t len, tlDestroyFn destroy,
                             tlRBNode **node);

/* The object equal to key (cmp(key, obj) == 0), the newest of an equal-key chain; NULL when
   absent. node (optional) receives its node. */
TLAPI void *tlRBFind(tlRB *tree, void *key);
TLAPI void *tlRBFind2(tlRB *tree, void *key, tlRBNode **node);
TLAPI void *tlRBFindxtcomp(tlRB *tree, void *key, tlCompareFn cmp);
TLAPI void *tlRBFindxtcomp2(tlRB *tree, void *key, tlRBNode **node, tlCompareFn cmp);

/* Remove and destroy the node tlRBFind would give / the given node; other nodes stay put. */
TLAPI void tlRBDelete(tlRB *tree, void *key);
TLAPI void tlRBDeleteHandle(tlRB *tree, tlRBNode *node);
/* fn (when given) receives the old object of key's node unless it is obj itself; the node then
   holds obj (same key). */
TLAPI void tlRBReplace(tlRB *tree, void *key, void *obj, tlDestroyFn fn);

/* Iteration in order, each chain in insertion order: the node is stored in *node, its object
   returned; NULL (and a NULL node) past either end. */
TLAPI void *tlRBFirst(tlRB *tree, tlRBNode **node);
TLAPI void *tlRBLast(tlRB *tree, tlRBNode **node);
TLAPI void *tlRBNext(tlRBNode **node);
TLAPI void *tlRBPrev(tlRBNode **node);
TLAPI int64_t tlRBCount(tlRB *tree);

TL_END_DECLS

#endif
