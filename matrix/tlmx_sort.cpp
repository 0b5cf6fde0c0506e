/* Reordering and joining matrices: stable sorting of rows by one column, inserting columns and
   appending rows. */
#include "tlmx.h"

#include "tlmx_cxx.h"
#include "tlmx_internal.h"
#include "tlobj_cxx.h"
#include "tlrb2.h"
#include "tltree.h"

namespace {


/* `scomp`: the records' cells, ascending by real then imaginary part. */
int64_t scomp(void *a, void *b)
{
    const tlmxsortrec *x = static_cast<const tlmxsortrec *>(a);
    const tlmxsortrec *y = static_cast<const tlmxsortrec *>(b);
    return comparec(_tlmx_peek(x->m, x->row, x->col), _tlmx_peek(y->m, y->row, y->col));
}

/* Copies row `from` of src into row `to` of dst, every column. */
void copy_row(tlmx *dst, int64_t to, tlmx *src, int64_t from)
{
    for (int64_t c = 0; c < src->cols; ++c)
        _tlmx_store(dst, to, c, _tlmx_peek(src, from, c));
}

/* Column of the result that column j of A (from_b false) or of B goes to. */
int64_t insert_column(int64_t j, bool from_b, int64_t k, int64_t b)
{
    if (from_b)
        return k < 0 ? j : k + j;
    return (k >= 0 && j < k) ? j : j + b;
}

/* Appends the names of hdr's items [from, to) to names; false when an item is not a name or
   memory runs out. */
bool append_names(tlTree *names, tlTree *hdr, int64_t from, int64_t to)
{
    tlTreeItem *h = nullptr;
    int64_t i = 0;
    for (tlTreeItem *it = tlTreeFirst(hdr, &h); it && i < to; it = tlTreeNext(&h), ++i) {
        if (i < from)
            continue;
        const char *name = tlTreeStr(it);
        const int64_t n = tlTreeCount(names);
        if (!name || tlTreeCount(tlTreeAppendStr(names, name)) != n + 1)
            return false;
    }
    return true;
}

bool complete_header(const tlmx *m)
{
    return m->header && tlTreeCount(m->header) == m->cols;
}

/* Column names of an inserted result: a's and b's names in the order of their columns, when
   both headers are complete; otherwise none. False only when memory runs out. */
bool insert_names(tlmx *out, tlmx *a, tlmx *b, int64_t k)
{
    if (!complete_header(a) || !complete_header(b))
        return true;
    tl::owned<tlTree> names(tlTreeMake());
    const int64_t split = k < 0 ? 0 : k;
    const bool ok = names && append_names(names.get(), a->header, 0, split) &&
                    append_names(names.get(), b->header, 0, b->cols) &&
                    append_names(names.get(), a->header, split, a->cols);
    if (!ok || !tlmx_hdrinstall(out, names.get()))
        return false;
    names.release();
    return true;
}

} // namespace

int64_t _tlmx_hdrcopy(tlmx *dst, tlmx *src)
{
    if (!dst || !src || !complete_header(src))
        return 1;
    tl::owned<tlTree> copy(static_cast<tlTree *>(tlTreeCopy(src->header)));
    if (!copy || !tlmx_hdrinstall(dst, copy.get()))
        return 0;
    copy.release();
    return 1;
}

tlmx *tlmx_sortcmp(tlmx *m, int64_t c, tlCompareFn cmp)
{
    if (!m || c < 0 || c >= m->cols)
        return nullptr;
    tl::owned<tlRB> tree;
    for (int64_t i = 0; i < m->rows; ++i) {
        tlmxsortrec rec{m, i, c};
        tlRBNode *node = nullptr;
        /* Equal keys join their key's chain in row order: the sort is stable. */
        tlRB *t = tlRBAddSortBuff2(tree.get(), &rec, sizeof rec, cmp ? cmp : scomp, nullptr, &node);
        if (!tree)
            tree.reset(t);
        if (!node)
            return nullptr;
    }
    tlmx *out = tlmx_newlpk(m->rows, m->cols, m->cmplx, nullptr);
    if (!out)
        return nullptr;
    tlRBNode *node = nullptr;
    int64_t to = 0;
    for (void *o = tlRBFirst(tree.get(), &node); o; o = tlRBNext(&node))
        copy_row(out, to++, m, static_cast<tlmxsortrec *>(o)->row);
    return out;
}

tlmx *tlmx_sort(tlmx *m, int64_t c)
{
    return tlmx_sortcmp(m, c, nullptr);
}

tlmx *tlmx_insert(tlmx *a, tlmx *b, int64_t k)
{
    if (!a || !b)
        return nullptr;
    const int64_t ac = a->cols, bc = b->cols;
    if (k > ac)
        k = ac;
    if (k < 0)
        k = -1;
    if (bc > INT64_MAX - ac)
        return nullptr;
    tl::owned<tlmx> out(tlmx_newlpk(a->rows, ac + bc, a->cmplx, nullptr));
    if (!out)
        return nullptr;
    for (int64_t r = 0; r < a->rows; ++r) {
        for (int64_t j = 0; j < ac; ++j)
            _tlmx_store(out.get(), r, insert_column(j, false, k, bc), _tlmx_peek(a, r, j));
        for (int64_t j = 0; j < bc; ++j)
            _tlmx_store(out.get(), r, insert_column(j, true, k, bc), _tlmx_peek(b, r, j));
    }
    if (!insert_names(out.get(), a, b, k))
        return nullptr;
    return out.release();
}

tlmx *_tlmx_append(tlmx *a, tlmx *b, int64_t bfirst)
{
    if (!a || !b || a->cols != b->cols)
        return nullptr;
    tlmx *first = bfirst ? b : a;
    tlmx *second = bfirst ? a : b;
    if (second->rows > INT64_MAX - first->rows)
        return nullptr;
    tl::owned<tlmx> out(tlmx_dup(first));
    if (!out)
        return nullptr;
    const int64_t base = first->rows;
    for (int64_t c = 0; c < second->cols; ++c)
        for (int64_t r = 0; r < second->rows; ++r)
            if (!tlmx_install(out.get(), base + r, c, _tlmx_peek(second, r, c)))
                return nullptr;
    return out.release();
}
