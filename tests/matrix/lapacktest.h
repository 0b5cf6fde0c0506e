// Fixtures of the factorisation, decomposition and solve tests: random operands, their numpy
// literals, and comparison with the oracle's interleaved output.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

#include "mxfixture.h"
#include "pyoracle.h"
#include "tlmx.h"
#include "tlobj_cxx.h"

namespace lapacktest {

// The matrix makers and readers the factorisation tests use, with these fixtures.
using mxfixture::cd;
using mxfixture::make;
using mxfixture::make_real;
using mxfixture::values;
using mxfixture::Mx;

// Row-major random values in [-1, 1] (imaginary parts 0 unless complex).
inline std::vector<cd> random_values(int64_t rows, int64_t cols, bool cmplx, unsigned seed)
{
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<cd> v(static_cast<size_t>(rows * cols));
    for (cd &z : v) {
        const double re = u(gen);
        z = cd(re, cmplx ? u(gen) : 0.0);
    }
    return v;
}

// numpy expression of a rows x cols matrix from row-major values, exact to the last bit.
inline std::string np_matrix(int64_t rows, int64_t cols, const std::vector<cd> &v)
{
    return "(lambda z: (np.array(z[0::2]) + 1j*np.array(z[1::2])).reshape(" +
           std::to_string(rows) + "," + std::to_string(cols) + "))(" +
           oracle::list(mxfixture::interleaved(v)) + ")";
}

// Python snippet printing matrix expression `expr` as row-major interleaved (re, im) pairs.
inline std::string print_matrix(const std::string &expr)
{
    return "print(' '.join(repr(float(x)) for z in np.asarray(" + expr +
           ", dtype=complex).ravel() for x in (z.real, z.imag)))\n";
}

// Several matrix expressions evaluated in one oracle run (starting the interpreter dominates a
// run's cost); results come back in the order added, as interleaved pairs of `entries` values.
class Batch {
public:
    void add(const std::string &expr, int64_t entries)
    {
        program_ += print_matrix(expr);
        sizes_.push_back(static_cast<size_t>(2 * entries));
    }
    std::vector<std::vector<double>> run() const
    {
        const std::vector<double> all = oracle::run(program_);
        std::vector<std::vector<double>> out;
        size_t at = 0;
        for (size_t n : sizes_) {
            if (at + n > all.size()) {
                ADD_FAILURE() << "oracle printed " << all.size() << " values";
                break;
            }
            out.emplace_back(all.begin() + static_cast<long>(at), all.begin() + static_cast<long>(at + n));
            at += n;
        }
        out.resize(sizes_.size());
        return out;
    }

private:
    std::string program_;
    std::vector<size_t> sizes_;
};

// Expects row-major values to match the oracle's interleaved pairs within tol x max(1, |want|).
inline void expect_close(const std::vector<cd> &got, const std::vector<double> &want, double tol,
                         const std::string &what = "")
{
    ASSERT_EQ(2 * got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        const cd w(want[2 * i], want[2 * i + 1]);
        EXPECT_LE(std::abs(got[i] - w), tol * std::max(1.0, std::abs(w)))
            << what << " entry " << i << ": got " << got[i] << ", want " << w;
    }
}

} // namespace lapacktest
