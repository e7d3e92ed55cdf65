// The platform input recorder behind zvd_record_input_playback, zvd_save_input_playback and
// zvd_input_playback: the chosen mouse devices and the keyboard of every input step go into
// a growing buffer of 32-bit values after a header holding the random generator's whole
// state; saving compresses it (zlib) into the save area, and playing it back restores the
// random state first, so the replay also repeats the game's random numbers. Failures are
// messages on the debug console, never script errors.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

struct InputState;

constexpr int32_t kInputPlaybackVersion = 20817;
// Flags of a recording.
constexpr int32_t INPUT_PLAYBACK_MOUSE0 = 1;       // mouse device 0
constexpr int32_t INPUT_PLAYBACK_ALL_MICE = 2;     // all 10 mouse devices (over bit 0)
constexpr int32_t INPUT_PLAYBACK_KEYBOARD = 4;

void InputPlayback_StartRecording(int32_t flags);
// Patches the frame count, compresses the recording into name in the save area and frees it
// (so a new recording can start); recording stops even when this fails.
void InputPlayback_Save(const char* name);
// Reads name from the bundle, else the save area, inflates it, and on a matching version
// restores the random generator and keeps the frames for playback.
void InputPlayback_Load(const char* name);
// The same on a recording's bytes (zlib-compressed); false, with a console message and the
// recorder unchanged, when they do not inflate or hold another version.
bool InputPlayback_LoadBytes(const uint8_t* data, size_t size);
void InputPlayback_Start();
// The input step: appends the frame while recording, else replaces the frame's recorded
// fields while playing (posting System Event "ReplayPlaybackStopped" at the end).
void InputPlayback_Step(InputState& frame);

bool InputPlayback_IsRecording();
bool InputPlayback_IsPlaying();
// Back to idle with no buffers (start-up and tests).
void InputPlayback_Reset();
