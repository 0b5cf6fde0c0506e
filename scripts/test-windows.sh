#!/usr/bin/env bash
# Tests a Windows build of the models under Wine.
#
# Usage: scripts/test-windows.sh x64|x86 WINDOWS_BUILD_DIR [LINUX_BUILD_DIR]
#
# 1. Each DLL exports AMI_Init, AMI_GetWave and AMI_Close only, and the DLLs and the host import
#    only Windows system libraries.
# 2. The bad host calls (zorbik_contract, cross-built) each fail cleanly in every DLL.
# 3. Our host, cross-built as a Windows program, runs the demo channel in both modes under Wine in
#    a fresh prefix through the receiver, the transmitter and the whole link: it reports exactly
#    what the Linux host reports with the Linux models on the same input, and the tables it
#    writes (-o) equal the Linux host's to 1e-12 of each column's peak.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
arch=${1:?arch}
build=$(cd "${2:?windows build dir}" && pwd)
linux_build=${3:-$root/build}
triple=$([ "$arch" = x64 ] && echo x86_64-w64-mingw32 || echo i686-w64-mingw32)

fail=0
check() { # name, command...
  local name=$1
  shift
  if "$@"; then
    echo "ok   $arch $name"
  else
    echo "FAIL $arch $name"
    fail=1
  fi
}

# System libraries a self-contained DLL or program may import.
system_dlls='^(kernel32|msvcrt|user32|advapi32|ws2_32|ntdll|api-ms-win-.*)\.dll$'

exports_only_entry_points() {
  local names
  names=$("$triple-objdump" -p "$1" | awk '/\[Ordinal\/Name Pointer\] Table/{t=1;next} t && /^[ \t]*\[/ {print $NF; next} t {t=0}' | sort | tr '\n' ' ')
  [ "$names" = "AMI_Close AMI_GetWave AMI_Init " ] || { echo "  exports: $names"; return 1; }
}

imports_system_only() {
  local bad
  bad=$("$triple-objdump" -p "$1" | awk '/DLL Name:/{print $3}' | tr 'A-Z' 'a-z' | grep -Ev "$system_dlls" || true)
  [ -z "$bad" ] || { echo "  imports: $bad"; return 1; }
}

tmp=$(mktemp -d)
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$tmp"
}
trap cleanup EXIT
# No .NET or HTML engine: the prefix is made without asking for either.
export WINEPREFIX="$tmp/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ "$arch" = x64 ]; then
  export WINEARCH=win64
  wine=/usr/lib/wine/wine64
else
  export WINEARCH=win32
  wine=/usr/lib/wine/wine
fi
"$wine" wineboot -i >/dev/null 2>&1 || true

# Runs a command with its standard output into FILE and its standard error into FILE.err:
# to_file FILE COMMAND... Wine's own processes share the standard error (and where qemu runs
# Wine's x86 side, so do the emulator's messages), so only the standard output is compared.
to_file() {
  local out=$1
  shift
  "$@" >"$out" 2>"$out.err" || { tail -n 20 "$out" "$out.err" | sed 's/^/  | /'; return 1; }
}

# The host's report without the lines that name the files it loaded or wrote.
report() { grep -v '^model \|^wrote ' "$1"; }

host_exe="$build/host/zorbik_host.exe"
contract_exe="$build/host/zorbik_contract.exe"
linux_host="$linux_build/host/zorbik_host"
check "host imports system libraries only" imports_system_only "$host_exe"
check "contract program imports system libraries only" imports_system_only "$contract_exe"

for model in ZORBIK_Rx ZORBIK_Tx; do
  dll="$build/$model.dll"
  [ -f "$dll" ] || continue
  kind=$([ "$model" = ZORBIK_Rx ] && echo rx || echo tx)
  check "$model exports the entry points only" exports_only_entry_points "$dll"
  check "$model imports system libraries only" imports_system_only "$dll"
  check "$model fails every bad host call cleanly" to_file "$tmp/contract-$model.log" \
    "$wine" "$contract_exe" "$kind" "$dll"
done

# The host's arguments for a run through the models of a build: host_args RUN DIR SUFFIX.
host_args() {
  case $1 in
    receiver) echo "$2/ZORBIK_Rx$3" ;;
    transmitter) echo "-t $2/ZORBIK_Tx$3" ;;
    link) echo "$2/ZORBIK_Rx$3 -t $2/ZORBIK_Tx$3" ;;
  esac
}
needs() { # the models a run loads
  case $1 in
    receiver) echo ZORBIK_Rx ;;
    transmitter) echo ZORBIK_Tx ;;
    link) echo "ZORBIK_Rx ZORBIK_Tx" ;;
  esac
}

for run in receiver transmitter link; do
  present=1
  for model in $(needs $run); do
    [ -f "$build/$model.dll" ] || present=0
  done
  [ $present = 1 ] || continue
  # shellcheck disable=SC2046 # the paths hold no blanks
  win_out="$tmp/win-$run" linux_out="$tmp/linux-$run"
  check "$run runs the demo under Wine" to_file "$tmp/win-$run.log" \
    "$wine" "$host_exe" $(host_args $run "$build" .dll) -o "Z:${win_out//\//\\}"
  if [ -x "$linux_host" ]; then
    to_file "$tmp/linux-$run.log" "$linux_host" $(host_args $run "$linux_build" .so) -o "$linux_out" ||
      echo "     (the Linux host failed on the $run run)"
    check "$run reports what the Linux build reports" \
      diff <(report "$tmp/linux-$run.log" | tr -d '\r') <(report "$tmp/win-$run.log" | tr -d '\r')
    check "$run writes the Linux build's tables to 1e-12 of each column's peak" \
      python3 "$root/scripts/compare-tables.py" "$linux_out" "$win_out" 1e-12
  else
    echo "FAIL $arch $run: no Linux build in $linux_build to compare with"
    fail=1
  fi
done
exit $fail
