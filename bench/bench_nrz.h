// The benchmarks' input waveform: NRZ levels of +-0.5 of a PRBS-7 pattern.
#ifndef BENCH_NRZ_H
#define BENCH_NRZ_H

#include <cstddef>
#include <vector>

namespace benchnrz {

// samples of the pattern at per_bit samples per bit, from the register's all-ones state.
inline std::vector<double> nrz(size_t samples, size_t per_bit)
{
    std::vector<double> w(samples);
    unsigned state = 0x7f;
    double level = 0.5;
    for (size_t i = 0; i < samples; ++i) {
        if (i % per_bit == 0) {
            const unsigned bit = ((state >> 6) ^ (state >> 5)) & 1;
            state = ((state << 1) | bit) & 0x7f;
            level = bit ? 0.5 : -0.5;
        }
        w[i] = level;
    }
    return w;
}

} // namespace benchnrz

#endif
