# Checks that the engine library exports every operation of the engine's
# interface (nightquill_ops.def) under its decorated name, and no name that
# still carries the link-time "$".
#   cmake -DNM=nm -DENGINE=rovezezevo.zoz -DOPS=nightquill_ops.def -P CheckExports.cmake
cmake_policy(VERSION 3.25)

execute_process(COMMAND ${NM} -D --defined-only ${ENGINE}
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm -D failed on ${ENGINE}")
endif()

# The last field of each line of nm's listing is a symbol name.
string(REGEX REPLACE "[^\n]* ([^ \n]+)\n" "\\1;" exported "${listing}")

file(STRINGS ${OPS} operations REGEX "^NQ_OP\\(")
set(missing "")
foreach(line IN LISTS operations)
  if(NOT line MATCHES "^NQ_OP\\([^,]+, *([A-Za-z0-9_]+), *([0-9]+),")
    message(FATAL_ERROR "cannot read: ${line}")
  endif()
  set(name "_${CMAKE_MATCH_1}@${CMAKE_MATCH_2}")
  if(NOT name IN_LIST exported)
    list(APPEND missing ${name})
  endif()
endforeach()

list(LENGTH operations count)
if(NOT count EQUAL 74)
  message(FATAL_ERROR "expected 74 operations in ${OPS}, read ${count}")
endif()
if(missing)
  message(FATAL_ERROR "not exported by ${ENGINE}: ${missing}")
endif()
foreach(name IN LISTS exported)
  if(name MATCHES "^_nq.*\\$")
    message(FATAL_ERROR "exported under its link-time name: ${name}")
  endif()
endforeach()
message(STATUS "all ${count} operations exported under their decorated names")
