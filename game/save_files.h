// The game's save files kept whole across a save cut short.
#pragma once

#include "qvl.h"

// When no file stands at path but path + ".tmp" does, the temporary takes the name if it
// holds a complete record (a log line); a damaged one is left where it is (a warning line).
// Earlier versions saved by writing that temporary, deleting the file and renaming the
// temporary, so a kill between the last two steps left the save only in the temporary.
void SaveFile_Recover(CompiledFrame& f, const RValue& path);
