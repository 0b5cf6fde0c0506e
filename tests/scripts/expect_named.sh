# Sourced by the check scripts' tests. fails_naming CHECK TREE WHAT COUNT PATTERN WANT...: runs the
# check on the tree, which must fail and name every WANT in its output, and name no more than
# COUNT faults (lines matching the extended regular expression PATTERN); WHAT says what the tree
# holds when the check passes instead.
fails_naming() {
    local check=$1 tree=$2 what=$3 count=$4 pattern=$5 out want
    shift 5
    if out=$("$check" "$tree" 2>&1); then
        echo "$what pass: $out"
        exit 1
    fi
    for want in "$@"; do
        grep -qF "$want" <<<"$out" || { echo "not named: $want"; echo "$out"; exit 1; }
    done
    [[ $(grep -cE "$pattern" <<<"$out") -eq $count ]] || { echo "more named than the $what: $out"; exit 1; }
}
