#!/bin/sh
# Times the models of one build side by side with other builds' models, on one core, and prints
# a table per program: bench_getwave (AMI_GetWave of both models, host blocks of 1 to 65536
# samples after first blocks of 1 to 65536), bench_blkflt_builds (the library's streaming filter
# taken from each build's ZORBIK_Rx.so) and bench_init (AMI_Init in fresh processes).
#
#   bench/compare.sh [-c CORE] [-f REGEX] [-p PROGRAMS] [-o DIR] BUILD [LABEL=DIR ...]
#
#   BUILD       a build directory of this repository with its benchmarks built
#               (cmake --build BUILD --target bench_getwave bench_blkflt_builds bench_init);
#               its own models are labelled "this"
#   LABEL=DIR   another build's models: DIR holds its ZORBIK_Rx.so and ZORBIK_Tx.so (an old
#               commit needs only its models built: cmake -S . -B build -G Ninja
#               -DZORBIK_BENCH=OFF -DZORBIK_TESTS=OFF; cmake --build build -j3 --target
#               ZORBIK_Tx ZORBIK_Rx); LABEL (letters, digits, '_', '.', '-') names the build in
#               the benchmarks' names and in the tables' columns
#   -c CORE     the core the programs are pinned to (taskset -c), default the last one
#   -f REGEX    --benchmark_filter for every program, default all. The names are
#               BM_GetWave/<rx|tx>/<build>/first:<n>/block:<n>,
#               BM_BlkfltStream/taps:<n>/<build>/first:37/block:<n> and
#               BM_Init/model:<n>/td:<0|1>/build:<n>; end a number with '/' to match it whole
#   -p PROGRAMS the programs to run, comma-separated: getwave,blkflt,init (default all)
#   -o DIR      keep each program's JSON results and console output in DIR
#
# Each row is one figure, each column one build; a cell holds the figure's counters in the order
# the header names them: for the streams ns per sample, the same build's ns per sample at
# 65536-sample blocks after the same first block (timed in turns with it) and their ratio. A
# figure that failed is marked "error" and named under its table, and the exit status is then 1.
# Times are thread CPU time; the load average is printed before and after, since a busy machine
# slows every figure (the ratios hold better than the ns).
#
# Example: the receiver's 1-sample blocks after first blocks of 37 and 65536 samples, this build
# beside two older ones:
#   bench/compare.sh -p getwave -f 'GetWave/rx/.*/first:(37|65536)/block:1/' build \
#       c399962=/work/old-c399962/build 00140c7=/work/old-00140c7/build
set -eu

usage() {
    sed -n '7p' "$0" | sed 's/^# *//' >&2
    exit 2
}

core=$(($(nproc) - 1))
filter=.
programs=getwave,blkflt,init
outdir=
while getopts c:f:p:o: opt; do
    case $opt in
    c) core=$OPTARG ;;
    f) filter=$OPTARG ;;
    p) programs=$OPTARG ;;
    o) outdir=$OPTARG ;;
    *) usage ;;
    esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || usage
build=$1
shift

models=
for pair in "$@"; do
    label=${pair%%=*}
    dir=${pair#*=}
    case $label in
    "$pair" | "" | this | *[!A-Za-z0-9_.-]*)
        echo "compare.sh: '$pair' is not LABEL=DIR, LABEL of letters, digits, '_', '.', '-' and not this" >&2
        exit 2
        ;;
    esac
    for so in ZORBIK_Rx.so ZORBIK_Tx.so; do
        if [ ! -f "$dir/$so" ]; then
            echo "compare.sh: no $dir/$so" >&2
            exit 2
        fi
    done
    models=${models:+$models,}$label=$dir
done

if [ -n "$outdir" ]; then
    mkdir -p "$outdir"
else
    outdir=$(mktemp -d)
    trap 'rm -rf "$outdir"' EXIT
fi

echo "core $core; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
status=0
for program in $(echo "$programs" | tr ',' ' '); do
    case $program in
    getwave | init) exe=$build/bench/bench_$program ;;
    blkflt) exe=$build/bench/bench_blkflt_builds ;;
    *)
        echo "compare.sh: unknown program '$program'" >&2
        exit 2
        ;;
    esac
    if [ ! -x "$exe" ]; then
        echo "compare.sh: $exe is not built" >&2
        exit 2
    fi
    json=$outdir/$program.json
    # The models print their banners on standard output: the console output goes to a file.
    if ! ZORBIK_BENCH_MODELS=$models taskset -c "$core" "$exe" --benchmark_filter="$filter" \
        --benchmark_out="$json" --benchmark_out_format=json >"$outdir/$program.log" 2>&1; then
        echo "compare.sh: $exe failed; its output:" >&2
        tail -n 20 "$outdir/$program.log" >&2
        status=1
        continue
    fi
    echo
    python3 - "$json" "$exe" <<'EOF' || status=1
import json
import re
import sys

# The build of a figure is its label's last word; the figure is the rest of its label and the
# components of its name but the build's, the iterations and the argument indices (bench_init
# names its figures by model:, td: and build: indices and says them in its label).
try:
    with open(sys.argv[1]) as f:
        results = json.load(f).get("benchmarks", [])
except (OSError, ValueError):
    results = []
skip = re.compile(r"^(iterations|build|model|td):\d+$")
standard = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads",
            "iterations", "real_time", "cpu_time", "time_unit", "label", "family_index",
            "per_family_instance_index", "error_occurred", "error_message"}
rows, builds, counters, cells = [], [], [], {}
errors = ["%s: %s" % (r["name"], r.get("error_message", ""))
          for r in results if r.get("error_occurred")]
for r in results:
    words = r.get("label", "").split()
    if not words:
        continue
    build = words[-1]
    parts = r["name"].split("/")[1:]
    row = " ".join(words[:-1] + [p for p in parts if p != build and not skip.match(p)])
    if row not in rows:
        rows.append(row)
    if build not in builds:
        builds.append(build)
    if r.get("error_occurred"):
        cells[row, build] = "error"
        continue
    values = []
    for k, v in r.items():
        if k in standard or not isinstance(v, (int, float)):
            continue
        if k not in counters:
            counters.append(k)
        values.append("%.3g" % v)
    cells[row, build] = " / ".join(values)

if not rows and not errors:
    print("%s: no figure matched the filter" % sys.argv[2])
if rows:
    print("%s (each cell: %s)" % (sys.argv[2], " / ".join(counters)))
    width = [max(len(r) for r in rows + ["figure"])] + [
        max([len(b)] + [len(cells.get((r, b), "")) for r in rows]) for b in builds]
    line = lambda items: "  ".join(s.ljust(w) for s, w in zip(items, width)).rstrip()
    print(line(["figure"] + builds))
    for r in rows:
        print(line([r] + [cells.get((r, b), "-") for b in builds]))
for e in errors:
    print("error: " + e)
sys.exit(1 if errors else 0)
EOF
done
echo
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
exit $status
