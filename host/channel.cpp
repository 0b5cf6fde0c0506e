/*
 * Builds the demo link's signals and measures what becomes of them, with no state kept between
 * calls. A bit pattern becomes levels in nrz, passes through_channel and is judged by eye. The
 * impulse path runs beside it: pulse_response feeds response_end, whose result eye_window turns
 * into the bits to skip and the bits needed. Everything shares one time grid, where bit k starts
 * at sample k * samples_per_bit, so samples_per_bit must be positive.
 */
#include "channel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace amihost {

// Each lobe is t * exp(-t / tau), which peaks at t = tau, about 7 samples after its start at 16
// samples per bit. The main lobe then starts at sample 32 and the echo at 32 + 144 = 176, so a
// shorter column lacks the echo.
std::vector<double> lossy_channel(const Link &link, int64_t rows)
{
    const double dt = link.sample_interval();
    const double delay = 2.0 * link.bit_time;
    const double tau = 0.45 * link.bit_time;
    const double echo_delay = 9.0 * link.bit_time;
    std::vector<double> h(static_cast<size_t>(std::max<int64_t>(rows, 0)), 0.0);
    double sum = 0.0;
    for (size_t i = 0; i < h.size(); ++i) {
        double t = static_cast<double>(i) * dt - delay;
        if (t > 0.0)
            h[i] = t * std::exp(-t / tau);
        double te = t - echo_delay;
        if (te > 0.0)
            h[i] += 0.08 * te * std::exp(-te / tau);
        sum += h[i];
    }
    // A column that ends within the delay is all zeros and stays so, instead of being divided by
    // zero.
    if (sum > 0.0)
        for (double &v : h)
            v /= sum * dt;
    return h;
}

std::vector<int> prbs7(int64_t nbits, unsigned seed)
{
    std::vector<int> bits;
    // An all-zero state would feed back zeros forever, so a seed whose low seven bits are zero is
    // replaced. From 0x7f the first bits are six zeros, then a one.
    unsigned state = (seed & 0x7f) ? (seed & 0x7f) : 0x7f;
    for (int64_t k = 0; k < nbits; ++k) {
        unsigned bit = ((state >> 6) ^ (state >> 5)) & 1u;
        state = ((state << 1) | bit) & 0x7f;
        bits.push_back(static_cast<int>(bit));
    }
    return bits;
}

std::vector<double> nrz(const Link &link, const std::vector<int> &bits)
{
    std::vector<double> levels;
    levels.reserve(bits.size() * static_cast<size_t>(link.samples_per_bit));
    for (int b : bits)
        levels.insert(levels.end(), static_cast<size_t>(link.samples_per_bit), b ? 0.5 : -0.5);
    return levels;
}

std::vector<double> through_channel(const Link &link, const std::vector<double> &wave,
                                    const std::vector<double> &impulse)
{
    const double dt = link.sample_interval();
    const double start = wave.empty() ? 0.0 : wave.front();
    std::vector<double> out(wave.size(), 0.0);
    for (size_t n = 0; n < wave.size(); ++n) {
        double acc = 0.0;
        // Indexes before the wave take its first level, so the output starts settled instead of
        // with a step from zero.
        for (size_t k = 0; k < impulse.size(); ++k)
            acc += impulse[k] * (k <= n ? wave[n - k] : start);
        out[n] = acc * dt;
    }
    return out;
}

std::vector<double> channel_waveform(const Link &link, const std::vector<int> &bits,
                                     const std::vector<double> &impulse)
{
    return through_channel(link, nrz(link, bits), impulse);
}

std::vector<double> pulse_response(const Link &link, const std::vector<double> &impulse)
{
    const size_t spb = static_cast<size_t>(link.samples_per_bit);
    const double dt = link.sample_interval();
    std::vector<double> pulse(impulse.size(), 0.0);
    double run = 0.0;
    for (size_t i = 0; i < impulse.size(); ++i) {
        // The window holds the last spb samples: at i = 16 with 16 per bit, sample 16 enters and
        // sample 0 leaves.
        run += impulse[i];
        if (i >= spb)
            run -= impulse[i - spb];
        pulse[i] = run * dt;
    }
    return pulse;
}

int64_t response_end(const Link &link, const std::vector<double> &impulse)
{
    const std::vector<double> pulse = pulse_response(link, impulse);
    double total = 0.0;
    for (double v : pulse)
        total += v * v;
    const int64_t last = static_cast<int64_t>(pulse.size()) - 1;
    // The negated test also catches NaN. An empty column ends here too and gives -1, which
    // eye_window raises to 0.
    if (!(total > 0.0) || !std::isfinite(total))
        return last;
    double tail = 0.0;
    for (int64_t i = last; i > 0; --i) {
        tail += pulse[static_cast<size_t>(i)] * pulse[static_cast<size_t>(i)];
        if (tail > 1e-6 * total)
            return i;
    }
    return 0;
}

EyeWindow eye_window(const Link &link, int64_t span)
{
    EyeWindow w;
    // A span of 100 samples at 16 per bit gives 100 / 16 + 1 = 7 skipped bits and 7 + 127 + 6 =
    // 140 needed.
    w.skip_bits = std::max<int64_t>(span, 0) / link.samples_per_bit + 1;
    w.least_bits = w.skip_bits + kPrbs7Period + (w.skip_bits - 1);
    return w;
}

EyeStats eye(const Link &link, const std::vector<int> &bits, const std::vector<double> &wave,
             int64_t skip_bits, int64_t max_latency)
{
    const int64_t spb = link.samples_per_bit;
    std::vector<EyeStats> at_latency;
    for (int64_t lat = 0; lat <= max_latency; ++lat) {
        double min_one = std::numeric_limits<double>::infinity();
        double max_zero = -std::numeric_limits<double>::infinity();
        double sum1 = 0, sum0 = 0;
        int64_t n1 = 0, n0 = 0;
        for (int64_t k = skip_bits; k < static_cast<int64_t>(bits.size()); ++k) {
            // The position grows with k, so the first one past the end finishes this latency.
            int64_t at = k * spb + lat;
            if (at >= static_cast<int64_t>(wave.size()))
                break;
            double v = wave[static_cast<size_t>(at)];
            if (bits[static_cast<size_t>(k)]) {
                min_one = std::min(min_one, v);
                sum1 += v;
                ++n1;
            } else {
                max_zero = std::max(max_zero, v);
                sum0 += v;
                ++n0;
            }
        }
        // A latency that met only ones or only zeros has no eye and is left out, so the list can
        // have gaps. A closed eye gives a negative height.
        if (n1 > 0 && n0 > 0)
            at_latency.push_back({lat, min_one - max_zero, sum1 / n1, sum0 / n0});
    }
    // With no measurable latency this is returned as it stands, with a height of minus infinity.
    EyeStats best;
    best.height = -std::numeric_limits<double>::infinity();
    for (const EyeStats &e : at_latency)
        best.height = std::max(best.height, e.height);
    // A flat top (a waveform that holds its level over a bit) has many widest latencies, equal
    // up to rounding: the middle of the first run of them.
    const double tol = 1e-9 * std::fabs(best.height);
    size_t first = 0;
    while (first < at_latency.size() && !(at_latency[first].height >= best.height - tol))
        ++first;
    size_t last = first;
    // The latency test ends the run at a gap in the list. A run from 10 to 15 gives 12, as the
    // halving rounds down.
    while (last + 1 < at_latency.size() && at_latency[last + 1].height >= best.height - tol &&
           at_latency[last + 1].latency == at_latency[last].latency + 1)
        ++last;
    if (first < at_latency.size())
        best = at_latency[(first + last) / 2];
    return best;
}

} // namespace amihost
