// What a model does to its host's process beyond the call's own results: its printing and its
// files never harm the host (no SIGPIPE, no waiting on a FIFO or a file that never ends), and a
// path parameter of "nil" writes no file.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "amihost.h"
#include "channel.h"
#include "hostcall.h"
#include "tmpdir.h"

namespace {

const amihost::Model &model(const char *so)
{
    static amihost::Model rx, tx;
    static const bool loaded = rx.load(ZORBIK_RX_SO) && tx.load(ZORBIK_TX_SO);
    EXPECT_TRUE(loaded) << rx.error() << tx.error();
    return std::strcmp(so, ZORBIK_RX_SO) == 0 ? rx : tx;
}

const amihost::Link kLink;

bool sigpipe_blocked()
{
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, SIGPIPE) == 1;
}

bool sigpipe_pending()
{
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, SIGPIPE) == 1;
}

// Reads the pipes `fds` (-1: none) together to their ends, as the child writes either of them,
// into `texts`; then closes them.
void read_all(const int (&fds)[2], std::string (&texts)[2])
{
    pollfd p[2];
    for (int k = 0; k < 2; ++k)
        p[k] = {fds[k], POLLIN, 0};
    while (p[0].fd >= 0 || p[1].fd >= 0) {
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int k = 0; k < 2; ++k) {
            if (p[k].fd < 0 || p[k].revents == 0)
                continue;
            char buf[4096];
            const ssize_t n = read(p[k].fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n > 0) {
                texts[k].append(buf, static_cast<size_t>(n));
                continue;
            }
            close(p[k].fd);
            p[k].fd = -1;
        }
    }
    for (const pollfd &f : p)
        if (f.fd >= 0)
            close(f.fd);
}

// One AMI_Init in a child process whose standard output is a pipe, read by the parent or with its
// read end closed. The child is a plain host (SIGPIPE at its default action), with SIGPIPE
// blocked or not. It reports what AMI_Init gave (result, message, instance, impulse column) and
// the state of SIGPIPE afterwards: still blocked, pending. A call still running after a minute
// ends the child (SIGALRM).
const char *const kImpulse = "\nimpulse\n";

struct ChildRun {
    int status = -1;      // as waitpid gives it
    std::string report;   // what the call gave: result, message, instance
    std::vector<double> impulse; // the impulse column after the call
    std::string signals;  // SIGPIPE's mask and pending state after the call
    std::string printed;  // the child's standard output (read end open only)
};

ChildRun run_in_child(const char *so, const std::string &params, bool reader, bool host_blocks)
{
    const amihost::Model &m = model(so);
    std::vector<double> impulse = amihost::lossy_channel(kLink, 1024);
    int out[2], rep[2];
    if (pipe(out) != 0 || pipe(rep) != 0)
        return {};
    if (!reader)
        close(out[0]);
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(60);
        std::signal(SIGPIPE, SIG_DFL);
        sigset_t pipe_set;
        sigemptyset(&pipe_set);
        sigaddset(&pipe_set, SIGPIPE);
        sigprocmask(host_blocks ? SIG_BLOCK : SIG_UNBLOCK, &pipe_set, nullptr);
        close(rep[0]);
        if (reader)
            close(out[0]);
        dup2(out[1], STDOUT_FILENO);
        close(out[1]);

        std::string p = params;
        char *msg = nullptr;
        void *memory = nullptr;
        const long rc = m.init(impulse.data(), static_cast<long>(impulse.size()), 0,
                               kLink.sample_interval(), kLink.bit_time, p.data(), nullptr,
                               &memory, &msg);
        std::string report = "rc " + std::to_string(rc) + "\nmsg " + (msg ? msg : "(none)") +
                             "\ninstance " + (memory ? "yes" : "no") + "\nblocked " +
                             (sigpipe_blocked() ? "yes" : "no") + " pending " +
                             (sigpipe_pending() ? "yes" : "no") + kImpulse;
        report.append(reinterpret_cast<const char *>(impulse.data()),
                      impulse.size() * sizeof(double));
        const char *at = report.data();
        for (size_t left = report.size(); left > 0;) {
            const ssize_t n = write(rep[1], at, left);
            if (n <= 0)
                _exit(2);
            at += n;
            left -= static_cast<size_t>(n);
        }
        _exit(0);
    }
    close(out[1]);
    close(rep[1]);
    ChildRun r;
    if (pid < 0) {
        close(rep[0]);
        if (reader)
            close(out[0]);
        return r;
    }
    std::string texts[2];
    read_all({rep[0], reader ? out[0] : -1}, texts);
    r.report = texts[0];
    r.printed = texts[1];
    waitpid(pid, &r.status, 0);
    const size_t at = r.report.find(kImpulse);
    if (at != std::string::npos) {
        const std::string bytes = r.report.substr(at + std::strlen(kImpulse));
        r.impulse.resize(bytes.size() / sizeof(double));
        std::memcpy(r.impulse.data(), bytes.data(), r.impulse.size() * sizeof(double));
        r.report.erase(at);
    }
    const size_t s = r.report.find("\nblocked ");
    if (s != std::string::npos) {
        r.signals = r.report.substr(s + 1);
        r.report.erase(s);
    }
    return r;
}

struct PrintCase {
    const char *so;
    const char *params;
    const char *printed; // a text the call prints
};

// Both models print their banner (statistical and time-domain mode) and their notices, on
// success and on failure.
const PrintCase kPrintCases[] = {
    {ZORBIK_RX_SO, "(rx (alf 4) (f0 3g))", "snrgain"},
    {ZORBIK_RX_SO, "(rx (alf 4) (f0 3g) (usegetwave 1))", "snrgain"},
    {ZORBIK_RX_SO, "(rx (alf -1))", "illegal value"},
    {ZORBIK_TX_SO, "(tx)", "snrgain"},
    {ZORBIK_TX_SO, "(tx (t0 -0.1) (t1 0.7) (t2 -0.2) (UseGetWave 1))", "user supplied"},
    {ZORBIK_TX_SO, "(tx (TapsFromFile /nonexistent/zorbik_taps.txt))", "unable to open"},
};

TEST(ModelOutput, PrintingToAPipeNobodyReadsLeavesTheHostAndTheResultAsTheyWere)
{
    for (const PrintCase &c : kPrintCases) {
        for (bool host_blocks : {false, true}) {
            SCOPED_TRACE(std::string(c.so) + " " + c.params +
                         (host_blocks ? " (host blocks SIGPIPE)" : ""));
            const ChildRun working = run_in_child(c.so, c.params, true, host_blocks);
            ASSERT_TRUE(WIFEXITED(working.status) && WEXITSTATUS(working.status) == 0);
            EXPECT_NE(working.printed.find(c.printed), std::string::npos) << working.printed;

            const ChildRun closed = run_in_child(c.so, c.params, false, host_blocks);
            EXPECT_TRUE(WIFEXITED(closed.status) && WEXITSTATUS(closed.status) == 0)
                << (WIFSIGNALED(closed.status) ? strsignal(WTERMSIG(closed.status)) : "");
            EXPECT_EQ(closed.report, working.report);
            EXPECT_TRUE(closed.impulse == working.impulse);
            EXPECT_EQ(working.impulse.size(), 1024u);
            const std::string want =
                std::string("blocked ") + (host_blocks ? "yes" : "no") + " pending no";
            EXPECT_EQ(closed.signals, want);
            EXPECT_EQ(working.signals, want);
        }
    }
}

std::string exit_of(int status)
{
    if (WIFSIGNALED(status))
        return strsignal(WTERMSIG(status));
    return "exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

// Files that a model cannot read whole (a device that never ends, a FIFO without a writer, whose
// plain open waits, a directory, a file beyond the bound) or cannot read as a table (a line that
// starts with a NUL byte) fail AMI_Init at once with the model's message for that file: the
// transmitter's taps file, the receiver's profile (read when the pole/zero design cannot be
// made), never one that blames memory.
TEST(ModelOutput, FilesThatCannotBeReadWholeFailAtOnceWithTheModelsMessage)
{
    tmpdir::TempDir d{"zorbik_unreadable"};
    ASSERT_FALSE(d.path.empty());
    ASSERT_EQ(mkfifo((d / "fifo").c_str(), 0600), 0);
    // Good taps, made one byte longer than the bound the README states (16 MiB) by a sparse tail.
    std::ofstream(d / "huge.txt") << "0.1\n0.8\n-0.1\n";
    ASSERT_EQ(truncate((d / "huge.txt").c_str(), 16 * 1024 * 1024 + 1), 0);
    std::ofstream(d / "nul.txt") << std::string("-0.1\n0.7\n-0.2\n\0\n", 16);
    const std::string paths[] = {"/dev/zero", "/dev/full",     "/dev/urandom", d / "fifo",
                                 d.path.string(), d / "huge.txt", d / "nul.txt"};
    for (const std::string &path : paths) {
        struct Case {
            const char *so;
            std::string params, msg;
        };
        const Case cases[] = {
            {ZORBIK_TX_SO, "(tx (TapsFromFile " + path + "))",
             " unable to open user taps file '" + path + "'"},
            {ZORBIK_RX_SO, "(rx (f0 1e308) (profile " + path + "))",
             " VESKOL_Rx: ABORT:Unable to open profile '" + path + "' file "},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.params);
            const ChildRun r = run_in_child(c.so, c.params, true, false);
            EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << exit_of(r.status);
            EXPECT_EQ(r.report, "rc 0\nmsg " + c.msg + "\ninstance no");
        }
    }
}

struct WriteCase {
    const char *so;
    const char *before, *after; // the parameter string around the path
    const char *msg;            // the message before and after the path
};

// Every path parameter that writes, in both models.
const WriteCase kWriteCases[] = {
    {ZORBIK_RX_SO, "(rx (alf 4) (f0 3g) (impin ", "))", " ZORBIK_Rx: ABORT: unable to write '%s'"},
    {ZORBIK_RX_SO, "(rx (alf 4) (f0 3g) (impout ", "))", " ZORBIK_Rx: ABORT: unable to write '%s'"},
    {ZORBIK_RX_SO, "(rx (alf 4) (f0 3g) (magphout ", "))",
     " ZORBIK_Rx: ABORT: unable to write '%s'"},
    {ZORBIK_TX_SO, "(tx (pulsein ", "))", " ZORBIK_Tx: error unable to write '%s' ('pulsein')"},
    {ZORBIK_TX_SO, "(tx (pulseout ", "))", " ZORBIK_Tx: error unable to write '%s' ('pulseout')"},
    {ZORBIK_TX_SO, "(tx (TapsToFile ", "))",
     " ZORBIK_Tx: error unable to write '%s' ('TapsToFile')"},
    {ZORBIK_TX_SO, "(tx (qcoeffout ", "))", " ZORBIK_Tx: error unable to write '%s' ('qcoeffout')"},
    {ZORBIK_TX_SO, "(tx (ndfe 2) (ndfeout ", "))",
     " ZORBIK_Tx: error unable to write the DFE taps ('ndfeout')"},
};

std::string with_path(const char *text, const std::string &path)
{
    std::string out = text;
    const size_t at = out.find("%s");
    return at == std::string::npos ? out : out.replace(at, 2, path);
}

// A file written to /dev/stdout while the host's standard output is a pipe nobody reads, or to
// a FIFO without a reader, fails AMI_Init with the model's message, at once and without a
// SIGPIPE: the host lives on with its signal state as it was. With a reader the file goes
// through.
TEST(ModelOutput, FilesThatNoReaderTakesFailWithoutHarmingTheHost)
{
    tmpdir::TempDir d{"zorbik_unwritable"};
    ASSERT_FALSE(d.path.empty());
    const std::string fifo = d / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const WriteCase &c : kWriteCases) {
        for (const std::string &path : {std::string("/dev/stdout"), fifo}) {
            const std::string params = c.before + path + c.after;
            const std::string failed = "rc 0\nmsg " + with_path(c.msg, path) + "\ninstance no";
            for (bool host_blocks : {false, true}) {
                SCOPED_TRACE(params + (host_blocks ? " (host blocks SIGPIPE)" : ""));
                const std::string want =
                    std::string("blocked ") + (host_blocks ? "yes" : "no") + " pending no";
                const ChildRun closed = run_in_child(c.so, params, false, host_blocks);
                EXPECT_TRUE(WIFEXITED(closed.status) && WEXITSTATUS(closed.status) == 0)
                    << exit_of(closed.status);
                EXPECT_EQ(closed.report, failed);
                EXPECT_EQ(closed.signals, want);
                EXPECT_EQ(closed.impulse.size(), 1024u);

                const ChildRun read = run_in_child(c.so, params, true, host_blocks);
                EXPECT_TRUE(WIFEXITED(read.status) && WEXITSTATUS(read.status) == 0)
                    << exit_of(read.status);
                EXPECT_EQ(read.report, path == fifo ? failed : "rc 1\nmsg (none)\ninstance no");
                EXPECT_EQ(read.signals, want);
            }
        }
    }
    // A file on a read standard output that holds more than a pipe does (8192 rows).
    const ChildRun large =
        run_in_child(ZORBIK_RX_SO, "(rx (alf 4) (f0 3g) (n 8192) (magphout /dev/stdout))", true,
                     false);
    EXPECT_TRUE(WIFEXITED(large.status) && WEXITSTATUS(large.status) == 0) << exit_of(large.status);
    EXPECT_EQ(large.report, "rc 1\nmsg (none)\ninstance no");
    EXPECT_GT(large.printed.size(), 8192u * 3 * 4);
}

// Runs in a fresh directory as the current one, and goes back to the one before.
struct InDirectory {
    tmpdir::TempDir dir;
    std::filesystem::path before = std::filesystem::current_path();
    InDirectory() { std::filesystem::current_path(dir.path); }
    ~InDirectory() { std::filesystem::current_path(before); }
};

struct NilCase {
    const char *so;
    const char *params;
};

// Every path parameter of both models, "nil" in any case, in both modes.
const NilCase kNilCases[] = {
    {ZORBIK_RX_SO, "(rx (alf 4) (f0 3g) (impin nil) (impout NIL) (magphout Nil))"},
    {ZORBIK_RX_SO, "(rx (alf 4) (f0 3g) (magphout nil) (usegetwave 1))"},
    {ZORBIK_RX_SO, "(rx (alf 4) (f0 3g) (profile NIL))"},
    {ZORBIK_TX_SO, "(tx (pulsein nil) (pulseout NIL) (TapsToFile Nil) (qcoeffout nIL))"},
    {ZORBIK_TX_SO, "(tx (ndfe 2) (ndfeout NIL) (TapsToFile nil) (UseGetWave 1))"},
    {ZORBIK_TX_SO, "(tx (TapsFromFile NIL) (t0 -0.1) (t1 0.7) (t2 -0.2))"},
};

TEST(ModelOutput, PathOfNilMeansNoFile)
{
    for (const NilCase &c : kNilCases) {
        SCOPED_TRACE(std::string(c.so) + " " + c.params);
        InDirectory here;
        ASSERT_FALSE(here.dir.path.empty());
        hostcall::Init r = hostcall::init(model(c.so), amihost::lossy_channel(kLink, 256),
                                          c.params, hostcall::on_link(kLink));
        EXPECT_EQ(r.rc, 1) << r.msg;
        if (r.memory)
            model(c.so).close(r.memory);
        std::vector<std::string> written;
        for (const auto &e : std::filesystem::directory_iterator(here.dir.path))
            written.push_back(e.path().filename().string());
        EXPECT_EQ(written, std::vector<std::string>{});
    }
}

} // namespace
