#include "tlclocale_cxx.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tlmem.h"

namespace tl {

namespace {
#ifdef _WIN32
/* Switches the calling thread to the "C" numeric locale for the life of the scope: the thread
   gets its own locale, whose numeric category is set to "C" and restored afterwards. */
class CLocaleScope {
public:
    CLocaleScope() noexcept
    {
        mode_ = _configthreadlocale(_ENABLE_PER_THREAD_LOCALE);
        const char *cur = setlocale(LC_NUMERIC, nullptr);
        if (!cur || strcmp(cur, "C") == 0 || strlen(cur) >= sizeof saved_)
            return;
        strcpy(saved_, cur);
        switched_ = setlocale(LC_NUMERIC, "C") != nullptr;
    }
    ~CLocaleScope()
    {
        if (switched_)
            setlocale(LC_NUMERIC, saved_);
        if (mode_ != -1 && mode_ != _ENABLE_PER_THREAD_LOCALE)
            _configthreadlocale(mode_);
    }
    CLocaleScope(const CLocaleScope &) = delete;
    CLocaleScope &operator=(const CLocaleScope &) = delete;

private:
    int mode_ = -1;
    bool switched_ = false;
    char saved_[256] = {};
};
#else
/* The "C" locale object, made once; (locale_t)0 when it could not be made. */
locale_t c_locale() noexcept
{
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", (locale_t)0);
    return loc;
}

/* Switches the calling thread to the "C" locale for the life of the scope. */
class CLocaleScope {
public:
    CLocaleScope() noexcept
    {
        locale_t c = c_locale();
        if (c)
            saved_ = uselocale(c);
    }
    ~CLocaleScope()
    {
        if (saved_)
            uselocale(saved_);
    }
    CLocaleScope(const CLocaleScope &) = delete;
    CLocaleScope &operator=(const CLocaleScope &) = delete;

private:
    locale_t saved_ = (locale_t)0;
};
#endif
} // namespace

double strtod_c(const char *text, char **end) noexcept
{
#ifdef _WIN32
    CLocaleScope scope;
    return strtod(text, end);
#else
    locale_t c = c_locale();
    return c ? strtod_l(text, end, c) : strtod(text, end);
#endif
}

int vsnprintf_c(char *buf, size_t size, const char *format, va_list ap) noexcept
{
    CLocaleScope scope;
    return vsnprintf(buf, size, format, ap);
}

int snprintf_c(char *buf, size_t size, const char *format, ...) noexcept
{
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf_c(buf, size, format, ap);
    va_end(ap);
    return n;
}

char *vformat_c(const char *prefix, const char *format, va_list ap) noexcept
{
    size_t plen = prefix ? strlen(prefix) : 0;
    va_list probe;
    va_copy(probe, ap);
    int n = vsnprintf_c(nullptr, 0, format, probe);
    va_end(probe);
    if (n < 0)
        return nullptr;
    char *out = static_cast<char *>(tlcalloc((int64_t)(plen + (size_t)n + 1), 1));
    if (!out)
        return nullptr;
    if (plen)
        memcpy(out, prefix, plen);
    va_list fill;
    va_copy(fill, ap);
    vsnprintf_c(out + plen, (size_t)n + 1, format, fill);
    va_end(fill);
    return out;
}

} // namespace tl
