// Matrices built from and read back as columns, for the numeric tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "tlmx.h"
#include "tlobj.h"

namespace mxcols {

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

} // namespace mxcols
