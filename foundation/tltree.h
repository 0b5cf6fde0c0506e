/* Parameter trees: an ordered container of typed items (strings, objects, doubles, complex
   values, matrices, handle cells, sub-trees), optionally kept sorted by a red-black index,
   with the parenthesised text form (reader and printer).

   A tree holds its items in insertion order. Installing an items compare (data extension
   TLTREE_XT_ITEMSCMP) makes it a sorted tree, iterated in index order. Items belong to the tree
   that holds them and are released with it; every text result is tlcalloc memory released with
   tlfree. Nothing here recurses over the depth of a tree. */
#ifndef TLTREE_H
#define TLTREE_H

#include <stdint.h>
#include <stdio.h>
#include "tlexport.h"
#include "tlobj.h"
#include "tlcmplx.h"

TL_BEGIN_DECLS

typedef struct tlmx tlmx;
typedef struct tlRB tlRB;
typedef struct tlRBNode tlRBNode;
typedef struct tlListBinArray tlListBinArray;
typedef struct tlstrm tlstrm;

/* Item kinds, kept in the header's kind code. */
enum {
    TLTREE_STR = 0,    /* owned copy of a text */
    TLTREE_OBJ = 1,    /* object pointer, owned when a destroy function is held */
    TLTREE_DBL = 2,    /* owned cell of one double */
    TLTREE_CMPLX = 3,  /* owned cell of a complex pair */
    TLTREE_MATRIX = 4, /* matrix pointer, owned when a destroy function is held */
    TLTREE_HANDLE = 5, /* owned zeroed pointer-size cell for the user */
    TLTREE_TREE = 6    /* the item is a tlTree */
};

/* Template code of trees and items. */
#define TLTREE_TMPLCODE 1

/* Data extensions of trees and items (tlObjInstallDataXt numbers). */
enum {
    TLTREE_XT_ITEMSCMP = 0, /* items compare: its presence makes the tree sorted */
    TLTREE_XT_TREECMP = 1,  /* compare for sub-trees */
    TLTREE_XT_STRCMP = 2,   /* compare for strings */
    TLTREE_XT_OBJCMP = 3,   /* compare for objects */
    TLTREE_XT_DBLCMP = 4,   /* compare for doubles */
    TLTREE_XT_MXCMP = 5,    /* compare for matrices */
    TLTREE_XT_CMPLXCMP = 6, /* compare for complex values */
    TLTREE_XT_DUPS = 7,     /* owned int64_t cell: non-zero lets equal items stand side by side */
    TLTREE_XT_QSORTCMP = 8, /* compare function of the last in-place sort */
    TLTREE_XT_CSPL = 9,     /* owned text attached by _tlTreeCsplMake */
    TLTREE_XT_PRINT = 11,   /* on an object item: tlTreePrintFn */
    TLTREE_XT_COPYABLE = 12 /* on an object item: copies refer to the object too */
};

/* Object to new text (tlcalloc memory), used by the printer for object items. */
typedef char *(*tlTreePrintFn)(void *obj);

typedef struct tlTreeItem {
    tlObj hdr;                /* parent: the tree holding the item; code: the kind */
    void *value;              /* see the kinds; for a tree its first item */
    void *second;             /* string: quoted marker; object, matrix: destroy function;
                                 tree: its last item */
    int64_t subtype;          /* object subtype; 1: an object read by tlTreeMx */
    tlRBNode *rbnode;         /* node in the parent's sorted index, NULL without index */
    struct tlTreeItem *next;  /* insertion order */
    struct tlTreeItem *prev;
    int64_t row;              /* cell coordinates and owner, kept for the user */
    int64_t col;
    void *cellowner;
} tlTreeItem;

typedef struct tlTree {
    tlTreeItem item;          /* kind TLTREE_TREE */
    tlRB *index;              /* sorted index, NULL until a sorted insertion */
    int64_t count;            /* number of items */
    tlListBinArray *binarray; /* search array: released on delete, replace and destroy */
} tlTree;

typedef tlTreeItem *(*tlTreeFindFn)(tlTree *dst, tlTreeItem *item);
typedef tlTreeItem *(*tlTreeFirstFn)(tlTree *tree, tlTreeItem **h);
typedef tlTreeItem *(*tlTreeNextFn)(tlTreeItem **h);

/* ---- Making items and trees ---- */
TLAPI tlTree *tlTreeMake(void);
TLAPI tlTreeItem *_tlTreeStr2Tree(const char *text);
TLAPI tlTreeItem *_tlTreeDbl2Tree(const double *value);
TLAPI tlTreeItem *_tlTreeCmplx2Tree(const tlcmplx *pair);
TLAPI tlTreeItem *_tlTreeObj2Tree(void *obj, tlDestroyFn destroy);
TLAPI tlTreeItem *_tlTreeMatrix2Tree(tlmx *mx, tlDestroyFn destroy);
TLAPI tlTreeItem *_tlTreeMakePhandle(void);
/* Address of a handle item's cell, NULL for other kinds. */
TLAPI void **_tlTreePhandle(void *item);

/* ---- Appending: each returns the tree (made when NULL); a NULL value changes nothing.
   An item that already has a parent, or a tree that holds `tree`, is refused. ---- */
TLAPI tlTree *tlTreeAppendStr(tlTree *tree, const char *text);
TLAPI tlTree *tlTreeAppendSubTree(tlTree *tree, void *item);
TLAPI tlTree *tlTreeAppendObj(tlTree *tree, void *obj, tlDestroyFn destroy);
/* Links free-standing newitem right after item; a sorted tree becomes plain. */
TLAPI void _tlTreeInsertAfter(void *item, void *newitem);

/* ---- Iteration (h: the caller's current item) ---- */
TLAPI tlTreeItem *tlTreeFirst(tlTree *tree, tlTreeItem **h);
TLAPI tlTreeItem *tlTreeLast(tlTree *tree, tlTreeItem **h);
TLAPI tlTreeItem *tlTreeNext(tlTreeItem **h);
TLAPI tlTreeItem *tlTreePrev(tlTreeItem **h);
TLAPI tlTree *tlTreeFirstTree(tlTree *tree, tlTreeItem **h);
TLAPI tlTree *tlTreeNextTree(tlTreeItem **h);
TLAPI char *tlTreeFirstStr(tlTree *tree, tlTreeItem **h);
TLAPI char *tlTreeNextStr(tlTreeItem **h);
TLAPI tlTreeItem *_tlTreeFirst(tlTree *tree);
TLAPI tlTreeItem *_tlTreeLast(tlTree *tree);
TLAPI tlTreeItem *_tlTreeNext(void *item);
TLAPI tlTreeItem *_tlTreePrev(void *item);

/* ---- Reading items (NULL or 0 for NULL or another kind) ---- */
TLAPI char *tlTreeStr(void *item);
TLAPI double *tlTreeDbl(void *item);
TLAPI tlcmplx *tlTreeCmplx(void *item);
TLAPI void *tlTreeObj(void *item);
TLAPI tlmx *tlTreeMatrix(void *item);
TLAPI void *tlTreeMx(void *item);
TLAPI tlTree *tlTreeTree(void *x);
TLAPI int64_t _tlTreeSetObjSubType(void *item, int64_t subtype);
TLAPI int64_t _tlTreeObjSubType(void *item);
/* The destroy function of an object item (NULL otherwise); changes nothing. */
TLAPI tlDestroyFn _tltreeunsetdestroy(void *item);
/* Sets the column when column is non-zero, else the row. */
TLAPI int64_t _tlTreeSetRowCol(void *item, int64_t value, int64_t column);
TLAPI int64_t _tlTreeRow(void *item);
TLAPI int64_t _tlTreeCol(void *item);
TLAPI int64_t _tlTreeSetCellOwner(void *item, void *owner);
TLAPI void *_tlTreeCellOwner(void *item);
TLAPI int64_t tlTreeCount(void *x);
TLAPI int64_t _tlTreeIsEmpty(void *x);
TLAPI void *tlTreeRoot(void *x);
/* Memory estimate of a whole tree or item in bytes. */
TLAPI int64_t _tlTreeSize(void *x);
/* Turns a string item into a double item: value when given, else the text read as an
   engineering number when it starts with a digit after an optional sign. 1 when converted. */
TLAPI int64_t _tlTreeStr2TreeDbl(void *item, const double *value);

/* ---- Deleting and replacing (only through the item's own parent) ---- */
TLAPI void tlTreeDelete(tlTree *tree, void *item);
/* Puts the free-standing replacement in item's place; item is taken out, not destroyed. */
TLAPI void tlTreeReplace(tlTree *tree, void *item, void *replacement);

/* ---- Copying (deep; objects and matrices are referred to, not copied) ---- */
TLAPI void *tlTreeCopy(void *x);
TLAPI void *tlTreeCopyComparable(void *x, tlCompareFn c0, tlCompareFn c1, tlCompareFn c2,
                                 tlCompareFn c3, tlCompareFn c4, tlCompareFn c6,
                                 tlCompareFn c5);
TLAPI void *_tlTreeCopyComparableWithObjOwnerChange(void *x, tlCompareFn c0, tlCompareFn c1,
                                                    tlCompareFn c2, tlCompareFn c3,
                                                    tlCompareFn c4, tlCompareFn c6,
                                                    tlCompareFn c5);

/* ---- Sorting and finding ---- */
TLAPI tlTree *_tlTreeMakeComparable(tlTree *tree, tlCompareFn c0, tlCompareFn c1,
                                    tlCompareFn c2, tlCompareFn c3, tlCompareFn c4,
                                    tlCompareFn c6, tlCompareFn c5);
TLAPI tlCompareFn _tlTreeItemsCmp(void *tree);
TLAPI tlCompareFn _tlTreeTreeCmp(void *tree);
TLAPI tlCompareFn _tlTreeStrCmp(void *tree);
TLAPI tlCompareFn _tlTreeObjCmp(void *tree);
TLAPI tlCompareFn _tlTreeDblCmp(void *tree);
TLAPI tlCompareFn _tlTreeMatrixCmp(void *tree);
TLAPI tlCompareFn _tlTreeCmplxCmp(void *tree);
TLAPI tlTreeItem *_tlTreeFind(tlTree *tree, void *probe, tlCompareFn compare);
TLAPI tlTreeItem *_tlTreeFindComparable(tlTree *tree, void *probe);
TLAPI tlTreeItem *_tlTreeFindComparableWithModifiedCompare(tlTree *tree, void *probe,
                                                           tlCompareFn c0, tlCompareFn c1,
                                                           tlCompareFn c2, tlCompareFn c3,
                                                           tlCompareFn c4, tlCompareFn c6,
                                                           tlCompareFn c5);
TLAPI int64_t _tlTreeQSort(tlTree *tree, tlCompareFn compare);
TLAPI tlTree *_tlTreeCsplMake(tlTree *tree, tlCompareFn compare, const char *text,
                              int64_t duplicates);
TLAPI const char *_tlTreeCsplComp(tlTree *tree);

/* ---- Merging: mode 0 merge, 1 exclusion, other exclusive or ---- */
TLAPI tlTree *_tlTreeMerge(tlTree *dst, tlTree *src, int64_t mode, tlTreeFindFn find,
                           tlTreeFirstFn first, tlTreeNextFn next);

/* ---- Text form ----
   Grammar: "(" opens a group, ")" closes it (a missing ")" is accepted); blanks (space, tab,
   LF, CR) separate tokens; a comment character cuts out the text up to and including the next
   LF inside a token; a double-quoted run is taken literally; a token starting with an
   apostrophe gets the quoted flag. Only the first group is read. */
TLAPI tlTree *tlTreeReadStr(const char *text);
TLAPI tlTree *tlTreeReadStrIbis(const char *text);
TLAPI tlTree *tlTreeReadFile(FILE *file);
TLAPI tlTree *tlTreeReadFileName(const char *path);
/* Every top-level group (a positive limit: at most that many) as sub-trees of one tree. */
TLAPI tlTree *tlTreeReadStrmMany(tlstrm *stream, int64_t limit);
TLAPI tlTree *tlTreeReadFileMany(FILE *file, int64_t limit);
TLAPI tlTree *tlTreeReadManyFileName(const char *path);
/* Pretty print: each tree on a new line indented by its depth. NULL when nothing prints.
   Texts are not escaped: a text holding a double quote or a comment character does not read
   back unchanged. */
TLAPI char *tlTreePrint(void *item);
/* The same on one line. */
TLAPI char *tlTreePrint_nopp(void *item);
/* tlTreePrint plus LF written to path (mode default "w"); 1 when written. */
TLAPI int64_t tlTreePrintfn(void *item, const char *path, const char *mode);
TLAPI int64_t _tlTreeStrIsQuoted(void *item);
TLAPI const char *_tlTreeStrSetQuoted(void *item);

TL_END_DECLS

#endif
