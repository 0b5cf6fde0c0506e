# Cross-compiling for Windows with Debian's mingw-w64 toolchain of ZORBIK_MINGW_CPU (i686 or
# x86_64), POSIX thread model (std::mutex needs it with this compiler). Included by the
# toolchain file of each processor, which scripts/build-windows.sh passes.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${ZORBIK_MINGW_CPU})
set(ZORBIK_MINGW_TRIPLE ${ZORBIK_MINGW_CPU}-w64-mingw32)
set(CMAKE_C_COMPILER ${ZORBIK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZORBIK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_Fortran_COMPILER ${ZORBIK_MINGW_TRIPLE}-gfortran-posix)
set(CMAKE_RC_COMPILER ${ZORBIK_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${ZORBIK_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${ZORBIK_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")
set(CMAKE_FIND_ROOT_PATH /usr/${ZORBIK_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
