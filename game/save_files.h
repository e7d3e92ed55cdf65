// The game's save files kept whole across a save cut short, and the most each may hold.
#pragma once

#include <cstddef>

#include "qvl.h"

// The most bytes of text a save file may hold to be read: the settings file is about a
// kilobyte, the largest slot document some tens of kilobytes. Past these a file is refused
// unread, so no file can hold the game long.
constexpr size_t SAVE_SETTINGS_MOST_BYTES = size_t{16} << 10;
constexpr size_t SAVE_FILE_MOST_BYTES = size_t{256} << 10;

// When no file stands at path but path + ".tmp" does, the temporary takes the name if it
// holds a complete record of at most limit bytes (a log line); a damaged one is left where
// it is (a warning line).
// Earlier versions saved by writing that temporary, deleting the file and renaming the
// temporary, so a kill between the last two steps left the save only in the temporary.
void SaveFile_Recover(CompiledFrame& f, const RValue& path, size_t limit);
