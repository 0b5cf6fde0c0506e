/*
 * Samples window shapes over n + 1 points, rotates them so that the centre comes first, and
 * multiplies matrix columns by the result. The weighting asks for a window as long as the matrix,
 * and that request picks the shape by name and rotates it. Intermediate windows sit in tl::owned,
 * so early returns release them.
 */
#include "tlwindow.h"

#include <math.h>

#include "tlobj_cxx.h"
#include "tlstrm.h"
#include "tlnumeric_cxx.h"

namespace {

/* n + 1 points w(i) = shape(i); order 0 is [1], since the shaped windows divide by n. */
template <class Shape>
tlmx *make_window(int64_t n, Shape &&shape)
{
    if (n < 0)
        return nullptr;
    tlmx *w = tlmx_newlpk(n + 1, 1, 0, nullptr);
    if (!w)
        return nullptr;
    double *v = _tlmx_colvec(w, 0);
    for (int64_t i = 0; i <= n; ++i)
        v[i] = n == 0 ? 1.0 : shape(static_cast<double>(i), static_cast<double>(n), i);
    return w;
}


} // namespace

tlmx *tlwindow_rect(int64_t n)
{
    return make_window(n, [](double, double, int64_t) { return 1.0; });
}

tlmx *tlwindow_bartlett(int64_t n)
{
    // Order 4 gives 0, 0.5, 1, 0.5, 0; order 3 gives 0, 2/3, 2/3, 0, with no point at 1.
    return make_window(n, [n](double i, double nn, int64_t k) {
        return k <= n / 2 ? 2.0 * i / nn : 2.0 - 2.0 * i / nn;
    });
}

tlmx *tlwindow_hanning(int64_t n)
{
    return make_window(n, [](double i, double nn, int64_t) { return 0.5 - 0.5 * cos(2.0 * tl::pi * i / nn); });
}

tlmx *tlwindow_hamming(int64_t n)
{
    return make_window(n, [](double i, double nn, int64_t) { return 0.54 - 0.46 * cos(2.0 * tl::pi * i / nn); });
}

tlmx *tlwindow(int64_t n, int64_t len, const char *name)
{
    if (n < 0 || len < n + 1)
        return nullptr;
    tl::owned<tlmx> w(name && tlstrcmpci(name, "bartlett") == 0  ? tlwindow_bartlett(n)
                      : name && tlstrcmpci(name, "hamming") == 0 ? tlwindow_hamming(n)
                      : name && tlstrcmpci(name, "hanning") == 0 ? tlwindow_hanning(n)
                                                                 : tlwindow_rect(n));
    // Rows that neither loop below writes keep their initial value, and the zero gap depends on
    // it.
    tlmx *out = w ? tlmx_newlpk(len, 1, 0, nullptr) : nullptr;
    if (!out)
        return nullptr;
    const double *src = _tlmx_colvec(w.get(), 0);
    double *dst = _tlmx_colvec(out, 0);
    const int64_t h = n / 2;
    // For n = 4 and len = 8, points 2, 3, 4 go to rows 0, 1, 2 and points 0, 1 to rows 6, 7. With
    // len = n + 1 the halves meet without a gap.
    for (int64_t i = h; i <= n; ++i)
        dst[i - h] = src[i];
    for (int64_t i = 0; i < h; ++i)
        dst[len - h + i] = src[i];
    return out;
}

tlmx *tlwindow_weight(tlmx *m, int64_t n, const char *name)
{
    const int64_t rows = tlmx_rowsize(m), cols = tlmx_colsize(m);
    if (!m || rows < n + 1)
        return nullptr;
    tl::owned<tlmx> w(tlwindow(n, rows, name));
    tlmx *out = w ? tlmx_newlpk(rows, cols, 0, nullptr) : nullptr;
    if (!out)
        return nullptr;
    const double *wv = _tlmx_colvec(w.get(), 0);
    for (int64_t c = 0; c < cols; ++c) {
        double *dst = _tlmx_colvec(out, c);
        // Row 0 gets the centre weight, so the columns must already be in circular order.
        for (int64_t r = 0; r < rows; ++r)
            dst[r] = tlmx_val(m, r, c) * wv[r];
    }
    return out;
}
