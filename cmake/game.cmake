# The compiled game (game/): its library, its data file written by mkdatafile from
# game/project.json and game/names.def, its tests (tests/gamecode), which load that data
# file with the game's tables installed, and game_runner, the runner with the game linked
# in. The runner executable still plays the bundled demo until the game's world can start.
# Included by the top CMakeLists.txt after the test and mkdatafile targets exist.
set(GAME_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/../game)
cmake_path(NORMAL_PATH GAME_SOURCE_DIR)

file(GLOB_RECURSE GAME_SOURCES CONFIGURE_DEPENDS ${GAME_SOURCE_DIR}/*.cpp)
list(FILTER GAME_SOURCES EXCLUDE REGEX "/game/run/")
# The music wrapper library is a shared object of its own (game_fmodkws.cmake).
list(FILTER GAME_SOURCES EXCLUDE REGEX "/game/fmodkws/")
add_library(qvl_game STATIC ${GAME_SOURCES})
runner_target_defaults(qvl_game)
target_include_directories(qvl_game PUBLIC ${GAME_SOURCE_DIR})
target_link_libraries(qvl_game PUBLIC runner_core)

add_executable(game_runner ${GAME_SOURCE_DIR}/run/game_main.cpp)
runner_target_defaults(game_runner)
target_link_libraries(game_runner PRIVATE runner_core qvl_game)

if(TARGET mkdatafile)
  set(GAME_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated/game)
  set(GAME_DATA_FILE ${GAME_GENERATED_DIR}/game.win)
  set(GAME_ASSET_HEADER ${GAME_GENERATED_DIR}/game_assets.h)
  # The world: the project file, the tables and rooms it includes, the shader sources; the
  # files that the world's generators write at build time are added to GAME_WORLD_DEPENDS by
  # the files included here.
  file(GLOB_RECURSE GAME_WORLD_FILES CONFIGURE_DEPENDS ${GAME_SOURCE_DIR}/world/*.json
       ${GAME_SOURCE_DIR}/shaders/*)
  # The content source is packed into its own file (game_content.cmake), not the data file.
  list(FILTER GAME_WORLD_FILES EXCLUDE REGEX "/world/content/")
  set(GAME_WORLD_DEPENDS ${GAME_SOURCE_DIR}/project.json ${GAME_SOURCE_DIR}/names.def ${GAME_WORLD_FILES})
  include(${CMAKE_CURRENT_LIST_DIR}/game_world_audio.cmake)
  include(${CMAKE_CURRENT_LIST_DIR}/game_world_art.cmake)
  add_custom_command(
    OUTPUT ${GAME_DATA_FILE}
    COMMAND mkdatafile build ${GAME_SOURCE_DIR}/project.json -o ${GAME_GENERATED_DIR} --name game.win
            --assets ${GAME_WORLD_ART_DIR}
    DEPENDS mkdatafile ${GAME_WORLD_DEPENDS}
    COMMENT "Writing the game's data file")
  # Constants for the assets whose index the game does not fix (game code names them through
  # this header, never by a literal index).
  add_custom_command(
    OUTPUT ${GAME_ASSET_HEADER}
    COMMAND mkdatafile gen-header ${GAME_SOURCE_DIR}/project.json -o ${GAME_ASSET_HEADER} --namespace game_asset
    DEPENDS mkdatafile ${GAME_WORLD_DEPENDS}
    COMMENT "Writing the game's asset indices")
  add_custom_target(game_data ALL DEPENDS ${GAME_DATA_FILE} ${GAME_ASSET_HEADER})
  include(${CMAKE_CURRENT_LIST_DIR}/game_content.cmake)
  include(${CMAKE_CURRENT_LIST_DIR}/game_fmodkws.cmake)
  target_include_directories(qvl_game PUBLIC ${GAME_GENERATED_DIR})
  add_dependencies(qvl_game game_data)
  foreach(target test_gamecode bench_game_script bench_room_paint bench_autotile_cache bench_content_import bench_illumination bench_player_step
                 bench_attack_dealer bench_hud bench_post_passes bench_dialogue_skip bench_enemies
                 bench_console_log bench_pause_settings bench_trails bench_overlay bench_scenery bench_room_codes
                 bench_scenery_corruption bench_souls bench_pools)
    if(TARGET ${target})
      target_link_libraries(${target} PRIVATE qvl_game)
      # Tests name it relative to the build folder (their working folder); benchmarks run
      # from anywhere and keep the full path.
      set(GAME_DATA_PATH ${GAME_DATA_FILE})
      if(target STREQUAL test_gamecode)
        runner_build_relative(GAME_DATA_PATH ${GAME_DATA_FILE})
      endif()
      target_compile_definitions(${target} PRIVATE GAME_DATA_FILE="${GAME_DATA_PATH}")
      # Tests that need the game's data file with more assets build it from the project.
      if(target STREQUAL test_gamecode)
        runner_build_relative(GAME_PROJECT_PATH ${GAME_SOURCE_DIR}/project.json)
        target_compile_definitions(${target} PRIVATE GAME_PROJECT_FILE="${GAME_PROJECT_PATH}")
      endif()
      add_dependencies(${target} game_data)
    endif()
  endforeach()
  # The console's benchmark plays the world variant that ships the console's files.
  if(TARGET bench_console_log)
    target_compile_definitions(bench_console_log PRIVATE EZCONSOLE_FILES_DIR="${GAME_SOURCE_DIR}/world/ezconsole"
                                                        CONSOLE_BLUR_SHADER="${GAME_SOURCE_DIR}/shaders/sh_blur_box.fsh")
  endif()
endif()

# The game starts on its own data file and shuts down again (the headless switch skips the
# main loop): the data file binds every name, and every script asset's top-level body runs.
# The start-up object's room start writes its files into a save area inside the build folder.
if(RUNNER_BUILD_TESTS AND TARGET game_data)
  add_test(NAME GameRunner.StartsOnItsDataFileAndShutsDown
           COMMAND game_runner -game ${GAME_DATA_FILE} -headless)
  # Leak checking is off for this run: under CTest the leak checker's own thread was seen to
  # crash at exit while walking the main thread's dynamic TLS (never in a shell). The
  # runner's offscreen run checks the same start-up and shut-down for leaks.
  # Each run has a save area of its own: two starts unpacking the content into one folder
  # at once would remove each other's tables.
  set_tests_properties(GameRunner.StartsOnItsDataFileAndShutsDown PROPERTIES
                       ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;ASAN_OPTIONS=detect_leaks=0;XDG_DATA_HOME=${CMAKE_BINARY_DIR}/game_runner_data/start"
                       LABELS gamecode)
  add_dependencies(game_runner game_data)
  # Without -game the runner opens the game's own data file from its build folder (the save
  # area's folder is named after the game), whatever the folder it was started from.
  add_test(NAME GameRunner.WithoutGameOpensTheGamesOwnDataFile COMMAND game_runner -headless
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/generated)
  set_tests_properties(GameRunner.WithoutGameOpensTheGamesOwnDataFile PROPERTIES
                       ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;ASAN_OPTIONS=detect_leaks=0;XDG_DATA_HOME=${CMAKE_BINARY_DIR}/game_runner_data/default"
                       PASS_REGULAR_EXPRESSION "SavePrePend = [^\n]*/qvl_game/"
                       LABELS gamecode)
endif()

# The game's first room played in a window: the start-up object runs its five steps, writes
# the settings and controls files and moves on; the run is stopped then. Offscreen on EGL
# without a display, and in an SDL window on a virtual display when xvfb-run is there.
if(RUNNER_BUILD_TESTS AND TARGET game_data)
  set(GAME_START_CHECK ${PROJECT_SOURCE_DIR}/tests/gamecode/game_runner_start_check.sh)
  add_test(NAME GameRunner.PlaysTheStartUpRoomOffscreen
           COMMAND ${GAME_START_CHECK} "(EGL surfaceless)" $<TARGET_FILE:game_runner> -game ${GAME_DATA_FILE})
  set_tests_properties(GameRunner.PlaysTheStartUpRoomOffscreen PROPERTIES LABELS gamecode TIMEOUT 180
    ENVIRONMENT "DISPLAY=;WAYLAND_DISPLAY=;SDL_VIDEODRIVER=;SDL_AUDIODRIVER=dummy;LP_NUM_THREADS=4")
  # A settings file of one key, started on twice: the rest take their defaults, and the file
  # written back reads whole at the next start.
  add_test(NAME GameRunner.StartsOnASettingsFileLackingKeys
           COMMAND ${PROJECT_SOURCE_DIR}/tests/gamecode/game_runner_settings_check.sh
                   $<TARGET_FILE:game_runner> -game ${GAME_DATA_FILE})
  set_tests_properties(GameRunner.StartsOnASettingsFileLackingKeys PROPERTIES LABELS gamecode TIMEOUT 300
    ENVIRONMENT "DISPLAY=;WAYLAND_DISPLAY=;SDL_VIDEODRIVER=;SDL_AUDIODRIVER=dummy;LP_NUM_THREADS=4;ASAN_OPTIONS=detect_leaks=0")
  find_program(RUNNER_XVFB_RUN xvfb-run)
  if(RUNNER_XVFB_RUN)
    add_test(NAME GameRunner.PlaysTheStartUpRoomInAWindow
             COMMAND ${RUNNER_XVFB_RUN} -a ${GAME_START_CHECK} "(SDL window)" $<TARGET_FILE:game_runner>
                     -game ${GAME_DATA_FILE})
    # Alone: under a fully loaded machine the virtual display has been seen not to come up in
    # time (the runner's own windowed run says the same).
    set_tests_properties(GameRunner.PlaysTheStartUpRoomInAWindow PROPERTIES LABELS gamecode TIMEOUT 180
      RUN_SERIAL TRUE ENVIRONMENT "SDL_VIDEODRIVER=;SDL_AUDIODRIVER=dummy;LP_NUM_THREADS=4;ASAN_OPTIONS=detect_leaks=0")
  endif()
  # The display killed at moments spread over the start-up, most while the window and its GL
  # context are being made: every run ends with exit code 1 and its line, never a crash.
  # Skipped (code 77) without Xvfb.
  add_test(NAME GameRunner.ADisplayLostDuringTheStartEndsCleanly
           COMMAND ${PROJECT_SOURCE_DIR}/tests/gamecode/game_runner_display_lost_check.sh 6
                   $<TARGET_FILE:game_runner> -game ${GAME_DATA_FILE})
  set_tests_properties(GameRunner.ADisplayLostDuringTheStartEndsCleanly PROPERTIES LABELS gamecode TIMEOUT 600
    RUN_SERIAL TRUE SKIP_RETURN_CODE 77
    ENVIRONMENT "SDL_VIDEODRIVER=;SDL_AUDIODRIVER=dummy;LP_NUM_THREADS=4;ASAN_OPTIONS=detect_leaks=0")
endif()

# The libFuzzer target of the game's file readers (fuzz/build.sh): the target and its entry,
# which loads the game's data file once.
if(RUNNER_BUILD_FUZZ AND TARGET game_data)
  add_executable(game_files_fuzz ${PROJECT_SOURCE_DIR}/fuzz/game_files_fuzz.cpp
                 ${PROJECT_SOURCE_DIR}/fuzz/game_files_fuzz_entry.cpp)
  target_link_libraries(game_files_fuzz PRIVATE runner_core qvl_game datafile_writer)
  target_compile_definitions(game_files_fuzz PRIVATE GAME_DATA_FILE="${GAME_DATA_FILE}")
  target_link_options(game_files_fuzz PRIVATE -fsanitize=fuzzer)
  add_dependencies(game_files_fuzz game_data)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/game_probe.cmake)

# Two builds of the world, each from its sources into a folder of its own, write the same bytes.
if(RUNNER_BUILD_TESTS AND TARGET game_data)
  add_test(NAME GameWorld.TwoBuildsAreIdentical
           COMMAND ${PROJECT_SOURCE_DIR}/tests/gamecode/world_reproducible.sh $<TARGET_FILE:mkdatafile>
                   $<TARGET_FILE:make_world_art> $<TARGET_FILE:mkcontent> $<TARGET_FILE:make_test_ogg>
                   ${GAME_SOURCE_DIR}/project.json ${GAME_CONTENT_SOURCE_DIR} ${GAME_GENERATED_DIR}/tracks.txt)
  set_tests_properties(GameWorld.TwoBuildsAreIdentical PROPERTIES LABELS gamecode TIMEOUT 300)
  # Every field the rooms' instance code presets is read by some event or script.
  add_test(NAME GameWorld.RoomCodesSetOnlyFieldsTheGameReads
           COMMAND python3 ${PROJECT_SOURCE_DIR}/tools/roomcode/check_fields.py ${PROJECT_SOURCE_DIR})
  set_tests_properties(GameWorld.RoomCodesSetOnlyFieldsTheGameReads PROPERTIES LABELS gamecode)
endif()
