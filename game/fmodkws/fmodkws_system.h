// The music wrapper's state: channels, loaded streams and effects, each behind a handle the
// game keeps as a real (1 upwards; 0 is never a handle, so the answer of a missing library
// or of a refused call is never mistaken for one), and the mixer that plays the channels'
// streams on an audio device of the library's own. Every entry point is safe to call in
// any order with any numbers: a handle the library did not give, or gave and has since
// freed, is refused with false or 0. Entry points run on the game's thread; the device's
// callback mixes on its own thread under the same lock.
#pragma once

#include <cstdint>

using FmodkwsLog = void (*)(const char* format, ...);

// Where the library's own messages go (the runner's debug output once it hands it over).
void Fmodkws_SetLog(FmodkwsLog log);

// Creates the system (again after Close); true unless it already exists.
bool Fmodkws_Create();
// Opens the output device and sets the most channels that may exist at once (1 to 256).
// False when the system was not created, the count is not a number in range or the device
// cannot be opened; in the last case the system still keeps its state and plays silently.
bool Fmodkws_Initialize(double maxChannels);
// A new silent-until-played channel at volume 1 and pitch 1; 0 before Initialize or when
// the most channels already exist.
double Fmodkws_CreateChannel();
// Linear volume (0 silent, at most 16) and pitch (playback speed, 1/64 to 64); values
// outside are clamped, values that are not numbers refused.
bool Fmodkws_SetVolume(double channel, double volume);
double Fmodkws_GetVolume(double channel);
bool Fmodkws_SetPitch(double channel, double pitch);
double Fmodkws_GetPitch(double channel);
// Effects are kept as their type and attached to channels; their sound is not changed. Their
// handles count from a million, so an effect handle is never an effect type number.
double Fmodkws_CreateEffect(double type);
bool Fmodkws_AddEffect(double channel, double effect);
// Detaches effect from channel; -4 (no effect) succeeds and changes nothing.
bool Fmodkws_RemoveEffect(double channel, double effect);
// Checks that path is an Ogg Vorbis stream and gives its handle (0 when it is not). Looping
// is off until Set_LoopMode.
double Fmodkws_LoadStream(const char* path);
// Plays sound on channel from its first frame, replacing what the channel played.
bool Fmodkws_PlaySound(double sound, double channel);
// Mode 0 plays once, mode 1 loops: count -1 without end, count n n more times.
bool Fmodkws_SetLoopMode(double sound, double mode, double count);
// Stops what the channel plays; the channel stays and may play again.
bool Fmodkws_StopChannel(double channel);
// Stops the channel and frees its handle.
bool Fmodkws_RemoveChannel(double channel);
// Stops every channel playing sound and frees its handle.
bool Fmodkws_Unload(double sound);
// Closes the device and frees every handle; true when there was a system.
bool Fmodkws_Close();

// Test seam: mixes frames stereo frames at the device's rate into out (which the mix
// replaces) and gives that rate, or 0 without an initialised system. The device is paused
// for good at the first call, so a test reads every frame the channels produce without
// the device's thread consuming some of them in between.
int Fmodkws_RenderForTest(float* out, int32_t frames);
