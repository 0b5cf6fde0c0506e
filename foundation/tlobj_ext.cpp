/* Data extensions of library objects. The extensions field holds an unordered list of two
   bucket entries, bucket 0 (user and application data) and bucket 1 (numbered extensions);
   each bucket's data is a list of entries sorted by key, largest first. */
#include <stdint.h>

#include "tllist.h"
#include "tlobj.h"
#include "tlobj_cxx.h"

namespace {

enum Bucket { UserBucket = 0, XtBucket = 1 };

tlObjDataXt *entry(void *e) { return static_cast<tlObjDataXt *>(e); }

void entry_destroy(void *e)
{
    tlObjDataXt *x = entry(e);
    if (x->data && x->datadestroy)
        x->datadestroy(x->data);
    tlfree(x);
}

/* Largest key first. */
int64_t entry_cmp(void *a, void *b)
{
    const int64_t x = entry(a)->key, y = entry(b)->key;
    return x > y ? 1 : (x < y ? -1 : 0);
}

tlObjDataXt *new_entry(void *parent, int64_t key, void *data, tlDestroyFn fn)
{
    tlObjDataXt *x = tl::new_obj<tlObjDataXt>(entry_destroy);
    if (!x)
        return nullptr;
    tlObjInstallParent(x, parent);
    x->key = key;
    x->data = data;
    x->datadestroy = fn;
    return x;
}

/* The bucket entry of an object; made with its sibling on demand, never by a find. */
tlObjDataXt *bucket(void *obj, Bucket which, bool make)
{
    tlObj *h = static_cast<tlObj *>(obj);
    if (!h->dataxt) {
        if (!make)
            return nullptr;
        tlObjDataXt *b0 = new_entry(obj, UserBucket, nullptr, tlDestroy);
        tlObjDataXt *b1 = new_entry(obj, XtBucket, nullptr, tlDestroy);
        tlList *list = nullptr;
        if (!b0 || !b1 || !_tlListHandleAppend(&list, b0, 0, tlDestroy)) {
            tlDestroy(b0);
            tlDestroy(b1);
            return nullptr;
        }
        if (!_tlListHandleAppend(&list, b1, 0, nullptr)) {
            tlDestroy(list);
            tlDestroy(b1);
            return nullptr;
        }
        h->dataxt = list;
    }
    tlListHandle *bh = _tlListFirstHandle(static_cast<tlList *>(h->dataxt));
    if (which == XtBucket)
        bh = _tlListNextHandle(bh);
    return entry(_tlListObjInHandle(bh));
}

tlListHandle *find_in(tlObjDataXt *b, int64_t key)
{
    if (!b)
        return nullptr;
    tlObjDataXt probe = {};
    probe.key = key;
    return _tlListHandleFind(static_cast<tlList *>(b->data), &probe, entry_cmp);
}

void *find(void *obj, Bucket which, int64_t key)
{
    if (!obj)
        return nullptr;
    tlObjDataXt *x = entry(_tlListObjInHandle(find_in(bucket(obj, which, false), key)));
    return x ? x->data : nullptr;
}

/* Replaces, adds or (data NULL) removes the entry under key. The new entry is made before the
   old one goes, so a failure leaves the extensions as they were. */
tlObjDataXt *install(void *obj, Bucket which, int64_t key, void *data, tlDestroyFn fn)
{
    if (!obj)
        return nullptr;
    tlObjDataXt *b = bucket(obj, which, data != nullptr);
    if (!b)
        return nullptr;
    tlList *entries = static_cast<tlList *>(b->data);
    tlListHandle *old = find_in(b, key);
    if (!data) {
        _tlListDeleteHandle(entries, old, tlDestroy);
        return nullptr;
    }
    tlObjDataXt *x = new_entry(obj, key, data, fn);
    if (!x)
        return nullptr;
    if (old) {
        tlObjDataXt *prev = entry(_tlListObjInHandle(old));
        if (prev->data == data) /* the data lives on in the new entry */
            prev->datadestroy = nullptr;
        _tlListReplaceObjInHandle(entries, old, x, tlDestroy);
        return x;
    }
    int64_t added = 0;
    if (!_tlListHandleAdd(&entries, x, 0, entry_cmp, tlDestroy, &added) || !added) {
        x->datadestroy = nullptr; /* the data stays the caller's */
        tlDestroy(x);
        return nullptr;
    }
    b->data = entries;
    return x;
}

} // namespace

tlObjDataXt *tlObjInstallUserData(void *obj, void *data, tlDestroyFn fn)
{
    return install(obj, UserBucket, 0, data, fn);
}

void *tlObjFindUserData(void *obj)
{
    return find(obj, UserBucket, 0);
}

tlObjDataXt *tlObjInstallApplData(void *obj, void *data, int64_t i, tlDestroyFn fn)
{
    return (i < 0 || i == INT64_MAX) ? nullptr : install(obj, UserBucket, i + 1, data, fn);
}

void *tlObjFindApplData(void *obj, int64_t i)
{
    return (i < 0 || i == INT64_MAX) ? nullptr : find(obj, UserBucket, i + 1);
}

tlObjDataXt *tlObjInstallDataXt(void *obj, void *data, int64_t id, tlDestroyFn fn)
{
    return id < 0 ? nullptr : install(obj, XtBucket, id, data, fn);
}

void *tlObjFindDataXt(void *obj, int64_t id)
{
    return id < 0 ? nullptr : find(obj, XtBucket, id);
}
