/* String helpers: copies, message formatting, comparisons, case, replacement, wildcard and
   pattern matching, file-name splitting. Case folding is ASCII-only, so results never depend
   on the host's locale. */
#include <stdarg.h>
#include <string.h>

#include <string>
#include <string_view>

#include "tlclocale_cxx.h"
#include "tlguard_cxx.h"
#include "tlmem.h"
#include "tlstrm.h"
#include "tlstrm_cxx.h"

namespace {

unsigned char upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }
unsigned char lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

/* strncmp over bytes mapped by `fold`; limit < 0 compares whole texts. */
template <class Fold>
int64_t compare_bytes(const char *a, const char *b, int64_t limit, Fold fold)
{
    for (int64_t i = 0; limit < 0 || i < limit; i++) {
        unsigned char ca = fold((unsigned char)a[i]), cb = fold((unsigned char)b[i]);
        if (ca != cb)
            return (int64_t)ca - (int64_t)cb;
        if (ca == 0)
            return 0;
    }
    return 0;
}

unsigned char same(unsigned char c) { return c; }

char *convert_case(char *text, unsigned char (*fold)(unsigned char))
{
    if (text)
        for (char *p = text; *p; p++)
            *p = (char)fold((unsigned char)*p);
    return text;
}

/* '*' wildcard walk of `text` against `pat` (no backtracking). */
bool wild_match(const char *text, const char *pat)
{
    while (*text && *pat) {
        if (*pat == '*') {
            pat++;
            text++;
            while (*text && *text != *pat)
                text++;
        } else if (*pat == *text) {
            pat++;
            text++;
        } else {
            break;
        }
    }
    while (*pat == '*')
        pat++;
    return *text == 0 && *pat == 0;
}

int64_t wild_compare(const char *a, const char *b)
{
    if (!a || !b)
        return 1;
    bool wa = strchr(a, '*') != nullptr, wb = strchr(b, '*') != nullptr;
    if (wa && wb)
        return 1;
    return (wa ? wild_match(b, a) : wild_match(a, b)) ? 0 : 1;
}

} // namespace

char *tlstrdup(const char *text)
{
    return text ? tl::dup(text) : nullptr;
}

char *tlmsgadd(const char *prefix, const char *format, ...)
{
    if (!format)
        return tlstrdup(prefix);
    va_list ap;
    va_start(ap, format);
    char *out = tl::vformat_c(prefix, format, ap);
    va_end(ap);
    if (out && !*out) {
        tlfree(out);
        return nullptr;
    }
    return out;
}

char *tlvararg(void *, void *, const char *format, ...)
{
    if (!format)
        return nullptr;
    va_list ap;
    va_start(ap, format);
    char *out = tl::vformat_c(nullptr, format, ap);
    va_end(ap);
    return out;
}

char *tlcmdstr(int64_t argc, char **argv)
{
    if (!argv || argc <= 0)
        return nullptr;
    return tl::guarded(static_cast<char *>(nullptr), [&] {
        std::string joined;
        for (int64_t i = 0; i < argc; i++) {
            if (argv[i])
                joined += argv[i];
            joined += ' ';
        }
        return tl::dup(joined);
    });
}

int64_t tlstrcmp(const char *a, const char *b)
{
    if (!a)
        return -1;
    if (!b)
        return 1;
    return compare_bytes(a, b, -1, same);
}

int64_t tlstrncmp(const char *a, const char *b, int64_t n)
{
    if (!a)
        return -1;
    if (!b)
        return 1;
    return compare_bytes(a, b, n < 0 ? -1 : n, same);
}

int64_t tlstrcmpci(const char *a, const char *b)
{
    if (!a || !b)
        return -1;
    return compare_bytes(a, b, -1, upper);
}

int64_t tlstrncmpci(const char *a, const char *b, int64_t n)
{
    if (!a || !b)
        return -1;
    return compare_bytes(a, b, n <= 0 ? -1 : n, upper);
}

char *tlstrtoupper(char *text) { return convert_case(text, upper); }
char *tlstrtolower(char *text) { return convert_case(text, lower); }
char *tlstr2upper(char *text) { return convert_case(text, upper); }
char *tlstr2lower(char *text) { return convert_case(text, lower); }

char *tlstrtrans(char *text, int64_t from, int64_t to)
{
    char f = (char)(from & 0xff), t = (char)(to & 0xff);
    if (text && f)
        for (char *p = text; *p; p++)
            if (*p == f)
                *p = t;
    return text;
}

char *tlstrtrans2(const char *text, const char *find, const char *replace, int64_t firstonly)
{
    if (!text || !find || !replace)
        return nullptr;
    return tl::guarded(static_cast<char *>(nullptr), [&] {
        std::string_view rest(text), key(find);
        std::string out;
        size_t at;
        while (!key.empty() && (at = rest.find(key)) != std::string_view::npos) {
            out.append(rest.substr(0, at));
            out.append(replace);
            rest.remove_prefix(at + key.size());
            if (firstonly) {
                rest = {};
                break;
            }
        }
        out.append(rest);
        return out.empty() ? nullptr : tl::dup(out);
    });
}

int64_t tlstriswild(const char *text)
{
    return (text && strchr(text, '*')) ? 1 : 0;
}

int64_t tlstrcmpwild(const char *a, const char *b)
{
    return wild_compare(a, b);
}

int64_t tlstrcmpciwild(const char *a, const char *b)
{
    if (!a || !b)
        return 1;
    char *ca = tlstr2upper(tlstrdup(a)), *cb = tlstr2upper(tlstrdup(b));
    int64_t r = (ca && cb) ? wild_compare(ca, cb) : 1;
    tlfree(ca);
    tlfree(cb);
    return r;
}

int64_t tlstrpatterncmp(const char *a, const char *b)
{
    if (!a || !b)
        return 0;
    const char *pat = a, *text = b;
    if (strpbrk(b, "*?{")) {
        pat = b;
        text = a;
    }
    while (*text) {
        if (!*pat)
            return 0;
        if (*pat == *text) {
            pat++;
            text++;
        } else if (*pat == '*') {
            if (!pat[1])
                return 1;
            text = strchr(text, pat[1]);
            if (!text)
                return 0;
            pat++;
        } else if (*pat == '?') {
            pat++;
            text++;
        } else if (*pat == '{') {
            const char *close = strchr(pat + 1, '}');
            if (!close || !memchr(pat + 1, *text, (size_t)(close - pat - 1)))
                return 0;
            pat = close + 1;
            text++;
        } else {
            return 0;
        }
    }
    return *pat ? 0 : 1;
}

int64_t tlstrmsplitfilename(const char *path, char **dir, char **base, char **ext)
{
    if (dir)
        *dir = nullptr;
    if (base)
        *base = nullptr;
    if (ext)
        *ext = nullptr;
    if (!path)
        return 0;
    std::string_view p(path);
    size_t sep = p.rfind('/');
    if (sep == std::string_view::npos)
        sep = p.rfind('\\');
    std::string_view d, b = p;
    bool has_dir = sep != std::string_view::npos;
    if (has_dir) {
        d = p.substr(0, sep + 1);
        b = p.substr(sep + 1);
    }
    size_t dot = b.rfind('.');
    bool has_ext = dot != std::string_view::npos && dot != 0;
    std::string_view e;
    if (has_ext) {
        e = b.substr(dot + 1);
        b = b.substr(0, dot);
    }
    if (dir && has_dir)
        *dir = tl::dup(d);
    if (base)
        *base = tl::dup(b);
    if (ext && has_ext)
        *ext = tl::dup(e);
    return (has_dir ? 1 : 0) + (has_ext ? 1 : 0);
}
