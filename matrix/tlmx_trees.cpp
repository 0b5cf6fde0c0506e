/* The parameter trees a matrix carries: column header, data descriptors, user parameters. */
#include "tlmx.h"

/* Interim: the trees are not copied until the parameter-tree module is in the library. */
int64_t _tlmx_copytrees(tlmx *dst, const tlmx *src)
{
    (void)dst;
    (void)src;
    return 1;
}
