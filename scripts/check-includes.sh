#!/usr/bin/env bash
# Include boundaries (CONVENTIONS.md, "Header kinds"): a module's <module>_internal.h is included
# only by that module's own files, those in the header's folder whose name is <module>.<ext> or
# starts with <module>_, and of headers only by the module's other *_internal.h: a public header
# or a *_cxx.h that includes one (even its own module's) would carry the internal names to every
# file that includes it. Checks the library, the models' shared module and the models
# (foundation/, matrix/, dsp/, ami/, rx/, tx/); the test, benchmark and fuzz programs may reach
# any module's internals. Exit 1, naming every file and include that crosses a boundary, or when
# the tree holds none of those folders or no file in them; exit 0 otherwise. Checks the tree
# given as the argument, by default the one this script belongs to.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

status=0
folders=()
for d in foundation matrix dsp ami rx tx; do [[ -d $d ]] && folders+=("$d"); done
files=
((${#folders[@]})) &&
    files=$(find "${folders[@]}" -type f \( -name '*.h' -o -name '*.cpp' \) -print -quit)
if [[ -z $files ]]; then
    echo "include boundaries: no module in $(pwd) (none of foundation/, matrix/, dsp/, ami/," \
        "rx/, tx/ holds a file)" >&2
    echo "include boundaries: FAILED" >&2
    exit 1
fi
pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^">]+_internal\.h)[">]'
while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    lineno=${rest%%:*}
    [[ ${rest#*:} =~ $pattern ]] || continue
    target=${BASH_REMATCH[1]}
    header=${target##*/}
    module=${header%_internal.h}
    dir=${file%/*}
    base=${file##*/}
    # The header must sit in the including file's folder (an include with a path names another
    # folder unless the path leads back to this one).
    same=1
    if [[ $target == */* ]]; then
        [[ $(realpath -m "$dir/${target%/*}") == $(realpath -m "$dir") ]] || same=0
    fi
    if [[ $same -eq 0 || ! -f "$dir/$header" ]] ||
        [[ $base != "$module".* && $base != "$module"_* ]]; then
        echo "$file:$lineno: includes $target, internal to module $module" \
            "(only its own files in its folder may include it)" >&2
        status=1
    elif [[ $base == *.h && $base != *_internal.h ]]; then
        echo "$file:$lineno: includes $target, internal to module $module" \
            "(no header but an internal one may include it)" >&2
        status=1
    fi
done < <(grep -rnE --include='*.h' --include='*.cpp' "$pattern" "${folders[@]}" || true)

if [[ $status -ne 0 ]]; then
    echo "include boundaries: FAILED" >&2
else
    echo "include boundaries: ok"
fi
exit $status
