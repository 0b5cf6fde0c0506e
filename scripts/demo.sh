#!/usr/bin/env bash
# Installs the build's packages (scripts/setup.sh), builds both models and our host, then makes
# three runs on the host's built-in channel, each in statistical and time-domain mode: the
# transmitter's FFE alone before the channel, the receiver's equalizer alone after it, and the
# whole link with both. Each run writes its tables under BUILD/demo/ (zorbik_host -o), and
# scripts/plot.py draws its eye diagrams and pulse responses there as PNG files.
# Usage: scripts/demo.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}

"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target zorbik_host ZORBIK_Rx ZORBIK_Tx >/dev/null
build=$(cd "$build" && pwd)
host="$build/host/zorbik_host"
rx="$build/ZORBIK_Rx.so"
tx="$build/ZORBIK_Tx.so"
out="$build/demo"
pictures=()

# run NAME ARGS...: the host with its tables in $out/NAME, then their pictures.
run() {
  local name=$1
  shift
  "$host" "$@" -o "$out/$name"
  mapfile -t -O "${#pictures[@]}" pictures < <(/usr/bin/python3 "$root/scripts/plot.py" "$out/$name")
}

echo "=== ZORBIK_Tx alone, taps (-0.1, 0.7, -0.2)"
run tx -t "$tx" -P "(ZORBIK_Tx (t0 -0.1) (t1 0.7) (t2 -0.2))"
echo
echo "=== ZORBIK_Rx alone, alf 8 dB, pole at 3 GHz"
run rx "$rx" -p "(ZORBIK_Rx (alf 8) (f0 3g))"
echo
# The designed taps already equalise most of the channel, so the receiver after them only trims
# what is left: a mild 0.5 dB with its pole at 8 GHz, and a gain of 10^(0.5/20) that undoes the
# DC attenuation so that the eye heights compare at the same level. Found by sweeping alf from
# 0.25 to 6 dB and f0 from 0.2 to 30 GHz on this link, keeping the best main/ISI after the
# receiver whose eye also opens (the stronger settings of the receiver-alone run over-equalise).
echo "=== The whole link: ZORBIK_Tx with taps designed for the channel, then ZORBIK_Rx, alf 0.5 dB, pole at 8 GHz"
run link -t "$tx" -P "(ZORBIK_Tx)" "$rx" -p "(ZORBIK_Rx (alf 0.5) (f0 8g) (gain 1.0593))"
echo
echo "=== Pictures (eye diagrams and pulse responses)"
printf '%s\n' "${pictures[@]}"
