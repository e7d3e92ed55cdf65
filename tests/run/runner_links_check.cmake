# Checks that the built runner does not link the libraries it opens through its own modules
# at first use: linked, each would be loaded and relocated at every start-up again.
#   cmake -DRUNNER=<runner> -DREADELF=<readelf> -DNOT_LINKED=<lib1|lib2|...> -P runner_links_check.cmake
string(REPLACE "|" ";" unwanted "${NOT_LINKED}")
execute_process(COMMAND "${READELF}" -d "${RUNNER}" RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "${READELF} -d ${RUNNER} failed (${code}): ${err}")
endif()
string(FIND "${out}" "(NEEDED)" first)
if(first EQUAL -1)
  message(FATAL_ERROR "no NEEDED entries read from ${RUNNER}:\n${out}")
endif()
foreach(library IN LISTS unwanted)
  string(FIND "${out}" "[${library}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${RUNNER} links ${library}, which its module should load at first use:\n${out}")
  endif()
endforeach()
