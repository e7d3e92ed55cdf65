# The event-order fixture game of test_game: mkdatafile writes its data file and asset-index
# header into the build tree whenever the project, its compiled-function list or the tool
# changes, and its compiled half (tests/game/fixture/*.cpp) is built into test_game.
# Included by the top CMakeLists.txt after the test and mkdatafile targets exist.
set(FIXTURE_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/../tests/game/fixture)
cmake_path(NORMAL_PATH FIXTURE_SOURCE_DIR)

if(TARGET test_game AND TARGET mkdatafile)
  set(FIXTURE_OUTPUT_DIR ${CMAKE_BINARY_DIR}/generated/fixture)
  set(FIXTURE_DATA_FILE ${FIXTURE_OUTPUT_DIR}/fixture.win)
  set(FIXTURE_ASSET_HEADER ${FIXTURE_OUTPUT_DIR}/fixture_assets.h)
  set(FIXTURE_INPUTS ${FIXTURE_SOURCE_DIR}/project.json ${FIXTURE_SOURCE_DIR}/fixture_functions.def)
  add_custom_command(
    OUTPUT ${FIXTURE_DATA_FILE}
    COMMAND mkdatafile build ${FIXTURE_SOURCE_DIR}/project.json -o ${FIXTURE_OUTPUT_DIR} --name fixture.win
    DEPENDS mkdatafile ${FIXTURE_INPUTS}
    COMMENT "Writing the fixture game's data file")
  add_custom_command(
    OUTPUT ${FIXTURE_ASSET_HEADER}
    COMMAND mkdatafile gen-header ${FIXTURE_SOURCE_DIR}/project.json -o ${FIXTURE_ASSET_HEADER}
            --namespace fixture_asset
    DEPENDS mkdatafile ${FIXTURE_INPUTS}
    COMMENT "Writing the fixture game's asset indices")
  add_custom_target(fixture_data DEPENDS ${FIXTURE_DATA_FILE} ${FIXTURE_ASSET_HEADER})

  file(GLOB FIXTURE_GAME_SOURCES CONFIGURE_DEPENDS ${FIXTURE_SOURCE_DIR}/*.cpp)
  target_sources(test_game PRIVATE ${FIXTURE_GAME_SOURCES})
  target_include_directories(test_game PRIVATE ${FIXTURE_SOURCE_DIR} ${FIXTURE_OUTPUT_DIR})
  runner_build_relative(FIXTURE_DATA_RELATIVE ${FIXTURE_DATA_FILE})
  target_compile_definitions(test_game PRIVATE FIXTURE_DATA_FILE="${FIXTURE_DATA_RELATIVE}")
  add_dependencies(test_game fixture_data)
endif()

# `make run` in one test: the runner plays the bundled demo (data.win beside it), which ends
# itself after its frames, and must exit with 0. It runs in an empty folder of its own.
if(TARGET runner AND TARGET demo_data AND RUNNER_BUILD_TESTS)
  set(DEMO_RUN_DIR ${CMAKE_BINARY_DIR}/demo_run)
  file(MAKE_DIRECTORY ${DEMO_RUN_DIR})
  add_test(NAME DemoRunsAndEnds COMMAND runner WORKING_DIRECTORY ${DEMO_RUN_DIR})
  set_tests_properties(DemoRunsAndEnds PROPERTIES
    ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;LP_NUM_THREADS=4" TIMEOUT 60 LABELS run)
endif()
