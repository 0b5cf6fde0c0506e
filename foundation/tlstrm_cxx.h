/* C++ helpers over texts and streams (copies, appends, token splitting), shared inside the library
   and the models; nothing here is exported. */
#ifndef TLSTRM_CXX_H
#define TLSTRM_CXX_H

#include <string>
#include <string_view>
#include <vector>

#include "tlguard_cxx.h"
#include "tlstrm.h"

namespace tl {
/* The next line as tlstrmgetline reads it (with `netlist`, as tlstrmgethspcline) into `line`;
   false at the end of the input. Throws std::bad_alloc when memory runs out, where those
   readers would end the input early or lose the line. */
bool strm_line(tlstrm *stream, std::string &line, bool netlist = false);
/* New tlcalloc'd zero-terminated copy of `text`; NULL when memory runs out. */
char *dup(std::string_view text) noexcept;
/* Appends `n` bytes to a memory stream; 0, or -1 when memory runs out (nothing stored). */
int64_t strm_append(tlstrm *stream, const char *bytes, int64_t n) noexcept;
/* Tokens of `text` at runs of delimiters (NULL: space, tab, LF, CR); a character of `quote`
   groups up to the next quote character and ends the token right after it. May throw
   std::bad_alloc. */
std::vector<std::string_view> split_tokens(std::string_view text, const char *delimiters,
                                           const char *quote);
/* A container (list or tree) of the tokens of `text`, each added by add(&container, token);
   NULL for a NULL text, no token, or when an add fails (out of memory). */
template <class C, class Add>
C *collect_tokens(const char *text, const char *delimiters, const char *quote, Add add) noexcept
{
    if (!text)
        return nullptr;
    C *out = nullptr;
    const bool added = guarded(false, [&] {
        for (std::string_view tok : split_tokens(text, delimiters, quote))
            if (!add(&out, tok))
                return false;
        return true;
    });
    if (!added) {
        tlDestroy(out);
        return nullptr;
    }
    return out;
}
} // namespace tl

#endif
