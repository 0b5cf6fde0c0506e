/* Token splitters into trees of strings, optionally cut at operator strings. */
#include <string>
#include <string_view>
#include <vector>

#include "tlguard_cxx.h"
#include "tlstrm.h"
#include "tlstrm_cxx.h"
#include "tltree.h"

namespace {

/* Appends a copy of `piece` to the tree; false when memory runs out. */
bool append_str(tlTree **tree, std::string_view piece)
{
    std::string text(piece);
    int64_t before = tlTreeCount(*tree);
    tlTree *t = tlTreeAppendStr(*tree, text.c_str());
    if (!t)
        return false;
    *tree = t;
    return tlTreeCount(t) == before + 1;
}

/* Appends the pieces of `token` cut at the operators (earliest occurrence first; at equal
   positions the operator listed first). Empty operators are ignored. */
bool append_split_at_operators(tlTree **tree, std::string_view token,
                               const std::vector<std::string_view> &ops)
{
    while (!token.empty()) {
        size_t best = std::string_view::npos, best_len = 0;
        for (std::string_view op : ops) {
            size_t at = token.find(op);
            if (at != std::string_view::npos && (best == std::string_view::npos || at < best)) {
                best = at;
                best_len = op.size();
            }
        }
        if (best == std::string_view::npos)
            return append_str(tree, token);
        if (best > 0 && !append_str(tree, token.substr(0, best)))
            return false;
        if (!append_str(tree, token.substr(best, best_len)))
            return false;
        token.remove_prefix(best + best_len);
    }
    return true;
}

} // namespace

tlTree *tlstrmtokenstree(const char *text, const char *delimiters)
{
    return tl::collect_tokens<tlTree>(text, delimiters, nullptr, append_str);
}

tlTree *tlstrmtokenstree2(const char *text, const char *delimiters, tlTree *operators,
                          const char *quote)
{
    if (!text)
        return nullptr;
    tlTree *tree = nullptr;
    const bool made = tl::guarded(false, [&] {
        std::vector<std::string_view> ops;
        tlTreeItem *h = nullptr;
        for (const char *op = tlTreeFirstStr(operators, &h); op; op = tlTreeNextStr(&h))
            if (*op)
                ops.push_back(op);
        std::vector<std::string_view> tokens;
        if (delimiters)
            tokens = tl::split_tokens(text, delimiters, quote);
        else if (*text)
            tokens.push_back(text);
        char q = (quote && *quote) ? quote[0] : 0;
        for (std::string_view tok : tokens) {
            bool ok = (q && tok[0] == q) ? append_str(&tree, tok)
                                         : append_split_at_operators(&tree, tok, ops);
            if (!ok)
                return false;
        }
        return true;
    });
    if (!made) {
        tlDestroy(tree);
        return nullptr;
    }
    return tree;
}

tlTree *tlstrmtokenstree3(const char *text, tlTree *operators, const char *quote)
{
    return tlstrmtokenstree2(text, nullptr, operators, quote);
}

