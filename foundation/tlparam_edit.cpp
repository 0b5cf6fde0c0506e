/* Building and changing parameters: find-or-create, setting values, appending, copying,
   merging. */
#include "tlparam.h"
#include "tlparam_internal.h"

#include <vector>

using tlparam::is_name;

namespace {

/* Appends a made sub-parameter; NULL (and the sub-parameter released) when refused. */
tlParam *append_sub(tlParam *p, tlParam *sub)
{
    if (!sub)
        return nullptr;
    tlTreeAppendSubTree(p, sub);
    // The sub-parameter's parent pointer shows whether p took it. A refused one is destroyed here,
    // so callers have nothing to release.
    if (tlParamParent(sub) != p) {
        tlDestroy(sub);
        return nullptr;
    }
    return sub;
}

/* p's direct sub-parameter `name`, appended as made by `make` when p has none yet; p itself for
   a name that is no name, NULL for a p that is no parameter or when the new one is refused. */
template <class Make>
tlParam *sub_of_name(tlParam *p, const char *name, Make make)
{
    if (!tlParamId(p))
        return nullptr;
    if (!is_name(name))
        return p;
    if (tlParam *found = tlParamFind1(p, name))
        return found;
    // The maker runs only after the lookup has failed, so nothing is built for a name already
    // present.
    return append_sub(p, make());
}

/* The first string item after the id. */
tlTreeItem *first_str_item(tlParam *p)
{
    tlTreeItem *h = nullptr;
    // h rests on the string found, which need not be the first value: other kinds of items before
    // it are passed over.
    return tlParamFirstStr(p, &h) ? h : nullptr;
}

/* Puts `rep` in place of `old` (destroyed); false, with `rep` untouched, when p refuses it. */
bool replace_item(tlParam *p, tlTreeItem *old, tlTreeItem *rep)
{
    tlTreeReplace(p, old, rep);
    // A parent still set on the old item means that it was not taken out; rep then remains the
    // caller's to release.
    if (old->hdr.parent)
        return false;
    tlDestroy(old);
    return true;
}

} // namespace

tlParam *tlParamAddSubParamType(tlParam *p, const char *name)
{
    return sub_of_name(p, name, [&] { return tlParamMake(name); });
}

tlParam *tlParamAddSubParamTypeComparable(tlParam *p, const char *name, tlCompareFn params,
                                          tlCompareFn strings, tlCompareFn objects,
                                          tlCompareFn doubles, tlCompareFn complexes,
                                          tlCompareFn matrices)
{
    // The compare functions count only for a new sub-parameter; one found under the name is
    // returned with the order it already has.
    return sub_of_name(p, name, [&] {
        return tlParamMakeComparable(name, params, strings, objects, doubles, complexes,
                                     matrices);
    });
}

tlParam *tlParamAddSubParamTypev(tlParam *p, const char *name1, ...)
{
    if (!tlParamId(p))
        return nullptr;
    va_list ap;
    va_start(ap, name1);
    // Each turn goes one level down: "a", "b" finds or makes a below p, then b below a. The list
    // must close with NULL or "", since va_arg cannot tell where the arguments end.
    for (const char *s = name1; p && is_name(s); s = va_arg(ap, const char *))
        p = tlParamAddSubParamType(p, s);
    va_end(ap);
    return p;
}

tlParam *tlParamAddSubParamTypeVal(tlParam *p, const char *name, const char *value)
{
    tlParam *sub = tlParamAddSubParamType(p, name);
    // A name that is no name makes sub the same as p, so the value is then set on p itself. A null
    // sub is ignored by tlParamSetVal.
    tlParamSetVal(sub, value);
    return sub;
}

tlParam *tlParamAddSubParamTypeAppendVal(tlParam *p, const char *name, const char *value)
{
    tlParam *sub = tlParamAddSubParamType(p, name);
    // Adds a value behind those present instead of replacing one: "2" turns "(a 1)" into "(a 1
    // 2)".
    if (sub)
        tlTreeAppendStr(sub, value);
    return sub;
}

tlParam *tlParamAddSubParamTypeValv(tlParam *p, const char *name1, ...)
{
    if (!tlParamId(p))
        return nullptr;
    va_list ap;
    va_start(ap, name1);
    std::vector<const char *> args = tlparam::collect_names(name1, ap);
    va_end(ap);
    // An empty list is expected only when name1 itself closes it, and p is then returned
    // unchanged. With a real name1 it counts as a failure.
    if (args.empty())
        return is_name(name1) ? nullptr : p;
    // The last argument is split off as the value: "a", "b", "5" sets "5" on b below a.
    const char *value = args.back();
    args.pop_back();
    for (const char *name : args) {
        if (name == value)
            break;
        if (!(p = tlParamAddSubParamType(p, name)))
            return nullptr;
    }
    tlParamSetVal(p, value);
    return p;
}

int64_t tlParamSetVal(tlParam *p, const char *value)
{
    if (!p)
        return 0;
    tlTreeItem *old = first_str_item(p);
    // For "(t0 1)" the value "2" gives "(t0 2)" and an empty value gives "(t0)". The replacement
    // is made before the old item is touched, so the old value stays when no new item can be made.
    if (!old)
        tlTreeAppendStr(p, value);
    else if (!is_name(value))
        tlTreeDelete(p, old);
    else if (tlTreeItem *rep = _tlTreeStr2Tree(value); rep && !replace_item(p, old, rep))
        tlDestroy(rep);
    return 1;
}

int64_t tlParamSetFirst(tlParam *p, void *item)
{
    if (!p)
        return 0;
    tlTreeItem *h = nullptr;
    tlTreeItem *old = tlParamFirst(p, &h);
    if (!item) {
        // With nothing to delete the call still succeeds, as p then has no first value anyway.
        if (old)
            tlTreeDelete(p, old);
        return 1;
    }
    tlTreeItem *it = static_cast<tlTreeItem *>(item);
    // Unlike tlParamSetVal, this replaces whatever kind of item comes first, even a whole
    // sub-parameter.
    if (old)
        return replace_item(p, old, it) ? 1 : 0;
    tlTreeAppendSubTree(p, item);
    // The item's parent pointer shows whether the append was accepted. A tree without an id also
    // comes this way, because tlParamFirst finds no value in it.
    return it->hdr.parent == p ? 1 : 0;
}

tlParam *tlParamAppendStr(tlParam *p, const char *text)
{
    return tlTreeAppendStr(p, text);
}

tlParam *tlParamAppendSubParam(tlParam *p, void *sub)
{
    return tlTreeAppendSubTree(p, sub);
}

tlParam *tlParamAppendObj(tlParam *p, void *obj, tlDestroyFn destroy)
{
    return tlTreeAppendObj(p, obj, destroy);
}

tlParam *tlParamPrepend(tlParam *p, void *item)
{
    // The first item is used without a test that it is an id. An empty p or a null item changes
    // nothing, and p is returned in every case, so the result does not tell whether the item was
    // taken.
    tlTreeItem *first = _tlTreeFirst(p);
    if (first && item)
        _tlTreeInsertAfter(first, item);
    return p;
}

void tlParamDelete(tlParam *p, void *item)
{
    tlTreeDelete(p, item);
}

void *tlParamRoot(tlParam *p)
{
    return tlTreeRoot(p);
}

tlParam *tlParamParent(tlParam *p)
{
    return p ? static_cast<tlParam *>(p->item.hdr.parent) : nullptr;
}

tlParam *tlParamCopy(tlParam *p)
{
    return static_cast<tlParam *>(tlTreeCopy(p));
}

tlParam *tlParamCopyComparable(tlParam *p, tlCompareFn params, tlCompareFn strings,
                               tlCompareFn objects, tlCompareFn doubles, tlCompareFn complexes,
                               tlCompareFn matrices)
{
    // Fills in the same defaults as tlParamMakeComparable, so both kinds of sorted parameter share
    // one order; the complex and matrix functions pass through as given.
    return tlTreeTree(tlTreeCopyComparable(
        p, _tlparamcmpall, params ? params : paramcmp, strings ? strings : paramstrcmp,
        objects ? objects : defaultobjcompare, doubles ? doubles : defaultdblcompare, complexes,
        matrices));
}

tlParam *tlParamSubParam2SubParamComparable(tlParam *parent, tlParam *sub, tlCompareFn params,
                                            tlCompareFn strings, tlCompareFn objects,
                                            tlCompareFn doubles, tlCompareFn complexes,
                                            tlCompareFn matrices)
{
    // Only a direct sub-parameter of parent is accepted, since the copy has to take its exact
    // place there.
    if (!parent || !sub || tlParamParent(sub) != parent)
        return nullptr;
    tlParam *copy = tlTreeTree(_tlTreeCopyComparableWithObjOwnerChange(
        sub, _tlparamcmpall, params ? params : paramcmp, strings ? strings : paramstrcmp,
        objects ? objects : defaultobjcompare, doubles ? doubles : defaultdblcompare, complexes,
        matrices));
    if (!copy)
        return nullptr;
    // On success this destroys sub, so pointers to it or to its items are dead afterwards and the
    // caller must go on with the returned copy.
    replace_item(parent, &sub->item, &copy->item);
    return tlParamParent(copy) == parent ? copy : nullptr;
}

tlParam *tlParamMerge(tlParam *dst, tlParam *src)
{
    // Merge, exclusion and exclusive or share this call and differ only in the third argument: 0,
    // 1 and 2. The walking functions passed in start behind the id, which keeps it out of the
    // operation.
    return _tlTreeMerge(dst, src, 0, _tlParamFindItem, tlParamFirst, tlParamNext);
}

tlParam *tlParamExcl(tlParam *dst, tlParam *src)
{
    return _tlTreeMerge(dst, src, 1, _tlParamFindItem, tlParamFirst, tlParamNext);
}

tlParam *tlParamExclOr(tlParam *dst, tlParam *src)
{
    return _tlTreeMerge(dst, src, 2, _tlParamFindItem, tlParamFirst, tlParamNext);
}

tlParam *tlParamArgv(int64_t argc, char **argv)
{
    if (argc < 2 || !argv)
        return nullptr;
    tlParam *p = tlParamMake("Argv");
    for (int64_t i = 0; p && i < argc; i++) {
        int64_t n = tlTreeCount(p);
        // An append worked if the count grew by one. One failure drops the whole parameter, so the
        // result is complete or null. With argc 3 it holds four items: the id and three strings,
        // argv[0] among them.
        if (tlTreeCount(tlTreeAppendStr(p, argv[i])) != n + 1) {
            tlDestroy(p);
            p = nullptr;
        }
    }
    return p;
}
