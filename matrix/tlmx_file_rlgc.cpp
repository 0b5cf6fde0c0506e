/* Per-unit-length matrices (R, L, G, C blocks) written as a parameter tree, e.g.
   (rlgc (L (1e-7 2e-8) (2e-8 1e-7)) (C (2p -0.5p) (-0.5p 2p))). */
#include <cstdio>

#include "tlmx.h"
#include "tlobj_cxx.h"
#include "tlparam.h"
#include "tlspctof.h"
#include "tltree.h"

namespace {

/* The block's k x k matrix: row i from the block's value i, a list of engineering numbers. */
tlmx *block_matrix(tlParam *block)
{
    const int64_t k = tlParamCount(block);
    tl::owned<tlmx> m(tlmx_new(k, k, 0, block));
    if (!m)
        return nullptr;
    tlTreeItem *h = nullptr;
    int64_t i = 0;
    for (tlTreeItem *value = tlParamFirst(block, &h); value && i < k;
         value = tlParamNext(&h), ++i) {
        tlTree *list = tlTreeTree(value);
        if (!list)
            continue;
        tlTreeItem *c = nullptr;
        int64_t j = 0;
        for (tlTreeItem *item = tlTreeFirst(list, &c); item; item = tlTreeNext(&c), ++j)
            if (!tlmx_addr(m.get(), i, j, tlspcatof(tlTreeStr(item))))
                return nullptr;
    }
    return m.release();
}

} // namespace

tlTree *tlmx_readrlgc(void *src, int64_t isfile)
{
    if (!src)
        return nullptr;
    tlTree *root = isfile ? tlTreeReadFile(static_cast<FILE *>(src))
                          : tlTreeReadStr(static_cast<const char *>(src));
    tlTreeItem *h = nullptr;
    for (tlTreeItem *value = tlParamFirst(root, &h); value; value = tlParamNext(&h)) {
        tlParam *block = tlTreeTree(value);
        if (!block)
            continue;
        tlmx *m = block_matrix(block);
        if (!m)
            continue;
        tlParam *mx = tlParamAddSubParamType(block, "mx");
        const int64_t before = tlTreeCount(mx);
        if (!mx || !tlParamAppendObj(mx, m, tlDestroy) || tlTreeCount(mx) == before)
            tlDestroy(m); /* not attached: memory ran out */
    }
    return root;
}
