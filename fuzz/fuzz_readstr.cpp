// Numeric table, ".sim" and HSPICE text into tlmx_readstr, real and complex; small results are
// printed in both forms and read back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tlmem.h"
#include "tlmx.h"

namespace {

// Inputs up to 16 KiB: a long first row over many short rows makes a dense matrix of
// (rows x first-row length), which at 64 KiB would exceed the fuzzer's allocation limit.
constexpr size_t kMaxInput = 16384;
constexpr int64_t kMaxPrinted = 1 << 14;

void print_and_reread(tlmx *m, int64_t cmplx)
{
    if (tlmx_rowsize(m) * tlmx_colsize(m) > kMaxPrinted)
        return;
    char *table = tlmx_printhdr(m, 1);
    tlDestroy(tlmx_readstr(table, cmplx));
    tlfree(table);
    char *sim = tlmx_printsim(m);
    tlDestroy(tlmx_readstr(sim, 0));
    tlfree(sim);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    const std::string text(reinterpret_cast<const char *>(data), size);
    for (int64_t cmplx = 0; cmplx < 2; ++cmplx) {
        tlmx *m = tlmx_readstr(text.c_str(), cmplx);
        if (m)
            print_and_reread(m, cmplx);
        tlDestroy(m);
    }
    return 0;
}
