# FFTW, LAPACK and BLAS come from static archives so that the models need no shared copy of them
# at run time; their symbols stay hidden inside each model. On Linux they are Debian's; for
# Windows, scripts/build-windows.sh cross-builds them from Debian's sources into ZORBIK_WIN_DEPS.
find_package(Threads REQUIRED)
add_library(zorbik_numeric_deps INTERFACE)

if(WIN32)
  set(ZORBIK_WIN_DEPS "" CACHE PATH "Prefix of the cross-built FFTW, LAPACK and BLAS")
  find_library(ZORBIK_FFTW_A NAMES libfftw3.a PATHS ${ZORBIK_WIN_DEPS}/lib
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  find_library(ZORBIK_LAPACK_A NAMES liblapack.a PATHS ${ZORBIK_WIN_DEPS}/lib
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  find_library(ZORBIK_BLAS_A NAMES libblas.a PATHS ${ZORBIK_WIN_DEPS}/lib
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  target_include_directories(zorbik_numeric_deps INTERFACE ${ZORBIK_WIN_DEPS}/include)
  # The Fortran run time and everything else the compilers bring are linked in statically
  # (-static at link time), so a DLL imports only Windows system libraries.
  target_link_libraries(zorbik_numeric_deps INTERFACE
    ${ZORBIK_FFTW_A} ${ZORBIK_LAPACK_A} ${ZORBIK_BLAS_A} gfortran quadmath Threads::Threads)
  # C99 printf and strtod from the mingw run time (exponents, inf and nan as on Linux).
  add_compile_definitions(__USE_MINGW_ANSI_STDIO=1)
  # g++ 12 for mingw reports a false overlap inside std::string's own copy at -O3.
  add_compile_options(-Wno-restrict)
else()
  find_library(ZORBIK_FFTW_A NAMES libfftw3.a REQUIRED)
  find_library(ZORBIK_LAPACK_A NAMES liblapack.a PATHS /usr/lib/x86_64-linux-gnu/lapack NO_DEFAULT_PATH REQUIRED)
  find_library(ZORBIK_BLAS_A NAMES libblas.a PATHS /usr/lib/x86_64-linux-gnu/blas NO_DEFAULT_PATH REQUIRED)
  target_link_libraries(zorbik_numeric_deps INTERFACE
    ${ZORBIK_FFTW_A} ${ZORBIK_LAPACK_A} ${ZORBIK_BLAS_A} gfortran m Threads::Threads)
endif()
