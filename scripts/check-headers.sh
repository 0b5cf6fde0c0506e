#!/usr/bin/env bash
# Public headers are C (CONVENTIONS.md, "Header kinds"): every <module>.h of the library and the
# models (each header of a top-level source folder that is neither *_cxx.h nor *_internal.h; the
# programs' folders tests/, bench/, fuzz/, host/ and scripts/, cmake/ and build trees are not
# source folders) compiles alone as C11 with every warning an error, and every function it
# declares carries TLAPI and is not static, and none but the export header (foundation/tlexport.h)
# tests __cplusplus, so that the C compile sees all of it. The models' entry points (AMI_*) are
# exempt from TLAPI in the header that declares them (ami/ami.h) only: their export is the models'
# own, which tests/host checks. Exit 1, naming every header that does not compile, tests
# __cplusplus, and every function declared without TLAPI or static; exit 1 too when the
# tree holds no public header; exit 0 otherwise. Checks the tree given as the argument, by default
# the one this script belongs to. Needs gcc only (no build).
#
# How TLAPI is found: gcc's -aux-info lists every function a translation unit declares, with its
# file and line and "static" or "extern". Compiled as it is, no function of a public header is
# static; compiled again with TLAPI redefined as `static`, every function declared with TLAPI
# lists as static and one without it as extern.
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cc=gcc
flags=(-std=c11 -Wall -Wextra -Werror -fsyntax-only)

folders=()
for d in "$root"/*/; do
    d=${d%/}
    case ${d##*/} in tests | bench | fuzz | host | scripts | cmake) continue ;; esac
    [[ -f $d/CMakeCache.txt ]] && continue
    folders+=("$d")
done
headers=()
for d in ${folders[@]+"${folders[@]}"}; do
    for h in "$d"/*.h; do
        [[ -f $h && $h != *_cxx.h && $h != *_internal.h ]] && headers+=("$h")
    done
done
if ((${#headers[@]} == 0)); then
    echo "public headers: none found in $root" >&2
    echo "public headers: FAILED" >&2
    exit 1
fi
includes=()
for d in "${folders[@]}"; do includes+=(-I "$d"); done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '#undef TLAPI\n#define TLAPI static\n' >"$work/marker.h"
export_header=$root/foundation/tlexport.h
entry_header=$root/ami/ami.h
# The lines of a header, comments removed by gcc (-fpreprocessed -dD -E: nothing expanded, line
# markers where it drops lines) and continued lines joined, that test __cplusplus: the line
# numbers, where each starts.
# shellcheck disable=SC2016 # an awk program: its $ are awk's
cplusplus_lines='
/^# [0-9]+ "/ { n = $2; next }
{
    if (!joined) start = n
    n++
    line = $0
    joined = sub(/\\$/, "", line)
    text = text line
    if (joined) next
    if (text ~ /(^|[^A-Za-z0-9_])__cplusplus([^A-Za-z0-9_]|$)/) print start
    text = ""
}'

# Checks one header (its path and its number among the headers), writing what it finds to
# $work/<number>.out, which stays empty when the header passes.
check_one() {
    local h=$1 n=$2 rel=${1#"$root"/} out line lineno decl
    printf '#include "%s"\n' "$h" >"$work/$n.c"
    exec 2>"$work/$n.out"
    # What a public header keeps from C is never compiled as C here, so never checked: only the
    # export header may set the linkage by language.
    if [[ $h != "$export_header" ]]; then
        while IFS= read -r lineno; do
            echo "$rel:$lineno: __cplusplus in a public header (only ${export_header#"$root"/}" \
                "may test it: the C compile never sees what it guards)" >&2
        done < <("$cc" -fpreprocessed -dD -E -x c "$h" 2>/dev/null | awk "$cplusplus_lines")
    fi
    if ! out=$("$cc" "${flags[@]}" "${includes[@]}" -aux-info "$work/$n.plain" "$work/$n.c" 2>&1); then
        echo "$rel: does not compile alone as C11:" >&2
        echo "$out" >&2
        return
    fi
    # The header's own declarations only (those of the headers it includes are checked with them).
    while IFS= read -r line; do
        lineno=$(sed -E 's|^/\* [^:]*:([0-9]+):.*|\1|' <<<"$line")
        echo "$rel:$lineno: static function in a public header" >&2
    done < <(grep -F "/* $h:" "$work/$n.plain" | grep -E '\*/ static ' || true)
    if ! out=$("$cc" "${flags[@]}" -Wno-unused-function "${includes[@]}" -include "$export_header" \
        -include "$work/marker.h" -aux-info "$work/$n.marked" "$work/$n.c" 2>&1); then
        echo "$rel: does not compile with TLAPI marked:" >&2
        echo "$out" >&2
        return
    fi
    while IFS= read -r line; do
        [[ $h == "$entry_header" && $line =~ [\ *](AMI_[A-Za-z0-9_]*)\ \( ]] && continue
        lineno=$(sed -E 's|^/\* [^:]*:([0-9]+):.*|\1|' <<<"$line")
        decl=$(sed -E 's|^/\* [^*]*\*/ extern ||' <<<"$line")
        echo "$rel:$lineno: declared without TLAPI: $decl" >&2
    done < <(grep -F "/* $h:" "$work/$n.marked" | grep -vE '\*/ static ' || true)
}

# The headers in parallel; their findings in order.
for i in "${!headers[@]}"; do
    check_one "${headers[$i]}" "$i" &
    while (($(jobs -rp | wc -l) >= $(nproc))); do wait -n || true; done
done
wait
status=0
for i in "${!headers[@]}"; do
    if [[ -s $work/$i.out ]]; then
        cat "$work/$i.out" >&2
        status=1
    fi
done

if [[ $status -ne 0 ]]; then
    echo "public headers: FAILED" >&2
else
    echo "public headers: ok (${#headers[@]} compiled alone as C11, TLAPI on every function)"
fi
exit $status
