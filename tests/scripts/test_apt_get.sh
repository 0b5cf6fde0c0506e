#!/usr/bin/env bash
# scripts/apt-get.sh with a stand-in apt-get that fails on a held lock a given number of times:
# every call asks apt to wait for dpkg's lock, within what is left of the bound; a lock that is
# freed within the bound is waited for and the command succeeds; one held past the bound fails
# with apt-get's status, apt's message and the lock named as the cause; any other failure is not
# tried again.
set -euo pipefail
wrapper="$(cd "$(dirname "$0")/../.." && pwd)/scripts/apt-get.sh"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cat >"$dir/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "$*" >>"$STUB_DIR/calls"
held=$(cat "$STUB_DIR/held")
if [ "$held" -gt 0 ]; then
    echo $((held - 1)) >"$STUB_DIR/held"
    echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 42 (apt-get)" >&2
    echo "E: Unable to lock directory /var/lib/apt/lists/" >&2
    exit 100
fi
[ "${*: -1}" = broken ] && { echo "E: Unable to locate package broken" >&2; exit 100; }
exit 0
STUB
chmod +x "$dir/apt-get"
export PATH="$dir:$PATH" STUB_DIR=$dir

# run HELD LIMIT ARGS...: the wrapper's status, its standard error in $dir/err, calls in $dir/calls.
run() {
    echo "$1" >"$dir/held"
    : >"$dir/calls"
    local rc=0
    ZORBIK_APT_LOCK_WAIT=$2 "$wrapper" "${@:3}" 2>"$dir/err" || rc=$?
    return $rc
}
fail() { echo "$1"; cat "$dir/calls" "$dir/err"; exit 1; }

run 1 3 install -y pkg || fail "a lock freed within the bound fails"
[[ $(wc -l <"$dir/calls") -eq 2 ]] || fail "not tried again once the lock was freed"
grep -qxE -- '-o DPkg::Lock::Timeout=3 install -y pkg' "$dir/calls" || fail "first call"
grep -qxE -- '-o DPkg::Lock::Timeout=[0-2] install -y pkg' "$dir/calls" || fail "second call"

rc=0
run 1000 1 update -qq || rc=$?
[[ $rc -eq 100 ]] || fail "a lock held past the bound: status $rc"
(($(wc -l <"$dir/calls") <= 3)) || fail "tried too often within a bound of 1 s"
grep -qF 'Could not get lock /var/lib/apt/lists/lock' "$dir/err" || fail "apt's message lost"
grep -qF 'held its lock for more than 1 s' "$dir/err" || fail "the held lock not named"

rc=0
run 0 5 install broken || rc=$?
[[ $rc -eq 100 ]] || fail "another failure: status $rc"
[[ $(wc -l <"$dir/calls") -eq 1 ]] || fail "another failure tried again"
grep -qF 'Unable to locate package broken' "$dir/err" || fail "apt's message lost"
! grep -qF 'lock' "$dir/err" || fail "a lock named for another failure"
echo ok
