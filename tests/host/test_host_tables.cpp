// Our host's tables (-o DIR): run as a user runs it, on the demo channel with both models; the
// tables are read back with the library's reader and drawn by scripts/plot.py.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "channel.h"
#include "hostrun.h"
#include "tlmx.h"
#include "tlobj.h"
#include "tlobj_cxx.h"
#include "tltree.h"
#include "tmpdir.h"

namespace {

namespace fs = std::filesystem;

using hostrun::Exit;
using hostrun::printed;
using hostrun::run;

using tmpdir::TempDir;

// A table read back with the library's reader: its columns by header name.
std::map<std::string, std::vector<double>> read_table(const fs::path &path)
{
    std::map<std::string, std::vector<double>> cols;
    tl::owned<tlmx> m(tlmx_readfile(path.c_str(), 0));
    EXPECT_TRUE(m) << path;
    if (!m)
        return cols;
    tlTreeItem *h = nullptr;
    int64_t c = 0;
    for (const char *name = tlTreeFirstStr(tlmx_hdr(m.get()), &h); name;
         name = tlTreeNextStr(&h), ++c) {
        std::vector<double> &v = cols[name];
        for (int64_t r = 0; r < tlmx_rowsize(m.get()); ++r)
            v.push_back(tlmx_val(m.get(), r, c));
    }
    EXPECT_EQ(c, tlmx_colsize(m.get())) << path << ": a header names every column";
    return cols;
}

std::vector<std::string> names(const std::map<std::string, std::vector<double>> &t)
{
    std::vector<std::string> n;
    for (const auto &[k, v] : t)
        n.push_back(k);
    return n;
}

const amihost::Link kLink;
const long kRows = 256, kBits = 300;

std::vector<std::string> host_args(const std::vector<std::string> &extra)
{
    std::vector<std::string> a = {ZORBIK_HOST,  "-t", ZORBIK_TX_SO, "-P",
                                  "(tx (t0 -0.1) (t1 0.7) (t2 -0.2))", ZORBIK_RX_SO,
                                  "-p", "(rx (alf 6) (f0 3g))", "-r", std::to_string(kRows),
                                  "-b", std::to_string(kBits), "-k", "100"};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
}

TEST(HostTables, WritesEveryStageAsTablesThatReadBackAndPlot)
{
    TempDir tmp;
    const fs::path dir = tmp.path / "new" / "tables"; // made by the host
    const Exit r = run(host_args({"-o", dir.string()}), tmp.path);
    ASSERT_EQ(r.status, 0) << r.out;
    for (const char *f : {"impulse.txt", "pulse.txt", "waveform.txt", "summary.txt"})
        EXPECT_NE(r.out.find("wrote " + (dir / f).string()), std::string::npos) << f;

    const double dt = kLink.sample_interval();
    const std::vector<double> channel = amihost::lossy_channel(kLink, kRows);
    const std::vector<double> pulse = amihost::pulse_response(kLink, channel);
    struct Want {
        const char *file;
        std::vector<std::string> columns;
        size_t rows;
        const std::vector<double> *channel; // the channel's column, when it is the host's own
    };
    const std::vector<std::string> stages = {"channel", "rx", "time", "tx"};
    const Want wants[] = {
        {"impulse.txt", stages, static_cast<size_t>(kRows), &channel},
        {"pulse.txt", stages, static_cast<size_t>(kRows), &pulse},
        {"waveform.txt", stages, static_cast<size_t>(kBits * kLink.samples_per_bit), nullptr},
    };
    for (const Want &w : wants) {
        const auto t = read_table(dir / w.file);
        ASSERT_EQ(names(t), w.columns) << w.file;
        for (const auto &[name, v] : t)
            ASSERT_EQ(v.size(), w.rows) << w.file << " " << name;
        for (size_t i = 0; i < w.rows; ++i) // "%lg": 6 significant digits
            ASSERT_NEAR(t.at("time")[i], static_cast<double>(i) * dt, 1e-5 * i * dt) << w.file;
        if (!w.channel)
            continue;
        double peak = 0;
        for (double x : *w.channel)
            peak = std::max(peak, std::fabs(x));
        for (size_t i = 0; i < w.rows; ++i)
            ASSERT_NEAR(t.at("channel")[i], (*w.channel)[i], 1e-5 * peak) << w.file << " " << i;
    }

    // The summary holds the figures the host printed.
    const auto s = read_table(dir / "summary.txt");
    struct Figure { const char *label; std::vector<const char *> columns; };
    const Figure figures[] = {
        {"channel", {"main_channel", "isi_channel", "main_isi_channel"}},
        {"after transmitter", {"main_tx", "isi_tx", "main_isi_tx"}},
        {"after receiver", {"main_rx", "isi_rx", "main_isi_rx"}},
        {"transmitter output", {"eye_height_tx", "eye_latency_tx"}},
        {"channel output", {"eye_height_channel", "eye_latency_channel"}},
        {"receiver output", {"eye_height_rx", "eye_latency_rx"}},
    };
    for (const Figure &f : figures) {
        const std::vector<double> shown = printed(r.out, f.label);
        ASSERT_EQ(shown.size(), f.columns.size()) << f.label << "\n" << r.out;
        for (size_t i = 0; i < shown.size(); ++i) {
            ASSERT_EQ(s.count(f.columns[i]), 1u) << f.columns[i];
            EXPECT_NEAR(s.at(f.columns[i]).at(0), shown[i], 1e-4 * std::fabs(shown[i]) + 1e-6)
                << f.columns[i];
        }
    }
    EXPECT_DOUBLE_EQ(s.at("bit_time").at(0), kLink.bit_time);

    // The pictures, beside the tables.
    const Exit p = run({ZORBIK_PYTHON, std::string(ZORBIK_SOURCE_DIR) + "/scripts/plot.py",
                       dir.string()},
                      tmp.path);
    ASSERT_EQ(p.status, 0) << p.out;
    for (const char *png : {"eye_tx.png", "eye_channel.png", "eye_rx.png", "pulse_channel.png",
                            "pulse_tx.png", "pulse_rx.png"}) {
        std::ifstream in(dir / png, std::ios::binary);
        std::string head(8, '\0');
        ASSERT_TRUE(in.read(head.data(), 8)) << png;
        EXPECT_EQ(head, "\x89PNG\r\n\x1a\n") << png;
        EXPECT_GT(fs::file_size(dir / png), 1000u) << png;
        EXPECT_NE(p.out.find((dir / png).string()), std::string::npos) << png;
    }
}

// The host's arguments of each run of scripts/demo.sh (its lines "run NAME ARGS..."), with the
// models' paths put in for "$tx" and "$rx".
std::vector<std::vector<std::string>> demo_runs()
{
    std::ifstream in(std::string(ZORBIK_SOURCE_DIR) + "/scripts/demo.sh");
    std::vector<std::vector<std::string>> runs;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("run ", 0) != 0)
            continue;
        std::vector<std::string> words;
        for (size_t i = 0; i < line.size();) {
            if (line[i] == ' ') {
                ++i;
                continue;
            }
            const bool quoted = line[i] == '"';
            const size_t end = quoted ? line.find('"', i + 1) : line.find(' ', i);
            const size_t stop = end == std::string::npos ? line.size() : end;
            words.push_back(line.substr(i + (quoted ? 1 : 0), stop - i - (quoted ? 1 : 0)));
            i = stop + (quoted ? 1 : 0);
        }
        std::vector<std::string> args = {ZORBIK_HOST};
        for (size_t w = 2; w < words.size(); ++w)
            args.push_back(words[w] == "$tx" ? ZORBIK_TX_SO
                           : words[w] == "$rx" ? ZORBIK_RX_SO
                                               : words[w]);
        runs.push_back(args);
    }
    return runs;
}

// Every demo run with a receiver shows it improving on what it receives: a higher main/ISI than
// the stage before it and a wider eye than the channel's output.
TEST(HostTables, TheDemosReceiverImprovesOnItsInput)
{
    TempDir tmp;
    int with_receiver = 0;
    for (const std::vector<std::string> &args : demo_runs()) {
        const Exit r = run(args, tmp.path);
        ASSERT_EQ(r.status, 0) << r.out;
        const std::vector<double> rx = printed(r.out, "after receiver");
        if (rx.empty())
            continue;
        ++with_receiver;
        std::vector<double> before = printed(r.out, "after transmitter");
        if (before.empty())
            before = printed(r.out, "channel");
        const std::vector<double> eye_in = printed(r.out, "channel output");
        const std::vector<double> eye_out = printed(r.out, "receiver output");
        ASSERT_EQ(rx.size(), 3u);
        ASSERT_EQ(before.size(), 3u);
        ASSERT_FALSE(eye_in.empty());
        ASSERT_FALSE(eye_out.empty());
        EXPECT_GT(rx[2], before[2]) << r.out;
        EXPECT_GT(eye_out[0], eye_in[0]) << r.out;
    }
    EXPECT_EQ(with_receiver, 2);
}

// The host's eye: a waveform that holds each bit's level for a whole bit (delayed by d samples)
// is widest at every latency d .. d + spb - 1; it is sampled in the middle of them, where the
// pictures then centre the eye, not on a transition.
TEST(HostTables, FlatEyesAreSampledInTheMiddleOfTheBit)
{
    const std::vector<int> bits = amihost::prbs7(200);
    const int64_t spb = kLink.samples_per_bit;
    for (int64_t d : {0, 5, 16, 23}) {
        std::vector<double> wave(static_cast<size_t>(d), -0.5);
        const std::vector<double> levels = amihost::nrz(kLink, bits);
        wave.insert(wave.end(), levels.begin(), levels.end() - d);
        const amihost::EyeStats e = amihost::eye(kLink, bits, wave, 2, 4 * spb);
        EXPECT_EQ(e.latency, d + (spb - 1) / 2) << d;
        EXPECT_DOUBLE_EQ(e.height, 1.0) << d;
    }
}

// Without -o nothing is written; a directory that cannot be made or written into is an error
// before any model runs, and a table that cannot be written one after the run.
TEST(HostTables, WritesNothingWithoutADirectoryAndFailsWhereItCannotWrite)
{
    TempDir tmp;
    const Exit plain = run(host_args({}), tmp.path);
    EXPECT_EQ(plain.status, 0) << plain.out;
    EXPECT_EQ(plain.out.find("wrote"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(tmp.path));

    std::ofstream(tmp.path / "file") << "a file, not a directory\n";
    // Directories that exist but take no new files: /proc always, one without write permission
    // when permissions bind (not for root).
    std::vector<fs::path> unusable = {tmp.path / "file", tmp.path / "file" / "sub", "/proc"};
    if (geteuid() != 0) {
        fs::create_directory(tmp.path / "read-only");
        fs::permissions(tmp.path / "read-only", fs::perms::owner_read | fs::perms::owner_exec);
        unusable.push_back(tmp.path / "read-only");
    }
    for (const fs::path &bad : unusable) {
        const Exit r = run(host_args({"-o", bad.string()}), tmp.path);
        EXPECT_NE(r.status, 0) << bad;
        EXPECT_NE(r.out.find("zorbik_host: "), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("AMI_Init"), std::string::npos) << r.out;
    }
    // A table that cannot be written once the run is done (its name is taken by a directory).
    fs::create_directories(tmp.path / "taken" / "summary.txt");
    const Exit r = run(host_args({"-o", (tmp.path / "taken").string()}), tmp.path);
    EXPECT_NE(r.status, 0);
    const std::string taken = (tmp.path / "taken" / "summary.txt").string();
    EXPECT_NE(r.out.find("zorbik_host: cannot write " + taken), std::string::npos) << r.out;
}

} // namespace
