# Toolchain file: Windows x86 with Debian's mingw-w64 toolchain. Used by scripts/build-windows.sh.
set(ZORBIK_MINGW_CPU i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
# SSE2 arithmetic, as on x64: doubles round as they do there (no x87 extended precision), and
# the library's vector kernels keep their calling convention.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
