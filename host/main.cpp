// zorbik_host: a small channel simulator. It loads an IBIS-AMI model, equalizes a built-in lossy
// channel in statistical mode (AMI_Init), then sends a PRBS waveform through the channel and the
// model's AMI_GetWave in blocks, and reports pulse-response and eye figures before and after.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "amihost.h"
#include "channel.h"

namespace {

struct Options {
    std::string model;
    std::string params = "(model)";
    int64_t rows = 1024;
    int64_t bits = 4000;
    int64_t block = 1024;
};

void usage()
{
    std::fprintf(stderr,
                 "usage: zorbik_host MODEL.so [-p PARAMETERS] [-r ROWS] [-b BITS] [-k BLOCK]\n"
                 "  -p  the model's parameter string, e.g. \"(rx (alf 6) (f0 3g))\"\n"
                 "  -r  impulse response length in samples (default 1024)\n"
                 "  -b  PRBS bits sent through AMI_GetWave (default 4000; 0 skips it)\n"
                 "  -k  samples per AMI_GetWave block (default 1024)\n");
}

bool parse_count(const char *text, int64_t lo, int64_t *out)
{
    char *end = nullptr;
    long long v = std::strtoll(text, &end, 10);
    if (!end || *end || v < lo || v > (1LL << 30))
        return false;
    *out = v;
    return true;
}

bool parse(int argc, char **argv, Options *o)
{
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool has_value = i + 1 < argc;
        if (a == "-p" && has_value)
            o->params = argv[++i];
        else if (a == "-r" && has_value) {
            if (!parse_count(argv[++i], 1, &o->rows))
                return false;
        } else if (a == "-b" && has_value) {
            if (!parse_count(argv[++i], 0, &o->bits))
                return false;
        } else if (a == "-k" && has_value) {
            if (!parse_count(argv[++i], 1, &o->block))
                return false;
        } else if (!a.empty() && a[0] != '-' && o->model.empty())
            o->model = a;
        else
            return false;
    }
    return !o->model.empty();
}

// The same parameter string with the time-domain switch added to the root.
std::string with_getwave(const std::string &params)
{
    size_t close = params.rfind(')');
    if (close == std::string::npos)
        return "(model " + params + " (usegetwave 1))";
    return params.substr(0, close) + " (usegetwave 1)" + params.substr(close);
}

struct PulseFigures {
    double main = 0.0;  // largest sample
    double isi = 0.0;   // sum of |cursor| one bit apart on either side of it
};

PulseFigures pulse_figures(const amihost::Link &link, const std::vector<double> &impulse)
{
    std::vector<double> p = amihost::pulse_response(link, impulse);
    PulseFigures f;
    if (p.empty())
        return f;
    size_t peak = static_cast<size_t>(std::max_element(p.begin(), p.end()) - p.begin());
    f.main = p[peak];
    const size_t spb = static_cast<size_t>(link.samples_per_bit);
    for (size_t i = peak % spb; i < p.size(); i += spb)
        if (i != peak)
            f.isi += std::fabs(p[i]);
    return f;
}

// Calls AMI_Init on the channel's impulse (equalized in place) and reports its result.
long call_init(const amihost::Model &m, const amihost::Link &link, const char *mode,
               std::string params, std::vector<double> *impulse, void **memory)
{
    char *msg = nullptr;
    char *params_out = nullptr;
    long rc = m.init(impulse->data(), static_cast<long>(impulse->size()), 0,
                     link.sample_interval(), link.bit_time, params.data(), &params_out, memory,
                     &msg);
    std::string text = amihost::take_message(msg);
    std::printf("%s AMI_Init returned %ld%s%s\n", mode, rc, text.empty() ? "" : ": ",
                text.c_str());
    return rc;
}

int run_statistical(const amihost::Model &m, const amihost::Link &link, const Options &o)
{
    std::vector<double> channel = amihost::lossy_channel(link, o.rows);
    std::vector<double> impulse = channel;
    void *memory = nullptr;
    long rc = call_init(m, link, "statistical", o.params, &impulse, &memory);
    if (memory)
        m.close(memory);
    if (rc != 1)
        return 1;
    PulseFigures before = pulse_figures(link, channel);
    PulseFigures after = pulse_figures(link, impulse);
    std::printf("pulse response   main cursor   sum |ISI|   main/ISI\n");
    std::printf("  channel        %11.6f %11.6f %10.4f\n", before.main, before.isi,
                before.main / before.isi);
    std::printf("  equalized      %11.6f %11.6f %10.4f\n", after.main, after.isi,
                after.main / after.isi);
    return 0;
}

int run_time_domain(const amihost::Model &m, const amihost::Link &link, const Options &o)
{
    if (o.bits == 0)
        return 0;
    if (!m.getwave) {
        std::printf("the model has no AMI_GetWave\n");
        return 1;
    }
    std::vector<double> channel = amihost::lossy_channel(link, o.rows);
    std::vector<double> impulse = channel;
    void *memory = nullptr;
    long rc = call_init(m, link, "time-domain", with_getwave(o.params), &impulse, &memory);
    if (rc != 1 || !memory) {
        if (memory)
            m.close(memory);
        return 1;
    }
    std::vector<int> bits = amihost::prbs7(o.bits);
    std::vector<double> wave = amihost::channel_waveform(link, bits, channel);
    std::vector<double> received = wave;
    char *params_out = nullptr;
    long ok = 1;
    for (size_t at = 0; at < received.size() && ok == 1; at += static_cast<size_t>(o.block)) {
        size_t n = std::min(received.size() - at, static_cast<size_t>(o.block));
        ok = m.getwave(received.data() + at, static_cast<long>(n), nullptr, &params_out, memory);
    }
    m.close(memory);
    std::printf("AMI_GetWave over %lld bits in blocks of %lld samples returned %ld\n",
                static_cast<long long>(o.bits), static_cast<long long>(o.block), ok);
    if (ok != 1)
        return 1;
    const int64_t skip = std::min<int64_t>(o.rows / link.samples_per_bit + 1, o.bits / 2);
    const int64_t max_latency = o.rows * 2;
    amihost::EyeStats in = amihost::eye(link, bits, wave, skip, max_latency);
    amihost::EyeStats out = amihost::eye(link, bits, received, skip, max_latency);
    std::printf("eye              height      latency\n");
    std::printf("  channel        %11.6f %7lld\n", in.height, static_cast<long long>(in.latency));
    std::printf("  equalized      %11.6f %7lld\n", out.height, static_cast<long long>(out.latency));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    Options o;
    if (!parse(argc, argv, &o)) {
        usage();
        return 2;
    }
    amihost::Model m;
    if (!m.load(o.model)) {
        std::fprintf(stderr, "zorbik_host: %s\n", m.error().c_str());
        return 1;
    }
    amihost::Link link;
    std::printf("model %s\nparameters %s\nbit time %g s, %d samples per bit, %lld impulse rows\n",
                o.model.c_str(), o.params.c_str(), link.bit_time, link.samples_per_bit,
                static_cast<long long>(o.rows));
    std::fflush(stdout);
    int status = run_statistical(m, link, o);
    std::fflush(stdout);
    status |= run_time_domain(m, link, o);
    return status;
}
