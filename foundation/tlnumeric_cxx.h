/* tlnumeric: the library's one copy of small numeric facts: pi and the test that values are
   finite numbers. C++, nothing exported. */
#ifndef TLNUMERIC_CXX_H
#define TLNUMERIC_CXX_H

#include <cmath>
#include <complex>
#include <cstdint>
#include <initializer_list>
#include <iterator>

#include "tlcmplx.h"

namespace tl {

/* pi to double precision. (The receiver's filter designs and the sampled rational filter's
   frequency response take 22/7 on purpose; they keep their own constant.) */
inline constexpr double pi = 3.14159265358979323846;

/* Whether a value (both parts of a complex one) is a finite number. */
inline bool finite(double x) noexcept { return std::isfinite(x); }
inline bool finite(tlcmplx z) noexcept { return std::isfinite(z.re) && std::isfinite(z.im); }
template <class T>
bool finite(const std::complex<T> &z) noexcept
{
    return std::isfinite(z.real()) && std::isfinite(z.imag());
}

/* Whether every one of the n values at p is finite (true for none). */
template <class T>
bool all_finite(const T *p, int64_t n) noexcept
{
    for (int64_t i = 0; i < n; ++i)
        if (!finite(p[i]))
            return false;
    return true;
}
/* The same for doubles without a branch per value (it runs over every block of a waveform):
   x * 0 is 0 for a finite x and NaN otherwise; four sums keep the loop short. */
inline bool all_finite(const double *p, int64_t n) noexcept
{
    double acc[4] = {0.0, 0.0, 0.0, 0.0};
    int64_t i = 0;
    for (; i + 4 <= n; i += 4)
        for (int j = 0; j < 4; ++j)
            acc[j] += p[i + j] * 0.0;
    for (; i < n; ++i)
        acc[0] += p[i] * 0.0;
    return acc[0] + acc[1] + acc[2] + acc[3] == 0.0;
}

/* Whether every value of a column-major array of rows x cols, columns ld apart, is finite. */
template <class T>
bool all_finite(const T *p, int64_t ld, int64_t rows, int64_t cols) noexcept
{
    for (int64_t c = 0; c < cols; ++c)
        if (!all_finite(p + c * ld, rows))
            return false;
    return true;
}

/* Whether every value of a container (anything with begin and end) or list is finite. */
template <class Range>
auto all_finite(const Range &values) noexcept -> decltype(std::begin(values), true)
{
    for (const auto &v : values)
        if (!finite(v))
            return false;
    return true;
}
inline bool all_finite(std::initializer_list<double> values) noexcept
{
    for (double v : values)
        if (!finite(v))
            return false;
    return true;
}

} // namespace tl

#endif
