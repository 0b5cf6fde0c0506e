// Arbitrary bytes as a Touchstone file, a data-point block or a plain table into
// tlmx_readristrm, without and with DC completion; what it reads is converted to Y-parameters.
#include <cstddef>
#include <cstdint>

#include "tlmx.h"
#include "tlobj_cxx.h"
#include "tlstrm.h"
#include "tlstrm_cxx.h"

namespace {

// Inputs up to 16 KiB: the plain-table fallback makes a dense matrix of (rows x first-row
// length), which for larger inputs exceeds the fuzzer's allocation limit.
constexpr size_t kMaxInput = 16384;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    tl::owned<tlstrm> s(tlstrmMake(nullptr));
    if (!s || tl::strm_append(s.get(), reinterpret_cast<const char *>(data),
                              static_cast<int64_t>(size)) != 0)
        return 0;
    for (int64_t dc = 0; dc < 2; ++dc) {
        tl::owned<tlmx> m(tlmx_readristrm(s.get(), dc));
        tlDestroy(tlmx_fmx2y(m.get()));
    }
    return 0;
}
