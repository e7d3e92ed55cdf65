# The game world's art, drawn at build time by make_world_art (tools/worldart) into the build
# folder: nothing generated lives in the source tree. The project names these files as
# "generated:FILE"; mkdatafile reads them from GAME_WORLD_ART_DIR (its --assets option), and
# the data file is rewritten when the art changes. Included by cmake/game.cmake before the
# data-file command.
# The drawing is a library of its own, so that its tests (tests/worldart) check the same code.
file(GLOB WORLD_ART_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/worldart/*.cpp)
list(FILTER WORLD_ART_SOURCES EXCLUDE REGEX "/make_world_art\\.cpp$")
add_library(worldart STATIC ${WORLD_ART_SOURCES})
target_compile_options(worldart PRIVATE ${RUNNER_WARNINGS})
target_include_directories(worldart PUBLIC ${PROJECT_SOURCE_DIR}/tools)
target_link_libraries(worldart PUBLIC datafile_writer)
add_executable(make_world_art ${PROJECT_SOURCE_DIR}/tools/worldart/make_world_art.cpp)
target_compile_options(make_world_art PRIVATE ${RUNNER_WARNINGS})
target_link_libraries(make_world_art PRIVATE worldart)
if(TARGET test_worldart)
  target_link_libraries(test_worldart PRIVATE worldart)
endif()

set(GAME_WORLD_ART_DIR ${GAME_GENERATED_DIR}/art)
# Every file make_world_art writes (tools/worldart/make_world_art.cpp lists them).
set(GAME_WORLD_ART_FILES
    player_idle player_still player_walk player_duck player_rise player_fall player_hurt player_land
    player_reach player_slide player_kneel player_turn player_glow mask_player mask_player_duck
    font_hit font_hud font_classic font_keys font_lvl font_score keys keys_mini items shields cursor
    frame panel_wide bar_frame blank lut colour_map world_map ts_main ts_main_alt ts_bg ts_back ts_decoration ts_spikes
    ts_mushrooms popup_band_end itembox_frame transition_square)
list(TRANSFORM GAME_WORLD_ART_FILES PREPEND ${GAME_WORLD_ART_DIR}/)
list(TRANSFORM GAME_WORLD_ART_FILES APPEND .png)
add_custom_command(
  OUTPUT ${GAME_WORLD_ART_FILES}
  COMMAND make_world_art ${GAME_WORLD_ART_DIR}
  DEPENDS make_world_art
  COMMENT "Drawing the game world's art")
list(APPEND GAME_WORLD_DEPENDS ${GAME_WORLD_ART_FILES})

# The game's tests that build the project themselves read the art from the same folder.
if(TARGET test_gamecode)
  runner_build_relative(GAME_WORLD_ART_PATH ${GAME_WORLD_ART_DIR})
  target_compile_definitions(test_gamecode PRIVATE GAME_WORLD_ART_DIR="${GAME_WORLD_ART_PATH}")
endif()
