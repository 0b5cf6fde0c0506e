/* Parameters: making and naming, walking the values, and the compare functions of sorted
   parameters. */
#include <math.h>
#include <stdint.h>
#include <string.h>

#include "tlparam.h"
#include "tlstrm.h"

namespace {

// The first item counts as the id only when it yields a text; otherwise the result is null and the
// parameter is treated as having no id.
tlTreeItem *id_item(tlParam *p)
{
    tlTreeItem *first = _tlTreeFirst(tlTreeTree(p));
    return tlTreeStr(first) ? first : nullptr;
}

// Tests which item it is, not what it says, so a later value spelled like the id is still a value.
// An item without a parent is no id.
bool is_id(tlTreeItem *it)
{
    tlParam *parent = static_cast<tlParam *>(it->hdr.parent);
    return parent && id_item(parent) == it;
}

/* From *h on (included), the first item that `accept` takes; stored in *h. */
template <class Accept>
tlTreeItem *seek(tlTreeItem **h, Accept accept)
{
    // The item in *h is tested before any step, so a caller that wants the next match must step
    // first. When nothing matches, *h ends as null.
    while (*h && !accept(*h))
        *h = _tlTreeNext(*h);
    return *h;
}

// Sub-trees without an id are passed over by the sub-parameter walk through this test.
bool has_id(tlTreeItem *it) { return tlParamId(tlTreeTree(it)) != nullptr; }
bool is_obj(tlTreeItem *it) { return it->hdr.code == TLTREE_OBJ; }
bool is_str(tlTreeItem *it) { return it->hdr.code == TLTREE_STR; }

tlCompareFn or_default(tlCompareFn fn, tlCompareFn fallback)
{
    return fn ? fn : fallback;
}

} // namespace

int64_t paramstrcmp(void *a, void *b)
{
    // Two nulls compare equal, so two parameters without id tie in paramcmp.
    if (!a || !b)
        return (!a && !b) ? 0 : (a ? 1 : -1);
    int r = strcmp(static_cast<const char *>(a), static_cast<const char *>(b));
    // strcmp promises only a sign, so the result is brought to 1, 0 or -1: "b" against "a" gives
    // 1.
    return (r > 0) - (r < 0);
}

int64_t paramcmp(void *p, void *q)
{
    return paramstrcmp(const_cast<char *>(tlParamId(tlTreeTree(p))),
                       const_cast<char *>(tlParamId(tlTreeTree(q))));
}

int64_t defaultdblcompare(void *a, void *b)
{
    if (!a || !b)
        return -1;
    double x = *static_cast<const double *>(a), y = *static_cast<const double *>(b);
    /* Not-a-number sorts after every number, so the order stays consistent. */
    if (isnan(x) || isnan(y))
        return isnan(x) ? (isnan(y) ? 0 : -1) : 1;
    return x > y ? 1 : (x == y ? 0 : -1);
}

int64_t defaultobjcompare(void *a, void *b)
{
    if (a == b)
        return 0;
    // Compared as integers because C++ leaves the order of pointers to unrelated objects
    // unspecified. The order can differ from one run to the next.
    return reinterpret_cast<uintptr_t>(a) > reinterpret_cast<uintptr_t>(b) ? 1 : -1;
}

// The kind of a picks the case: it returns 1 against groups that sort later and -1 against earlier
// ones. A double gives -1 against a string and 1 against a sub-parameter. Within one kind the
// compare function comes from the tree that holds b, so a needs no parent yet.
int64_t _tlparamcmpall(void *a, void *b)
{
    tlTreeItem *x = static_cast<tlTreeItem *>(a), *y = static_cast<tlTreeItem *>(b);
    if (!x || !y)
        return -1;
    void *parent = y->hdr.parent;
    const int64_t kx = x->hdr.code, ky = y->hdr.code;
    switch (kx) {
    case TLTREE_STR:
        if (ky != TLTREE_STR)
            return 1;
        // Keeps the id in front: a string loses to it even where its text would sort higher.
        if (is_id(y))
            return -1;
        return or_default(_tlTreeStrCmp(parent), paramstrcmp)(x->value, y->value);
    case TLTREE_OBJ:
        if (ky == TLTREE_STR)
            return -1;
        if (ky != TLTREE_OBJ)
            return 1;
        return or_default(_tlTreeObjCmp(parent), defaultobjcompare)(x->value, y->value);
    case TLTREE_DBL:
        if (ky == TLTREE_STR || ky == TLTREE_OBJ)
            return -1;
        if (ky != TLTREE_DBL)
            return 1;
        return or_default(_tlTreeDblCmp(parent), defaultdblcompare)(x->value, y->value);
    default:
        if (ky != TLTREE_TREE)
            return -1;
        // Sub-trees are handed over as whole items, not as values, because paramcmp reads the ids
        // from them.
        return or_default(_tlTreeTreeCmp(parent), paramcmp)(x, y);
    }
}

tlParam *tlParamMake(const char *name)
{
    if (!name || !*name)
        return nullptr;
    tlTreeItem *id = _tlTreeStr2Tree(name);
    tlParam *p = id ? tlTreeMake() : nullptr;
    if (!p) {
        // Reached when either the id item or the tree could not be made; tlDestroy ignores a null
        // id, so both cases end here.
        tlDestroy(id);
        return nullptr;
    }
    tlTreeAppendSubTree(p, id);
    return p;
}

tlParam *tlParamMakeComparable(const char *name, tlCompareFn params, tlCompareFn strings,
                               tlCompareFn objects, tlCompareFn doubles, tlCompareFn complexes,
                               tlCompareFn matrices)
{
    tlParam *p = _tlTreeMakeComparable(
        nullptr, _tlparamcmpall, params ? params : paramcmp, strings ? strings : paramstrcmp,
        objects ? objects : defaultobjcompare, doubles ? doubles : defaultdblcompare, complexes,
        matrices);
    // The tree is new, so a count of 0 after the append means that the name was not stored. A null
    // name skips the append and is no failure.
    if (p && name && tlTreeCount(tlTreeAppendStr(p, name)) == 0) {
        tlDestroy(p);
        return nullptr;
    }
    return p;
}

const char *tlParamId(tlParam *p)
{
    return tlTreeStr(id_item(p));
}

void tlParamReplaceId(tlParam *p, const char *name)
{
    tlTreeItem *old = id_item(p);
    if (!old || !name || !*name)
        return;
    tlTreeItem *id = _tlTreeStr2Tree(name);
    if (!id)
        return;
    tlTreeReplace(p, old, id);
    // The old item's parent pointer tells the outcome. If it is cleared, the old id is out of the
    // tree and is destroyed; if it is still set, the new id was refused and goes instead.
    tlDestroy(old->hdr.parent ? id : old);
}

tlParam *tlParamReadStr(const char *text)
{
    return tlTreeReadStr(text);
}

tlParam *tlParamReadFileName(const char *path)
{
    return tlTreeReadFileName(path);
}

char *tlParamPrint(tlParam *p)
{
    return tlTreePrint(p);
}

// Puts *h on the id and steps once, so a walk starts at the first value. Without an id the walk is
// empty, even when the tree holds items.
tlTreeItem *tlParamFirst(tlParam *p, tlTreeItem **h)
{
    if (!h)
        return nullptr;
    *h = id_item(p);
    return *h ? tlTreeNext(h) : nullptr;
}

tlTreeItem *tlParamNext(tlTreeItem **h)
{
    return tlTreeNext(h);
}

// *h stays on the string found, so tlParamNextStr resumes behind it. In "(fwd 5 (a 1) 7)" the walk
// gives "5" and then "7", passing over the sub-parameter.
const char *tlParamFirstStr(tlParam *p, tlTreeItem **h)
{
    if (!tlParamFirst(p, h))
        return nullptr;
    return tlTreeStr(seek(h, is_str));
}

const char *tlParamNextStr(tlTreeItem **h)
{
    if (!tlTreeNext(h))
        return nullptr;
    return tlTreeStr(seek(h, is_str));
}

void *tlParamFirstObj(tlParam *p, tlTreeItem **h)
{
    if (!tlParamFirst(p, h))
        return nullptr;
    return tlTreeObj(seek(h, is_obj));
}

void *tlParamNextObj(tlTreeItem **h)
{
    if (!tlTreeNext(h))
        return nullptr;
    return tlTreeObj(seek(h, is_obj));
}

tlParam *tlParamFirstParam(tlParam *p, tlTreeItem **h)
{
    if (!tlParamFirst(p, h))
        return nullptr;
    return tlTreeTree(seek(h, has_id));
}

tlParam *tlParamNextParam(tlTreeItem **h)
{
    if (!tlTreeNext(h))
        return nullptr;
    return tlTreeTree(seek(h, has_id));
}

const char *tlParamStr(void *item)
{
    char *text = tlTreeStr(item);
    // The item is cast only after tlTreeStr has found a text in it.
    return (text && !is_id(static_cast<tlTreeItem *>(item))) ? text : nullptr;
}

int64_t tlParamCount(tlParam *p)
{
    int64_t n = tlTreeCount(p);
    // "(fwd 5)" holds two items and gives 1; the test keeps an empty tree from giving -1.
    return n > 0 ? n - 1 : 0;
}
