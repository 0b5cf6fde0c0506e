/* What both models share at the host boundary: printing on the host's standard output, writing
   the files their path parameters name, their messages and the result banner. */
#include "ami_cxx.h"
#include "ami_internal.h"

#include <bit>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#ifdef _WIN32
#include <io.h>
#else
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>
#endif

#include "tlclocale_cxx.h"
#include "tlmem_cxx.h"
#include "tlobj_cxx.h"
#include "tlstrm.h"

namespace tl {

namespace {

/* Runs write(), which returns whether it wrote everything, so that a pipe whose reader is gone
   fails it without raising SIGPIPE in the host: the signal is blocked in the calling thread for
   the write, and one the failed write left pending is taken. The thread's signal mask, the
   process's signal actions and errno are left as they were. write()'s result. */
template <class Write>
bool without_sigpipe(Write &&write)
{
    const int saved_errno = errno;
#ifdef _WIN32
    /* No SIGPIPE there: a closed pipe only fails the write. */
    const bool wrote = write();
#else
    sigset_t pipe_set, old_mask, pending;
    sigemptyset(&pipe_set);
    sigaddset(&pipe_set, SIGPIPE);
    sigemptyset(&pending);
    const bool was_pending = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    const bool blocked = pthread_sigmask(SIG_BLOCK, &pipe_set, &old_mask) == 0;
    const bool wrote = write();
    if (!wrote && blocked && !was_pending) {
        /* The failed write may have left SIGPIPE pending on this thread: take it, so that it is
           not delivered when the mask is restored. */
        const struct timespec now = {0, 0};
        while (sigtimedwait(&pipe_set, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    if (blocked)
        pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
#endif
    errno = saved_errno;
    return wrote;
}

bool write_out(const char *text)
{
    const bool put = fputs(text, stdout) >= 0;
    return fflush(stdout) == 0 && put;
}

/* Opens the file for writing, created (read and write for everyone the umask leaves) or
   truncated, without waiting for a FIFO's reader (none: ENXIO); once open, writes wait as on any
   descriptor. -1 when it cannot be opened. */
int open_for_writing(const char *path)
{
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
#ifndef _WIN32
    const int flags = fd >= 0 ? fcntl(fd, F_GETFL) : -1;
    if (flags != -1 && (flags & O_NONBLOCK) != 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
#endif
    return fd;
}

/* Writes all `n` bytes at `text` to the descriptor; false when a write fails. */
bool write_all(int fd, const char *text, size_t n)
{
    while (n > 0) {
        const unsigned chunk = n < (1u << 30) ? static_cast<unsigned>(n) : (1u << 30);
        const auto put = write(fd, text, chunk);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        text += put;
        n -= static_cast<size_t>(put);
    }
    return true;
}

} // namespace

void ami_print(const char *text) noexcept
{
    if (text)
        without_sigpipe([&] { return write_out(text); });
}

int64_t ami_write_file(const char *path, char *text) noexcept
{
    tl::owned_mem<char> held(text);
    if (!held)
        return -1;
    if (!path)
        return 0;
    return without_sigpipe([&] {
        const int fd = open_for_writing(path);
        if (fd < 0)
            return false;
        const bool wrote = write_all(fd, text, strlen(text));
        return close(fd) == 0 && wrote;
    }) ? 1 : 0;
}

bool ami_short_of_memory(int64_t shortages, char **msg, long (*fail)(char **, const char *, ...),
                         const char *out_of_memory) noexcept
{
    if (tlmem_shortages() == shortages)
        return false;
    fail(msg, "%s", out_of_memory);
    return true;
}

void ami_say(const char *format, ...) noexcept
{
    va_list ap;
    va_start(ap, format);
    tl::owned_mem<char> text(vformat_c(nullptr, format, ap));
    va_end(ap);
    ami_print(text.get());
}

namespace {

/* Leaves text in *msg, freeing a message already there; text is freed when there is no msg. */
void put_message(char **msg, char *text)
{
    if (msg) {
        tlfree(*msg);
        *msg = text;
    } else {
        tlfree(text);
    }
}

long vfail(char **msg, const char *end, const char *format, va_list ap)
{
    char *text = vformat_c(nullptr, format, ap);
    if (!text)
        return 0;
    ami_print(text);
    ami_print(end);
    put_message(msg, text);
    return 0;
}

} // namespace

void ami_leave(char **msg, const char *format, ...) noexcept
{
    if (!msg)
        return;
    va_list ap;
    va_start(ap, format);
    put_message(msg, vformat_c(nullptr, format, ap));
    va_end(ap);
}

long ami_fail(char **msg, const char *format, ...) noexcept
{
    va_list ap;
    va_start(ap, format);
    vfail(msg, nullptr, format, ap);
    va_end(ap);
    return 0;
}

long ami_fail_line(char **msg, const char *format, ...) noexcept
{
    va_list ap;
    va_start(ap, format);
    vfail(msg, "\n", format, ap);
    va_end(ap);
    return 0;
}

bool ami_block_fits(const double *wave, int64_t n, double added, double gain) noexcept
{
    /* One pass on vectors of four lanes, each with its running maximum and an OR of its
       magnitudes' bits plus 2^52, whose top bit is set exactly by a NaN or an infinity (exponent
       all ones). `m > a ? m : a` keeps the maximum in its register; a NaN there only matters in
       a block refused for it. */
    const uint64_t exponent_one = UINT64_C(1) << 52;
    double m[4] = {0.0, 0.0, 0.0, 0.0};
    uint64_t not_finite[4] = {0, 0, 0, 0};
    int64_t i = 0;
    for (; i + 4 <= n; i += 4) {
        double a[4];
        for (int k = 0; k < 4; ++k)
            a[k] = fabs(wave[i + k]);
        for (int k = 0; k < 4; ++k)
            m[k] = m[k] > a[k] ? m[k] : a[k];
        for (int k = 0; k < 4; ++k)
            not_finite[k] |= std::bit_cast<uint64_t>(a[k]) + exponent_one;
    }
    for (; i < n; ++i) {
        const double a = fabs(wave[i]);
        m[0] = m[0] > a ? m[0] : a;
        not_finite[0] |= std::bit_cast<uint64_t>(a) + exponent_one;
    }
    if ((not_finite[0] | not_finite[1] | not_finite[2] | not_finite[3]) >> 63)
        return false;
    const double largest = fmax(fmax(m[0], m[1]), fmax(m[2], m[3]));
    return ami_headroom((largest + added) * gain);
}

int64_t ami_banner(char **msg, const char *title, double snrgain, const char *margin) noexcept
{
    if (!msg)
        return 1;
    /* Hosts match the banner's lines. */
    const char *const stars = "******************************************************\n";
    tl::owned_mem<char> text(tlmsgadd(margin, "%s\n%s%s   snrgain  = %lg \n%s\n%s", stars, title,
                                      stars, snrgain, stars, margin));
    ami_print(text.get());
    tlfree(*msg);
    *msg = nullptr;
    return text ? 1 : 0;
}

} // namespace tl
