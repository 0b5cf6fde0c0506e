/* Element access (read, install, add) and the recording of accessed indexes. */
#include "tlmx.h"

#include <map>
#include <utility>

#include "tlguard_cxx.h"
#include "tlmem.h"
#include "tlmx_internal.h"

namespace {

// Reads and writes share one bounds-checked accessor, which yields a pointer to the element's
// value and, on a matrix marked symbolic, also records the index in an ordered map that the matrix
// owns. A write first grows the matrix to hold the index and drops the cached decompositions, then
// stores through that pointer. The recorded indexes are walked with a handle that points at a map
// entry, so clearing the index ends the life of every handle.
struct SymIndex;
struct SymEntry {
    SymIndex *owner; /* lets an iteration handle find its successor */
};
/* Recorded indexes, ordered by column, then row. */
struct SymIndex {
    std::map<std::pair<int64_t, int64_t>, SymEntry> map;
};
using SymNode = std::map<std::pair<int64_t, int64_t>, SymEntry>::value_type;

SymIndex *symindex(const tlmx *m) { return static_cast<SymIndex *>(m->symidx); }

void record(tlmx *m, int64_t row, int64_t col)
{
    /* Recording is best effort when memory is short. */
    tl::guarded([&] {
        if (!m->symidx)
            m->symidx = new SymIndex;
        SymIndex *s = symindex(m);
        // An index already present is left alone, so repeated access counts once and handles to
        // its entry stay valid.
        s->map.try_emplace({col, row}, SymEntry{s});
    });
}

/* New {row, col} array of the entry at `it` or a later one with a row >= 0; the handle follows. */
int64_t *pair_from(SymIndex *s, std::map<std::pair<int64_t, int64_t>, SymEntry>::iterator it,
                   void **handle)
{
    while (it != s->map.end() && it->first.second < 0)
        ++it;
    if (it == s->map.end()) {
        *handle = nullptr;
        return nullptr;
    }
    int64_t *idx = static_cast<int64_t *>(tlcalloc(2, sizeof(int64_t)));
    // A failed allocation also clears the handle, so to the caller it looks the same as the end of
    // the walk.
    if (!idx) {
        *handle = nullptr;
        return nullptr;
    }
    // The key is {col, row}, so the parts are swapped here: key {2, 5} gives the array {5, 2}.
    idx[0] = it->first.second;
    idx[1] = it->first.first;
    *handle = &*it;
    return idx;
}

int64_t write(tlmx *m, int64_t row, int64_t col, tlcmplx v, bool add)
{
    if (!m || row < 0 || col < 0)
        return 0;
    // Growth must come first, because tlmx_elm refuses an index outside the current size.
    if (!_tlmx_grow(m, row, col))
        return 0;
    _tlmx_dropcaches(m);
    double *p = tlmx_elm(m, row, col);
    if (!p)
        return 0;
    if (add) {
        // In a real lpk matrix an element is a single double, so p[1] would belong to the next
        // element; the imaginary part is dropped there.
        p[0] += v.re;
        if (m->cmplx)
            p[1] += v.im;
    } else {
        p[0] = v.re;
        if (m->cmplx)
            p[1] = v.im;
    }
    return 1;
}

} // namespace

void _tlmx_symclear(tlmx *m)
{
    if (!m)
        return;
    delete symindex(m);
    m->symidx = nullptr;
}

double *tlmx_elm(tlmx *m, int64_t row, int64_t col)
{
    if (!m || row < 0 || col < 0 || row >= m->rows || col >= m->cols)
        return nullptr;
    // Recording comes before the lookup, so the index counts even when the element cannot be made.
    if (m->symbolic)
        record(m, row, col);
    // The last argument asks for creation: in sparse and table storage even a read makes an absent
    // element. Use _tlmx_peek to look without that effect.
    return _tlmx_slot(m, row, col, 1);
}

double tlmx_val(tlmx *m, int64_t row, int64_t col)
{
    const double *p = tlmx_elm(m, row, col);
    return p ? p[0] : 0.0;
}

tlcmplx tlmx_cval(tlmx *m, int64_t row, int64_t col)
{
    const double *p = tlmx_elm(m, row, col);
    if (!p)
        return {0.0, 0.0};
    return {p[0], m->cmplx ? p[1] : 0.0};
}

int64_t tlmx_install(tlmx *m, int64_t row, int64_t col, tlcmplx v)
{
    return write(m, row, col, v, false);
}

int64_t tlmx_installr(tlmx *m, int64_t row, int64_t col, double v)
{
    return write(m, row, col, {v, 0.0}, false);
}

int64_t tlmx_add(tlmx *m, int64_t row, int64_t col, tlcmplx v)
{
    return write(m, row, col, v, true);
}

int64_t tlmx_addr(tlmx *m, int64_t row, int64_t col, double v)
{
    return write(m, row, col, {v, 0.0}, true);
}

int64_t tlmx_initsymbolic(tlmx *m)
{
    if (!m)
        return 0;
    _tlmx_symclear(m);
    m->symbolic = 1;
    return 1;
}

int64_t *tlmx_firstsymbolicidx(tlmx *m, void **handle)
{
    // Stands in for a missing handle, so that pair_from can write to it unconditionally.
    void *unused = nullptr;
    if (!handle)
        handle = &unused;
    *handle = nullptr;
    if (!m || !m->symidx)
        return nullptr;
    SymIndex *s = symindex(m);
    return pair_from(s, s->map.begin(), handle);
}

int64_t *tlmx_nextsymbolicidx(void **handle)
{
    if (!handle || !*handle)
        return nullptr;
    SymNode *node = static_cast<SymNode *>(*handle);
    SymIndex *s = node->second.owner;
    // The search is for the first key after the node's own, so later keys recorded since the last
    // step are visited too. Map nodes do not move on insertion, which keeps the handle usable
    // meanwhile.
    return pair_from(s, s->map.upper_bound(node->first), handle);
}

int64_t tlmx_symboliccnt(tlmx *m)
{
    return (m && m->symidx) ? static_cast<int64_t>(symindex(m)->map.size()) : 0;
}
