// Streams for the block convolver and the streaming filter, with their exact outputs from numpy:
// the linear convolution of the input preceded by its starting level held forever.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pyoracle.h"

namespace blkoracle {

struct Case {
    int64_t M;    // taps
    int64_t T;    // input samples
    double level; // starting level, also the input's mean
    int seed;
};

struct Stream {
    std::vector<double> h; // response, M taps
    std::vector<double> x; // input, T samples
    std::vector<double> y; // y[t] = sum_i h[i] x[t-i], x[t] = level for t < 0
};

// For each case, a decaying random response of M taps and T samples of noise around the level,
// all from one run of the oracle. Long convolutions go through scipy's FFT convolution, the
// others through numpy.convolve.
inline std::vector<Stream> make(const std::vector<Case> &cases)
{
    std::string py = "def one(M, T, level, seed):\n"
                     "    rng = np.random.default_rng(seed)\n"
                     "    h = rng.standard_normal(M) * np.exp(-np.arange(M) / (M / 4.0 + 1))\n"
                     "    x = level + rng.standard_normal(T)\n"
                     "    xp = np.concatenate([np.full(M - 1, level), x])\n"
                     "    conv = scipy.signal.fftconvolve if M * T > 2e8 else np.convolve\n"
                     "    y = conv(xp, h)[M - 1:M - 1 + T]\n"
                     "    print(' '.join(map(repr, np.concatenate([h, x, y]).tolist())))\n";
    size_t total = 0;
    for (const Case &s : cases) {
        py += "one(" + std::to_string(s.M) + ", " + std::to_string(s.T) + ", " +
              oracle::list({s.level}) + "[0], " + std::to_string(s.seed) + ")\n";
        total += static_cast<size_t>(s.M + 2 * s.T);
    }
    std::vector<double> all = oracle::run(py);
    std::vector<Stream> out;
    if (all.size() != total) {
        ADD_FAILURE() << "oracle gave " << all.size() << " numbers, wanted " << total;
        return out;
    }
    auto at = all.begin();
    for (const Case &s : cases) {
        Stream st;
        st.h.assign(at, at + s.M);
        st.x.assign(at + s.M, at + s.M + s.T);
        st.y.assign(at + s.M + s.T, at + s.M + 2 * s.T);
        at += s.M + 2 * s.T;
        out.push_back(std::move(st));
    }
    return out;
}

using oracle::peak;

// Largest difference of got[0..n) from want[from..from+n), relative to want's peak.
inline double rel_error(const double *got, const std::vector<double> &want, size_t from, size_t n)
{
    double worst = 0;
    for (size_t i = 0; i < n; ++i)
        worst = std::max(worst, std::fabs(got[i] - want[from + i]));
    return worst / std::max(peak(want), 1e-300);
}

} // namespace blkoracle
