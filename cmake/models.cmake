# Each model is a shared library without the "lib" prefix. It exports the core library's API and
# the three entry points, binds its own references to its own copies (-Bsymbolic), hides every
# symbol of the static archives it pulls in (FFTW, LAPACK, BLAS, libstdc++) and needs at run time
# only glibc, libm, libgcc_s and libgfortran.
function(zorbik_add_model name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  # The model's own modules, shared by the deliverable and its unit tests.
  add_library(${name}_objs OBJECT ${srcs})
  target_include_directories(${name}_objs PUBLIC ${PROJECT_SOURCE_DIR}/${dir})
  target_link_libraries(${name}_objs PUBLIC zorbik_core_objs)

  add_library(${name} SHARED $<TARGET_OBJECTS:${name}_objs> ${ZORBIK_CORE_OBJECTS})
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name})
  if(WIN32)
    # A Windows DLL exports the three entry points only and carries every run time it needs;
    # a model whose entry points are not written yet gets no DLL.
    set(entry_points FALSE)
    foreach(src ${srcs})
      file(STRINGS ${src} found REGEX "AMI_Init[ \t]*\\(")
      if(found)
        set(entry_points TRUE)
      endif()
    endforeach()
    if(NOT entry_points)
      set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL TRUE)
      return()
    endif()
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/ami-exports.def)
    target_link_libraries(${name} PRIVATE zorbik_numeric_deps -static -Wl,--no-undefined)
    return()
  endif()
  target_link_libraries(${name} PRIVATE zorbik_numeric_deps
    -Wl,-Bsymbolic -Wl,--exclude-libs,ALL -Wl,--no-undefined -Wl,--as-needed
    -static-libstdc++ -static-libgcc)
endfunction()

zorbik_add_model(ZORBIK_Rx rx)
zorbik_add_model(ZORBIK_Tx tx)
