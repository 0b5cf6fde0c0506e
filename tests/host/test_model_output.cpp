// What a model does to its host's process beyond the call's own results: its printing never
// harms the host, and a path parameter of "nil" writes no file.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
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

std::string read_all(int fd)
{
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(n));
    close(fd);
    return text;
}

// One AMI_Init in a child process whose standard output is a pipe, read by the parent or with its
// read end closed. The child is a plain host (SIGPIPE at its default action), with SIGPIPE
// blocked or not. It reports what AMI_Init gave (result, message, instance, impulse column) and
// the state of SIGPIPE afterwards: still blocked, pending.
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
    r.report = read_all(rep[0]);
    if (reader)
        r.printed = read_all(out[0]);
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
