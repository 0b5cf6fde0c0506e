/* Padding: a matrix lengthened by rows of zeros or of its edge values, at the end, the front or
   around it. */
#include "tlmx.h"
#include "tlmx_cxx.h"
#include "tlmx_internal.h"
#include "tlobj_cxx.h"

#include <cstring>

namespace {

/* Rows [to, to + count) of column c of dst set to v. */
void fill_rows(tlmx *dst, int64_t c, int64_t to, int64_t count, tlcmplx v)
{
    if (tlcmplx_IsZero(v))
        return; /* a new dense matrix is zero already */
    for (int64_t r = to; r < to + count; ++r)
        _tlmx_store(dst, r, c, v);
}

/* Column c of src into rows to .. of column c of the dense dst. */
void copy_column(tlmx *dst, int64_t to, tlmx *src, int64_t c)
{
    if (_tlmx_isplaindense(src)) {
        const int64_t w = src->cmplx ? 2 : 1;
        std::memcpy(_tlmx_slot(dst, to, c, 0), _tlmx_slot(src, 0, c, 0),
                    static_cast<size_t>(src->rows * w) * sizeof(double));
        return;
    }
    for (int64_t r = 0; r < src->rows; ++r)
        _tlmx_store(dst, to + r, c, _tlmx_peek(src, r, c));
}

} // namespace

tlmx *_tlmx_pad2(tlmx *m, int64_t n, int64_t front, const void *fill, int64_t centre)
{
    if (!m || n < 0 || n > INT64_MAX - m->rows)
        return nullptr;
    const int64_t rows = m->rows;
    tl::owned<tlmx> out(tlmx_newlpk(rows + n, m->cols, m->cmplx, nullptr));
    if (!out || !_tlmx_hdrcopy(out.get(), m))
        return nullptr;
    for (int64_t c = 0; c < m->cols; ++c) {
        const tlcmplx first = _tlmx_peek(m, 0, c), last = _tlmx_peek(m, rows - 1, c);
        if (centre) { /* `mxpadcenter` */
            const int64_t h = n / 2;
            fill_rows(out.get(), c, 0, h, first);
            copy_column(out.get(), h, m, c);
            fill_rows(out.get(), c, h + rows, n - h, last);
        } else if (front) {
            if (fill)
                fill_rows(out.get(), c, 0, n, first);
            copy_column(out.get(), n, m, c);
        } else {
            copy_column(out.get(), 0, m, c);
            if (fill)
                fill_rows(out.get(), c, rows, n, last);
        }
    }
    return out.release();
}

tlmx *_tlmx_pad(tlmx *m, int64_t n, int64_t front, const void *fill)
{
    return _tlmx_pad2(m, n, front, fill, 0);
}

tlmx *tlmx_pad(tlmx *m, int64_t n, int64_t front)
{
    return _tlmx_pad(m, n, front, nullptr);
}
