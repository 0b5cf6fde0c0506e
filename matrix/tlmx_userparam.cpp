/* Column lookup by header name, and the user-parameter tree a caller hangs on a matrix. */
#include "tlmx.h"

#include "tlstrm.h"
#include "tltree.h"

namespace {

/* Index of the column whose header name equals `name` exactly; -1 when none does. */
int64_t hdridx(tlmx *m, const char *name)
{
    tlTreeItem *h = nullptr;
    int64_t j = 0;
    for (char *s = tlTreeFirstStr(m->header, &h); s && j < m->cols; s = tlTreeNextStr(&h), ++j)
        if (tlstrcmp(s, name) == 0)
            return j;
    return -1;
}

} // namespace

tlmx *tlmx_getcolmxhdrid(tlmx *m, const char *name)
{
    if (!m || !m->header || !name)
        return nullptr;
    const int64_t j = hdridx(m, name);
    return j < 0 ? nullptr : tlmx_submx(m, 0, m->rows - 1, j, j);
}

tlTree *tlmx_install_user_param(tlmx *m, tlTree *t)
{
    if (!m)
        return nullptr;
    /* Installing the tree already there keeps it (releasing it would leave m pointing at it). */
    if (m->userparams != t) {
        tlDestroy(m->userparams);
        m->userparams = t;
    }
    return t;
}

tlTree *tlmx_find_user_param(tlmx *m)
{
    return m ? m->userparams : nullptr;
}
