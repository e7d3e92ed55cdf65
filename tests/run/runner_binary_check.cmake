# Runs the built runner binary once and checks its exit code and that the expected texts
# appear in its output in the given order. Lists are '|' separated (texts hold blanks).
#   cmake -DRUNNER=<runner> -DARGS=<a|b|...> -DEXPECT_CODE=<n> -DEXPECT_ORDER=<t1|t2|...>
#         -P runner_binary_check.cmake
string(REPLACE "|" ";" args "${ARGS}")
string(REPLACE "|" ";" expected "${EXPECT_ORDER}")
execute_process(COMMAND "${RUNNER}" ${args} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err
                TIMEOUT 120)
set(all "${out}${err}")
if(NOT "${code}" STREQUAL "${EXPECT_CODE}")
  message(FATAL_ERROR "exit code ${code}, expected ${EXPECT_CODE}\n${all}")
endif()
set(rest "${all}")
foreach(text IN LISTS expected)
  string(FIND "${rest}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing or out of order: '${text}'\n${all}")
  endif()
  string(LENGTH "${text}" length)
  math(EXPR at "${at} + ${length}")
  string(SUBSTRING "${rest}" ${at} -1 rest)
endforeach()
