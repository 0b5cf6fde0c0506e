#!/usr/bin/env bash
# Installs what the build, tests, benchmarks and fuzzers need (Debian 12, as root or with sudo;
# apt-get through scripts/apt-get.sh, which waits for a lock another apt holds).
set -euo pipefail

packages=(cmake ninja-build g++ gfortran clang libclang-rt-14-dev
          libgtest-dev libgmock-dev libbenchmark-dev
          libfftw3-dev liblapack-dev libblas-dev
          python3-numpy python3-scipy python3-scikit-rf python3-matplotlib locales-all binutils)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
apt_get="$(dirname "$0")/apt-get.sh"
"$apt_get" update -qq
"$apt_get" install -y -qq --no-install-recommends "${missing[@]}"
