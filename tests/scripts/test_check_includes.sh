#!/usr/bin/env bash
# scripts/check-includes.sh on a small tree: a module's own files, its tests and a file whose
# include leads back to the module's folder pass; another module's file, a file of another folder
# and a name that only looks like the module's own are each named, and the check fails.
set -euo pipefail
check="$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-includes.sh"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/rx "$tree"/dsp "$tree"/tests/rx
touch "$tree"/rx/tlfilt_internal.h "$tree"/dsp/tlfft_internal.h
inc() { printf '#include %s\n' "$2" >"$tree/$1"; }
inc rx/tlfilt.cpp '"tlfilt_internal.h"'
inc rx/tlfilt_designs.cpp '"tlfilt_internal.h"'
inc rx/tlfilt_cxx.h '"./tlfilt_internal.h"'
inc dsp/tlfft_conv.cpp '<tlfft_internal.h>'
inc tests/rx/test_tlfilt.cpp '"tlfilt_internal.h"'

out=$("$check" "$tree" 2>&1) || { echo "a clean tree fails: $out"; exit 1; }

inc rx/tlflt_2_pk.cpp '"tlfilt_internal.h"'
inc rx/tlfiltx.cpp '"tlfilt_internal.h"'
inc rx/tlfftmphhlb.cpp '"../dsp/tlfft_internal.h"'
printf '  #  include "tlfft_internal.h"\n' >"$tree"/rx/tlfilt_imp.cpp
if out=$("$check" "$tree" 2>&1); then
    echo "crossings pass: $out"
    exit 1
fi
for want in 'rx/tlflt_2_pk.cpp:1: includes tlfilt_internal.h' \
    'rx/tlfiltx.cpp:1: includes tlfilt_internal.h' \
    'rx/tlfftmphhlb.cpp:1: includes ../dsp/tlfft_internal.h' \
    'rx/tlfilt_imp.cpp:1: includes tlfft_internal.h'; do
    grep -qF "$want" <<<"$out" || { echo "not named: $want"; echo "$out"; exit 1; }
done
[[ $(grep -c 'includes' <<<"$out") -eq 4 ]] || { echo "more named than the crossings: $out"; exit 1; }
echo ok
