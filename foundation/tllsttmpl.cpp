/*
 * Linked structures are searched, extended and cut here purely through the caller's step, link and
 * compare callbacks, so no element layout is known. Sorted insertion and binary lookup share one
 * routine: a find passes no added pointer and returns before linking. A search given an array
 * pointer fills or reuses that array and leaves its last probe in lastfound, which the array's
 * replace and delete helpers rely on instead of searching again. The array is matched to the
 * structure by count alone, so whoever changes the structure must update or drop it.
 */
#include "tllsttmpl.h"

#include <string.h>

#include "tlmem.h"

namespace {

/* An array with room for max(capacity, 2) items. */
tlListBinArray *new_array(int64_t capacity)
{
    if (capacity < 2)
        capacity = 2;
    tlListBinArray *a = static_cast<tlListBinArray *>(tlcalloc(1, sizeof(tlListBinArray)));
    if (!a)
        return nullptr;
    a->items = static_cast<void **>(tlcalloc(capacity, sizeof(void *)));
    if (!a->items) {
        tlfree(a);
        return nullptr;
    }
    a->capacity = capacity;
    a->lastfound = -1;
    return a;
}

int64_t walk_count(void *first, tlLstStepFn next)
{
    int64_t n = 0;
    for (void *e = first; e; e = next(e))
        ++n;
    return n;
}

/* The array of a structure of n elements: kept when its count matches, else rebuilt by walking
   (capacity n + 10). NULL when it cannot be made; the search then walks the structure. */
tlListBinArray *current_array(tlListBinArray **array, void *first, int64_t n, tlLstStepFn next)
{
    // Equal counts are taken as a match. Removing one element and adding another without touching
    // the array would leave stale pointers in use.
    if (*array && (*array)->count == n)
        return *array;
    __tlListTmplDestroyBinArray(array);
    tlListBinArray *a = new_array(n + 10);
    if (!a)
        return nullptr;
    void *e = first;
    for (int64_t i = 0; i < n && e; ++i, e = next(e))
        a->items[a->count++] = e;
    if (a->count != n) { /* the count given does not describe the structure */
        __tlListTmplDestroyBinArray(&a);
        return nullptr;
    }
    *array = a;
    return a;
}

/* Inserts e at index pos, doubling the capacity first when count has reached capacity - 1.
   When the array cannot grow it is dropped, so it never runs past its end. */
void array_insert(tlListBinArray **array, int64_t pos, void *e)
{
    tlListBinArray *a = *array;
    if (pos < 0 || pos > a->count) {
        __tlListTmplDestroyBinArray(array);
        return;
    }
    // One slot stays spare, so the shift below has room. Starting from capacity 2, the second item
    // already grows it to 4 and the fourth to 8.
    if (a->count >= a->capacity - 1) {
        void **items = static_cast<void **>(tlcalloc(a->capacity * 2, sizeof(void *)));
        if (!items) {
            __tlListTmplDestroyBinArray(array);
            return;
        }
        memcpy(items, a->items, static_cast<size_t>(a->count) * sizeof(void *));
        tlfree(a->items);
        a->items = items;
        a->capacity *= 2;
    }
    memmove(a->items + pos + 1, a->items + pos, static_cast<size_t>(a->count - pos) * sizeof(void *));
    a->items[pos] = e;
    a->count++;
    a->lastfound = -1;
}

void *obj_of(tlLstObjFn getobj, void *e)
{
    return getobj ? getobj(e) : e;
}

} // namespace

void *__tlListTmplAddFindBin(void **first, void **last, void *probe, int64_t *count, int64_t len,
                             int64_t *added, int64_t dups, tlLstStepFn next, tlLstStepFn prev,
                             tlLstLinkFn putprev, tlLstLinkFn putnext, tlCompareFn cmp,
                             tlLstObjFn getobj, tlLstAllocFn alloc, tlListBinArray **array)
{
    if (added)
        *added = 0;
    if (!first || !next || !prev)
        return nullptr;

    /* Search. An empty structure inserts before nothing, at position 0. */
    void *elem = nullptr;
    int64_t mid = 0;
    int64_t r = 1;
    const bool was_empty = (*first == nullptr);
    if (was_empty) {
        if (array) /* an array left over from elements now gone is stale */
            __tlListTmplDestroyBinArray(array);
    } else {
        const int64_t n = (count && *count >= 0) ? *count : walk_count(*first, next);
        tlListBinArray *arr = array ? current_array(array, *first, n, next) : nullptr;
        void *key = obj_of(getobj, probe);
        int64_t lo = 0, hi = n - 1;
        void *lo_elem = *first;
        while (lo <= hi) {
            mid = lo + (hi - lo) / 2;
            if (arr) {
                elem = arr->items[mid];
                arr->lastfound = mid;
            } else {
                // lo_elem is the element at index lo, so only mid - lo steps are walked. With 7
                // elements and a key after index 3, lo becomes 4 and the next mid, 5, is one step
                // away.
                elem = lo_elem;
                for (int64_t k = lo; k < mid; ++k)
                    elem = next(elem);
            }
            // Without a compare function each probe answers -1, so the search runs to the last
            // element: a find misses and an insertion lands at the end.
            r = cmp ? cmp(key, obj_of(getobj, elem)) : -1;
            if (r == 0) {
                if (dups)
                    break; /* insert right after this one */
                return elem;
            }
            if (r > 0) {
                hi = mid - 1;
            } else {
                lo = mid + 1;
                lo_elem = next(elem);
            }
        }
    }
    if (!added || !putprev || !putnext)
        return nullptr;

    // The element is made only after the search, so a refused duplicate costs no allocation and a
    // failed one leaves links and count as they were.
    void *ne = alloc ? alloc(probe, len) : probe;
    if (!ne)
        return nullptr;
    *added = 1;
    if (count)
        ++*count;

    // The search ends with the insertion point directly beside the last probed element, and the
    // sign of r tells the side. With 10, 20, 30 ascending and key 25, the probes are 20 (r < 0)
    // and then 30 (r > 0), so 25 goes before 30.
    if (r > 0) { /* before the probed element (or into the empty structure) */
        void *pred = elem ? prev(elem) : nullptr;
        putnext(ne, elem);
        putprev(elem, ne);
        if (!elem || elem == *first) {
            putprev(ne, nullptr);
            *first = ne;
        } else {
            putnext(pred, ne);
            putprev(ne, pred);
        }
    } else { /* after it */
        // Covers r < 0 and a kept duplicate, r == 0. The old successor is fetched before elem's
        // next link changes; it is NULL when elem was the tail.
        void *x = next(elem);
        putnext(ne, x);
        putnext(elem, ne);
        putprev(x, ne);
        putprev(ne, elem);
    }

    if (array) {
        // The array index mirrors the link choice: ne takes the probed slot when it goes before,
        // the following one otherwise. For the 25 above that is index 2.
        const int64_t pos = (r > 0) ? mid : mid + 1;
        if (*array)
            array_insert(array, pos, ne);
        else if (was_empty && (*array = new_array(2)) != nullptr)
            (*array)->items[(*array)->count++] = ne;
    }
    if (last && !next(ne))
        *last = ne;
    return ne;
}

void *__tlListTmplAddFind(void **first, void **last, void *probe, int64_t *count, int64_t len,
                          int64_t *added, int64_t dups, tlLstStepFn next, tlLstStepFn prev,
                          tlLstLinkFn putprev, tlLstLinkFn putnext, tlCompareFn cmp,
                          tlLstObjFn getobj, tlLstAllocFn alloc, int64_t append,
                          tlListBinArray **array)
{
    if (cmp)
        return __tlListTmplAddFindBin(first, last, probe, count, len, added, dups, next, prev,
                                      putprev, putnext, cmp, getobj, alloc, array);
    if (added)
        *added = 0;
    if (!first || !next || !putprev || !putnext)
        return nullptr;
    void *ne = alloc ? alloc(probe, len) : probe;
    if (!ne)
        return nullptr;
    if (added)
        *added = 1;
    if (count)
        ++*count;
    if (array) /* the order changed outside the array */
        __tlListTmplDestroyBinArray(array);

    if (!*first) {
        putprev(ne, nullptr);
        putnext(ne, nullptr);
        *first = ne;
        if (last)
            *last = ne;
    } else if (append) {
        // The walk starts at the recorded last element when there is one and continues to the end
        // of the chain, so a missing or lagging last still gives the tail.
        void *tail = (last && *last) ? *last : *first;
        while (next(tail))
            tail = next(tail);
        putnext(tail, ne);
        putprev(ne, tail);
        putnext(ne, nullptr);
        if (last)
            *last = ne;
    } else {
        putprev(*first, ne);
        putnext(ne, *first);
        putprev(ne, nullptr);
        *first = ne;
    }
    return ne;
}

void *__tlListTmplFind(void *first, void *probe, int64_t *count, tlLstObjFn getobj,
                       tlCompareFn cmp, tlLstStepFn next, tlLstStepFn prev, int64_t binary,
                       tlListBinArray **array)
{
    if (!next)
        return nullptr;
    // first is this function's own copy, and the null added pointer keeps the search from linking,
    // so the caller's structure is not altered.
    if (binary)
        return __tlListTmplAddFindBin(&first, nullptr, probe, count, 0, nullptr, 0, next, prev,
                                      nullptr, nullptr, cmp, getobj, nullptr, array);
    void *key = obj_of(getobj, probe);
    for (void *e = first; e; e = next(e)) {
        void *o = obj_of(getobj, e);
        if (cmp ? cmp(key, o) == 0 : key == o)
            return e;
    }
    return nullptr;
}

void __tlListTmplDelete(void **first, void **last, void *e, int64_t *count, tlLstStepFn next,
                        tlLstStepFn prev, tlLstLinkFn putprev, tlLstLinkFn putnext,
                        tlLstDestroyFn destroy, void *user)
{
    if (!e || !next || !prev || !putprev || !putnext)
        return;
    // Both neighbours are read first, since destroy may free e.
    void *n = next(e);
    void *p = prev(e);
    if (first && *first == e)
        *first = n;
    if (last && *last == e)
        *last = p;
    if (count)
        --*count;
    // At either end one neighbour is NULL and the link callback ignores it. e keeps its own old
    // links.
    putnext(p, n);
    putprev(n, p);
    if (destroy)
        destroy(e, user);
}

void __tlListTmplDestroyBinArray(tlListBinArray **array)
{
    if (!array || !*array)
        return;
    tlfree((*array)->items);
    tlfree(*array);
    *array = nullptr;
}

void __tlListTmplReplaceBinArrayLastFoundItem(tlListBinArray **array, void *old, void *newe)
{
    if (!array || !*array)
        return;
    tlListBinArray *a = *array;
    const int64_t i = a->lastfound;
    if (i < 0 || i >= a->count || (old && a->items[i] != old)) {
        __tlListTmplDestroyBinArray(array);
        return;
    }
    // The slot stays the same, so newe must sort where the old item did for later binary searches
    // to hold.
    a->items[i] = newe;
}

void __tlListTmplDelBinArrayLastFoundItem(tlListBinArray **array, void *e)
{
    if (!array || !*array)
        return;
    tlListBinArray *a = *array;
    const int64_t i = a->lastfound;
    if (i < 0 || i >= a->count || (e && a->items[i] != e) || a->count == 1) {
        __tlListTmplDestroyBinArray(array);
        return;
    }
    // Closes the gap: with 5 items and i = 2, the 2 items after it move down one place.
    memmove(a->items + i, a->items + i + 1, static_cast<size_t>(a->count - i - 1) * sizeof(void *));
    a->count--;
    a->items[a->count] = nullptr;
    // The slot no longer holds the removed element, so a further removal without a new search
    // drops the array rather than deleting the wrong item.
    a->lastfound = -1;
}
