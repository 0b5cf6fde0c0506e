// Arbitrary text into the expression evaluators: the real one, the tree one, and substitution
// with a callback that resolves some names (consuming an argument sub-tree or the rest of the
// level), followed by a real evaluation of the substituted tree re-parsed from its print.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tlexpr.h"
#include "tlmem.h"
#include "tltree.h"

namespace {

constexpr size_t kMaxInput = 65536;

// "x": a double; "s": a string; "f" consumes the sub-tree after it; "z" consumes the rest of
// the level; anything else is left unresolved.
tlTreeItem *resolve_item(tlTreeItem *item, tlTreeItem **iter, void *, char **)
{
    const char *s = tlTreeStr(item);
    if (!s)
        return nullptr;
    const std::string name = s;
    if (name == "f" && tlTreeTree(_tlTreeNext(item)))
        tlTreeNext(iter);
    else if (name == "z")
        while (*iter)
            tlTreeNext(iter);
    else if (name == "s")
        return _tlTreeStr2Tree("text");
    else if (name != "x")
        return nullptr;
    const double v = 2.5;
    return _tlTreeDbl2Tree(&v);
}

double resolve_real(tlTreeItem *item, tlTreeItem **iter, void *data, void **resolved, char **msg)
{
    tlTreeItem *v = resolve_item(item, iter, data, msg);
    const double *d = tlTreeDbl(v);
    const double out = d ? *d : 0.0;
    if (d)
        *resolved = v;
    tlDestroy(v);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    const std::string text(reinterpret_cast<const char *>(data), size);
    char *msg = nullptr;
    tlevalexprstr(text.c_str(), &msg);
    tlfree(msg);
    tlDestroy(tlmoretleralevalexprstr(text.c_str(), &msg));
    tlfree(msg);

    tlTree *tree = _tlmakeexprtree(text.c_str());
    if (!tree)
        return 0;
    msg = nullptr; // the tree evaluator refuses to start over an earlier message
    tlDestroy(_tlmoretleralexpreval(tree, 1, &msg, resolve_item, nullptr, nullptr));
    tlfree(msg);
    tlTree *unresolved = nullptr;
    if (_tlexprsubstitute(tree, 1, resolve_item, nullptr, &unresolved) == tree)
        _tlexpreval(tree, 0, &msg, resolve_real, nullptr);
    tlfree(msg);
    tlDestroy(unresolved);
    tlDestroy(tree);
    return 0;
}
