/* Red-black tree nodes: insertion, balancing, deletion and in-order iteration on a root pointer.
   Objects that compare equal can hang off one tree node as a chain, in insertion order.
   The tree object that owns a root is tlRB (tlrb2.h). */
#ifndef TLRB_H
#define TLRB_H

#include <stdint.h>
#include "tlexport.h"
#include "tlobj.h"

TL_BEGIN_DECLS

typedef struct tlRB tlRB;

typedef struct tlRBNode {
    struct tlRBNode *right;  /* subtree sorting after; chain member: next member */
    struct tlRBNode *left;   /* subtree sorting before; chain member: previous member */
    struct tlRBNode *parent; /* tree parent; chain member: the tree node owning the chain */
    struct tlRBNode *first;  /* first member of the equal-key chain, NULL without chain */
    struct tlRBNode *last;   /* last member of the chain */
    uint8_t colour;          /* 1 red, 0 black */
    void *obj;               /* the object, or the node's private copy */
    tlDestroyFn objdestroy;  /* run on obj when the node is destroyed */
    uint8_t member;          /* 1 for chain members, 0 for tree nodes */
    tlRB *owner;             /* tree the node belongs to */
} tlRBNode;

/* Add modes of _tlrbaddfind. */
enum {
    TLRB_UNIQUE = 0,  /* an equal object present: nothing added, that node returned */
    TLRB_APPEND = 1,  /* an equal object goes last in its key's chain */
    TLRB_PREPEND = 2  /* an equal object goes first in its key's group */
};

/* Inserts obj (a private copy of len bytes when len > 0, freed plainly instead of through
   destroy). Returns the new node, or in unique mode the equal node found; NULL without compare
   function or object, or when memory runs out. added (optional) receives 1 only when a node
   was made. */
TLAPI tlRBNode *_tlrbaddfind(tlRBNode **root, void *obj, int64_t len, tlCompareFn cmp,
                             tlDestroyFn destroy, int64_t *added, int64_t mode);
/* Node whose object equals key (cmp(key, obj) == 0); with a chain, its last member. */
TLAPI tlRBNode *_tlrbfind(tlRBNode *root, void *key, tlCompareFn cmp);
/* Unlinks and destroys node; other nodes keep their objects. 1 when removed, else 0. */
TLAPI int64_t _tlrbdelete(tlRBNode **root, tlRBNode *node);
/* fn (when given) receives the node's old object unless it is obj itself; the node then holds
   obj. */
TLAPI void _tlrbreplace(tlRBNode **root, tlRBNode *node, void *obj, tlDestroyFn fn);
TLAPI void _tlrbreplace2(tlRBNode *node, void *obj, tlDestroyFn fn);

/* In-order iteration: tree nodes in compare order, each followed by its chain. */
TLAPI tlRBNode *_tlrbfirst(tlRBNode *root);
TLAPI tlRBNode *_tlrblast(tlRBNode *root);
TLAPI tlRBNode *_tlrbnext(tlRBNode *node);
TLAPI tlRBNode *_tlrbprev(tlRBNode *node);
TLAPI void *_tlrbobj(tlRBNode *node);
TLAPI void _tlrbinstallrbowner(tlRBNode *node, tlRB *tree);
TLAPI tlRB *_tlrbowner(tlRBNode *node);

/* Destroys a whole subtree: objects (through their destroy functions), chains and nodes. */
TLAPI void _tlrbdestroy(tlRBNode *root);

/* Folds over the tree nodes in order (chain members are skipped): acc = fn(acc, node). */
typedef void *(*tlRBFoldFn)(void *acc, tlRBNode *node);
TLAPI void *_tlrblinlist(tlRBNode *root, void *acc, tlRBFoldFn fn);

/* Diagnostics. For every node without children, the black nodes on its path to the root:
   the smallest count goes to *min (when *min is 0 or larger), the largest to *max (when
   smaller); zero both first. */
TLAPI void _tlrbblkheight(tlRBNode *root, int64_t *min, int64_t *max);
/* 1 when some red node has a red child, else 0. */
TLAPI int64_t _tlrbchkredviol(tlRBNode *root);

TL_END_DECLS

#endif
