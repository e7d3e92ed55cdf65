// Streams: Ogg Vorbis files on disk played through the Ogg player, and recording from
// capture devices into engine buffers handed to scripts by asynchronous events.
#pragma once

#include <cstdint>

// A stream id (300000 + slot) for a file of the save area or the game bundle, or -1.
int32_t Audio_CreateStream(const char* fileName);
// Hard-stops the stream's voices and marks it destroyed (its slot is never reused): 1, or -1.
int32_t Audio_DestroyStream(int32_t id);

// Refreshes the list of capture devices; their number.
int32_t Audio_EnumerateRecorders();
// A ds_map describing a capture device, or -1.
int32_t Audio_GetRecorderInfo(int32_t index);
// Opens and starts a capture device; the recording's index or -1.
int32_t Audio_StartRecording(int32_t deviceIndex);
// Stops and closes a recording: 0, or -1 when it is not recording.
int32_t Audio_StopRecording(int32_t recordingIndex);
// The audio update's recording pass: more than 0.1 s waiting becomes a buffer and an event.
void Audio_TickRecordings();
// Stops every recording slot (shutdown) and empties the table.
void Audio_StopAllRecordings();
