// Texts the library hands out, as strings for the tests' comparisons.
#pragma once

#include <string>
#include <vector>

#include "tlmem.h"
#include "tltree.h"

namespace tltext {

// The text, released; "<null>" for none.
inline std::string take(char *text)
{
    std::string s = text ? text : "<null>";
    tlfree(text);
    return s;
}

// An item or tree printed on one line.
inline std::string nopp(void *item)
{
    return take(tlTreePrint_nopp(item));
}

// The strings of a tree's top level, in order.
inline std::vector<std::string> strings(tlTree *t)
{
    std::vector<std::string> out;
    tlTreeItem *h = nullptr;
    for (char *s = tlTreeFirstStr(t, &h); s; s = tlTreeNextStr(&h))
        out.emplace_back(s);
    return out;
}

} // namespace tltext
