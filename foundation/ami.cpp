/* What both models share at the host boundary: printing on the host's standard output, their
   messages and the result banner. */
#include "ami_cxx.h"

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>

#ifndef _WIN32
#include <pthread.h>
#include <signal.h>
#include <time.h>
#endif

#include "tlclocale_cxx.h"
#include "tlobj_cxx.h"
#include "tlstrm.h"

namespace tl {

namespace {

bool write_out(const char *text)
{
    const bool put = fputs(text, stdout) >= 0;
    return fflush(stdout) == 0 && put;
}

} // namespace

void ami_print(const char *text) noexcept
{
    if (!text)
        return;
    const int saved_errno = errno;
#ifdef _WIN32
    /* No SIGPIPE there: a closed pipe only fails the write. */
    write_out(text);
#else
    sigset_t pipe_set, old_mask, pending;
    sigemptyset(&pipe_set);
    sigaddset(&pipe_set, SIGPIPE);
    sigemptyset(&pending);
    const bool was_pending = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    const bool blocked = pthread_sigmask(SIG_BLOCK, &pipe_set, &old_mask) == 0;
    if (!write_out(text) && blocked && !was_pending) {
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
