/* Table text: reading a profile-sized table and printing it back (the models' file paths). */
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "tlmem.h"
#include "tlmx.h"

namespace {

// Each row is three tab-terminated fields under the header: row 3 reads 3e-12, 0.0299955,
// 0.998201.
std::string table_text(int64_t rows)
{
    std::string text = "time\tv\tw\t\n";
    // At six significant digits a field takes at most 13 characters, so a row with its tabs,
    // newline and terminator fits in 44 bytes.
    char line[128];
    for (int64_t i = 0; i < rows; ++i) {
        std::snprintf(line, sizeof line, "%lg\t%lg\t%lg\t\n", double(i) * 1e-12,
                      std::sin(0.01 * double(i)), std::cos(0.02 * double(i)));
        text += line;
    }
    return text;
}

void BM_readstr(benchmark::State &state)
{
    const std::string text = table_text(state.range(0));
    for (auto _ : state) {
        // Destroying the table inside the loop is timed too, but keeps memory from growing with
        // the iterations.
        tlmx *m = tlmx_readstr(text.c_str(), 0);
        benchmark::DoNotOptimize(m);
        tlDestroy(m);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_readstr)->Arg(1000)->Arg(100000);

void BM_printhdr(benchmark::State &state)
{
    const std::string text = table_text(state.range(0));
    tlmx *m = tlmx_readstr(text.c_str(), 0);
    for (auto _ : state) {
        char *out = tlmx_printhdr(m, 1);
        benchmark::DoNotOptimize(out);
        tlfree(out);
    }
    // Counts cells: 1000 rows of three columns make 3000 items a pass.
    state.SetItemsProcessed(state.iterations() * state.range(0) * 3);
    tlDestroy(m);
}
BENCHMARK(BM_printhdr)->Arg(1000)->Arg(100000);

} // namespace
