/* The tree printer: pretty (a new line per tree, indented by depth) or on one line. Walked with
   an explicit stack, so any depth prints without recursion. */
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "tltree_internal.h"
#include "tlguard_cxx.h"
#include "tlstrm.h"

using namespace tltree;

namespace {

/* A text as printed: quoted when it holds a blank or a parenthesis, nothing escaped. */
void put_text(std::string &out, const char *text)
{
    // Null and empty text both add nothing, not even a pair of quotes.
    if (!text || !*text)
        return;
    bool quote = strpbrk(text, " \t\n\r()") != nullptr;
    if (quote)
        out.push_back('"');
    out.append(text);
    if (quote)
        out.push_back('"');
}

void put_leaf(std::string &out, tlTreeItem *it)
{
    switch (kind(it)) {
    case TLTREE_STR:
        put_text(out, static_cast<const char *>(it->value));
        break;
    case TLTREE_DBL: {
        char *text = tlmsgadd(nullptr, tlLG12(), *static_cast<const double *>(it->value));
        put_text(out, text);
        tlfree(text);
        break;
    }
    case TLTREE_OBJ:
        // An object prints only through the function installed on it under TLTREE_XT_PRINT.
        // Without one it adds no text, though print_into still puts a space after it.
        if (auto fn = ptr2fn<tlTreePrintFn>(tlObjFindDataXt(it, TLTREE_XT_PRINT))) {
            char *text = fn(it->value);
            put_text(out, text);
            tlfree(text);
        }
        break;
    default:
        break;
    }
}

// The spaces come from two places: one after each leaf and one after each closed sub-tree. On one
// line, a tree of a, a sub-tree holding b, then c gives "(a (b ) c )".
void print_into(std::string &out, tlTreeItem *top, bool pretty)
{
    std::vector<tlTreeItem *> pending; /* per open tree: its next item to print */
    auto open_tree = [&](tlTree *t) {
        // The size is read before the push, so it equals the depth: the root starts at column 0,
        // its direct sub-trees after one space.
        if (pretty) {
            out.push_back('\n');
            out.append(pending.size(), ' ');
        }
        out.push_back('(');
        pending.push_back(_tlTreeFirst(t));
    };
    if (tlTree *t = as_tree(top))
        open_tree(t);
    else
        put_leaf(out, top);
    while (!pending.empty()) {
        tlTreeItem *it = pending.back();
        if (!it) {
            out.push_back(')');
            pending.pop_back();
            if (!pending.empty())
                out.push_back(' ');
            continue;
        }
        // Step past the item before opening it: open_tree pushes a new entry on top, and the
        // parent must resume after the sub-tree once that entry is popped.
        pending.back() = _tlTreeNext(it);
        if (tlTree *t = as_tree(it)) {
            open_tree(t);
        } else {
            put_leaf(out, it);
            out.push_back(' ');
        }
    }
}

char *print_entry(void *item, bool pretty)
{
    tlTreeItem *it = as_item(item);
    if (!it)
        return nullptr;
    return tl::guarded(static_cast<char *>(nullptr), [&] {
        std::string out;
        print_into(out, it, pretty);
        // An item that prints as nothing gives NULL, the same result as an invalid item.
        return out.empty() ? nullptr : tlstrdup(out.c_str());
    });
}

} // namespace

char *tlTreePrint(void *item)
{
    return print_entry(item, true);
}

char *tlTreePrint_nopp(void *item)
{
    return print_entry(item, false);
}

int64_t tlTreePrintfn(void *item, const char *path, const char *mode)
{
    char *text = tlTreePrint(item);
    // Checked before fopen, because the default mode "w" would already have emptied an existing
    // file.
    if (!text || !path) {
        tlfree(text);
        return 0;
    }
    FILE *f = fopen(path, mode ? mode : "w");
    if (!f) {
        tlfree(text);
        return 0;
    }
    size_t n = strlen(text);
    bool ok = fwrite(text, 1, n, f) == n && fputc('\n', f) != EOF;
    // fclose comes first in the expression so that the file is closed even after a failed write;
    // an error while flushing also makes the result 0.
    ok = (fclose(f) == 0) && ok;
    tlfree(text);
    return ok ? 1 : 0;
}
