# game_probe: game_runner's runner and compiled game driven by a probe script of
# frame-numbered actions (tests/gamecode/probe/), and the world checks that run it: one CTest
# test per tests/gamecode/world/*.probe script offscreen and, where xvfb-run exists, one in a
# window for each script that expects no error (a failing script fails in the probe's own
# code, which no display changes; the windowed runs go one at a time and cost the most).
# A test tool only: game_runner never links it.
# Included at the end of cmake/game.cmake.
set(GAME_PROBE_DIR ${PROJECT_SOURCE_DIR}/tests/gamecode/probe)

if(RUNNER_BUILD_TESTS AND TARGET game_data)
  # Everything but the entry, so the game's tests can check the script parser and the dumps.
  file(GLOB GAME_PROBE_SOURCES CONFIGURE_DEPENDS ${GAME_PROBE_DIR}/*.cpp)
  list(FILTER GAME_PROBE_SOURCES EXCLUDE REGEX "/probe_main\\.cpp$")
  add_library(game_probe_core STATIC ${GAME_PROBE_SOURCES})
  runner_target_defaults(game_probe_core)
  target_link_libraries(game_probe_core PUBLIC runner_core qvl_game)

  add_executable(game_probe ${GAME_PROBE_DIR}/probe_main.cpp)
  runner_target_defaults(game_probe)
  target_link_libraries(game_probe PRIVATE game_probe_core)
  add_dependencies(game_probe game_data)

  if(TARGET test_gamecode)
    target_link_libraries(test_gamecode PRIVATE game_probe_core)
  endif()

  set(WORLD_CHECK ${PROJECT_SOURCE_DIR}/tests/gamecode/world_check.sh)
  file(GLOB WORLD_PROBES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/gamecode/world/*.probe)
  find_program(RUNNER_XVFB_RUN xvfb-run)
  foreach(script ${WORLD_PROBES})
    get_filename_component(name ${script} NAME_WE)
    # A check that plays long stretches of game time names its own limit ("# timeout: N").
    set(timeout 180)
    file(STRINGS ${script} timeout_line REGEX "^# timeout: *[0-9]+")
    if(timeout_line)
      string(REGEX REPLACE "^# timeout: *([0-9]+).*" "\\1" timeout "${timeout_line}")
    endif()
    add_test(NAME GameProbe.${name}.Offscreen
             COMMAND ${WORLD_CHECK} offscreen $<TARGET_FILE:game_probe> ${script} -game ${GAME_DATA_FILE})
    # Leaks are looked for, with the leak-checked runs' options (RUNNER_LEAK_CHECK_ENV).
    set_tests_properties(GameProbe.${name}.Offscreen PROPERTIES LABELS gamecode TIMEOUT ${timeout}
      ENVIRONMENT "LP_NUM_THREADS=4;${RUNNER_LEAK_CHECK_ENV}")
    file(STRINGS ${script} expected_errors REGEX "^# error:")
    if(RUNNER_XVFB_RUN AND NOT expected_errors)
      add_test(NAME GameProbe.${name}.InAWindow
               COMMAND ${WORLD_CHECK} window $<TARGET_FILE:game_probe> ${script} -game ${GAME_DATA_FILE})
      # Alone, as the game's other windowed runs: a loaded machine has been seen not to bring
      # the virtual display up in time.
      set_tests_properties(GameProbe.${name}.InAWindow PROPERTIES LABELS gamecode TIMEOUT ${timeout} RUN_SERIAL TRUE
        ENVIRONMENT "LP_NUM_THREADS=4;ASAN_OPTIONS=detect_leaks=0")
    endif()
  endforeach()
endif()
