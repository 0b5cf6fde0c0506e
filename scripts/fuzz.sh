#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time on its seed corpus
# (with its dictionary when it has one), as many at once as there are cores. The seed is printed;
# ZORBIK_FUZZ_SEED=N repeats a run. An input that crashes a target is kept in the build's fuzz/
# folder (crash-*, leak-*, timeout-*).
# Usage: scripts/fuzz.sh [build-dir] [seconds per target]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-fuzz}
seconds=${2:-60}
jobs=${ZORBIK_JOBS:-$(nproc)}
seed=${ZORBIK_FUZZ_SEED:-$(( $(date +%s%N) % 999999 + 1 ))}

ls "$root"/fuzz/fuzz_*.cpp >/dev/null 2>&1 || exit 0
"$root/scripts/setup.sh"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZORBIK_FUZZ=ON -DZORBIK_SANITIZE=ON -DZORBIK_BENCH=OFF -DZORBIK_TESTS=OFF
# Only the fuzz targets: the sanitized models are not needed here (and clang does not link the
# sanitizer runtime into shared libraries). Each line of fuzzers.txt: target, corpus, dictionary.
list="$build/fuzz/fuzzers.txt"
cmake --build "$build" --target $(cut -d' ' -f1 "$list")
echo "== fuzzers seeded with $seed (ZORBIK_FUZZ_SEED=$seed repeats the run), $jobs at once"

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
# One target: its corpus copied to a work folder, the whole run bounded in time (an input that
# runs longer than 60 s is itself a finding, kept as timeout-*).
fuzz_one() { # name corpus dict
  local name=$1 corpus=$2 dict=$3 work rc=0
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  timeout --kill-after=30 $((seconds + 300)) "$build/fuzz/$name" -seed="$seed" \
    -max_total_time="$seconds" -timeout=60 -max_len=65536 -rss_limit_mb=2048 \
    -artifact_prefix="$build/fuzz/" ${dict:+-dict="$dict"} "$work" </dev/null >"$logs/$name" 2>&1 || rc=$?
  rm -rf "$work"
  if [ $rc = 0 ]; then
    echo "ok   $name ($(grep -o 'Done [0-9]* runs' "$logs/$name" | tail -n 1))"
  else
    echo "FAIL $name (exit status $rc; inputs kept in $build/fuzz/)"
    tail -n 40 "$logs/$name" | sed 's/^/  | /'
  fi
  return $rc
}

fail=0
running=0
while read -r name corpus dict; do
  if [ $running -ge "$jobs" ]; then
    wait -n || fail=1
    running=$((running - 1))
  fi
  fuzz_one "$name" "$corpus" "$dict" &
  running=$((running + 1))
done <"$list"
while [ $running -gt 0 ]; do
  wait -n || fail=1
  running=$((running - 1))
done
exit $fail
