#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs the whole test suite once, each test
# program's tests in a shuffled order. The seed is printed; ZORBIK_TEST_SEED=N repeats an order.
# Usage: scripts/test.sh [build-dir] [extra cmake options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
shift || true

"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DZORBIK_WERROR=ON "$@"
cmake --build "$build"
seed=${ZORBIK_TEST_SEED:-$(( $(date +%s%N) % 99999 + 1 ))}
echo "== tests shuffled with seed $seed (ZORBIK_TEST_SEED=$seed repeats the order)"
GTEST_SHUFFLE=1 GTEST_RANDOM_SEED=$seed ctest --test-dir "$build" --output-on-failure -j "$(nproc)" || {
  echo "== tests failed with seed $seed: ZORBIK_TEST_SEED=$seed scripts/test.sh $build repeats the order"
  exit 1
}
