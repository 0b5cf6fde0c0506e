// zorbik_host: a small channel simulator. It loads IBIS-AMI models, a transmitter before its
// built-in lossy channel and a receiver after it (either one or both), equalizes the channel's
// impulse response in statistical mode (each model's AMI_Init in turn), then sends a PRBS
// waveform through the transmitter's AMI_GetWave, the channel and the receiver's AMI_GetWave in
// blocks, and reports pulse-response and eye figures after each step. With -o it also writes
// those responses, the waveforms and the figures as numeric tables into a directory.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <tuple>
#include <vector>

#include "amihost.h"
#include "channel.h"
#include "tables.h"

namespace {

struct Options {
    std::string rx;
    std::string rx_params = "(model)";
    bool rx_params_given = false;
    std::string tx;
    std::string tx_params = "(model)";
    bool tx_params_given = false;
    int64_t rows = 1024;
    int64_t bits = 4000;
    int64_t block = 1024;
    std::string outdir;
};

// The bounds of the counts: an impulse table long enough for the channel's two-bit delay and the
// start of its lobe (four bits) and far longer than its whole response (4096 bits); a waveform,
// which a run holds several times over in memory, of at most 2^20 bits; blocks up to all of it.
constexpr int64_t kMinRows = 64;
constexpr int64_t kMaxRows = 65536;
constexpr int64_t kMaxBits = 1 << 20;
constexpr int64_t kMaxBlock = kMaxBits * amihost::Link{}.samples_per_bit;

void usage()
{
    std::fprintf(stderr,
                 "usage: zorbik_host [MODEL.so] [-p PARAMETERS] [-t TX.so] [-P TX_PARAMETERS]\n"
                 "                   [-r ROWS] [-b BITS] [-k BLOCK] [-o DIR]\n"
                 "  MODEL.so  a model after the channel (a receiver)\n"
                 "  -p  its parameter string, e.g. \"(rx (alf 6) (f0 3g))\"\n"
                 "  -t  a transmitter model before the channel\n"
                 "  -P  its parameter string, e.g. \"(tx (t0 -0.1) (t1 0.7) (t2 -0.2))\"\n"
                 "  -r  impulse response length in samples, 64 to 65536 (default 1024)\n"
                 "  -b  PRBS bits sent through AMI_GetWave, up to 1048576 (default 4000); 0"
                 " skips it,\n"
                 "      and an eye takes twice the bits the responses span, plus 126 (156 on the\n"
                 "      channel alone)\n"
                 "  -k  samples per AMI_GetWave block, 1 to 16777216 (default 1024)\n"
                 "  -o  write the responses, waveforms and figures as tables into DIR\n");
}

// A whole number from lo to hi, or empty with the reason in *why.
bool parse_count(const std::string &option, const char *name, const char *text, int64_t lo,
                 int64_t hi, int64_t *out, std::string *why)
{
    char *end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (end == text || *end || errno == ERANGE || v < lo || v > hi) {
        *why = option + " " + text + ": " + name + " must be a whole number from " +
               std::to_string(lo) + " to " + std::to_string(hi);
        return false;
    }
    *out = v;
    return true;
}

// The options into *o: empty, or what is wrong with them.
std::string parse(int argc, char **argv, Options *o)
{
    std::string why;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool is_option = a.size() > 1 && a[0] == '-';
        if (!is_option) {
            if (a.empty())
                return "an empty model path";
            if (!o->rx.empty())
                return "a second model " + a + " after " + o->rx +
                       ": give the receiver once, and a transmitter with -t";
            o->rx = a;
            continue;
        }
        if (a != "-p" && a != "-t" && a != "-P" && a != "-r" && a != "-b" && a != "-k" &&
            a != "-o")
            return "unknown option " + a;
        if (i + 1 >= argc)
            return a + " needs a value";
        const char *v = argv[++i];
        if (a == "-p") {
            o->rx_params = v;
            o->rx_params_given = true;
        } else if (a == "-P") {
            o->tx_params = v;
            o->tx_params_given = true;
        } else if (a == "-t") {
            if (!*v)
                return "-t: an empty model path";
            o->tx = v;
        } else if (a == "-o") {
            if (!*v)
                return "-o: an empty directory name";
            o->outdir = v;
        } else if (!(a == "-r"   ? parse_count(a, "ROWS", v, kMinRows, kMaxRows, &o->rows, &why)
                     : a == "-b" ? parse_count(a, "BITS", v, 0, kMaxBits, &o->bits, &why)
                                 : parse_count(a, "BLOCK", v, 1, kMaxBlock, &o->block, &why)))
            return why;
    }
    if (o->rx.empty() && o->tx.empty())
        return "no model given: a receiver MODEL.so, a transmitter -t TX.so, or both";
    if (o->rx_params_given && o->rx.empty())
        return "-p gives a receiver's parameters, but no receiver MODEL.so is given";
    if (o->tx_params_given && o->tx.empty())
        return "-P gives a transmitter's parameters, but no transmitter -t TX.so is given";
    return {};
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

void print_pulse(const char *label, const PulseFigures &f)
{
    std::printf("  %-18s %11.6f %11.6f %10.4f\n", label, f.main, f.isi, f.main / f.isi);
}

// What AMI_Init returned, on a line of its own: a model may print its message without ending the
// line before it fails.
void report(const char *model, const char *mode, const amihost::InitResult &r)
{
    const bool after_message = r.rc != 1 && !r.msg.empty() && r.msg.back() != '\n';
    std::printf("%s%s %s AMI_Init returned %ld%s%s\n", after_message ? "\n" : "", model, mode,
                r.rc, r.msg.empty() ? "" : ": ", r.msg.c_str());
    std::fflush(stdout);
}

// Sample times of a column at the link's sample interval.
std::vector<double> times(const amihost::Link &link, size_t n)
{
    std::vector<double> t(n);
    for (size_t i = 0; i < n; ++i)
        t[i] = static_cast<double>(i) * link.sample_interval();
    return t;
}

// The impulse column after a stage and its pulse response, as columns of the tables, with the
// pulse figures in the summary.
void keep_responses(amihost::Tables *tables, const amihost::Link &link, const char *stage,
                    const std::vector<double> &impulse, const PulseFigures &f)
{
    tables->add("impulse.txt", stage, impulse);
    tables->add("pulse.txt", stage, amihost::pulse_response(link, impulse));
    const std::string s = stage;
    tables->add("summary.txt", "main_" + s, {f.main});
    tables->add("summary.txt", "isi_" + s, {f.isi});
    tables->add("summary.txt", "main_isi_" + s, {f.main / f.isi});
}

// The last latency, in samples, at which the eye after each stage is looked for: where the pulse
// response of the link up to that stage lives.
struct EyeSpans {
    int64_t tx = 0;      // the transmitter's output (its response lies within the next one's)
    int64_t channel = 0; // the channel's output, after the transmitter when there is one
    int64_t rx = 0;      // the receiver's output
};

// Each model's AMI_Init in turn on the channel's impulse response: the transmitter's, then the
// receiver's on what the transmitter made of it. The responses' spans go into *spans.
int run_statistical(const amihost::Stage &tx, const amihost::Stage &rx,
                    const amihost::Link &link, const Options &o, amihost::Tables *tables,
                    EyeSpans *spans)
{
    std::vector<double> impulse = amihost::lossy_channel(link, o.rows);
    const PulseFigures channel = pulse_figures(link, impulse);
    tables->add("impulse.txt", "time", times(link, impulse.size()));
    tables->add("pulse.txt", "time", times(link, impulse.size()));
    keep_responses(tables, link, "channel", impulse, channel);
    spans->channel = amihost::response_end(link, impulse);
    PulseFigures after_tx, after_rx;
    for (const amihost::Stage *s : {&tx, &rx}) {
        if (!s->model)
            continue;
        amihost::InitResult r = amihost::init(*s, link, &impulse, false);
        report(s == &tx ? "transmitter" : "receiver", "statistical", r);
        if (r.memory)
            s->model->close(r.memory);
        if (r.rc != 1)
            return 1;
        PulseFigures &f = s == &tx ? after_tx : after_rx;
        f = pulse_figures(link, impulse);
        const int64_t end = amihost::response_end(link, impulse);
        if (s == &tx)
            spans->tx = spans->channel = end;
        else
            spans->rx = end;
        keep_responses(tables, link, s == &tx ? "tx" : "rx", impulse, f);
    }
    std::printf("pulse response       main cursor   sum |ISI|   main/ISI\n");
    print_pulse("channel", channel);
    if (tx.model)
        print_pulse("after transmitter", after_tx);
    if (rx.model)
        print_pulse("after receiver", after_rx);
    return 0;
}

// The waveform through a model's AMI_GetWave, in the host's blocks.
bool through_model(const amihost::Stage &s, const char *name, const amihost::Link &link,
                   const std::vector<double> &channel, std::vector<double> *wave,
                   const Options &o)
{
    std::vector<double> impulse = channel;
    amihost::InitResult r = amihost::init(s, link, &impulse, true);
    report(name, "time-domain", r);
    if (r.rc == 1 && !r.memory)
        std::fprintf(stderr,
                     "zorbik_host: the %s handed no instance for AMI_GetWave: it read no "
                     "time-domain switch in \"%s\", or could not make an instance\n",
                     name, amihost::with_getwave(s.params).c_str());
    if (r.rc != 1 || !r.memory) {
        if (r.memory)
            s.model->close(r.memory);
        return false;
    }
    long ok = amihost::getwave(s, r.memory, wave, o.block);
    s.model->close(r.memory);
    std::printf("%s AMI_GetWave over %lld bits in blocks of %lld samples returned %ld\n", name,
                static_cast<long long>(o.bits), static_cast<long long>(o.block), ok);
    return ok == 1;
}

void print_eye(const char *label, const amihost::EyeStats &e)
{
    std::printf("  %-18s %11.6f %7lld\n", label, e.height, static_cast<long long>(e.latency));
}

// The waveform after a stage as a column of the tables, with its eye in the summary.
void keep_wave(amihost::Tables *tables, const char *stage, const std::vector<double> &wave,
               const amihost::EyeStats &e)
{
    tables->add("waveform.txt", stage, wave);
    const std::string s = stage;
    tables->add("summary.txt", "eye_height_" + s, {e.height});
    tables->add("summary.txt", "eye_latency_" + s, {static_cast<double>(e.latency)});
}

// What is wrong with the bit count when it is too few for the eye window `w`; empty when it is
// not.
std::string too_few_bits(const Options &o, const amihost::EyeWindow &w)
{
    if (o.bits >= w.least_bits)
        return {};
    return "-b " + std::to_string(o.bits) + ": BITS must be 0 or at least " +
           std::to_string(w.least_bits) + " to measure an eye after these responses (the " +
           std::to_string(w.skip_bits) + " bits they span, left out, then a whole PRBS-7 period, " +
           std::to_string(amihost::kPrbs7Period) + " bits, at each latency, which reaches " +
           std::to_string(w.skip_bits - 1) + " bits further)";
}

// Bits through the transmitter's AMI_GetWave, the channel and the receiver's AMI_GetWave; 2,
// before any of it, when they are too few to measure an eye after the responses of `spans`.
int run_time_domain(const amihost::Stage &tx, const amihost::Stage &rx,
                    const amihost::Link &link, const Options &o, const EyeSpans &spans,
                    amihost::Tables *tables)
{
    if (o.bits == 0)
        return 0;
    for (const amihost::Stage *s : {&tx, &rx}) {
        if (s->model && !s->model->getwave) {
            std::printf("the model has no AMI_GetWave\n");
            return 1;
        }
    }
    const amihost::EyeWindow window =
        amihost::eye_window(link, std::max({spans.tx, spans.channel, spans.rx}));
    const std::string why = too_few_bits(o, window);
    if (!why.empty()) {
        std::fflush(stdout);
        std::fprintf(stderr, "zorbik_host: %s\n", why.c_str());
        return 2;
    }
    const std::vector<double> channel = amihost::lossy_channel(link, o.rows);
    const std::vector<int> bits = amihost::prbs7(o.bits);
    std::vector<double> wave = amihost::nrz(link, bits);
    const int64_t skip = window.skip_bits;
    tables->add("waveform.txt", "time", times(link, wave.size()));
    tables->add("summary.txt", "eye_skip_bits", {static_cast<double>(skip)});
    amihost::EyeStats tx_eye, channel_eye, rx_eye;
    if (tx.model) {
        if (!through_model(tx, "transmitter", link, channel, &wave, o))
            return 1;
        tx_eye = amihost::eye(link, bits, wave, skip, spans.tx);
        keep_wave(tables, "tx", wave, tx_eye);
    }
    wave = amihost::through_channel(link, wave, channel);
    channel_eye = amihost::eye(link, bits, wave, skip, spans.channel);
    keep_wave(tables, "channel", wave, channel_eye);
    if (rx.model) {
        if (!through_model(rx, "receiver", link, channel, &wave, o))
            return 1;
        rx_eye = amihost::eye(link, bits, wave, skip, spans.rx);
        keep_wave(tables, "rx", wave, rx_eye);
    }
    std::printf("eye                  height      latency\n");
    if (tx.model)
        print_eye("transmitter output", tx_eye);
    print_eye("channel output", channel_eye);
    if (rx.model)
        print_eye("receiver output", rx_eye);
    return 0;
}

// The run of main: loads the models, runs both modes and writes the tables.
int run(const Options &o)
{
    amihost::Model rx_model, tx_model;
    amihost::Stage tx, rx;
    for (auto [path, model, stage, params] :
         {std::tuple{&o.tx, &tx_model, &tx, &o.tx_params},
          std::tuple{&o.rx, &rx_model, &rx, &o.rx_params}}) {
        if (path->empty())
            continue;
        if (!model->load(*path)) {
            std::fprintf(stderr, "zorbik_host: %s\n", model->error().c_str());
            return 1;
        }
        stage->model = model;
        stage->params = *params;
        std::printf("model %s\nparameters %s\n", path->c_str(), params->c_str());
    }
    if (!o.outdir.empty()) {
        const std::string why = amihost::make_output_dir(o.outdir);
        if (!why.empty()) {
            std::fflush(stdout);
            std::fprintf(stderr, "zorbik_host: %s\n", why.c_str());
            return 1;
        }
    }
    amihost::Link link;
    std::printf("bit time %g s, %d samples per bit, %lld impulse rows\n", link.bit_time,
                link.samples_per_bit, static_cast<long long>(o.rows));
    std::fflush(stdout);
    amihost::Tables tables;
    tables.add("summary.txt", "bit_time", {link.bit_time});
    tables.add("summary.txt", "sample_interval", {link.sample_interval()});
    EyeSpans spans;
    // Time-domain mode runs only on parameters the models took in statistical mode.
    int status = run_statistical(tx, rx, link, o, &tables, &spans);
    std::fflush(stdout);
    if (status == 0)
        status = run_time_domain(tx, rx, link, o, spans, &tables);
    std::fflush(stdout);
    if (!o.outdir.empty()) {
        const std::string why = tables.write(o.outdir);
        if (!why.empty()) {
            std::fprintf(stderr, "zorbik_host: %s\n", why.c_str());
            return 1;
        }
        for (const std::string &f : tables.files())
            std::printf("wrote %s\n", (std::filesystem::path(o.outdir) / f).string().c_str());
    }
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        usage();
        return 2;
    }
    try {
        Options o;
        const std::string why = parse(argc, argv, &o);
        if (!why.empty()) {
            std::fprintf(stderr, "zorbik_host: %s\n", why.c_str());
            usage();
            return 2;
        }
        return run(o);
    } catch (const std::bad_alloc &) {
        std::fflush(stdout);
        std::fprintf(stderr, "zorbik_host: out of memory\n");
        return 1;
    }
}
