#!/usr/bin/env bash
# Cross-builds the models as Windows DLLs (x64 and x86) with Debian's mingw-w64 toolchains and
# tests them under Wine.
#
# Usage: scripts/build-windows.sh [--no-test] [x64] [x86]      (default: both architectures)
#
# FFTW 3 and reference LAPACK/BLAS are built from Debian's own source packages, at the versions
# the Linux build links, once per machine into a cache outside the repository
# (ZORBIK_WIN_CACHE, default ~/.cache/zorbik-windows), keyed by architecture and version.
# Results: build-win-x64/ZORBIK_{Tx,Rx}.dll and build-win-x86/ZORBIK_{Tx,Rx}.dll.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${ZORBIK_WIN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zorbik-windows}
jobs=${ZORBIK_JOBS:-$(nproc)}

run_tests=1
arches=()
for a in "$@"; do
  case "$a" in
    --no-test) run_tests=0 ;;
    x64|x86) arches+=("$a") ;;
    *) echo "usage: $0 [--no-test] [x64] [x86]" >&2; exit 2 ;;
  esac
done
[ ${#arches[@]} -gt 0 ] || arches=(x64 x86)

"$root/scripts/setup.sh"
"$root/scripts/setup-windows.sh"

fftw_ver=$(dpkg-query -W -f='${Version}' libfftw3-dev)
lapack_ver=$(dpkg-query -W -f='${Version}' liblapack-dev)

# Debian's source of a package at the installed version, unpacked once into the cache.
fetch_source() {
  local pkg=$1 ver=$2 dir="$cache/src/$1-$2"
  if [ ! -f "$dir/.unpacked" ]; then
    rm -rf "$dir"
    mkdir -p "$dir"
    (cd "$dir" && apt-get source -qq -o APT::Sandbox::User=root "$pkg=$ver" >/dev/null)
    touch "$dir/.unpacked"
  fi
  find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n 1
}

triple_of() { [ "$1" = x64 ] && echo x86_64-w64-mingw32 || echo i686-w64-mingw32; }
cpu_of() { [ "$1" = x64 ] && echo x86_64 || echo i686; }

# Builds a third-party library NAME once per architecture and version: Debian's source of PKG at
# VER goes to BUILDER (source dir, work dir, install prefix, architecture) in a fresh work dir; a
# marker in the prefix says it is installed.
build_dep() {
  local name=$1 pkg=$2 ver=$3 builder=$4 arch=$5 prefix=$6 src work
  [ -f "$prefix/.$name-$ver" ] && return 0
  src=$(fetch_source "$pkg" "$ver")
  work="$cache/work/$arch/$pkg-$ver"
  rm -rf "$work" && mkdir -p "$work"
  echo "building $name $ver for $arch"
  "$builder" "$src" "$work" "$prefix" "$arch"
  rm -rf "$work"
  touch "$prefix/.$name-$ver"
}

# FFTW, double precision only, static, no threads and no Fortran wrappers.
fftw_builder() {
  local src=$1 work=$2 prefix=$3 arch=$4
  (cd "$work" &&
    "$src/configure" --host="$(triple_of "$arch")" --prefix="$prefix" --enable-static \
      --disable-shared --disable-fortran --disable-threads --disable-doc CFLAGS=-O2 >configure.log &&
    make -j"$jobs" >make.log && make install >install.log)
}

# Reference LAPACK and BLAS, double and complex double only.
lapack_builder() {
  local src=$1 work=$2 prefix=$3 arch=$4
  cmake -S "$src" -B "$work" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$(cpu_of "$arch").cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_SINGLE=OFF -DBUILD_COMPLEX=OFF \
    -DBUILD_DOUBLE=ON -DBUILD_COMPLEX16=ON -DBUILD_TESTING=OFF -DCBLAS=OFF -DLAPACKE=OFF \
    -DUSE_OPTIMIZED_BLAS=OFF -DTEST_FORTRAN_COMPILER=OFF >"$work/configure.log"
  cmake --build "$work" -j "$jobs" >"$work/build.log"
  cmake --install "$work" >/dev/null
}

tested=()
for arch in "${arches[@]}"; do
  prefix="$cache/$arch/fftw3-$fftw_ver-lapack-$lapack_ver"
  mkdir -p "$prefix"
  build_dep fftw fftw3 "$fftw_ver" fftw_builder "$arch" "$prefix"
  build_dep lapack lapack "$lapack_ver" lapack_builder "$arch" "$prefix"

  build="$root/build-win-$arch"
  cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$(cpu_of "$arch").cmake" \
    -DCMAKE_BUILD_TYPE=Release -DZORBIK_WIN_DEPS="$prefix" \
    -DZORBIK_TESTS=OFF -DZORBIK_BENCH=OFF -DZORBIK_WERROR=ON >/dev/null
  cmake --build "$build" -j "$jobs"
  tested+=("$arch=$build")
done
if [ "$run_tests" = 1 ]; then
  "$root/scripts/test-windows.sh" "${ZORBIK_LINUX_BUILD:-$root/build}" "${tested[@]}"
fi
