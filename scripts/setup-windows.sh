#!/usr/bin/env bash
# Installs what the Windows cross-builds and their Wine tests need (Debian 12, as root or with
# sudo): the mingw-w64 compilers, Wine for x64 and x86 (the i386 architecture), and source
# access for Debian's FFTW and LAPACK packages through the mirrors apt already uses. apt-get runs
# through scripts/apt-get.sh, which waits for a lock another apt holds.
set -euo pipefail

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
apt_get="$(dirname "$0")/apt-get.sh"

packages=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix gfortran-mingw-w64-x86-64-posix
          gfortran-mingw-w64-i686-posix wine wine64 wine32:i386 dpkg-dev)

# deb-src entries for the mirrors and suites already configured for binary packages: never a new
# host.
src_list=/etc/apt/sources.list.d/zorbik-deb-src.sources
need_update=0
if ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  /usr/bin/python3 - "$src_list.tmp" <<'PY'
import glob, sys

blocks = []
for path in sorted(glob.glob('/etc/apt/sources.list.d/*.sources')):
    for text in open(path).read().split('\n\n'):
        fields = {}
        for line in text.splitlines():
            if line.startswith('#') or ':' not in line:
                continue
            key, value = line.split(':', 1)
            fields[key.strip()] = value.strip()
        if 'deb' in fields.get('Types', '').split() and 'URIs' in fields:
            fields['Types'] = 'deb-src'
            blocks.append('\n'.join(f'{k}: {v}' for k, v in fields.items()))
try:
    for line in open('/etc/apt/sources.list'):
        if line.startswith('deb ') and '[' not in line:
            blocks.append('Types: deb-src\nURIs: {}\nSuites: {}\nComponents: {}'.format(
                *(lambda p: (p[1], p[2], ' '.join(p[3:])))(line.split())))
except FileNotFoundError:
    pass
open(sys.argv[1], 'w').write('\n\n'.join(blocks) + '\n')
PY
  $sudo mv "$src_list.tmp" "$src_list"
  need_update=1
fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
  need_update=1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ] || [ "$need_update" = 1 ]; then
  "$apt_get" update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  "$apt_get" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Wine for x86 runs 32-bit Linux programs. A kernel built without 32-bit support cannot execute
# them: they then run through qemu's user-mode i386 emulator, registered with binfmt_misc.
if ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
  dpkg-query -W -f='${Status}' qemu-user-static 2>/dev/null | grep -q "install ok installed" ||
    "$apt_get" install -y -qq --no-install-recommends qemu-user-static >/dev/null
  binfmt=/proc/sys/fs/binfmt_misc
  [ -e "$binfmt/register" ] || $sudo mount -t binfmt_misc binfmt_misc "$binfmt"
  if [ ! -e "$binfmt/qemu-i386" ]; then
    magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
    mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
    echo ":qemu-i386:M::$magic:$mask:/usr/bin/qemu-i386-static:F" | $sudo tee "$binfmt/register" >/dev/null
  fi
fi
