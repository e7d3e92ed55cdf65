# The parts of the game's world that the build writes before the data file: the music and
# ambience tracks (sounds marked "built" in game/world/sounds.json, encoded by make_test_ogg
# from each sound's "tone_hz" and "length_ms" straight beside game.win, where the game
# streams them from), and the fonts' licences shipped beside the game. Each output joins
# GAME_WORLD_DEPENDS, so the data file waits for it and is rewritten when it changes.
# Included by cmake/game.cmake with GAME_SOURCE_DIR, GAME_GENERATED_DIR and
# GAME_WORLD_DEPENDS set.

set(GAME_SOUNDS_JSON ${GAME_SOURCE_DIR}/world/sounds.json)
# The track list is read from the sounds table, so adding a track needs no change here.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${GAME_SOUNDS_JSON})
file(READ ${GAME_SOUNDS_JSON} game_sounds_text)
string(JSON game_sound_count LENGTH "${game_sounds_text}")
set(GAME_STREAM_FILES "")
# The same list as text, "FILE HZ MILLISECONDS" a line, for the check that rebuilds the world.
set(GAME_TRACK_LIST "")
if(game_sound_count GREATER 0)
  math(EXPR game_sound_last "${game_sound_count} - 1")
  foreach(i RANGE ${game_sound_last})
    string(JSON built ERROR_VARIABLE no_built GET "${game_sounds_text}" ${i} built)
    if(no_built OR NOT built)
      continue()
    endif()
    string(JSON stream GET "${game_sounds_text}" ${i} stream)
    string(JSON hz ERROR_VARIABLE no_hz GET "${game_sounds_text}" ${i} tone_hz)
    string(JSON ms ERROR_VARIABLE no_ms GET "${game_sounds_text}" ${i} length_ms)
    # mkdatafile's defaults for a tone.
    if(no_hz)
      set(hz 440)
    endif()
    if(no_ms)
      set(ms 250)
    endif()
    cmake_path(GET stream FILENAME stream_name)
    set(out ${GAME_GENERATED_DIR}/${stream_name})
    if(NOT TARGET make_test_ogg)
      message(FATAL_ERROR "The game's track ${stream_name} needs make_test_ogg (libvorbis-dev, scripts/install-deps)")
    endif()
    add_custom_command(
      OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${GAME_GENERATED_DIR}
      COMMAND make_test_ogg tone ${out} ${hz} ${ms}
      DEPENDS make_test_ogg ${GAME_SOUNDS_JSON}
      COMMENT "Encoding the game's track ${stream_name}")
    list(APPEND GAME_STREAM_FILES ${out})
    string(APPEND GAME_TRACK_LIST "${stream_name} ${hz} ${ms}\n")
  endforeach()
endif()
list(APPEND GAME_WORLD_DEPENDS ${GAME_STREAM_FILES})
file(CONFIGURE OUTPUT ${GAME_GENERATED_DIR}/tracks.txt CONTENT "${GAME_TRACK_LIST}")

# The fonts are rasterised from Debian's font packages; their licences travel with the game.
file(GLOB GAME_FONT_LICENCES CONFIGURE_DEPENDS ${GAME_SOURCE_DIR}/world/fonts/*.txt)
foreach(licence ${GAME_FONT_LICENCES})
  cmake_path(GET licence FILENAME licence_name)
  set(out ${GAME_GENERATED_DIR}/licences/${licence_name})
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E copy ${licence} ${out}
    DEPENDS ${licence}
    COMMENT "Copying the font licence ${licence_name}")
  list(APPEND GAME_WORLD_DEPENDS ${out})
endforeach()

# Character lists that fonts name (read by mkdatafile when it rasterises them).
file(GLOB GAME_FONT_CHARACTERS CONFIGURE_DEPENDS ${GAME_SOURCE_DIR}/world/font_characters/*.txt)
list(APPEND GAME_WORLD_DEPENDS ${GAME_FONT_CHARACTERS})
