/* Layout conversions, padding and rotation on response-sized tables (axis and one or four
   (re, im) pairs), as the receiver and the FFT helpers use them. */
#include <benchmark/benchmark.h>

#include <cmath>

#include "tlmx.h"
#include "tlobj_cxx.h"

namespace {

using Mx = tl::owned<tlmx>;

// Column 0 is the axis and each pair adds two columns, so 4 pairs give 9 columns and 0 pairs leave
// the axis alone. The caller owns the table.
tlmx *ri_table(int64_t rows, int64_t pairs)
{
    tlmx *m = tlmx_newlpk(rows, 2 * pairs + 1, 0, nullptr);
    for (int64_t r = 0; r < rows; ++r) {
        tlmx_installr(m, r, 0, 1e6 * static_cast<double>(r));
        for (int64_t c = 1; c <= 2 * pairs; ++c)
            tlmx_installr(m, r, c, std::sin(0.01 * static_cast<double>(r * c)));
    }
    return m;
}

void BM_RiToAph(benchmark::State &state)
{
    Mx t(ri_table(state.range(0), state.range(1)));
    // The unnamed Mx destroys the result at the end of each pass, so the time includes freeing it.
    for (auto _ : state)
        Mx(tlmx_convert_ri2aph(t.get(), 0));
    // An item is one pair of one row: 65536 rows of 4 pairs count 262144 a pass.
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(BM_RiToAph)->Args({4096, 1})->Args({65536, 1})->Args({65536, 4});

void BM_AphToRi(benchmark::State &state)
{
    Mx t(ri_table(state.range(0), state.range(1)));
    // Converted once before the loop, so that only the way back is timed.
    Mx aph(tlmx_convert_ri2aph(t.get(), 1));
    for (auto _ : state)
        Mx(tlmx_convert_aph2ri(aph.get()));
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(BM_AphToRi)->Args({4096, 1})->Args({65536, 1})->Args({65536, 4});

void BM_PadColumn(benchmark::State &state)
{
    Mx t(ri_table(state.range(0), 0));
    for (auto _ : state)
        Mx(tlmx_pad(t.get(), state.range(0), 0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PadColumn)->Arg(4096)->Arg(65536);

void BM_RotateRows(benchmark::State &state)
{
    Mx t(ri_table(state.range(0), 0));
    // The shift is half the row count, 2048 for 4096 rows.
    for (auto _ : state)
        Mx(tlmx_rrot(t.get(), state.range(0) / 2));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RotateRows)->Arg(4096)->Arg(65536);

} // namespace
