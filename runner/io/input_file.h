// The input file of "-record" and "-playback": one whole input record (io/input_record.h)
// written or read per tick. The file is the user's choice on the command line and is
// opened as named, relative to the working directory.
//
// Playback reads whole records only: a file that ends inside a record, or a read that
// fails, stops the playback with a message on the debug console; the snapshot then keeps
// what the last whole record gave. Once a playback file was opened, live input stays
// ignored for the rest of the run, also after the file ended.
#pragma once

#include "io/input_state.h"

// Opens name for playback ("rb") or recording ("w+b", truncating), unbuffered; a file
// already open is closed first. A null or empty name, or a file that cannot be opened,
// leaves no file: recording and playback then do nothing.
void InputFile_Open(const char* name, bool playback);
// Closes the file (shutdown).
void InputFile_Close();
// True when a playback file was opened this run: the step then takes no live input.
bool InputFile_IsPlayback();
// Reads the next record over the recorded fields of state; false (state untouched) at the
// end of the file, without a playback file, or when the file ends inside a record.
bool InputFile_Play(InputState& state);
// Appends state's record and flushes it; nothing without a recording file. A failed write
// closes the file with a message.
void InputFile_Record(const InputState& state);
