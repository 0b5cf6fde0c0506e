#include "pyoracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/socket.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace oracle {

namespace {

// The interpreter's side: reads requests "<length>\n<program>" on the socket it was given and
// runs each in a fresh namespace with numpy and scipy already imported, answering
// "<status> <length>\n<printed text>" (status 0: the program ran; 1: it raised, the traceback
// is on the standard error). Print options, floating-point error
// modes and warning filters are restored before each program, so no program sees another's.
const char *const kServer = R"PY(
import builtins, contextlib, io, socket, sys, traceback, warnings
import numpy as np
import scipy, scipy.signal, scipy.linalg, scipy.fftpack
link = socket.socket(fileno=int(sys.argv[1])).makefile('rwb')
errstate = np.geterr()
while True:
    head = link.readline()
    if not head:
        break
    program = link.read(int(head)).decode()
    np.set_printoptions(precision=17, threshold=10**9)
    np.seterr(**errstate)
    text = io.StringIO()
    status = 0
    scope = {'__name__': '__main__', '__builtins__': builtins, 'np': np, 'scipy': scipy}
    with warnings.catch_warnings(), contextlib.redirect_stdout(text):
        try:
            exec(compile(program, '<oracle>', 'exec'), scope)
        except SystemExit as e:
            status = 0 if e.code in (None, 0) else 1
        except BaseException:
            traceback.print_exc()
            status = 1
    sys.stderr.flush()
    data = text.getvalue().encode()
    link.write(b'%d %d\n' % (status, len(data)) + data)
    link.flush()
)PY";

// Moves n bytes through io(offset, left), which moves some and returns how many (<= 0 at the
// end or on an error); false when the n bytes could not all be moved.
template <class Io>
bool move_all(size_t n, Io io)
{
    for (size_t done = 0; done < n;) {
        const ssize_t k = io(done, n - done);
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0)
            return false;
        done += static_cast<size_t>(k);
    }
    return true;
}

// Sends without raising SIGPIPE when the interpreter has gone (the test program's own signal
// settings stay as they are: some tests check what a model does to them).
bool write_all(int fd, const char *p, size_t n)
{
    return move_all(n, [&](size_t at, size_t left) {
        return send(fd, p + at, left, MSG_NOSIGNAL);
    });
}

bool read_all(int fd, char *p, size_t n)
{
    return move_all(n, [&](size_t at, size_t left) { return read(fd, p + at, left); });
}

// One interpreter per test program, started at the first request and fed every later one over
// a socket: numpy and scipy are imported once instead of once per request.
class Server {
public:
    ~Server() { stop(); }

    // Runs `program`; false when the interpreter could not be reached or the program raised.
    bool run(const std::string &program, std::string &text, std::string &why)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (pid_ <= 0 && !start(why))
            return false;
        const std::string head = std::to_string(program.size()) + "\n";
        std::string reply;
        int status = 0;
        size_t length = 0;
        if (!write_all(fd_, head.data(), head.size()) ||
            !write_all(fd_, program.data(), program.size()) || !read_line(reply) ||
            std::sscanf(reply.c_str(), "%d %zu", &status, &length) != 2) {
            why = "the oracle interpreter stopped";
            stop();
            return false;
        }
        text.assign(length, '\0');
        if (length > 0 && !read_all(fd_, text.data(), length)) {
            why = "the oracle interpreter stopped";
            stop();
            return false;
        }
        if (status != 0)
            why = "the oracle program raised (traceback above)";
        return status == 0;
    }

private:
    bool start(std::string &why)
    {
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
            why = "cannot make a socket pair";
            return false;
        }
        const pid_t pid = fork();
        if (pid == 0) {
            // The child: its end of the pair as descriptor 3 (dup2 clears close-on-exec).
            if (sv[1] == 3)
                fcntl(3, F_SETFD, 0);
            else
                dup2(sv[1], 3);
            execl(ZORBIK_PYTHON, ZORBIK_PYTHON, "-c", kServer, "3", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(sv[1]);
        if (pid < 0) {
            close(sv[0]);
            why = "cannot start " ZORBIK_PYTHON;
            return false;
        }
        pid_ = pid;
        owner_ = getpid();
        fd_ = sv[0];
        return true;
    }

    bool read_line(std::string &line)
    {
        line.clear();
        char c;
        while (read_all(fd_, &c, 1)) {
            if (c == '\n')
                return true;
            line += c;
        }
        return false;
    }

    // Ends the interpreter (its input closes, so it leaves its loop). A forked child of the test
    // program leaves the interpreter to the parent.
    void stop()
    {
        if (pid_ <= 0 || owner_ != getpid())
            return;
        close(fd_);
        int st;
        while (waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }

    std::mutex mutex_;
    pid_t pid_ = -1;
    pid_t owner_ = -1;
    int fd_ = -1;
};

Server &server()
{
    static Server s;
    return s;
}

} // namespace

std::vector<double> run(const std::string &program)
{
    std::string text, why;
    if (!server().run(program, text, why)) {
        ADD_FAILURE() << "oracle failed: " << why << ":\n" << program;
        return {};
    }
    std::vector<double> out;
    // Brackets, parentheses and commas of printed lists and tuples separate numbers; anything
    // else that is not a whole number (True, "array(", a message) fails the test rather than
    // reading as 0.
    for (char &c : text)
        if (c == '[' || c == ']' || c == ',' || c == '(' || c == ')')
            c = ' ';
    std::istringstream in(text);
    std::string w;
    while (in >> w) {
        char *end = nullptr;
        const double v = std::strtod(w.c_str(), &end);
        if (end == w.c_str() || *end != '\0') {
            ADD_FAILURE() << "oracle printed \"" << w << "\", not a number:\n" << program;
            return {};
        }
        out.push_back(v);
    }
    return out;
}

std::string list(const std::vector<double> &v)
{
    std::string s = "[";
    char buf[64];
    for (size_t i = 0; i < v.size(); ++i) {
        std::snprintf(buf, sizeof buf, "float.fromhex('%a')", v[i]);
        if (i)
            s += ",";
        s += buf;
    }
    return s + "]";
}

std::vector<double> Numbers::take(size_t n)
{
    std::vector<double> part;
    if (at_ <= all_.size() && n <= all_.size() - at_)
        part.assign(all_.begin() + static_cast<long>(at_), all_.begin() + static_cast<long>(at_ + n));
    at_ += n;
    return part;
}

double peak(const std::vector<double> &v)
{
    double p = 0.0;
    for (double x : v)
        p = std::max(p, std::fabs(x));
    return p;
}

} // namespace oracle
