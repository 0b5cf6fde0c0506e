/* Numbers read and formatted in the "C" locale whatever locale the host has set, and texts
   formatted into buffers sized by vsnprintf. Library-internal C++ helpers (not exported). */
#ifndef TLCLOCALE_CXX_H
#define TLCLOCALE_CXX_H

#ifdef __cplusplus
#include <locale.h>
#include <stdarg.h>
#include <stddef.h>

namespace tl {

/* strtod in the "C" locale (decimal point '.'). */
double strtod_c(const char *text, char **end) noexcept;

/* vsnprintf / snprintf in the "C" locale (only the calling thread's locale is switched). */
int vsnprintf_c(char *buf, size_t size, const char *format, va_list ap) noexcept;
int snprintf_c(char *buf, size_t size, const char *format, ...) noexcept
    __attribute__((format(printf, 3, 4)));

/* New tlcalloc'd text: `prefix` (NULL: none) followed by `format` formatted in the "C" locale,
   in a buffer sized by a first vsnprintf pass. NULL when memory runs out or formatting fails. */
char *vformat_c(const char *prefix, const char *format, va_list ap) noexcept;

} // namespace tl
#endif

#endif
