#!/usr/bin/env bash
# Tests Windows builds of the models under Wine, every architecture at once in one Wine prefix.
#
# Usage: scripts/test-windows.sh LINUX_BUILD_DIR ARCH=WINDOWS_BUILD_DIR...   (ARCH: x64 or x86)
#
# 1. Each DLL exports AMI_Init, AMI_GetWave and AMI_Close only, and the DLLs and the programs
#    import only Windows system libraries.
# 2. The bad host calls (zorbik_contract, cross-built) each fail cleanly in every DLL.
# 3. Our host, cross-built as a Windows program, runs the demo channel in both modes through the
#    whole link on every architecture, and through the receiver alone and the transmitter alone
#    on x64: it reports exactly what the Linux host reports with the Linux models on the same
#    input, and the tables it writes (-o) equal the Linux host's to 1e-12 of each column's peak.
#
# One 64-bit prefix is started once (it runs x86 programs too) and its wineserver is ended before
# the script returns. The architectures' checks run side by side. Every Wine call runs under a
# time limit (ZORBIK_WINE_TIMEOUT seconds, default 1500); a call that passes it fails with its
# name and the last lines it printed. A prefix that does not start fails the whole run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
linux_build=$(cd "${1:?linux build dir}" && pwd)
shift
[ $# -gt 0 ] || { echo "usage: $0 LINUX_BUILD_DIR ARCH=WINDOWS_BUILD_DIR..." >&2; exit 2; }
limit=${ZORBIK_WINE_TIMEOUT:-1500}

tmp=$(mktemp -d)
# No .NET or HTML engine: the prefix is made without asking for either.
export WINEPREFIX="$tmp/prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# Ends every process of the prefix: wineserver -k within a minute (it exits 1 when no server
# runs), else every process whose environment names the prefix, by force.
stop_wine() {
  local rc=0 p
  timeout 60 /usr/lib/wine/wineserver -k >/dev/null 2>&1 || rc=$?
  if [ $rc = 124 ]; then
    echo "wineserver -k did not end the prefix's processes within 60 s: killing them"
    for p in /proc/[0-9]*; do
      if tr '\0' '\n' <"$p/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
        kill -KILL "${p#/proc/}" 2>/dev/null || true
      fi
    done
  fi
  timeout 60 /usr/lib/wine/wineserver -w >/dev/null 2>&1 || true
}
cleanup() {
  stop_wine
  rm -rf "$tmp"
}
trap cleanup EXIT

# Runs a command with a time limit, its standard output into FILE and its standard error into
# FILE.err: bounded FILE COMMAND... Wine's own processes share the standard error (and where qemu
# runs Wine's x86 side, so do the emulator's messages), so only the standard output is compared.
# A failure or a timeout shows the last lines the command printed.
bounded() {
  local out=$1 rc=0
  shift
  timeout --kill-after=30 "$limit" "$@" >"$out" 2>"$out.err" || rc=$?
  [ $rc = 0 ] && return 0
  if [ $rc = 124 ] || [ $rc = 137 ]; then
    echo "  timed out after $limit s: $*"
  else
    echo "  exit status $rc: $*"
  fi
  tail -n 20 "$out" "$out.err" | sed 's/^/  | /'
  return 1
}

# System libraries a self-contained DLL or program may import.
system_dlls='^(kernel32|msvcrt|user32|advapi32|ws2_32|ntdll|api-ms-win-.*)\.dll$'
triple_of() { [ "$1" = x64 ] && echo x86_64-w64-mingw32 || echo i686-w64-mingw32; }
wine_of() { [ "$1" = x64 ] && echo /usr/lib/wine/wine64 || echo /usr/lib/wine/wine; }

exports_only_entry_points() { # arch, dll
  local names
  names=$("$(triple_of "$1")-objdump" -p "$2" | awk '/\[Ordinal\/Name Pointer\] Table/{t=1;next} t && /^[ \t]*\[/ {print $NF; next} t {t=0}' | sort | tr '\n' ' ')
  [ "$names" = "AMI_Close AMI_GetWave AMI_Init " ] || { echo "  exports: $names"; return 1; }
}

imports_system_only() { # arch, file
  local bad
  bad=$("$(triple_of "$1")-objdump" -p "$2" | awk '/DLL Name:/{print $3}' | tr 'A-Z' 'a-z' | grep -Ev "$system_dlls" || true)
  [ -z "$bad" ] || { echo "  imports: $bad"; return 1; }
}

# The host's report without the lines that name the files it loaded or wrote.
report() { grep -v '^model \|^wrote ' "$1" | tr -d '\r'; }

# The host's arguments for a run through the models of a build: host_args RUN DIR SUFFIX.
host_args() {
  case $1 in
    receiver) echo "$2/ZORBIK_Rx$3" ;;
    transmitter) echo "-t $2/ZORBIK_Tx$3" ;;
    link) echo "$2/ZORBIK_Rx$3 -t $2/ZORBIK_Tx$3" ;;
  esac
}
# The host runs of an architecture: the whole link on every one, each model alone on x64.
runs_of() { [ "$1" = x64 ] && echo "link receiver transmitter" || echo link; }

# One check: prints "ok" or "FAIL", the architecture and its name; returns 1 when it failed.
check() { # arch, name, command...
  local arch=$1 name=$2 start=$SECONDS
  shift 2
  if "$@"; then
    echo "ok   $arch $name ($((SECONDS - start)) s)"
  else
    echo "FAIL $arch $name ($((SECONDS - start)) s)"
    return 1
  fi
}

# The checks that need no Wine: exports and imports of every DLL and program.
static_checks() { # arch, windows build dir
  local arch=$1 build=$2 fail=0 model
  check "$arch" "host imports system libraries only" imports_system_only "$arch" "$build/host/zorbik_host.exe" || fail=1
  check "$arch" "contract program imports system libraries only" imports_system_only "$arch" "$build/host/zorbik_contract.exe" || fail=1
  for model in ZORBIK_Rx ZORBIK_Tx; do
    check "$arch" "$model exports the entry points only" exports_only_entry_points "$arch" "$build/$model.dll" || fail=1
    check "$arch" "$model imports system libraries only" imports_system_only "$arch" "$build/$model.dll" || fail=1
  done
  return $fail
}

# One Wine job: the contract program on a model (contract-rx, contract-tx) or a run of the host
# (receiver, transmitter, link) compared with the Linux host's.
wine_job() { # arch, windows build dir, job
  local arch=$1 build=$2 job=$3 wine out fail=0
  wine=$(wine_of "$arch")
  out="$tmp/$arch-$job"
  case $job in
    contract-rx | contract-tx)
      local kind=${job#contract-} model
      model=$([ "$kind" = rx ] && echo ZORBIK_Rx || echo ZORBIK_Tx)
      check "$arch" "$model fails every bad host call cleanly" bounded "$out.log" \
        "$wine" "$build/host/zorbik_contract.exe" "$kind" "$build/$model.dll"
      return ;;
  esac
  # shellcheck disable=SC2046 # the paths hold no blanks
  check "$arch" "$job runs the demo under Wine" bounded "$out.log" \
    "$wine" "$build/host/zorbik_host.exe" $(host_args "$job" "$build" .dll) -o "Z:${out//\//\\}" || return 1
  check "$arch" "$job reports what the Linux build reports" \
    diff <(report "$tmp/linux-$job.log") <(report "$out.log") || fail=1
  check "$arch" "$job writes the Linux build's tables to 1e-12 of each column's peak" \
    python3 "$root/scripts/compare-tables.py" "$tmp/linux-$job" "$out" 1e-12 || fail=1
  return $fail
}

# The Linux host's runs, the reference for every architecture.
linux_host="$linux_build/host/zorbik_host"
[ -x "$linux_host" ] || { echo "FAIL no Linux build in $linux_build to compare with"; exit 1; }
for run in receiver transmitter link; do
  # shellcheck disable=SC2046
  bounded "$tmp/linux-$run.log" "$linux_host" $(host_args $run "$linux_build" .so) \
    -o "$tmp/linux-$run" || { echo "FAIL the Linux host failed on the $run run"; exit 1; }
done

echo "starting the Wine prefix"
start=$SECONDS
# wineboot returns before the prefix's server has written the registry: it is there once the
# server, its services done, has exited.
if ! bounded "$tmp/wineboot.log" /usr/lib/wine/wine64 wineboot -i ||
   ! bounded "$tmp/wineserver.log" /usr/lib/wine/wineserver -w ||
   [ ! -f "$WINEPREFIX/system.reg" ] || [ ! -d "$WINEPREFIX/drive_c/windows/syswow64" ]; then
  echo "FAIL the Wine prefix did not start"
  exit 1
fi
echo "the Wine prefix started in $((SECONDS - start)) s"

fail=0
jobs_list=()
for spec in "$@"; do
  arch=${spec%%=*}
  dir=$(cd "${spec#*=}" && pwd)
  static_checks "$arch" "$dir" || fail=1
  for job in contract-rx contract-tx $(runs_of "$arch"); do
    jobs_list+=("$arch $dir $job")
  done
done

# The Wine jobs, as many at once as there are cores, the emulated (x86) ones first since they
# take longest; each job's lines are printed when it ends.
slots=${ZORBIK_JOBS:-$(nproc)}
running=0
n=0
for entry in $(printf '%s\n' "${jobs_list[@]}" | sort -s -k1,1r | tr ' ' '|'); do
  if [ $running -ge "$slots" ]; then
    wait -n || fail=1
    running=$((running - 1))
  fi
  n=$((n + 1))
  # shellcheck disable=SC2086 # the entry's fields hold no blanks
  (wine_job ${entry//|/ } >"$tmp/job-$n.txt" 2>&1; rc=$?; cat "$tmp/job-$n.txt"; exit $rc) &
  running=$((running + 1))
done
while [ $running -gt 0 ]; do
  wait -n || fail=1
  running=$((running - 1))
done
exit $fail
