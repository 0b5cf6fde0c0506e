/* Parameters: a tree read as a named record. Its first item, a string, is the id; the items
   after it are its values and its sub-parameters (sub-trees with an id). The parameter string
   of a model, read by tlParamReadStr, is one: in "(root (fwd 5) (t0 -0.1))" the root has the
   sub-parameters fwd and t0, whose first values are "5" and "-0.1".

   A tree without id (empty, or first item not a string) behaves as a parameter without values.
   Lookups search the direct sub-parameters only. */
#ifndef TLPARAM_H
#define TLPARAM_H

#include <stdint.h>
#include <stdio.h>
#include "tlexport.h"
#include "tlobj.h"
#include "tltree.h"

TL_BEGIN_DECLS

typedef tlTree tlParam;

/* ---- Compare functions (positive: a sorts first) ---- */
/* Texts: NULL sorts last; else the sign of the byte-wise comparison (a greater: positive). */
TLAPI int64_t paramstrcmp(void *a, void *b);
/* paramstrcmp of the two ids. */
TLAPI int64_t paramcmp(void *p, void *q);
/* Addresses of doubles: larger first, not-a-number last. */
TLAPI int64_t defaultdblcompare(void *a, void *b);
/* Higher address first. */
TLAPI int64_t defaultobjcompare(void *a, void *b);
/* Items compare of sorted parameters: id first, then strings, objects, doubles, sub-parameters,
   each group by the compare functions of b's parent. */
TLAPI int64_t _tlparamcmpall(void *a, void *b);

/* ---- Making and naming ---- */
/* NULL for a NULL or empty name. */
TLAPI tlParam *tlParamMake(const char *name);
/* Sorted parameter; NULL compare functions take the defaults above (complexes and matrices
   have none). A NULL name leaves it without id. */
TLAPI tlParam *tlParamMakeComparable(const char *name, tlCompareFn params, tlCompareFn strings,
                                     tlCompareFn objects, tlCompareFn doubles,
                                     tlCompareFn complexes, tlCompareFn matrices);
TLAPI const char *tlParamId(tlParam *p);
TLAPI void tlParamReplaceId(tlParam *p, const char *name);
TLAPI tlParam *tlParamReadStr(const char *text);
TLAPI tlParam *tlParamReadFileName(const char *path);
TLAPI char *tlParamPrint(tlParam *p);

/* ---- Walking the values (items after the id) ---- */
TLAPI tlTreeItem *tlParamFirst(tlParam *p, tlTreeItem **h);
TLAPI tlTreeItem *tlParamNext(tlTreeItem **h);
TLAPI const char *tlParamFirstStr(tlParam *p, tlTreeItem **h);
TLAPI const char *tlParamNextStr(tlTreeItem **h);
TLAPI void *tlParamFirstObj(tlParam *p, tlTreeItem **h);
TLAPI void *tlParamNextObj(tlTreeItem **h);
TLAPI tlParam *tlParamFirstParam(tlParam *p, tlTreeItem **h);
TLAPI tlParam *tlParamNextParam(tlTreeItem **h);
/* Text of a string item; NULL when it is its parent's id. */
TLAPI const char *tlParamStr(void *item);
/* Items minus one (the first is never counted); 0 for an empty tree. */
TLAPI int64_t tlParamCount(tlParam *p);

/* ---- Finding ---- */
/* path: names ended by NULL or ""; the first stands for p, each further one names a
   sub-parameter (exact case) of the one found before. */
TLAPI tlParam *tlParamFind(tlParam *p, const char *const *path);
TLAPI tlParam *tlParamFind1(tlParam *p, const char *name);
TLAPI tlParam *tlParamFind2(tlParam *p, const char *name1, const char *name2);
/* Names (ended by NULL or "") looked up one below the other. */
TLAPI tlParam *tlParamFindv(tlParam *p, const char *name1, ...);
/* The first direct sub-parameter whose id equals name without regard to ASCII case. */
TLAPI tlParam *tlParamFind1ci(tlParam *p, const char *name);
TLAPI tlParam *tlParamFind2ci(tlParam *p, const char *name1, const char *name2);
TLAPI tlTreeItem *_tlParamFindItem(tlParam *p, tlTreeItem *item);
/* New parameter: id of p, then the ids of its ancestors, top-most first. */
TLAPI tlParam *tlParamPath(tlParam *p);
TLAPI tlParam *tlParamPathFind(tlParam *root, tlParam *path);

/* ---- Adding and changing ---- */
TLAPI tlParam *tlParamAddSubParamType(tlParam *p, const char *name);
TLAPI tlParam *tlParamAddSubParamTypeComparable(tlParam *p, const char *name, tlCompareFn params,
                                                tlCompareFn strings, tlCompareFn objects,
                                                tlCompareFn doubles, tlCompareFn complexes,
                                                tlCompareFn matrices);
/* Names (ended by NULL or "") found or created one below the other. */
TLAPI tlParam *tlParamAddSubParamTypev(tlParam *p, const char *name1, ...);
TLAPI tlParam *tlParamAddSubParamTypeVal(tlParam *p, const char *name, const char *value);
TLAPI tlParam *tlParamAddSubParamTypeAppendVal(tlParam *p, const char *name, const char *value);
/* Arguments ended by NULL or "": the last is the value, those before it the path. */
TLAPI tlParam *tlParamAddSubParamTypeValv(tlParam *p, const char *name1, ...);
/* Replaces (NULL or "": deletes) the first string value, appends one when there is none. */
TLAPI int64_t tlParamSetVal(tlParam *p, const char *value);
/* Replaces (NULL: deletes) the first item after the id, appends item when there is none; the
   tree takes the item over. 0 when p is NULL or refuses the item (one that has a parent, or that
   holds p): the item then stays the caller's. */
TLAPI int64_t tlParamSetFirst(tlParam *p, void *item);
TLAPI tlParam *tlParamAppendStr(tlParam *p, const char *text);
TLAPI tlParam *tlParamAppendSubParam(tlParam *p, void *sub);
TLAPI tlParam *tlParamAppendObj(tlParam *p, void *obj, tlDestroyFn destroy);
/* Inserts item right after the id; a sorted p becomes plain. */
TLAPI tlParam *tlParamPrepend(tlParam *p, void *item);
TLAPI void tlParamDelete(tlParam *p, void *item);
TLAPI void *tlParamRoot(tlParam *p);
TLAPI tlParam *tlParamParent(tlParam *p);
TLAPI tlParam *tlParamCopy(tlParam *p);
TLAPI tlParam *tlParamCopyComparable(tlParam *p, tlCompareFn params, tlCompareFn strings,
                                     tlCompareFn objects, tlCompareFn doubles,
                                     tlCompareFn complexes, tlCompareFn matrices);
/* Replaces sub in parent by a sorted copy that takes over its objects; sub is destroyed. */
TLAPI tlParam *tlParamSubParam2SubParamComparable(tlParam *parent, tlParam *sub,
                                                  tlCompareFn params, tlCompareFn strings,
                                                  tlCompareFn objects, tlCompareFn doubles,
                                                  tlCompareFn complexes, tlCompareFn matrices);
/* Items of src move into dst (its id takes no part): merge, exclusion, exclusive or. */
TLAPI tlParam *tlParamMerge(tlParam *dst, tlParam *src);
TLAPI tlParam *tlParamExcl(tlParam *dst, tlParam *src);
TLAPI tlParam *tlParamExclOr(tlParam *dst, tlParam *src);
/* "Argv" with copies of all argc strings; NULL when argc < 2. */
TLAPI tlParam *tlParamArgv(int64_t argc, char **argv);

TL_END_DECLS

#endif
