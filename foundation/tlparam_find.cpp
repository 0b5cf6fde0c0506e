/* Parameter lookups: exact paths, case-insensitive names, items, and paths of ancestors. */
#include "tlparam.h"
#include "tlparam_internal.h"

#include <vector>

#include "tlguard_cxx.h"
#include "tlstrm.h"

using tlparam::is_name;

namespace {

/* The direct sub-parameter named exactly `name`: through the index of a sorted parameter,
   else the first in order. */
tlParam *find_exact(tlParam *p, const char *name)
{
    if (!is_name(name))
        return nullptr;
    if (_tlTreeItemsCmp(p)) {
        // The index search needs an item to compare with, so the name is wrapped in a temporary
        // parameter, freed once the lookup is done.
        tlParam *probe = tlParamMake(name);
        tlTreeItem *found = _tlTreeFindComparable(p, probe);
        tlDestroy(probe);
        return tlTreeTree(found);
    }
    tlTreeItem *h = nullptr;
    for (tlParam *sub = tlParamFirstParam(p, &h); sub; sub = tlParamNextParam(&h))
        if (paramstrcmp(const_cast<char *>(tlParamId(sub)), const_cast<char *>(name)) == 0)
            return sub;
    return nullptr;
}

} // namespace

// The vector holds the caller's pointers, not copies. va_arg runs only after a valid name, so an
// empty `first` reads nothing from ap.
std::vector<const char *> tlparam::collect_names(const char *first, va_list ap) noexcept
{
    std::vector<const char *> names;
    // A list cut short by an exception would lead to an ancestor of the wanted parameter, so it is
    // emptied instead.
    if (!tl::guarded([&] {
            for (const char *s = first; is_name(s); s = va_arg(ap, const char *))
                names.push_back(s);
        }))
        names.clear();
    return names;
}

tlParam *tlParamFind(tlParam *p, const char *const *path)
{
    if (!tlTreeTree(p) || !path)
        return nullptr;
    if (!is_name(path[0]))
        return p;
    // path[0] stands for p itself and is not compared with its id: {"a", "b", "c", NULL} looks for
    // b under p, then c under b.
    for (const char *const *name = path + 1; p && is_name(*name); name++)
        p = find_exact(p, *name);
    return p;
}

tlParam *tlParamFind1(tlParam *p, const char *name)
{
    if (!p || !is_name(name))
        return nullptr;
    return find_exact(p, name);
}

tlParam *tlParamFind2(tlParam *p, const char *name1, const char *name2)
{
    if (!p || !is_name(name1) || !is_name(name2))
        return nullptr;
    return find_exact(find_exact(p, name1), name2);
}

// Unlike in tlParamFind, name1 is already a child of p. The arguments must end with NULL or an
// empty string.
tlParam *tlParamFindv(tlParam *p, const char *name1, ...)
{
    if (!tlParamId(p))
        return nullptr;
    va_list ap;
    va_start(ap, name1);
    const std::vector<const char *> names = tlparam::collect_names(name1, ap);
    va_end(ap);
    // No usable name1 or no memory; without this check the loop would be skipped and p itself
    // returned.
    if (names.empty())
        return nullptr;
    for (const char *name : names)
        if (!(p = tlParamFind1(p, name)))
            return nullptr;
    return p;
}

tlParam *tlParamFind1ci(tlParam *p, const char *name)
{
    if (!name)
        return nullptr;
    tlTreeItem *h = nullptr;
    for (tlParam *sub = tlParamFirstParam(p, &h); sub; sub = tlParamNextParam(&h))
        if (tlstrcmpci(tlParamId(sub), name) == 0)
            return sub;
    return nullptr;
}

// Only the first match of name1 is searched: with subs "Net" and "NET", a name2 found only under
// the second gives NULL.
tlParam *tlParamFind2ci(tlParam *p, const char *name1, const char *name2)
{
    return tlParamFind1ci(tlParamFind1ci(p, name1), name2);
}

tlTreeItem *_tlParamFindItem(tlParam *p, tlTreeItem *item)
{
    if (!tlTreeTree(p) || !item)
        return nullptr;
    if (_tlTreeItemsCmp(p))
        return _tlTreeFindComparable(p, item);
    tlTreeItem *h = nullptr;
    for (tlTreeItem *it = tlParamFirst(p, &h); it; it = tlParamNext(&h))
        if (_tlparamcmpall(item, it) == 0)
            return it;
    return nullptr;
}

// Builds a new parameter named like p whose items are the ancestors' ids, outermost first: c under
// b under a gives c with "a", "b". The climb stops at the first ancestor without an id.
tlParam *tlParamPath(tlParam *p)
{
    const char *id = tlParamId(p);
    if (!id)
        return nullptr;
    std::vector<const char *> ids;
    if (!tl::guarded([&] {
            for (tlParam *up = tlParamParent(p); up && tlParamId(up); up = tlParamParent(up))
                ids.push_back(tlParamId(up));
        }))
        return nullptr;
    tlParam *path = tlParamMake(id);
    for (auto it = ids.rbegin(); path && it != ids.rend(); ++it) {
        int64_t n = tlTreeCount(path);
        // A failed append shows only as a count that did not grow; a path with a gap is destroyed,
        // not returned.
        if (tlTreeCount(tlTreeAppendStr(path, *it)) != n + 1) {
            tlDestroy(path);
            return nullptr;
        }
    }
    return path;
}

tlParam *tlParamPathFind(tlParam *root, tlParam *path)
{
    if (!root || !path)
        return nullptr;
    std::vector<const char *> names;
    if (!tl::guarded([&] {
            tlTreeItem *h = nullptr;
            for (const char *s = tlParamFirstStr(path, &h); s; s = tlParamNextStr(&h))
                names.push_back(s);
            // tlParamFind stops at this terminator; a path without strings therefore yields root
            // itself.
            names.push_back(nullptr);
        }))
        return nullptr;
    return tlParamFind(root, names.data());
}
