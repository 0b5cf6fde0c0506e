/*
 * Keeps object pointers in a doubly linked list that can be sorted by a compare function. Adds
 * funnel into list_add, which hands a probe handle and the callbacks below to the search-array
 * template and then stores the new ends. Finds and deletes use the same template on the same
 * handles. The list owns its handles and its search array, but it destroys the objects only when
 * it has a destroy function.
 */
#include "tllist.h"

#include <string.h>

#include "tllist_cxx.h"
#include "tlmem.h"
#include "tlobj_cxx.h"

namespace {

tlListHandle *handle(void *e) { return static_cast<tlListHandle *>(e); }

/* Callbacks that describe a list's handles to the search-array template. */
void *h_next(void *e) { return handle(e)->next; }
void *h_prev(void *e) { return handle(e)->prev; }
void *h_obj(void *e) { return handle(e)->obj; }
void h_putprev(void *e, void *p)
{
    // The setters accept a null handle, as an end of the list has no neighbour on one side; the
    // getters need a real one.
    if (e)
        handle(e)->prev = handle(p);
}
void h_putnext(void *e, void *n)
{
    if (e)
        handle(e)->next = handle(n);
}

/* The handle to link for a probe handle: its object, or a private copy of len bytes. */
void *h_alloc(void *probe, int64_t len)
{
    tlListHandle *h = static_cast<tlListHandle *>(tlcalloc(1, sizeof(tlListHandle)));
    if (!h)
        return nullptr;
    void *obj = handle(probe)->obj;
    // With len 0 the handle holds the caller's own pointer, which must then outlive its use in the
    // list; with a positive len the caller may reuse its buffer at once.
    if (len > 0) {
        void *copy = tlcalloc(1, len);
        if (!copy) {
            tlfree(h);
            return nullptr;
        }
        memcpy(copy, obj, static_cast<size_t>(len));
        obj = copy;
    }
    h->obj = obj;
    return h;
}

void list_destroy(void *obj)
{
    tlList *list = static_cast<tlList *>(obj);
    tlListHandle *h = list->first;
    while (h) {
        // The link is read first because the handle is freed before the loop moves on.
        tlListHandle *next = h->next;
        if (list->objdestroy)
            list->objdestroy(h->obj);
        tlfree(h);
        h = next;
    }
    __tlListTmplDestroyBinArray(&list->binarray);
    tlfree(list);
}

tlList *new_list(int64_t len, tlCompareFn cmp, tlDestroyFn destroy)
{
    tlList *list = tl::new_obj<tlList>(list_destroy);
    if (!list)
        return nullptr;
    list->cmp = cmp;
    // Private copies come from tlcalloc, so tlfree is their default destroyer, while borrowed
    // pointers get none. This is settled by the call that creates the list; the len and destroy of
    // later adds do not change it.
    list->objdestroy = destroy ? destroy : (len > 0 ? tlfree : nullptr);
    return list;
}

// Unique and Dups differ only in the duplicates flag given to the template; Append and Prepend
// ignore compare functions, even a stored one.
enum class Mode { Unique, Dups, Append, Prepend };

/* The one add routine: sorted (Unique, Dups) when a compare function is given or stored, else
   linked at an end. A list made here is kept only when the handle was added. */
tlListHandle *list_add(tlList **plist, void *obj, int64_t len, Mode mode, tlCompareFn cmp,
                       tlDestroyFn destroy, int64_t *added)
{
    int64_t added_here = 0;
    // The outcome is needed below to decide whether a new list is kept, so it is recorded even
    // when the caller does not ask.
    if (!added)
        added = &added_here;
    *added = 0;
    if (!plist || !obj)
        return nullptr;
    tlList *list = *plist;
    const bool at_end = (mode == Mode::Append || mode == Mode::Prepend);
    // A function given in the call wins over the stored one, so it must agree with the order the
    // list already has.
    tlCompareFn use = at_end ? nullptr : (cmp ? cmp : (list ? list->cmp : nullptr));
    const bool made = (list == nullptr);
    if (made && !(list = new_list(len, at_end ? nullptr : cmp, destroy)))
        return nullptr;

    // The probe lives on the stack and only carries the object; h_alloc makes the handle that is
    // linked.
    tlListHandle probe = {nullptr, nullptr, obj};
    // The template updates the ends through void pointers, so they travel in locals and are
    // written back after the call.
    void *first = list->first;
    void *last = list->last;
    void *h = __tlListTmplAddFind(&first, &last, &probe, &list->count, len, added,
                                  mode == Mode::Dups, h_next, h_prev, h_putprev, h_putnext, use,
                                  h_obj, h_alloc, mode != Mode::Prepend, &list->binarray);
    list->first = handle(first);
    list->last = handle(last);
    if (made) {
        // Nothing was linked, so the new list goes and *plist stays NULL; an existing list is
        // never destroyed here.
        if (!*added) {
            tlDestroy(list);
            return nullptr;
        }
        *plist = list;
    }
    return handle(h);
}

} // namespace

int64_t tlListPtrCompare(void *a, void *b)
{
    // Compares addresses as integers and returns only a sign, since a difference might not fit the
    // signed result.
    const uintptr_t x = reinterpret_cast<uintptr_t>(a);
    const uintptr_t y = reinterpret_cast<uintptr_t>(b);
    return x == y ? 0 : (x > y ? 1 : -1);
}

tlListHandle *_tlListHandleAdd(tlList **list, void *obj, int64_t len, tlCompareFn cmp,
                               tlDestroyFn destroy, int64_t *added)
{
    return list_add(list, obj, len, Mode::Unique, cmp, destroy, added);
}

tlListHandle *_tlListHandleAddSort(tlList **list, void *obj, int64_t len, tlCompareFn cmp,
                                   tlDestroyFn destroy)
{
    return list_add(list, obj, len, Mode::Dups, cmp, destroy, nullptr);
}

tlListHandle *_tlListHandleAppend(tlList **list, void *obj, int64_t len, tlDestroyFn destroy)
{
    return list_add(list, obj, len, Mode::Append, nullptr, destroy, nullptr);
}

tlListHandle *_tlListHandlePrepend(tlList **list, void *obj, int64_t len, tlDestroyFn destroy)
{
    return list_add(list, obj, len, Mode::Prepend, nullptr, destroy, nullptr);
}

tlList *tlListAddBuff(tlList *list, void *obj, int64_t len, tlCompareFn cmp, tlDestroyFn destroy,
                      int64_t *added)
{
    if (!obj) {
        if (added)
            *added = 0;
        return list;
    }
    // NULL reports a failed add, but an existing list is still alive then: keep the old pointer
    // until the result has been checked.
    return _tlListHandleAdd(&list, obj, len, cmp, destroy, added) ? list : nullptr;
}

tlList *tlListAddSortBuff(tlList *list, void *obj, int64_t len, tlCompareFn cmp,
                          tlDestroyFn destroy)
{
    if (!obj)
        return list;
    return _tlListHandleAddSort(&list, obj, len, cmp, destroy) ? list : nullptr;
}

tlList *tlListAdd(tlList *list, void *obj)
{
    // Orders by address and stores the pointer uncopied. A list created here remembers this
    // comparison, so tlListFind then looks for the same address.
    return tlListAddBuff(list, obj, 0, tlListPtrCompare, nullptr, nullptr);
}

tlList *tlListAppend(tlList *list, void *obj)
{
    if (!obj)
        return list;
    // Linking at the end ignores any stored order, so appending to a sorted list can break the
    // order that later finds are given.
    return _tlListHandleAppend(&list, obj, 0, nullptr) ? list : nullptr;
}

tlListHandle *_tlListHandleFind(tlList *list, void *key, tlCompareFn cmp)
{
    if (!list || !key)
        return nullptr;
    tlCompareFn use = cmp ? cmp : list->cmp;
    tlListHandle probe = {nullptr, nullptr, key};
    // Without a compare function there is no order to search by, so the search array is left out.
    if (!use)
        return handle(__tlListTmplFind(list->first, &probe, &list->count, h_obj, nullptr, h_next,
                                       h_prev, 0, nullptr));
    return handle(__tlListTmplFind(list->first, &probe, &list->count, h_obj, use, h_next, h_prev,
                                   1, &list->binarray));
}

void *tlListFind(tlList *list, void *key)
{
    return _tlListObjInHandle(_tlListHandleFind(list, key, nullptr));
}

tlListHandle *_tlListHandleNonOrderedListFind(tlList *list, void *key, tlCompareFn cmp)
{
    if (!list || !key)
        return nullptr;
    tlListHandle probe = {nullptr, nullptr, key};
    // Unlike _tlListHandleFind, this passes cmp as given, without falling back on the stored
    // function or using the search array. It therefore suits appended lists and keys unrelated to
    // the sort order.
    return handle(__tlListTmplFind(list->first, &probe, &list->count, h_obj, cmp, h_next, h_prev,
                                   0, nullptr));
}

void _tlListDeleteHandle(tlList *list, tlListHandle *h, tlDestroyFn destroy)
{
    if (!list || !h)
        return;
    void *first = list->first;
    void *last = list->last;
    __tlListTmplDelete(&first, &last, h, &list->count, h_next, h_prev, h_putprev, h_putnext,
                       nullptr, nullptr);
    list->first = handle(first);
    list->last = handle(last);
    /* The array would hold the freed handle: drop it rather than trust a count. */
    __tlListTmplDestroyBinArray(&list->binarray);
    // Only the destroy argument counts here, not the list's own function: with NULL the object,
    // even a private copy, is left to the caller.
    if (destroy && h->obj)
        destroy(h->obj);
    tlfree(h);
}

void _tlListReplaceObjInHandle(tlList *list, tlListHandle *h, void *obj, tlDestroyFn destroy)
{
    if (!h)
        return;
    // Replacing by NULL means removal, so h is freed and must not be used afterwards.
    if (!obj) {
        _tlListDeleteHandle(list, h, destroy);
        return;
    }
    // An object replaced by itself is still in use and must survive. The new one is stored
    // uncopied at the same position, so in a sorted list it has to compare like the old one.
    if (destroy && h->obj && h->obj != obj)
        destroy(h->obj);
    h->obj = obj;
}

void _tlListInstallComp(tlList *list, tlCompareFn cmp)
{
    // Only stores the function: handles already linked are not reordered, so it must match their
    // present order if sorted finds are to follow.
    if (list)
        list->cmp = cmp;
}

tlCompareFn _tlListCompareFunc(tlList *list) { return list ? list->cmp : nullptr; }
tlDestroyFn _tlListObjDestroyFunc(tlList *list) { return list ? list->objdestroy : nullptr; }

tlListHandle *_tlListFirstHandle(tlList *list) { return list ? list->first : nullptr; }
tlListHandle *_tlListLastHandle(tlList *list) { return list ? list->last : nullptr; }
tlListHandle *_tlListNextHandle(tlListHandle *h) { return h ? h->next : nullptr; }
tlListHandle *_tlListPrevHandle(tlListHandle *h) { return h ? h->prev : nullptr; }
void *_tlListObjInHandle(tlListHandle *h) { return h ? h->obj : nullptr; }

void *tlListFirst(tlList *list, tlListHandle **state)
{
    // The caller's state variable is the whole iterator; an empty or NULL list sets it to NULL,
    // which ends the walk at once.
    if (!state)
        return nullptr;
    *state = _tlListFirstHandle(list);
    return _tlListObjInHandle(*state);
}

void *tlListLast(tlList *list, tlListHandle **state)
{
    if (!state)
        return nullptr;
    *state = _tlListLastHandle(list);
    return _tlListObjInHandle(*state);
}

void *tlListNext(tlListHandle **state)
{
    // The step reads the current handle, so a loop that deletes handles must advance before
    // deleting. Past the last handle the state becomes NULL, and further calls keep returning
    // NULL.
    if (!state || !*state)
        return nullptr;
    *state = (*state)->next;
    return _tlListObjInHandle(*state);
}

void *tlListPrev(tlListHandle **state)
{
    // Shares its state with tlListNext, so a walk can turn round at any handle, but not once it
    // has run off an end.
    if (!state || !*state)
        return nullptr;
    *state = (*state)->prev;
    return _tlListObjInHandle(*state);
}

// Reads the stored count, which adds and deletes hand to the template by address, so no walk is
// needed.
int64_t tlListCount(tlList *list) { return list ? list->count : 0; }
