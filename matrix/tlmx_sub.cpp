/* Blocks cut out of a matrix, direct access to the columns of dense storage, and columns as
   plain values. */
#include "tlmx.h"
#include "tlmx_cxx.h"

#include <algorithm>
#include <cstring>

// Both ends of each range are included, so rows 2 to 4 give 3 rows. The result is a new dense
// matrix whatever the storage of m.
tlmx *tlmx_submx(tlmx *m, int64_t r0, int64_t r1, int64_t c0, int64_t c1)
{
    if (!m || r0 < 0 || r0 > r1 || r1 >= m->rows || c0 < 0 || c0 > c1 || c1 >= m->cols)
        return nullptr;
    const int64_t rows = r1 - r0 + 1;
    tlmx *s = tlmx_newlpk(rows, c1 - c0 + 1, m->cmplx, nullptr);
    if (!s)
        return nullptr;
    // Dense columns are contiguous, so one copy per column is enough. Offsets count doubles: row 2
    // of a complex matrix starts 4 doubles into its column.
    if (_tlmx_isplaindense(m)) {
        const int64_t w = m->cmplx ? 2 : 1;
        for (int64_t c = c0; c <= c1; ++c)
            std::memcpy(_tlmx_colvec(s, c - c0), _tlmx_colvec(m, c) + r0 * w,
                        static_cast<size_t>(rows * w) * sizeof(double));
        return s;
    }
    for (int64_t c = c0; c <= c1; ++c)
        for (int64_t r = r0; r <= r1; ++r)
            tlmx_install(s, r - r0, c - c0, tlmx_cval(m, r, c));
    return s;
}

// Points into the matrix's own storage and never converts, so other kinds give null and callers
// use _tlmx_lpka first. Column 2 of a complex matrix with 3 rows starts at double 12.
double *_tlmx_colvec(tlmx *m, int64_t c)
{
    if (!m || m->kind != TLMX_LPK || !m->data || c < 0 || c >= m->cols)
        return nullptr;
    return static_cast<double *>(m->data) + c * m->rows * (m->cmplx ? 2 : 1);
}

tlmx *tl::new_column_pair(int64_t rows, double **first, double **second) noexcept
{
    tlmx *m = tlmx_newlpk(rows, 2, 0, nullptr);
    if (!m)
        return nullptr;
    *first = _tlmx_colvec(m, 0);
    *second = _tlmx_colvec(m, 1);
    return m;
}

double *_tlmx_lpka(tlmx *m)
{
    if (!_tlmx_convert(m, TLMX_LPK))
        return nullptr;
    return static_cast<double *>(m->data);
}

namespace tlmxcol {

void read(tlmx *m, int64_t c, double *to) noexcept
{
    const int64_t rows = tlmx_rowsize(m);
    // Only real, non-symbolic dense data can be copied as it lies. The rest goes through tlmx_val
    // element by element, and the buffer must hold one double per row.
    const double *d = (m && !m->cmplx && !m->symbolic) ? _tlmx_colvec(m, c) : nullptr;
    for (int64_t i = 0; i < rows; ++i)
        to[i] = d ? d[i] : tlmx_val(m, i, c);
}

std::vector<double> values(tlmx *m, int64_t c)
{
    std::vector<double> v(static_cast<size_t>(tlmx_rowsize(m)));
    read(m, c, v.data());
    return v;
}

tlmx *make(const double *v, int64_t n) noexcept
{
    tlmx *m = tlmx_newlpk(n, 1, 0, nullptr);
    double *d = m ? _tlmx_colvec(m, 0) : nullptr;
    // One test covers both a failed allocation and a matrix without a usable column.
    if (!d) {
        tlDestroy(m);
        return nullptr;
    }
    std::copy(v, v + n, d);
    return m;
}

tlmx *make(const std::vector<double> &v) noexcept
{
    return make(v.data(), static_cast<int64_t>(v.size()));
}

} // namespace tlmxcol
