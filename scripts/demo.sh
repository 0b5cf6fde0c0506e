#!/usr/bin/env bash
# Builds the models and our host, then runs the receiver model on the host's built-in channel:
# once with its default (pass-through) equalizer, once with 8 dB of low-frequency attenuation.
# Usage: scripts/demo.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}

"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target zorbik_host ZORBIK_Rx >/dev/null
host="$build/host/zorbik_host"
rx="$build/ZORBIK_Rx.so"

echo "=== ZORBIK_Rx, default parameters"
"$host" "$rx" -p "(ZORBIK_Rx)"
echo
echo "=== ZORBIK_Rx, alf 8 dB, pole at 3 GHz"
"$host" "$rx" -p "(ZORBIK_Rx (alf 8) (f0 3g))"
