#!/usr/bin/env bash
# Include boundaries (CONVENTIONS.md, "Header kinds"): a module's <module>_internal.h is included
# only by that module's own files, those in the header's folder whose name is <module>.<ext> or
# starts with <module>_, and of headers only by the module's other *_internal.h: a public header
# or a *_cxx.h that includes one (even its own module's) would carry the internal names to every
# file that includes it. Checks the library, the models' shared module and the models
# (foundation/, matrix/, dsp/, ami/, rx/, tx/); the test, benchmark and fuzz programs may reach
# any module's internals. Includes are read as the compiler reads them: through comments and
# continued lines. Exit 1, naming every file and include that crosses a boundary, or when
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
# The files' lines as the compiler reads them, each as FILE:LINE:TEXT (LINE: where the line
# starts): lines ending in a backslash joined to the next, every comment replaced by a space, and a
# line whose block comment ends on a later line joined to that line's rest, as a directive
# continues past such a comment. String and character literals (raw strings among them) are
# copied as they stand, so that a "/*" or "//" inside one starts no comment.
# shellcheck disable=SC2016 # an awk program: its $ are awk's
read_as_compiled='
    function flush() {
        if (start) print FILENAME_ ":" start ":" text
        start = 0; text = ""
    }
    # Appends the logical line s to text without its comments; blk and raw carry a block comment
    # or a raw string (its terminator) into the next line.
    function strip(s,    i, j, n, c, q, rest) {
        n = length(s); i = 1
        while (i <= n) {
            if (blk) {
                j = index(substr(s, i), "*/")
                if (!j) return
                i += j + 1; blk = 0; text = text " "; continue
            }
            if (raw != "") {
                j = index(substr(s, i), raw)
                if (!j) { text = text substr(s, i); return }
                text = text substr(s, i, j - 1 + length(raw)); i += j - 1 + length(raw); raw = ""
                continue
            }
            rest = substr(s, i)
            j = match(rest, /[\/"\047]/)
            if (!j) { text = text rest; return }
            text = text substr(rest, 1, j - 1); i += j - 1; c = substr(s, i, 1)
            if (c == "/") {
                q = substr(s, i + 1, 1)
                if (q == "*") { blk = 1; i += 2; continue }
                if (q == "/") { text = text " "; return }
                text = text c; i++; continue
            }
            if (c == "\"" && match(text, /(^|[^A-Za-z0-9_])(u8|u|U|L)?R$/) &&
                match(substr(s, i + 1), /^[^ ()\\\t]*\(/)) {
                raw = ")" substr(s, i + 1, RLENGTH - 1) "\""
                text = text substr(s, i, RLENGTH + 1); i += RLENGTH + 1; continue
            }
            if (c == "\047" && substr(s, i + 1, 1) ~ /[0-9A-Za-z_]/ &&
                match(text, /(^|[^0-9A-Za-z_.\047])\.?[0-9][0-9A-Za-z_.\047]*$/)) {
                text = text c; i++; continue                    # a digit separator in a number
            }
            for (j = i + 1; j <= n; j++) {
                q = substr(s, j, 1)
                if (q == "\\") j++
                else if (q == c) break
            }
            text = text substr(s, i, j - i + 1); i = j + 1
        }
    }
    # The last line of a file, even one that ends in a backslash or inside a comment.
    function finish() {
        if (line != "") { if (!start) start = first; strip(line) }
        flush(); blk = 0; raw = ""; line = ""
    }
    FNR == 1 { finish(); FILENAME_ = FILENAME }
    {
        if (line == "") first = FNR
        if (/\\$/) { line = line substr($0, 1, length($0) - 1); if (line == "") line = " "; next }
        line = line $0
        if (!start) start = first
        strip(line)
        line = ""
        if (!blk && raw == "") flush()
    }
    END { finish() }
'
pattern='^[[:space:]]*(#|%:)[[:space:]]*include[[:space:]]*["<]([^">]+_internal\.h)[">]'
while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    lineno=${rest%%:*}
    [[ ${rest#*:} =~ $pattern ]] || continue
    target=${BASH_REMATCH[2]}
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
done < <(find "${folders[@]}" -type f \( -name '*.h' -o -name '*.cpp' \) \
    -exec awk "$read_as_compiled" {} + | grep -E "^[^:]*:[0-9]+:${pattern#^}" || true)

if [[ $status -ne 0 ]]; then
    echo "include boundaries: FAILED" >&2
else
    echo "include boundaries: ok"
fi
exit $status
