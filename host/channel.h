// The host's built-in demo channel and stimulus: a lossy link's impulse response, a PRBS bit
// pattern and the waveform the channel makes of it.
#pragma once

#include <cstdint>
#include <vector>

namespace amihost {

struct Link {
    double bit_time = 100e-12;    // 10 Gb/s
    int samples_per_bit = 16;
    double sample_interval() const { return bit_time / samples_per_bit; }
};

// Impulse response of a lossy channel, `rows` samples at the link's sample interval, scaled so
// that its samples sum to 1/sample_interval (unit DC gain: a step settles at 1). It has a delay,
// a slow gamma-shaped main lobe that spreads each bit over several unit intervals and a small
// reflection.
std::vector<double> lossy_channel(const Link &link, int64_t rows);

// PRBS-7 bits (x^7 + x^6 + 1) from a non-zero seed: a pattern that repeats every kPrbs7Period
// bits.
std::vector<int> prbs7(int64_t nbits, unsigned seed = 0x7f);
constexpr int64_t kPrbs7Period = 127;

// NRZ levels of the bits (+-0.5 V), `samples_per_bit` samples per bit.
std::vector<double> nrz(const Link &link, const std::vector<int> &bits);

// A waveform through the channel: the discrete convolution with the impulse, times the sample
// interval, with the line held at the first sample before the waveform starts.
std::vector<double> through_channel(const Link &link, const std::vector<double> &wave,
                                    const std::vector<double> &impulse);

// The NRZ waveform of the bits through the channel.
std::vector<double> channel_waveform(const Link &link, const std::vector<int> &bits,
                                     const std::vector<double> &impulse);

// Pulse response of an impulse column: the running sum over one bit, times the sample interval.
std::vector<double> pulse_response(const Link &link, const std::vector<double> &impulse);

// The last sample where the impulse column's pulse response carries energy: all but a millionth
// of the pulse response's energy lies up to it. The column's last sample when its energy is not
// a positive finite number.
int64_t response_end(const Link &link, const std::vector<double> &impulse);

// The bits an eye measurement takes after responses that end at `span` samples. The first
// `skip_bits` (the bits the responses span, while the waveform settles from the line's first
// level) are left out, and the eye is looked for at latencies up to the span. Bit k at latency
// `span` lies skip_bits - 1 bits further on, so a waveform of `least_bits` = skip_bits + 127 +
// (skip_bits - 1) bits measures a whole period of the PRBS-7 pattern at every latency: more bits
// only repeat what it measured, and change no figure.
struct EyeWindow {
    int64_t skip_bits = 0;
    int64_t least_bits = 0;
};
EyeWindow eye_window(const Link &link, int64_t span);

struct EyeStats {
    int64_t latency = 0;      // samples from a bit's start to the sample where the eye is widest
    double height = 0.0;      // inner eye opening at that phase
    double level_one = 0.0;   // mean of the ones at that phase
    double level_zero = 0.0;  // mean of the zeros at that phase
};

// Widest inner eye of a received waveform: bit k is sampled at wave[k * spb + latency], for every
// latency up to `max_latency` samples; the first `skip_bits` bits are left out. Where several
// latencies in a row give the widest eye (within rounding), the middle one.
EyeStats eye(const Link &link, const std::vector<int> &bits, const std::vector<double> &wave,
             int64_t skip_bits, int64_t max_latency);

} // namespace amihost
