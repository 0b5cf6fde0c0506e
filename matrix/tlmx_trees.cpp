/* The parameter trees a matrix carries: column header, data descriptors, user parameters. */
#include "tlmx.h"

#include "tlmx_internal.h"
#include "tltree.h"

namespace {

/* Deep copy of one tree into *dst; false when a present tree cannot be copied. */
bool copy_tree(tlTree **dst, tlTree *src)
{
    if (!src)
        return true;
    *dst = static_cast<tlTree *>(tlTreeCopy(src));
    return *dst != nullptr;
}

} // namespace

int64_t _tlmx_copytrees(tlmx *dst, const tlmx *src)
{
    return (copy_tree(&dst->header, src->header) && copy_tree(&dst->ddesc, src->ddesc) &&
            copy_tree(&dst->userparams, src->userparams))
               ? 1
               : 0;
}
