# The game's music wrapper library, libFMODKWS.so (game/fmodkws/): built beside game.win in
# the game's folder, where the runner loads extension libraries from, before the data file.
# libvorbisfile is linked in statically with its symbols hidden: the runner carries Tremor,
# whose exports have the same names, and a library loaded into it must not bind to those.
# Included by cmake/game.cmake with GAME_SOURCE_DIR and GAME_GENERATED_DIR set.
find_library(FMODKWS_VORBISFILE_A libvorbisfile.a)
find_library(FMODKWS_VORBIS_A libvorbis.a)
find_library(FMODKWS_OGG_A libogg.a)
if(NOT FMODKWS_VORBISFILE_A OR NOT FMODKWS_VORBIS_A OR NOT FMODKWS_OGG_A)
  message(FATAL_ERROR "libFMODKWS.so needs the static libvorbisfile, libvorbis and libogg (libvorbis-dev, libogg-dev)")
endif()
file(GLOB FMODKWS_SOURCES CONFIGURE_DEPENDS ${GAME_SOURCE_DIR}/fmodkws/*.cpp)
add_library(fmodkws MODULE ${FMODKWS_SOURCES})
set_target_properties(fmodkws PROPERTIES OUTPUT_NAME FMODKWS LIBRARY_OUTPUT_DIRECTORY ${GAME_GENERATED_DIR}
                                         CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_compile_options(fmodkws PRIVATE ${RUNNER_WARNINGS})
# The game's folder for the shared handshake header, the runner's for the interface table.
target_include_directories(fmodkws PRIVATE ${GAME_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/runner)
target_link_libraries(fmodkws PRIVATE SDL2::SDL2 ${FMODKWS_VORBISFILE_A} ${FMODKWS_VORBIS_A} ${FMODKWS_OGG_A} m)
target_link_options(fmodkws PRIVATE -Wl,--exclude-libs,ALL)
add_dependencies(game_data fmodkws)

if(TARGET test_gamecode)
  add_dependencies(test_gamecode fmodkws)
  runner_build_relative(FMODKWS_DIR_PATH ${GAME_GENERATED_DIR})
  target_compile_definitions(test_gamecode PRIVATE FMODKWS_LIBRARY_DIR="${FMODKWS_DIR_PATH}")
  if(TARGET ogg_fixtures)
    add_dependencies(test_gamecode ogg_fixtures)
    target_compile_definitions(test_gamecode PRIVATE FMODKWS_OGG_FIXTURE="ogg_fixtures/mono_44100.ogg")
  endif()
endif()
