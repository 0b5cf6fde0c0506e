#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "tllist.h"

namespace {

int64_t by_value(void *a, void *b)
{
    const int64_t x = *static_cast<int64_t *>(a), y = *static_cast<int64_t *>(b);
    return x < y ? 1 : (x > y ? -1 : 0);
}

std::vector<int64_t> random_keys(int64_t n)
{
    std::mt19937_64 rng(42);
    std::vector<int64_t> keys(static_cast<size_t>(n));
    for (int64_t &k : keys)
        k = static_cast<int64_t>(rng() >> 1);
    return keys;
}

// Sorted adds of n random keys into an empty list: O(n log n) compares plus array shifts.
void BM_ListSortedAdd(benchmark::State &state)
{
    std::vector<int64_t> keys = random_keys(state.range(0));
    for (auto _ : state) {
        tlList *list = nullptr;
        for (int64_t &k : keys)
            _tlListHandleAddSort(&list, &k, 0, by_value, nullptr);
        benchmark::DoNotOptimize(list);
        tlDestroy(list);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListSortedAdd)->Range(64, 1 << 16);

// Finds in a sorted list of n keys through the search array.
void BM_ListFind(benchmark::State &state)
{
    std::vector<int64_t> keys = random_keys(state.range(0));
    tlList *list = nullptr;
    for (int64_t &k : keys)
        _tlListHandleAddSort(&list, &k, 0, by_value, nullptr);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tlListFind(list, &keys[i]));
        i = (i + 1) % keys.size();
    }
    tlDestroy(list);
}
BENCHMARK(BM_ListFind)->Range(64, 1 << 16);

} // namespace
