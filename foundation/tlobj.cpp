/*
 * Works on the header that starts an object by casting the object's pointer to it, so these calls
 * suit only records whose first member is that header. Destruction goes from the owned parts to
 * the record itself. Setters ignore a null object, and getters answer null or 0 for one.
 */
#include "tlobj.h"

namespace {
tlObj *hdr(void *obj) { return static_cast<tlObj *>(obj); }
}

void tlDestroy(void *obj)
{
    if (!obj)
        return;
    tlObj *h = hdr(obj);
    void *ext = h->dataxt;
    // The field is cleared before the release, so a destroy function that runs from here on finds
    // no pointer to extensions already gone.
    h->dataxt = nullptr;
    tlDestroy(ext);
    void *kids = h->children;
    h->children = nullptr;
    tlDestroy(kids);
    if (h->destroy)
        h->destroy(obj);
}

void tlObjInstallDestroyFunc(void *obj, tlDestroyFn fn)
{
    if (obj)
        hdr(obj)->destroy = fn;
}

tlDestroyFn tlObjDestroyFunc(void *obj)
{
    return obj ? hdr(obj)->destroy : nullptr;
}

tlDestroyFn tlObjFlushDestroyFunc(void *obj)
{
    if (!obj)
        return nullptr;
    tlDestroyFn fn = hdr(obj)->destroy;
    hdr(obj)->destroy = nullptr;
    return fn;
}

void tlObjInstallParent(void *obj, void *parent)
{
    if (obj)
        hdr(obj)->parent = parent;
}

void *tlObjParent(void *obj)
{
    return obj ? hdr(obj)->parent : nullptr;
}

void tlObjInstallCode(void *obj, int64_t code)
{
    if (obj)
        hdr(obj)->code = code;
}

int64_t tlObjCode(void *obj)
{
    return obj ? hdr(obj)->code : 0;
}

void tlObjInstallTmplCode(void *obj, int64_t code)
{
    if (obj)
        hdr(obj)->tmplcode = static_cast<uint8_t>(code & 0xff);
}

void tlSetVisitFlg(void *obj)
{
    if (obj)
        hdr(obj)->visit = 1;
}

void tlUnSetVisitFlg(void *obj)
{
    if (obj)
        hdr(obj)->visit = 0;
}

int64_t tlVisitFlg(void *obj)
{
    return (obj && hdr(obj)->visit) ? 1 : 0;
}
