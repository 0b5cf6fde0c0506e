#include "tlclocale.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tlmem.h"

namespace tl {

namespace {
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
} // namespace

locale_t c_locale() noexcept
{
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", (locale_t)0);
    return loc;
}

double strtod_c(const char *text, char **end) noexcept
{
    locale_t c = c_locale();
    return c ? strtod_l(text, end, c) : strtod(text, end);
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
