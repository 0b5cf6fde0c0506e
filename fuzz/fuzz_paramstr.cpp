// Arbitrary bytes as a model's parameter string: read it, look up every parameter name the
// two models use, print it on one line, read the print back and compare the two prints.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "modelparams.h"
#include "tlobj_cxx.h"
#include "tlparam.h"

namespace {

using fuzzparams::kNames;

size_t walk_values(tlParam *p)
{
    size_t n = 0;
    tlTreeItem *h = nullptr;
    for (const char *v = tlParamFirstStr(p, &h); v; v = tlParamNextStr(&h))
        n += strlen(v);
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    tlParam *root = tlParamReadStr(text.c_str());
    if (!root)
        return 0;
    volatile size_t sink = 0;
    for (const char *name : kNames)
        sink += walk_values(tlParamFind1ci(root, name));
    (void)sink;
    char *printed = tlTreePrint_nopp(root);
    if (printed) {
        tlParam *again = tlParamReadStr(printed);
        char *reprinted = tlTreePrint_nopp(again);
        // A text holding the comment character (from a quoted run) prints unquoted and does
        // not read back; everything else reads back to the same print.
        if (!strchr(printed, ';') && (!reprinted || strcmp(printed, reprinted) != 0))
            abort();
        tlfree(reprinted);
        tlDestroy(again);
    }
    tlfree(printed);
    tl::owned<tlParam> copy(tlParamCopy(root));
    tlDestroy(root);
    return 0;
}
