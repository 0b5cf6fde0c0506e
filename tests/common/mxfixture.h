// Matrices for the tests, built from columns or from row-major values, and read back the same
// ways; and a library object that counts its destruction.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "tlmx.h"
#include "tlmx_cxx.h"
#include "tlmx_internal.h"
#include "tlobj.h"
#include "tlobj_cxx.h"

namespace mxfixture {

using cd = std::complex<double>;
using Col = std::vector<double>;
using Mx = tl::owned<tlmx>;

// Real lpk matrix from its columns.
inline Mx real(const std::vector<Col> &cols)
{
    Mx m(tlmx_newlpk(int64_t(cols[0].size()), int64_t(cols.size()), 0, nullptr));
    for (size_t c = 0; c < cols.size(); ++c)
        for (size_t r = 0; r < cols[c].size(); ++r)
            tlmx_installr(m.get(), int64_t(r), int64_t(c), cols[c][r]);
    return m;
}

// Real one-column lpk matrix.
inline Mx column(const Col &v)
{
    return real({v});
}

// Complex lpk matrix from its columns.
inline Mx cmplx(const std::vector<std::vector<cd>> &cols)
{
    Mx m(tlmx_newlpk(int64_t(cols[0].size()), int64_t(cols.size()), 1, nullptr));
    for (size_t c = 0; c < cols.size(); ++c)
        for (size_t r = 0; r < cols[c].size(); ++r)
            tlmx_install(m.get(), int64_t(r), int64_t(c), {cols[c][r].real(), cols[c][r].imag()});
    return m;
}

inline Col column(tlmx *m, int64_t c)
{
    Col out(size_t(tlmx_rowsize(m)));
    for (size_t r = 0; r < out.size(); ++r)
        out[r] = tlmx_val(m, int64_t(r), c);
    return out;
}

inline std::vector<cd> ccolumn(tlmx *m, int64_t c)
{
    std::vector<cd> out(size_t(tlmx_rowsize(m)));
    for (size_t r = 0; r < out.size(); ++r) {
        const tlcmplx v = tlmx_cval(m, int64_t(r), c);
        out[r] = {v.re, v.im};
    }
    return out;
}

// Matrix of the kind (TLMX_LPK, TLMX_SPARSE, TLMX_TABLE) from row-major values.
inline tlmx *make(int64_t rows, int64_t cols, const std::vector<cd> &v, bool cmplx,
                  uint32_t kind = TLMX_LPK)
{
    tlmx *m = _tlmx_make(rows, cols, cmplx, kind, nullptr);
    for (int64_t r = 0; r < rows; ++r)
        for (int64_t c = 0; c < cols; ++c) {
            cd z = v[static_cast<size_t>(r * cols + c)];
            tlmx_install(m, r, c, {z.real(), z.imag()});
        }
    return m;
}

inline tlmx *make_real(int64_t rows, int64_t cols, const std::vector<double> &v,
                       uint32_t kind = TLMX_LPK)
{
    std::vector<cd> z(v.begin(), v.end());
    return make(rows, cols, z, false, kind);
}

// Row-major values, read without making elements.
inline std::vector<cd> values(const tlmx *m)
{
    std::vector<cd> v;
    for (int64_t r = 0; r < m->rows; ++r)
        for (int64_t c = 0; c < m->cols; ++c) {
            tlcmplx z = _tlmx_peek(m, r, c);
            v.emplace_back(z.re, z.im);
        }
    return v;
}

// Real parts of the row-major values, read without making elements.
inline std::vector<double> reals(const tlmx *m)
{
    std::vector<double> out;
    for (const cd &z : values(m))
        out.push_back(z.real());
    return out;
}

// Column c as stored (its imaginary parts with imag), read without making elements.
inline Col stored_column(const tlmx *m, int64_t c, bool imag = false)
{
    Col out;
    for (int64_t r = 0; r < m->rows; ++r) {
        const tlcmplx z = _tlmx_peek(m, r, c);
        out.push_back(imag ? z.im : z.re);
    }
    return out;
}

// Interleaved (re, im) pairs of row-major values: the oracle's input.
inline std::vector<double> interleaved(const std::vector<cd> &v)
{
    std::vector<double> out;
    for (const cd &z : v) {
        out.push_back(z.real());
        out.push_back(z.imag());
    }
    return out;
}

// Every value of `got` within tol of `want` (same length).
inline void expect_near(const Col &got, const Col &want, double tol)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], tol) << "at " << i;
}

// The columns of m against wanted columns of equal length.
inline void expect_columns(tlmx *m, const std::vector<Col> &want, double tol)
{
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(tlmx_colsize(m), int64_t(want.size()));
    for (size_t c = 0; c < want.size(); ++c)
        expect_near(column(m, int64_t(c)), want[c], tol);
}

// Axis x0, x0 + step, ... of n values (multiplied, as a user's table would be written).
inline Col axis(size_t n, double x0, double step)
{
    Col v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = x0 + double(i) * step;
    return v;
}

// Deterministic test signal.
inline Col ramp(size_t n, double a, double b)
{
    Col v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = std::sin(a * double(i) + b) + 0.25 * std::cos(b * double(i * i));
    return v;
}

// A library object that counts its destruction: stands in for caches, trees and companions.
struct Probe {
    tlObj hdr;
    int *destroyed;
};
inline void probe_destroy(void *obj)
{
    Probe *p = static_cast<Probe *>(obj);
    ++*p->destroyed;
    tl::free_record(p);
}
inline Probe *probe(int *counter)
{
    Probe *p = tl::new_obj<Probe>(probe_destroy);
    p->destroyed = counter;
    return p;
}

} // namespace mxfixture
