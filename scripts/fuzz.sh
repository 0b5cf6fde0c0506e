#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time on its seed corpus
# (with its dictionary when it has one).
# Usage: scripts/fuzz.sh [build-dir] [seconds per target]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-fuzz}
seconds=${2:-60}

ls "$root"/fuzz/fuzz_*.cpp >/dev/null 2>&1 || exit 0
"$root/scripts/setup.sh"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZORBIK_FUZZ=ON -DZORBIK_SANITIZE=ON -DZORBIK_BENCH=OFF -DZORBIK_TESTS=OFF
# Only the fuzz targets: the sanitized models are not needed here (and clang does not link the
# sanitizer runtime into shared libraries). Each line of fuzzers.txt: target, corpus, dictionary.
list="$build/fuzz/fuzzers.txt"
cmake --build "$build" --target $(cut -d' ' -f1 "$list")
while read -r name corpus dict; do
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  echo "== $name for ${seconds}s"
  "$build/fuzz/$name" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
    -artifact_prefix="$build/fuzz/" ${dict:+-dict="$dict"} "$work" </dev/null
  rm -rf "$work"
done <"$list"
