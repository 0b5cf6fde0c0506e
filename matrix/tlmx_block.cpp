/* Blocks selected by range texts "a:b". */
#include "tlmx.h"

#include <cstring>

#include "tlspctof.h"

namespace {

/* Range text of a dimension of length len: "a:b", a empty means 0, b empty or <= 0 means the
   last index. False unless it has a colon and 0 <= a <= b < len. */
bool getrange(const char *text, int64_t len, int64_t *a, int64_t *b)
{
    const char *colon = std::strchr(text, ':');
    if (!colon)
        return false;
    *a = tlatoi(text);
    *b = tlatoi(colon + 1);
    if (*b <= 0)
        *b = len - 1;
    return *a >= 0 && *a <= *b && *b < len;
}

} // namespace

tlmx *tlmx_mxblock(tlmx *m, const char *rowrange, const char *colrange)
{
    int64_t r0, r1, c0, c1;
    if (!m || !rowrange || !colrange || !getrange(rowrange, m->rows, &r0, &r1) ||
        !getrange(colrange, m->cols, &c0, &c1))
        return nullptr;
    tlmx *s = tlmx_new(r1 - r0 + 1, c1 - c0 + 1, m->cmplx, nullptr);
    if (!s)
        return nullptr;
    for (int64_t c = c0; c <= c1; ++c)
        for (int64_t r = r0; r <= r1; ++r) {
            tlcmplx v = tlmx_cval(m, r, c);
            if ((v.re != 0.0 || v.im != 0.0) && !tlmx_install(s, r - r0, c - c0, v)) {
                tlDestroy(s);
                return nullptr;
            }
        }
    return s;
}
