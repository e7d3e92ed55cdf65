// The audio engine's start, per-frame update and end, as far as the mixing layer goes: the
// output device with its mixing thread, the bus registry, the pool of 128 sources, the tick
// time that starting sources are stamped with, and the fall-back to the null device when
// the system device goes away. Audio is on unless "-noaudio" was given or the options chunk
// turned it off; with audio off every entry does nothing.
#pragma once

#include <cstdint>

constexpr int32_t kAudioSourcePool = 128;

// Whether audio is running (between a start with audio on and the shutdown).
bool Audio_IsRunning();
// Start-up: with audio on, Audio_Start.
void Audio_Init();
// Opens the device, makes the context and the bus registry, generates the source pool,
// sets the inverse distance model and the listener facing (0, 0, 1).
void Audio_Start();
// Once a frame under the frame lock: the tick time, the first last-mix time and the device
// check.
void Audio_Tick();
// After each step phase: the Ogg player's update when the main thread services its streams.
void Audio_PollStreams();
// Closes the device (its thread stops first), the capture devices, the context and the bus
// registry.
void Audio_Shutdown();
// The open output device's sample rate (48,000 without one) and channel count (2 without).
int32_t Audio_GetOutputRate();
int32_t Audio_GetOutputChannels();
// The source ids of the pool (Audio_SourceCount of them while running, 128 at start).
const uint32_t* Audio_SourcePool();
int32_t Audio_SourceCount();
// The channel count (audio_channel_num): max(n, 2) plus its remainder by 4; a change stops
// every voice hard, deletes the voices and makes the new source table.
void Audio_SetChannelCount(int32_t n);
