/* What both models share at the host boundary: printing on the host's standard output and
   reading path parameters. */
#include "ami.h"

#include <errno.h>
#include <stdio.h>

#ifndef _WIN32
#include <pthread.h>
#include <signal.h>
#include <time.h>
#endif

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

const char *ami_path(tlParam *tree, const char *name) noexcept
{
    tlTreeItem *h = nullptr;
    const char *v = tree ? tlParamFirstStr(tlParamFind1ci(tree, name), &h) : nullptr;
    return v && tlstrcmpci(v, "nil") != 0 ? v : nullptr;
}

} // namespace tl
