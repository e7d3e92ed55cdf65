// Audio output streams: the system's default playback device through SDL audio, or a manual
// stream for tests that renders exactly the frames a test asks for on the test's own thread.
//
// An open stream calls its render function with a block of output bytes, already filled
// with silence, that the function fills in the stream's obtained format. SDL calls it on
// SDL's audio thread; the manual stream on the thread of HostAudio_ManualRender.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/audio_format.h"

struct HostAudioOutput;

using HostAudioRender = void (*)(void* user, uint8_t* out, int32_t frames);

// Opens the default output device asking for `wanted` (the device may change the frequency
// and the channel count; the sample layout stays). Null with *error set when no device
// opens. The stream starts paused.
HostAudioOutput* HostAudio_OpenOutput(const HostAudioFormat& wanted, HostAudioRender render, void* user,
                                      HostAudioFormat* obtained, std::string* error);
// Starts calling the render function.
void HostAudio_StartOutput(HostAudioOutput* output);
// Stops calling it; when this returns no render call is running.
void HostAudio_StopOutput(HostAudioOutput* output);
// Closes the stream (waiting for a render call in progress) and frees it. Null: nothing.
void HostAudio_CloseOutput(HostAudioOutput* output);
// True once a started stream's device has gone away (unplugged, server gone).
bool HostAudio_OutputLost(HostAudioOutput* output);

// Manual output for tests. While on, HostAudio_OpenOutput opens a manual stream of `format`
// (a format with frequency 0 makes the open fail, as when no device exists). Switching it
// off does not close a stream already open.
void HostAudio_UseManualOutput(bool on, const HostAudioFormat& format);
// Renders `frames` frames of the open, started manual stream into *out (resized to fit) on
// the calling thread. Returns the frames rendered: 0 when no manual stream is open or started.
int32_t HostAudio_ManualRender(int32_t frames, std::vector<uint8_t>* out);
// Marks the open manual stream's device as gone (HostAudio_OutputLost then reports it).
void HostAudio_ManualSetLost(bool lost);
