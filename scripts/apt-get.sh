#!/usr/bin/env bash
# apt-get for the setup scripts: runs apt-get with the given arguments as root (through sudo when
# not root), without questions, waiting for a lock that another apt or dpkg holds (the machine's
# automatic upgrades in a fresh machine's first minutes) for at most ZORBIK_APT_LOCK_WAIT seconds
# in all (default 900): apt's own wait for dpkg's lock (DPkg::Lock::Timeout), and a new try every
# 10 s while apt-get fails on a lock it does not wait for (the package lists', the download
# cache's). Exits with apt-get's status; a failure prints apt's messages, and a lock still held
# when the time is up is named as the cause.
# Usage: scripts/apt-get.sh ARGUMENT...
set -euo pipefail
limit=${ZORBIK_APT_LOCK_WAIT:-900}
if ! [[ $limit =~ ^[0-9]+$ ]]; then
  echo "$0: ZORBIK_APT_LOCK_WAIT must be a whole number of seconds" >&2
  exit 2
fi
# apt's messages in English, read below (sudo keeps the locale's variables).
export DEBIAN_FRONTEND=noninteractive LC_ALL=C
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
err=$(mktemp)
trap 'rm -f "$err"' EXIT

deadline=$((SECONDS + limit))
said=0
while :; do
  left=$((deadline - SECONDS))
  ((left > 0)) || left=0
  rc=0
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout="$left" "$@" 2>"$err" || rc=$?
  held=$(grep -m1 'Could not get lock' "$err" || true)
  if [ "$rc" = 0 ] || [ -z "$held" ] || [ $SECONDS -ge "$deadline" ]; then
    break
  fi
  if [ $said = 0 ]; then
    echo "apt-get $1: waiting up to $limit s for a lock another apt or dpkg holds (${held#E: })" >&2
    said=1
  fi
  sleep $((left < 10 ? left : 10))
done
cat "$err" >&2
if [ "$rc" != 0 ] && [ -n "$held" ]; then
  echo "apt-get $1 failed: another apt or dpkg held its lock for more than $limit s" \
    "(${held#E: })" >&2
fi
exit "$rc"
