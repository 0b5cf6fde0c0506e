# Toolchain file: Windows x64 with Debian's mingw-w64 toolchain. Used by scripts/build-windows.sh.
set(ZORBIK_MINGW_CPU x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
