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

# FFTW, double precision only, static, no threads and no Fortran wrappers.
build_fftw() {
  local arch=$1 prefix=$2 src work
  [ -f "$prefix/.fftw-$fftw_ver" ] && return 0
  src=$(fetch_source fftw3 "$fftw_ver")
  work="$cache/work/$arch/fftw3-$fftw_ver"
  rm -rf "$work" && mkdir -p "$work"
  echo "building FFTW $fftw_ver for $arch"
  (cd "$work" &&
    "$src/configure" --host="$(triple_of "$arch")" --prefix="$prefix" --enable-static \
      --disable-shared --disable-fortran --disable-threads --disable-doc CFLAGS=-O2 >configure.log &&
    make -j"$jobs" >make.log && make install >install.log)
  rm -rf "$work"
  touch "$prefix/.fftw-$fftw_ver"
}

# Reference LAPACK and BLAS, double and complex double only.
build_lapack() {
  local arch=$1 prefix=$2 src work
  [ -f "$prefix/.lapack-$lapack_ver" ] && return 0
  src=$(fetch_source lapack "$lapack_ver")
  work="$cache/work/$arch/lapack-$lapack_ver"
  rm -rf "$work" && mkdir -p "$work"
  echo "building LAPACK $lapack_ver for $arch"
  cmake -S "$src" -B "$work" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$(cpu_of "$arch").cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_SINGLE=OFF -DBUILD_COMPLEX=OFF \
    -DBUILD_DOUBLE=ON -DBUILD_COMPLEX16=ON -DBUILD_TESTING=OFF -DCBLAS=OFF -DLAPACKE=OFF \
    -DUSE_OPTIMIZED_BLAS=OFF -DTEST_FORTRAN_COMPILER=OFF >"$work.configure.log"
  cmake --build "$work" -j "$jobs" >"$work.build.log"
  cmake --install "$work" >/dev/null
  rm -rf "$work" "$work.configure.log" "$work.build.log"
  touch "$prefix/.lapack-$lapack_ver"
}

for arch in "${arches[@]}"; do
  prefix="$cache/$arch/fftw3-$fftw_ver-lapack-$lapack_ver"
  mkdir -p "$prefix"
  build_fftw "$arch" "$prefix"
  build_lapack "$arch" "$prefix"

  build="$root/build-win-$arch"
  cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$(cpu_of "$arch").cmake" \
    -DCMAKE_BUILD_TYPE=Release -DZORBIK_WIN_DEPS="$prefix" \
    -DZORBIK_TESTS=OFF -DZORBIK_BENCH=OFF -DZORBIK_WERROR=ON >/dev/null
  cmake --build "$build" -j "$jobs"
  if [ "$run_tests" = 1 ]; then
    "$root/scripts/test-windows.sh" "$arch" "$build" "${ZORBIK_LINUX_BUILD:-$root/build}"
  fi
done
