# FFTW, LAPACK and BLAS come from Debian's static archives so that the models need no
# shared copy of them at run time; their symbols stay hidden inside each model.
find_library(ZORBIK_FFTW_A NAMES libfftw3.a REQUIRED)
find_library(ZORBIK_LAPACK_A NAMES liblapack.a PATHS /usr/lib/x86_64-linux-gnu/lapack NO_DEFAULT_PATH REQUIRED)
find_library(ZORBIK_BLAS_A NAMES libblas.a PATHS /usr/lib/x86_64-linux-gnu/blas NO_DEFAULT_PATH REQUIRED)
find_package(Threads REQUIRED)

add_library(zorbik_numeric_deps INTERFACE)
target_link_libraries(zorbik_numeric_deps INTERFACE
  ${ZORBIK_FFTW_A} ${ZORBIK_LAPACK_A} ${ZORBIK_BLAS_A} gfortran m Threads::Threads)
