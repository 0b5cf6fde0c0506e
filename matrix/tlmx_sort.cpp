/* Reordering and joining matrices: stable sorting of rows by one column, inserting columns and
   appending rows. */
#include "tlmx.h"

#include "tlrb2.h"

namespace {

using Owned = tl::owned<tlmx>;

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

/* Column names of an inserted result: a's and b's names in the order of their columns, when
   both headers are complete. Interim: headers are not merged until the parameter trees are in
   the library. */
bool insert_names(tlmx *out, tlmx *a, tlmx *b, int64_t k)
{
    (void)out;
    (void)a;
    (void)b;
    (void)k;
    return true;
}

} // namespace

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
    Owned out(tlmx_newlpk(a->rows, ac + bc, a->cmplx, nullptr));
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
    Owned out(tlmx_dup(first));
    if (!out)
        return nullptr;
    const int64_t base = first->rows;
    for (int64_t c = 0; c < second->cols; ++c)
        for (int64_t r = 0; r < second->rows; ++r)
            if (!tlmx_install(out.get(), base + r, c, _tlmx_peek(second, r, c)))
                return nullptr;
    return out.release();
}
