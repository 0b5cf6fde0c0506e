# Each model is a shared library without the "lib" prefix. It exports the three entry points and
# the library's C API and nothing else, binds its own references to its own copies (-Bsymbolic),
# hides every symbol of the static archives it pulls in (FFTW, LAPACK, BLAS, libstdc++), can be
# unloaded again with dlclose and needs at run time only glibc, libm, libgcc_s and libgfortran.
# The models built are listed in the global property ZORBIK_MODELS; each model's source folder
# is its target property ZORBIK_MODEL_DIR.
function(zorbik_add_model name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  # The model's own modules, shared by the deliverable and its unit tests (which link the
  # zorbik_ami archive for the objects of the models' shared module).
  add_library(${name}_objs OBJECT ${srcs})
  target_include_directories(${name}_objs PUBLIC ${PROJECT_SOURCE_DIR}/${dir})
  target_link_libraries(${name}_objs PUBLIC zorbik_ami_objs zorbik_core_objs)

  add_library(${name} SHARED $<TARGET_OBJECTS:${name}_objs> $<TARGET_OBJECTS:zorbik_ami_objs>
              ${ZORBIK_CORE_OBJECTS})
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name} ZORBIK_MODEL_DIR ${dir})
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
  zorbik_model_exports(${name})
  set_property(GLOBAL APPEND PROPERTY ZORBIK_MODELS ${name})
endfunction()

# The model's version script: global the C name of every function that the export macro marks
# (default visibility) in the objects the model is linked from, local everything else. The names
# are read from the compiled objects, so modules added later are exported with no list to keep;
# the C++ runtime's templates instantiated in our code (default visibility by its own headers)
# stay local.
function(zorbik_model_exports name)
  get_target_property(objects ${name} SOURCES)
  set(list ${CMAKE_CURRENT_BINARY_DIR}/${name}_objects.txt)
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
  file(GENERATE OUTPUT ${list} CONTENT "$<JOIN:${objects},\n>\n")
  add_custom_command(OUTPUT ${map}
    COMMAND ${CMAKE_COMMAND} -DREADELF=${CMAKE_READELF} -DOBJECTS=${list} -DOUTPUT=${map}
            -P ${PROJECT_SOURCE_DIR}/cmake/model_exports.cmake
    DEPENDS ${objects} ${list} ${PROJECT_SOURCE_DIR}/cmake/model_exports.cmake
    COMMENT "Export list of ${name}"
    VERBATIM)
  add_custom_target(${name}_exports DEPENDS ${map})
  add_dependencies(${name} ${name}_exports)
  target_link_options(${name} PRIVATE -Wl,--version-script=${map})
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${map})
endfunction()

zorbik_add_model(ZORBIK_Rx rx)
zorbik_add_model(ZORBIK_Tx tx)

# Results that must be the same bit for bit on every machine and in every build: the transmitter's
# refinement compares objectives for exact ties and depends on every random draw, and the cipher
# derives its keys through doubles. These files are compiled without floating-point contraction.
set_source_files_properties(
  ${PROJECT_SOURCE_DIR}/tx/ffenl.cpp ${PROJECT_SOURCE_DIR}/tx/amifilt.cpp
  ${PROJECT_SOURCE_DIR}/dsp/tlsnr.cpp ${PROJECT_SOURCE_DIR}/dsp/tlpda_limits.cpp
  ${PROJECT_SOURCE_DIR}/matrix/tlrndobj.cpp ${PROJECT_SOURCE_DIR}/matrix/tlcrypt.cpp
  PROPERTIES COMPILE_OPTIONS -ffp-contract=off)
