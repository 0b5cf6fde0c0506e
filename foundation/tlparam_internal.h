/* Private helpers shared by the tlparam_*.cpp files. Not part of the library's interface. */
#ifndef TLPARAM_INTERNAL_H
#define TLPARAM_INTERNAL_H

#include <stdarg.h>

#include <vector>

#include "tlparam.h"

namespace tlparam {

/* Whether s is a name: given and not empty. */
inline bool is_name(const char *s) { return s && *s; }

/* `first` and the variadic names after it, up to the first NULL or empty one; empty when memory
   runs out (the caller still ends `ap`). */
std::vector<const char *> collect_names(const char *first, va_list ap) noexcept;

} // namespace tlparam

#endif
