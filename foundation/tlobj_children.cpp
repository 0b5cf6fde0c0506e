/* Owned children of an object, held as object items of the header's children tree. */
#include "tlobj.h"
#include "tltree.h"

void tlObjAddChild(void *obj, void *child)
{
    if (!obj || !child)
        return;
    tlObj *h = static_cast<tlObj *>(obj);
    tlTree *kids = static_cast<tlTree *>(h->children);
    if (!kids && !(kids = tlTreeMake()))
        return;
    h->children = kids;
    tlDestroyFn fn = tlObjFlushDestroyFunc(child);
    int64_t n = tlTreeCount(kids);
    if (tlTreeCount(tlTreeAppendObj(kids, child, fn)) != n + 1)
        tlObjInstallDestroyFunc(child, fn); /* not taken: the child keeps its destroy function */
}
