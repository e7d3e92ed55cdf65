# Runs the built runner binary and checks its exit code and that the expected texts appear
# in its output in the given order. Lists are '|' separated (texts hold blanks).
#   cmake -DRUNNER=<runner> -DARGS=<a|b|...> -DEXPECT_CODE=<n> -DEXPECT_ORDER=<t1|t2|...>
#         [-DATTEMPTS=<n>] -P runner_binary_check.cmake
# ATTEMPTS (default 1) runs it again after a failed check, for a run whose environment can
# fail to come up under load (a virtual display not ready yet); the last failure is reported.
string(REPLACE "|" ";" args "${ARGS}")
string(REPLACE "|" ";" expected "${EXPECT_ORDER}")
if(NOT DEFINED ATTEMPTS)
  set(ATTEMPTS 1)
endif()

# Runs the binary once; failure is set to the reason, or empty when every check held.
function(run_once failure)
  execute_process(COMMAND "${RUNNER}" ${args} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err
                  TIMEOUT 120)
  set(all "${out}${err}")
  if(NOT "${code}" STREQUAL "${EXPECT_CODE}")
    set(${failure} "exit code ${code}, expected ${EXPECT_CODE}\n${all}" PARENT_SCOPE)
    return()
  endif()
  set(rest "${all}")
  foreach(text IN LISTS expected)
    string(FIND "${rest}" "${text}" at)
    if(at EQUAL -1)
      set(${failure} "missing or out of order: '${text}'\n${all}" PARENT_SCOPE)
      return()
    endif()
    string(LENGTH "${text}" length)
    math(EXPR at "${at} + ${length}")
    string(SUBSTRING "${rest}" ${at} -1 rest)
  endforeach()
  set(${failure} "" PARENT_SCOPE)
endfunction()

foreach(attempt RANGE 1 ${ATTEMPTS})
  run_once(failure)
  if("${failure}" STREQUAL "")
    return()
  endif()
  message(STATUS "attempt ${attempt} of ${ATTEMPTS} failed")
endforeach()
message(FATAL_ERROR "${failure}")
