# The game's content file "data_external": mkcontent packs the content source
# (game/world/content) into it at build time, beside the game's data file, where the game's
# import looks for it (its working folder). Included by cmake/game.cmake once game_data exists.
set(GAME_CONTENT_SOURCE_DIR ${GAME_SOURCE_DIR}/world/content)
set(CONTENTPACK_DIR ${PROJECT_SOURCE_DIR}/tools/contentpack)

# The packer's library (also linked by its tests) and the tool.
add_library(contentpack STATIC ${CONTENTPACK_DIR}/content_json.cpp ${CONTENTPACK_DIR}/content_records.cpp
            ${CONTENTPACK_DIR}/content_source.cpp ${CONTENTPACK_DIR}/content_text.cpp
            ${CONTENTPACK_DIR}/content_pack.cpp)
# GCC 12 reports false overlap warnings inside libstdc++'s inlined string code at -O3, and
# the packer builds strings freely.
set(CONTENTPACK_WARNINGS ${RUNNER_WARNINGS} -Wno-restrict)
target_compile_options(contentpack PRIVATE ${CONTENTPACK_WARNINGS})
# The substitution alphabets live in game/content_alphabet.h, shared with the game's import.
target_include_directories(contentpack PUBLIC ${PROJECT_SOURCE_DIR}/tools ${GAME_SOURCE_DIR})
target_link_libraries(contentpack PUBLIC PkgConfig::JSONC)
add_executable(mkcontent ${CONTENTPACK_DIR}/mkcontent.cpp)
target_compile_options(mkcontent PRIVATE ${CONTENTPACK_WARNINGS})
target_link_libraries(mkcontent PRIVATE contentpack)

# Every file of the source is a dependency, so an edited text repacks the file.
file(GLOB_RECURSE GAME_CONTENT_SOURCES CONFIGURE_DEPENDS ${GAME_CONTENT_SOURCE_DIR}/*)
set(GAME_CONTENT_FILE ${CMAKE_BINARY_DIR}/generated/game/data_external)
add_custom_command(
  OUTPUT ${GAME_CONTENT_FILE}
  COMMAND mkcontent ${GAME_CONTENT_SOURCE_DIR} -o ${CMAKE_BINARY_DIR}/generated/game
  DEPENDS mkcontent ${GAME_CONTENT_SOURCES}
  COMMENT "Packing the game's content file")
add_custom_target(game_content ALL DEPENDS ${GAME_CONTENT_FILE})
# Whatever runs the game on its data file finds the content file beside it.
add_dependencies(game_data game_content)

# test_contentpack reads the built file back and runs the packer on broken copies of the
# source; paths are relative to the build folder, the tests' working folder.
if(TARGET test_contentpack)
  target_link_libraries(test_contentpack PRIVATE contentpack)
  runner_build_relative(GAME_CONTENT_FILE_RELATIVE ${GAME_CONTENT_FILE})
  runner_build_relative(GAME_CONTENT_SOURCE_RELATIVE ${GAME_CONTENT_SOURCE_DIR})
  target_compile_definitions(test_contentpack PRIVATE GAME_CONTENT_FILE="${GAME_CONTENT_FILE_RELATIVE}"
    GAME_CONTENT_SOURCE_DIR="${GAME_CONTENT_SOURCE_RELATIVE}" MKCONTENT_PATH="./$<TARGET_FILE_NAME:mkcontent>")
  add_dependencies(test_contentpack game_content mkcontent)
endif()

# The game's tests unpack the built content file, and pack payloads of their own with the
# packer's encoder.
if(TARGET test_gamecode)
  target_link_libraries(test_gamecode PRIVATE contentpack)
  runner_build_relative(GAME_CONTENT_FILE_FOR_TESTS ${GAME_CONTENT_FILE})
  target_compile_definitions(test_gamecode PRIVATE GAME_CONTENT_FILE="${GAME_CONTENT_FILE_FOR_TESTS}")
  add_dependencies(test_gamecode game_content)
endif()
# The import's benchmark unpacks the built content file.
if(TARGET bench_content_import)
  target_compile_definitions(bench_content_import PRIVATE GAME_CONTENT_FILE="${GAME_CONTENT_FILE}")
  add_dependencies(bench_content_import game_content)
endif()
