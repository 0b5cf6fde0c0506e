/* What both models share in reading their input: parameters, switches, the host's intervals,
   its parameter string and the files the path parameters name. */
#include "ami_cxx.h"
#include "ami_internal.h"

#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <string.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "tlmem.h"
#include "tlobj_cxx.h"
#include "tlspctof.h"
#include "tlstrm.h"
#include "tlstrm_cxx.h"
#include "tltree.h"

namespace tl {

namespace {

bool word(const char *text, const char *w)
{
    return text && tlstrcmpci(text, w) == 0;
}

const char *first_value(tlParam *p)
{
    tlTreeItem *h = nullptr;
    return p ? tlParamFirstStr(p, &h) : nullptr;
}

/* Whether the text holds nothing but blanks (the parameter reader's space, tab, LF, CR). */
bool blank(const char *text)
{
    for (const char *c = text; *c; ++c)
        if (*c != ' ' && *c != '\t' && *c != '\n' && *c != '\r')
            return false;
    return true;
}

} // namespace

tlParam *ami_param(tlParam *tree, const char *name) noexcept
{
    return tree ? tlParamFind1ci(tree, name) : nullptr;
}

const char *ami_value(tlParam *tree, const char *name) noexcept
{
    return first_value(ami_param(tree, name));
}

double ami_number(tlParam *tree, const char *name, double absent) noexcept
{
    const char *v = ami_value(tree, name);
    return v ? tlspcatof(v) : absent;
}

const char *ami_path(tlParam *tree, const char *name) noexcept
{
    const char *v = ami_value(tree, name);
    return v && tlstrcmpci(v, "nil") != 0 ? v : nullptr;
}

bool ami_switch(tlParam *tree, const char *name, ami_switch_rule rule) noexcept
{
    tlParam *p = ami_param(tree, name);
    const char *v = first_value(p);
    if (!p || word(v, "false"))
        return false;
    if (word(v, "true"))
        return true;
    switch (rule) {
    case ami_switch_rule::present:
        return true;
    case ami_switch_rule::text_not_0:
        return !v || strcmp(v, "0") != 0;
    case ami_switch_rule::truncated_nonzero:
    case ami_switch_rule::finite_truncated_nonzero: {
        if (!v)
            return false;
        const double x = tlspcatof(v);
        if (rule == ami_switch_rule::finite_truncated_nonzero && !isfinite(x))
            return false;
        return !isnan(x) && trunc(x) != 0.0;
    }
    }
    return false;
}

namespace {

/* Appends the rest of the open file to the stream, at most `limit` bytes in all; false when a
   read fails, memory is short, or the file holds more (it may have grown since it was
   measured). */
bool read_bounded(int fd, tlstrm *s, int64_t limit)
{
    char chunk[65536];
    for (int64_t total = 0;;) {
        /* One byte past the limit tells a file that is longer. */
        const int64_t room = limit + 1 - total;
        const unsigned want = room < static_cast<int64_t>(sizeof chunk)
                                  ? static_cast<unsigned>(room)
                                  : static_cast<unsigned>(sizeof chunk);
        const auto got = read(fd, chunk, want);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        total += got;
        if (total > limit || tl::strm_append(s, chunk, got) != 0)
            return false;
    }
}

} // namespace

tlstrm *ami_read_file(const char *path) noexcept
{
    if (!path)
        return nullptr;
    /* Without O_NONBLOCK the open of a FIFO waits for a writer. */
    const int fd = open(path, O_RDONLY | O_BINARY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    tl::owned<tlstrm> s;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= ami_file_limit) {
        s.reset(tlstrmMake(nullptr));
        if (s && !read_bounded(fd, s.get(), ami_file_limit))
            s.reset();
    }
    close(fd);
    return s.release();
}

const char *ami_interval_fault(double sample_interval, double bit_time) noexcept
{
    if (!(sample_interval > 0.0) || !isfinite(sample_interval))
        return "sample_interval must be a positive number";
    if (!(bit_time > 0.0) || !isfinite(bit_time))
        return "bit_time must be a positive number";
    return nullptr;
}

bool ami_read_tree(const char *text, tl::owned<tlTree> &tree) noexcept
{
    tree.reset();
    if (!text || blank(text))
        return true;
    tree.reset(tlTreeReadStr(text));
    if (tree && tlParamId(tree.get()))
        return true;
    tree.reset();
    return false;
}

bool ami_read_tree_or_fail(const char *text, tl::owned<tlTree> &tree, char **msg,
                           long (*fail)(char **, const char *, ...), const char *out_of_memory,
                           const char *not_a_tree) noexcept
{
    const int64_t shortages = tlmem_shortages();
    if (ami_read_tree(text, tree))
        return true;
    if (!ami_short_of_memory(shortages, msg, fail, out_of_memory))
        fail(msg, not_a_tree, text);
    return false;
}

} // namespace tl
