# Run after a QtTest program is linked (cmake -P, with PROGRAM and OUTPUT):
# writes the program's path as `program` and its test functions, as its
# -functions option lists them, as the list `functions` into OUTPUT, so that
# CTest runs each one as a test of its own. A program that cannot list them
# fails the build.
execute_process(COMMAND "${PROGRAM}" -functions
  OUTPUT_VARIABLE listed ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} -functions ended with ${status}:\n${errors}")
endif()
string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*\\(\\)" calls "${listed}")
set(functions)
foreach(call IN LISTS calls)
  string(REPLACE "()" "" name "${call}")
  list(APPEND functions "${name}")
endforeach()
if(NOT functions)
  message(FATAL_ERROR "${PROGRAM} -functions listed no test function:\n${listed}")
endif()
set(text "set(program \"${PROGRAM}\")\nset(functions ${functions})\n")
# Rewritten only when the list changes, so that CTest's file stays as it was.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT text STREQUAL old)
  file(WRITE "${OUTPUT}" "${text}")
endif()
