cmake_minimum_required(VERSION 3.25)
# Writes a model's version script (script mode).
#   READELF  the readelf program
#   OBJECTS  a file naming the model's object files, one per line
#   OUTPUT   the version script to write
# Global: every defined function with a C (unmangled) name and default visibility, which in our
# objects is exactly what the export macro marks. Local: everything else.
file(STRINGS ${OBJECTS} objects)
execute_process(COMMAND ${READELF} -Ws --wide ${objects}
                OUTPUT_VARIABLE table RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${READELF} failed on the objects of ${OUTPUT}")
endif()
# Num: Value Size Type Bind Vis Ndx Name
string(REGEX MATCHALL "FUNC +(GLOBAL|WEAK) +DEFAULT +[0-9]+ +[A-Za-z_][A-Za-z0-9_]*" rows "${table}")
set(names)
foreach(row IN LISTS rows)
  string(REGEX REPLACE ".* " "" symbol "${row}")
  if(NOT symbol MATCHES "^_Z")
    list(APPEND names "${symbol}")
  endif()
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)
set(text "{\n")
if(names)
  list(JOIN names ";\n    " body)
  string(APPEND text "  global:\n    ${body};\n")
endif()
string(APPEND text "  local: *;\n};\n")
file(WRITE ${OUTPUT} "${text}")
