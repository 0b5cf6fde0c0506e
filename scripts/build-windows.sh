#!/usr/bin/env bash
# Cross-builds the models as Windows DLLs (x64 and x86) with Debian's mingw-w64 toolchains and
# tests them under Wine.
#
# Usage: scripts/build-windows.sh [--no-test] [x64] [x86]      (default: both architectures)
#
# FFTW 3 and reference LAPACK/BLAS (the routines the library reaches only) are built from
# Debian's own source packages, at the versions the Linux build links, once per machine into a
# cache outside the repository (ZORBIK_WIN_CACHE, default ~/.cache/zorbik-windows), keyed by
# architecture and version (and, for LAPACK, the routines called).
# Results: build-win-x64/ZORBIK_{Tx,Rx}.dll and build-win-x86/ZORBIK_{Tx,Rx}.dll.
# The tests compare with the Linux build in ZORBIK_LINUX_BUILD, else in build/ (made when missing).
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

# The LAPACK routines the library calls: the undefined Fortran names of its LAPACK call layer.
lapack_calls() {
  local obj
  obj=$(mktemp --suffix=.o)
  g++ -std=c++20 -I"$root/foundation" -I"$root/matrix" -c "$root/matrix/tlmx_lapack.cpp" -o "$obj"
  nm -u "$obj" | awk '$2 ~ /^[a-z][a-z0-9]*_$/ { print $2 }' | sort -u
  rm -f "$obj"
}

# Reference LAPACK and BLAS, only the routines the library calls and those they call in turn:
# the closure is read from a link map of those calls against Debian's static LAPACK and BLAS of
# the same version (one archive member a source file), and only its sources are compiled, with
# the flags of LAPACK's own release build.
lapack_builder() {
  local src=$1 work=$2 prefix=$3 arch=$4 fc name file
  fc="$(triple_of "$arch")-gfortran"
  local lapack_a=/usr/lib/x86_64-linux-gnu/lapack/liblapack.a
  local blas_a=/usr/lib/x86_64-linux-gnu/blas/libblas.a
  echo 'int main(void) { return 0; }' >"$work/main.c"
  gcc "$work/main.c" -o "$work/closure" $(printf -- '-Wl,-u,%s ' $lapack_routines) \
    -Wl,-Map="$work/closure.map" "$lapack_a" "$blas_a" -lgfortran -lm
  grep -oE '/lib(lapack|blas)\.a\([a-z0-9_]+\.o\)' "$work/closure.map" | sort -u >"$work/members"
  : >"$work/lapack.list"
  : >"$work/blas.list"
  while IFS= read -r name; do
    local lib=lapack
    [[ $name == */libblas.a* ]] && lib=blas
    name=${name##*(}
    name=${name%.o)}
    file=
    for file in "$src"/{SRC,BLAS/SRC,INSTALL}/"$name".[fF]*; do
      [ -f "$file" ] && break
      file=
    done
    [ -n "$file" ] || { echo "no LAPACK source for $name" >&2; return 1; }
    echo "$file" >>"$work/$lib.list"
  done <"$work/members"
  # One Ninja graph: the modules other sources use first, then every source at once.
  {
    echo "rule fc"
    echo "  command = $fc -O2 -frecursive -J$work -I$work -c \$in -o \$out"
    echo "build $work/obj/la_constants.o: fc $src/SRC/la_constants.f90"
    echo "build $work/obj/la_xisnan.o: fc $src/SRC/la_xisnan.F90 || $work/obj/la_constants.o"
    for lib in lapack blas; do
      while IFS= read -r file; do
        name=${file##*/}
        name=${name%.*}
        [ "$name" = la_constants ] || [ "$name" = la_xisnan ] ||
          echo "build $work/obj/$name.o: fc $file || $work/obj/la_xisnan.o"
      done <"$work/$lib.list"
    done
  } >"$work/build.ninja"
  mkdir -p "$work/obj" "$prefix/lib"
  ninja -C "$work" -j "$jobs" >"$work/build.log"
  for lib in lapack blas; do
    rm -f "$prefix/lib/lib$lib.a"
    sed -E 's|.*/||; s|\.[^.]*$|.o|; s|^|'"$work"'/obj/|' "$work/$lib.list" |
      xargs "$(triple_of "$arch")-ar" rcs "$prefix/lib/lib$lib.a"
  done
}

# The Linux build the tests compare with: ZORBIK_LINUX_BUILD as it is; else build/, configured
# when missing (as the README's Building does), with its host and both models built.
linux_build() {
  if [ -n "${ZORBIK_LINUX_BUILD:-}" ]; then
    linux=$ZORBIK_LINUX_BUILD
    return
  fi
  linux="$root/build"
  echo "building the Linux host and models the tests compare with in $linux"
  [ -f "$linux/CMakeCache.txt" ] || cmake -S "$root" -B "$linux" -G Ninja >/dev/null
  cmake --build "$linux" -j "$jobs" --target zorbik_host ZORBIK_Rx ZORBIK_Tx
}
[ "$run_tests" = 0 ] || linux_build

# The subset of LAPACK in the cache is keyed by the routines called.
lapack_routines=$(lapack_calls)
lapack_id=$(md5sum <<<"$lapack_routines" | cut -c1-8)

tested=()
for arch in "${arches[@]}"; do
  prefix="$cache/$arch/fftw3-$fftw_ver-lapack-$lapack_ver"
  mkdir -p "$prefix"
  build_dep fftw fftw3 "$fftw_ver" fftw_builder "$arch" "$prefix"
  build_dep "lapack-$lapack_id" lapack "$lapack_ver" lapack_builder "$arch" "$prefix"

  build="$root/build-win-$arch"
  cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$(cpu_of "$arch").cmake" \
    -DCMAKE_BUILD_TYPE=Release -DZORBIK_WIN_DEPS="$prefix" \
    -DZORBIK_TESTS=OFF -DZORBIK_BENCH=OFF -DZORBIK_WERROR=ON >/dev/null
  cmake --build "$build" -j "$jobs"
  tested+=("$arch=$build")
done
if [ "$run_tests" = 1 ]; then
  "$root/scripts/test-windows.sh" "$linux" "${tested[@]}"
fi
