// A model driven as a hostile host would drive it, checking its contract on every call: results
// are 0 or 1; every failed AMI_Init leaves a message and no instance and the impulse matrix as it
// was; no call returns 1 with a value that is not finite from finite input, and AMI_GetWave
// never returns 1 with a block that is not finite.
//
// Built once per model (fuzz_models_<model>, linked with that model's objects). An input is a
// line of parameter text followed by bytes that choose the rest: the host's arguments (row_size,
// aggressors, sample_interval, bit_time, the impulse matrix, which pointers are given), extra
// parameters with the real names in any case and hostile values, nesting, and the waveform and
// block schedule of AMI_GetWave. No input bytes choose the rest's defaults, so a seed can be a
// parameter string alone. Files are written only inside a private working directory.
#include <fuzzer/FuzzedDataProvider.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "channel.h"
#include "modelparams.h"

// Weak: a model being built may not have every entry point yet.
extern "C" {
__attribute__((weak)) long AMI_Init(double *impulse_matrix, long row_size, long aggressors,
                                    double sample_interval, double bit_time,
                                    char *AMI_parameters_in, char **AMI_parameters_out,
                                    void **AMI_memory_handle, char **msg);
__attribute__((weak)) long AMI_GetWave(double *wave, long wave_size, double *clock_times,
                                       char **AMI_parameters_out, void *AMI_memory);
__attribute__((weak)) long AMI_Close(void *AMI_memory);
}

namespace {

using fuzzparams::kNames;

// Only the nonexistent directory's path holds a '/': nothing is written outside the working
// directory.
const char *const kValues[] = {
    "0", "1", "-1", "0.5", "2", "6", "1e-12", "4k", "2.5G", "3meg", "1m", "16k", "512k", "1T",
    "1e153", "3e153", "1e154", "1e300", "1e305", "1e308", "-1e308", "2e-308", "4.9e-324", "nan",
    "-nan", "inf", "-inf", "True", "FALSE", "nil", "NIL", "", "\"\"", "\"a b\"", "'q", "x",
    "out.txt", "taps.txt", "/nonexistent/dir/x.txt", "1 2 3", "-0.2 0.6 -0.2", "(1 2)", "((0))"};

const double kIntervals[] = {0.0, -1e-12, NAN, INFINITY, -INFINITY, 1e-300, 1e300, 5e-324,
                             DBL_MIN, DBL_MAX, 1e-15, 1e-9, 1.0};

const long kRows[] = {0, -1, 1, 2, 3, 64, 4096, 8191};

template <class T, size_t N>
const T &pick(FuzzedDataProvider &in, const T (&table)[N])
{
    return table[in.ConsumeIntegralInRange<size_t>(0, N - 1)];
}

// 0 takes the default; 1 a hostile value from the table; 2 any double.
double interval(FuzzedDataProvider &in, double normal)
{
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return normal;
    case 1: return pick(in, kIntervals);
    case 2: return in.ConsumeFloatingPoint<double>();
    default: return normal * in.ConsumeIntegralInRange<int>(1, 1000);
    }
}

// The text with every '/' made a '_': a path in it names a file of the working directory.
std::string inside_workdir(std::string text)
{
    for (char &c : text)
        if (c == '/')
            c = '_';
    return text;
}

// One sub-parameter with a real name, its letters' case flipped by a mask.
std::string parameter(FuzzedDataProvider &in)
{
    std::string name = pick(in, kNames);
    const uint32_t flips = in.ConsumeIntegral<uint32_t>();
    for (size_t i = 0; i < name.size() && i < 32; ++i)
        if (flips >> i & 1)
            name[i] = static_cast<char>(isupper(static_cast<unsigned char>(name[i]))
                                            ? tolower(static_cast<unsigned char>(name[i]))
                                            : toupper(static_cast<unsigned char>(name[i])));
    std::string value;
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
    case 0: value = pick(in, kValues); break;
    case 1: {
        char buf[64];
        snprintf(buf, sizeof buf, "%.17g", in.ConsumeFloatingPoint<double>());
        value = buf;
        break;
    }
    default: value = inside_workdir(in.ConsumeRandomLengthString(24)); break;
    }
    return "(" + name + " " + value + ")";
}

// The parameter string: the input's text, the extra parameters inside its root (or a root of
// their own), all of it nested in `depth` more groups.
std::string parameter_string(std::string text, FuzzedDataProvider &in)
{
    std::string extra;
    for (int k = in.ConsumeIntegralInRange<int>(0, 8); k > 0; --k)
        extra += " " + parameter(in);
    if (!extra.empty()) {
        size_t close = text.rfind(')');
        if (text.empty())
            text = "(model" + extra + ")";
        else if (close == std::string::npos)
            text += extra;
        else
            text.insert(close, extra);
    }
    const int depth = in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(1, 20000) : 0;
    return std::string(static_cast<size_t>(depth), '(') + text;
}

std::vector<double> impulse_matrix(FuzzedDataProvider &in, long rows, long columns)
{
    const size_t n = static_cast<size_t>(rows > 0 ? rows : 0) * static_cast<size_t>(columns);
    std::vector<double> m(n ? n : 1, 0.0);
    switch (in.ConsumeIntegralInRange<int>(0, 4)) {
    case 0: {
        const amihost::Link link;
        for (long c = 0; c < columns && rows > 0; ++c) {
            std::vector<double> h = amihost::lossy_channel(link, rows);
            std::copy(h.begin(), h.end(), m.begin() + c * rows);
        }
        break;
    }
    case 1: break; // zeros
    case 2:
        for (double &v : m)
            v = in.ConsumeFloatingPointInRange<double>(-1e12, 1e12);
        break;
    case 3:
        for (double &v : m)
            v = in.ConsumeFloatingPoint<double>();
        break;
    default:
        m[in.ConsumeIntegralInRange<size_t>(0, m.size() - 1)] = pick(in, kIntervals) * 1e10;
        break;
    }
    return m;
}

bool finite(const double *v, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

bool same_bits(const std::vector<double> &a, const std::vector<double> &b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

void check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "contract broken: %s\n", what);
        abort();
    }
}

// AMI_GetWave over a waveform cut into blocks chosen by the input, then AMI_Close.
void drive_getwave(FuzzedDataProvider &in, void *memory)
{
    const size_t length = in.ConsumeIntegralInRange<size_t>(0, 20000);
    std::vector<double> wave(length ? length : 1);
    const int kind = in.ConsumeIntegralInRange<int>(0, 3);
    for (size_t i = 0; i < wave.size(); ++i) {
        switch (kind) {
        case 0: wave[i] = (i / 16 * 2654435761u) >> 7 & 1 ? 0.5 : -0.5; break;
        case 1: wave[i] = in.ConsumeFloatingPointInRange<double>(-10.0, 10.0); break;
        case 2: wave[i] = in.ConsumeFloatingPoint<double>(); break;
        default: wave[i] = i % 97 == 3 ? NAN : 0.25; break;
        }
    }
    // Every call costs a filter frame whatever the block's size: after 64 calls, or when the
    // input runs out, the rest goes in one block.
    for (size_t at = 0, call = 0; at < length; ++call) {
        const bool last = call >= 64 || in.remaining_bytes() == 0;
        long size = static_cast<long>(
            last ? length - at : std::min(length - at, in.ConsumeIntegralInRange<size_t>(0, 5000)));
        double *block = wave.data() + at;
        switch (last ? 2 : in.ConsumeIntegralInRange<int>(0, 15)) {
        case 0: block = nullptr; break;
        case 1: size = -size - 1; break;
        default: break;
        }
        const long rc = AMI_GetWave(block, size, nullptr, nullptr, memory);
        check(rc == 0 || rc == 1, "AMI_GetWave returns 0 or 1");
        if (rc == 1 && block && size > 0)
            check(finite(block, static_cast<size_t>(size)), "AMI_GetWave 1 with a finite result");
        if (block && size > 0)
            at += static_cast<size_t>(size);
    }
    const long rc = AMI_Close(memory);
    check(rc == 0 || rc == 1, "AMI_Close returns 0 or 1");
}

std::string workdir;
int startdir = -1;

// Removes whatever a run wrote.
void clean_workdir()
{
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(workdir, ec))
        std::filesystem::remove_all(entry.path(), ec);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Files named by parameters land in a private directory, the working directory during each
    // run (the fuzzer's own paths stay relative to where it started); the models' notices go
    // nowhere.
    char dir[] = "/tmp/zorbik_fuzz_models_XXXXXX";
    startdir = open(".", O_RDONLY | O_DIRECTORY);
    if (!mkdtemp(dir) || startdir < 0)
        abort();
    workdir = dir;
    fprintf(stderr, "fuzz_models: runs in %s\n", dir);
    atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(workdir, ec);
    });
    if (!freopen("/dev/null", "w", stdout))
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!AMI_Init || !AMI_GetWave || !AMI_Close)
        return 0;
    const uint8_t *eol = static_cast<const uint8_t *>(memchr(data, '\n', size));
    const size_t text_size = eol ? static_cast<size_t>(eol - data) : size;
    const std::string text =
        inside_workdir(std::string(reinterpret_cast<const char *>(data), text_size));
    if (chdir(workdir.c_str()) != 0)
        abort();
    FuzzedDataProvider in(data + (eol ? text_size + 1 : size), eol ? size - text_size - 1 : 0);

    const uint8_t given = in.ConsumeIntegral<uint8_t>(); // bits: which arguments are left out
    std::string params = parameter_string(text, in);
    const amihost::Link link;
    const long rows = in.ConsumeBool() ? pick(in, kRows) : 1024;
    const long aggressors = in.ConsumeIntegralInRange<long>(0, 4) - (in.ConsumeIntegral<uint8_t>() == 0xff);
    const double dt = interval(in, link.sample_interval());
    const double bit_time = interval(in, link.bit_time);
    const long columns = aggressors >= 0 ? aggressors + 1 : 1;
    std::vector<double> matrix = impulse_matrix(in, rows, columns);
    const std::vector<double> before = matrix;

    void *memory = nullptr;
    char *msg = nullptr;
    const long rc = AMI_Init(given & 1 ? nullptr : matrix.data(), rows, aggressors, dt, bit_time,
                             given & 2 ? nullptr : params.data(), nullptr,
                             given & 4 ? nullptr : &memory, given & 8 ? nullptr : &msg);
    check(rc == 0 || rc == 1, "AMI_Init returns 0 or 1");
    if (rc == 0) {
        check(!(given & 8) == (msg != nullptr), "a message with every failed AMI_Init");
        check(!memory, "no instance after a failed AMI_Init");
        check(same_bits(matrix, before), "a failed AMI_Init leaves the impulse matrix as it was");
    } else if (!(given & 1) && finite(before.data(), before.size())) {
        check(finite(matrix.data(), matrix.size()), "AMI_Init 1 with a finite impulse matrix");
    }
    free(msg);
    if (memory)
        drive_getwave(in, memory);
    clean_workdir();
    if (fchdir(startdir) != 0)
        abort();
    return 0;
}
