#!/usr/bin/env bash
# scripts/check-includes.sh on a small tree: a module's own files (its other internal headers
# among them), its tests and a file whose include leads back to the module's folder pass; another
# module's file, a file of another folder (the models' shared ami/ among them), a name that only
# looks like the module's own, and a *_cxx.h or public header including its own module's internal
# header are each named, and the check fails; an include is read as the compiler reads it (through
# comments, continued lines and the %: spelling, a comment opener inside a string starting no
# comment, a commented-out one not at all); a tree holding none of the library's folders, or only
# empty ones, fails.
set -euo pipefail
check="$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-includes.sh"
. "$(dirname "$0")"/expect_named.sh
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/tests/rx
printf '#include "tlfilt_internal.h"\n' >"$tree"/tests/rx/test_tlfilt.cpp
if out=$("$check" "$tree" 2>&1); then
    echo "a tree without modules passes: $out"
    exit 1
fi
mkdir -p "$tree"/rx "$tree"/dsp "$tree"/ami
if out=$("$check" "$tree" 2>&1); then
    echo "a tree with empty module folders passes: $out"
    exit 1
fi
grep -qF 'no module' <<<"$out" || { echo "no module, not said: $out"; exit 1; }

touch "$tree"/rx/tlfilt_internal.h "$tree"/dsp/tlfft_internal.h
inc() { printf '#include %s\n' "$2" >"$tree/$1"; }
inc rx/tlfilt.cpp '"tlfilt_internal.h"'
inc rx/tlfilt_designs.cpp '"tlfilt_internal.h"'
inc rx/tlfilt_passive.cpp '"./tlfilt_internal.h"'
inc rx/tlfilt_designs_internal.h '"tlfilt_internal.h"'
inc dsp/tlfft_conv.cpp '<tlfft_internal.h>'
inc tests/rx/test_tlfilt.cpp '"tlfilt_internal.h"'
printf '/*\n#include "../dsp/tlfft_internal.h"\n*/\n// #include "tlfft_internal.h"\n' \
    >>"$tree"/rx/tlfilt.cpp

out=$("$check" "$tree" 2>&1) || { echo "a clean tree fails: $out"; exit 1; }

inc rx/tlflt_2_pk.cpp '"tlfilt_internal.h"'
inc rx/tlfiltx.cpp '"tlfilt_internal.h"'
inc rx/tlfftmphhlb.cpp '"../dsp/tlfft_internal.h"'
printf '  #  include "tlfft_internal.h"\n' >"$tree"/rx/tlfilt_imp.cpp
inc rx/tlfilt_cxx.h '"./tlfilt_internal.h"'
inc rx/tlfilt.h '"tlfilt_internal.h"'
inc ami/ami_params.cpp '"../rx/tlfilt_internal.h"'
inc rx/tlnoise.cpp '/* the FFT engine */ "tlfft_internal.h"'
printf '#include /* the\n   FFT engine */ <tlfft_internal.h>\n' >"$tree"/rx/tleq.cpp
printf '#inc\\\nlude "tlfilt_internal.h"\n' >"$tree"/rx/tlpz.cpp
printf '%%:include "tlfilt_internal.h"\n' >"$tree"/rx/tldigraph.cpp
printf 'const char *open = "/*";\n#include "tlfilt_internal.h"\n' >"$tree"/rx/tltext.cpp
fails_naming "$check" "$tree" crossings 12 'includes' \
    'rx/tlflt_2_pk.cpp:1: includes tlfilt_internal.h' \
    'rx/tlfiltx.cpp:1: includes tlfilt_internal.h' \
    'rx/tlfftmphhlb.cpp:1: includes ../dsp/tlfft_internal.h' \
    'rx/tlfilt_imp.cpp:1: includes tlfft_internal.h' \
    'rx/tlfilt_cxx.h:1: includes ./tlfilt_internal.h' \
    'rx/tlfilt.h:1: includes tlfilt_internal.h' \
    'ami/ami_params.cpp:1: includes ../rx/tlfilt_internal.h' \
    'rx/tlnoise.cpp:1: includes tlfft_internal.h' \
    'rx/tleq.cpp:1: includes tlfft_internal.h' \
    'rx/tlpz.cpp:1: includes tlfilt_internal.h' \
    'rx/tldigraph.cpp:1: includes tlfilt_internal.h' \
    'rx/tltext.cpp:2: includes tlfilt_internal.h'
echo ok
