#!/usr/bin/env bash
# Tests a Windows build of the models under Wine.
#
# Usage: scripts/test-windows.sh x64|x86 WINDOWS_BUILD_DIR [LINUX_BUILD_DIR]
#
# 1. Each DLL exports AMI_Init, AMI_GetWave and AMI_Close only, and the DLLs and the host import
#    only Windows system libraries.
# 2. Our host, cross-built as a Windows program, loads each DLL in a fresh Wine prefix, runs the
#    demo channel in both modes and reports exactly what the Linux host reports with the Linux
#    model on the same input.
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

# Runs a command with its output into a file: to_file FILE COMMAND...
to_file() {
  local out=$1
  shift
  "$@" >"$out" 2>&1
}

# The host's report without the lines that name the files it loaded.
report() { grep -v '^model ' "$1"; }

host_exe="$build/host/zorbik_host.exe"
linux_host="$linux_build/host/zorbik_host"
check "host imports system libraries only" imports_system_only "$host_exe"

for model in ZORBIK_Rx ZORBIK_Tx; do
  dll="$build/$model.dll"
  [ -f "$dll" ] || continue
  check "$model exports the entry points only" exports_only_entry_points "$dll"
  check "$model imports system libraries only" imports_system_only "$dll"
  check "$model runs the demo under Wine" to_file "$tmp/win-$model.log" "$wine" "$host_exe" "$dll"
  so="$linux_build/$model.so"
  if [ -x "$linux_host" ] && [ -f "$so" ]; then
    "$linux_host" "$so" >"$tmp/linux-$model.log" 2>&1 || true
    check "$model reports what the Linux build reports" \
      diff <(report "$tmp/linux-$model.log" | tr -d '\r') <(report "$tmp/win-$model.log" | tr -d '\r')
  else
    echo "FAIL $arch $model: no Linux build in $linux_build to compare with"
    fail=1
  fi
done
exit $fail
