/*
 * Times a tree of int64 keys, once for building and destroying it and once for lookups. Both
 * benchmarks use the same key generator and comparator. The tree is handed pointers into the key
 * vector, which stays unresized until the tree is destroyed.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "tlrb2.h"

namespace {

// The sign is the reverse of strcmp's: 3 against 5 gives 1. Comparing instead of subtracting
// avoids overflow.
int64_t ascending(void *a, void *b)
{
    int64_t x = *static_cast<int64_t *>(a);
    int64_t y = *static_cast<int64_t *>(b);
    return x < y ? 1 : (x > y ? -1 : 0);
}

std::vector<int64_t> random_keys(int64_t n)
{
    std::mt19937_64 rng(42);
    std::vector<int64_t> keys(n);
    // Keys fall in 0..4n-1, so duplicates can occur; the fixed seed gives the same keys every run.
    for (int64_t &k : keys)
        k = (int64_t)(rng() % (uint64_t)(4 * n));
    return keys;
}

// Building a tree of n random keys (equal keys chained) and destroying it.
void BM_RBAddSort(benchmark::State &state)
{
    std::vector<int64_t> keys = random_keys(state.range(0));
    for (auto _ : state) {
        tlRB *t = nullptr;
        for (int64_t &k : keys)
            t = tlRBAddSortBuff(t, &k, 0, ascending, nullptr);
        benchmark::DoNotOptimize(t);
        tlDestroy(t);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RBAddSort)->Arg(1 << 10)->Arg(1 << 16);

// Finding every key of an n-key tree.
void BM_RBFind(benchmark::State &state)
{
    std::vector<int64_t> keys = random_keys(state.range(0));
    tlRB *t = nullptr;
    for (int64_t &k : keys)
        t = tlRBAddBuff(t, &k, 0, ascending, nullptr, nullptr);
    for (auto _ : state)
        for (int64_t &k : keys)
            benchmark::DoNotOptimize(tlRBFind(t, &k));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    tlDestroy(t);
}
BENCHMARK(BM_RBFind)->Arg(1 << 10)->Arg(1 << 16);

} // namespace
