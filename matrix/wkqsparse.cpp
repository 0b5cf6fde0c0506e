/* Sparse square matrices: elements in a deque (stable addresses) indexed by a hash map; the
   factors of a dense copy from the LAPACK call layer's getrf, solved with getrs. */
#include "wkqsparse.h"

#include "tlguard_cxx.h"
#include "tlmx_lapack_cxx.h"
#include "wkqsparse_cxx.h"

#include <climits>
#include <cstring>
#include <deque>
#include <new>
#include <unordered_map>
#include <vector>

namespace {

// Keeps a square matrix as individually created elements, and factors and solves it through a
// dense copy. wkq_spGetElement makes elements, callers write values through the returned
// addresses, wkq_spFactor copies them into lu and has that copy overwritten by its factors, and
// wkq_spSolve reads only lu and pivots. Values written after factoring therefore don't affect
// solves until wkq_spFactor runs again. The deque owns the elements; the hash map only points into
// it.
struct Element {
    double value[2]; /* re, im: the address handed out */
    int64_t row;     /* from 1 */
    int64_t col;
};

} // namespace

struct wkqSpMatrix {
    int64_t n = 0;
    bool cmplx = false;
    // Grows only by push_back, which never moves existing elements; a vector would move them and
    // break the pointers in index and those held by callers.
    std::deque<Element> elements;
    std::unordered_map<uint64_t, Element *> index;
    /* Factors: column-major n x n LU (complex when cmplx) and the pivots. */
    std::vector<double> lu;
    std::vector<int32_t> pivots;
    bool factored = false;

    uint64_t key(int64_t row, int64_t col) const
    {
        // Row-major, and unique only for indices that passed in_range: with n = 4, (2, 3) gives 1
        // * 4 + 2 = 6, but (1, 5) would give 4, the key of (2, 1).
        return static_cast<uint64_t>(row - 1) * static_cast<uint64_t>(n) +
               static_cast<uint64_t>(col - 1);
    }
    bool in_range(int64_t row, int64_t col) const
    {
        return row >= 1 && row <= n && col >= 1 && col <= n;
    }
};

namespace {

void drop_factors(wkqSpMatrix *m)
{
    m->factored = false;
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity of n *
    // n or more doubles.
    std::vector<double>().swap(m->lu);
    std::vector<int32_t>().swap(m->pivots);
}

/* Dense column-major copy of the elements into m->lu. */
void load_dense(wkqSpMatrix *m)
{
    const size_t n = static_cast<size_t>(m->n);
    const size_t width = m->cmplx ? 2 : 1;
    m->lu.assign(n * n * width, 0.0);
    for (const Element &e : m->elements) {
        // Column-major, unlike key(): with n = 4, (2, 3) lands at 1 + 2 * 4 = 9, or at 18 and 19
        // when complex.
        size_t at = (static_cast<size_t>(e.row - 1) + static_cast<size_t>(e.col - 1) * n) * width;
        m->lu[at] = e.value[0];
        if (m->cmplx)
            m->lu[at + 1] = e.value[1];
    }
    m->pivots.assign(n, 0);
}

} // namespace

wkqSpMatrix *wkq_spCreate(int64_t size, int cmplx, int64_t *err)
{
    int64_t code = WKQ_OK;
    wkqSpMatrix *m = nullptr;
    if (size < 1 || size > INT32_MAX) {
        code = WKQ_RANGE;
    } else {
        m = new (std::nothrow) wkqSpMatrix;
        if (!m) {
            code = WKQ_NOMEM;
        } else {
            m->n = size;
            m->cmplx = cmplx != 0;
        }
    }
    if (err)
        *err = code;
    return m;
}

double *wkq_spGetElement(wkqSpMatrix *m, int64_t row, int64_t col)
{
    if (!m || !m->in_range(row, col))
        return nullptr;
    return tl::guarded(static_cast<double *>(nullptr), [&]() -> double * {
        auto [it, added] = m->index.try_emplace(m->key(row, col), nullptr);
        if (added) {
            if (!tl::guarded([&] { m->elements.push_back(Element{{0.0, 0.0}, row, col}); })) {
                // The entry went in with a null pointer; left behind, the next call for this
                // element would find it and dereference null.
                m->index.erase(it);
                return nullptr;
            }
            it->second = &m->elements.back();
        }
        return it->second->value;
    });
}

double *wkq_spFindElement(const wkqSpMatrix *m, int64_t row, int64_t col)
{
    if (!m || !m->in_range(row, col))
        return nullptr;
    auto it = m->index.find(m->key(row, col));
    return it == m->index.end() ? nullptr : it->second->value;
}

void wkq_spForEachElement(const wkqSpMatrix *m, wkqElementFn fn, void *ctx)
{
    if (!m || !fn)
        return;
    for (const Element &e : m->elements)
        fn(ctx, e.row, e.col, e.value);
}

int64_t wkq_spSize(const wkqSpMatrix *m)
{
    return m ? m->n : 0;
}

int wkq_spIsComplex(const wkqSpMatrix *m)
{
    return (m && m->cmplx) ? 1 : 0;
}

int64_t wkq_spFactor(wkqSpMatrix *m)
{
    if (!m)
        return WKQ_RANGE;
    drop_factors(m);
    if (!tl::guarded([&] { load_dense(m); })) {
        // The lu array may already be allocated when the pivots fail, so it is released here.
        drop_factors(m);
        return WKQ_NOMEM;
    }
    int64_t info;
    if (m->cmplx)
        info = tl::lapack::getrf(m->n, m->n, reinterpret_cast<tl::lapack::cdouble *>(m->lu.data()),
                                 m->n, m->pivots.data());
    else
        info = tl::lapack::getrf(m->n, m->n, m->lu.data(), m->n, m->pivots.data());
    if (info != 0) {
        drop_factors(m);
        // A positive info means an exactly zero pivot, so the factors can't be used to solve.
        if (info > 0)
            return WKQ_SINGULAR;
        return info == tl::lapack::kNoMemory ? WKQ_NOMEM : WKQ_RANGE;
    }
    m->factored = true;
    return WKQ_OK;
}

int64_t wkq_spSolve(wkqSpMatrix *m, const double *rhs, double *sol)
{
    if (!m || !rhs || !sol || !m->factored)
        return WKQ_RANGE;
    // getrs overwrites its right-hand side with the solution, so rhs is copied into sol first;
    // memmove also allows partly overlapping arrays.
    if (sol != rhs)
        std::memmove(sol, rhs, static_cast<size_t>(m->n) * (m->cmplx ? 2 : 1) * sizeof(double));
    int64_t info;
    if (m->cmplx)
        info = tl::lapack::getrs('N', m->n, 1,
                                 reinterpret_cast<const tl::lapack::cdouble *>(m->lu.data()), m->n,
                                 m->pivots.data(), reinterpret_cast<tl::lapack::cdouble *>(sol),
                                 m->n);
    else
        info = tl::lapack::getrs('N', m->n, 1, m->lu.data(), m->n, m->pivots.data(), sol, m->n);
    return info == 0 ? WKQ_OK : WKQ_RANGE;
}

void wkq_spInitialize(wkqSpMatrix *m, void *)
{
    if (!m)
        return;
    // Elements stay in the deque and the index, so wkq_spForEachElement still visits them, now
    // with zeros.
    for (Element &e : m->elements)
        e.value[0] = e.value[1] = 0.0;
    drop_factors(m);
}

void wkq_spDestroy(wkqSpMatrix *m)
{
    delete m;
}
