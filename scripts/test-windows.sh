#!/usr/bin/env bash
# Tests a Windows build of the models under Wine.
#
# Usage: scripts/test-windows.sh x64|x86 WINDOWS_BUILD_DIR [LINUX_BUILD_DIR]
#
# 1. Each DLL exports AMI_Init, AMI_GetWave and AMI_Close only and imports only Windows system
#    libraries.
# 2. Our host, cross-built as a Windows program, loads each DLL in a fresh Wine prefix and runs
#    the demo channel in both modes; the tables it writes equal those of the Linux build (the
#    Linux host with the Linux model, same input) to 1e-12 of each column's peak.
# 3. The host's table of bad host input runs against each DLL: no crash, 0 or 1, a message with
#    every 0.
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
trap 'rm -rf "$tmp"' EXIT
export WINEPREFIX="$tmp/prefix" WINEDEBUG=-all
export WINEARCH=$([ "$arch" = x64 ] && echo win64 || echo win32)
wineboot -i >/dev/null 2>&1 || true

host_exe="$build/host/zorbik_host.exe"
check "host imports system libraries only" imports_system_only "$host_exe"

for model in ZORBIK_Rx ZORBIK_Tx; do
  dll="$build/$model.dll"
  [ -f "$dll" ] || continue
  check "$model exports the entry points only" exports_only_entry_points "$dll"
  check "$model imports system libraries only" imports_system_only "$dll"

  so="$linux_build/$model.so"
  linux_host="$linux_build/host/zorbik_host"
  check "$model runs the demo under Wine" \
    wine "$host_exe" "$dll" -o "$tmp/win-$model" >"$tmp/win-$model.log" 2>&1
  if [ -x "$linux_host" ] && [ -f "$so" ]; then
    "$linux_host" "$so" -o "$tmp/linux-$model" >"$tmp/linux-$model.log" 2>&1
    check "$model tables equal the Linux build's" \
      /usr/bin/python3 "$root/scripts/compare_tables.py" "$tmp/linux-$model" "$tmp/win-$model"
  else
    echo "FAIL $arch $model: no Linux build in $linux_build to compare with"
    fail=1
  fi
  check "$model survives bad host input" \
    wine "$host_exe" "$dll" --bad-input >"$tmp/bad-$model.log" 2>&1
  [ "$fail" = 0 ] || cat "$tmp"/*-"$model".log
done
exit $fail
