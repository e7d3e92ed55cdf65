// Properties of sounds and voices. Every operation takes one id: a voice id (400000 and
// above) acts on that voice, a sound id on the sound record and, where said, on its voices.
// With audio off each does nothing or gives its neutral value.
#pragma once

#include <cstdint>
#include <vector>

struct CNoise;

void Audio_SoundGain(int32_t id, float gain, float milliseconds);
float Audio_SoundGetGain(int32_t id);
void Audio_SoundPitch(int32_t id, float pitch);
float Audio_SoundGetPitch(int32_t id);
void Audio_SoundLoop(int32_t id, bool loop);
bool Audio_SoundGetLoop(int32_t id);
void Audio_SoundLoopStart(int32_t id, double seconds);
void Audio_SoundLoopEnd(int32_t id, double seconds);
double Audio_SoundGetLoopStart(int32_t id);
double Audio_SoundGetLoopEnd(int32_t id);
void Audio_SetTrackPosition(int32_t id, float seconds);
double Audio_GetTrackPosition(int32_t id);
// Seconds; -1 when nothing resolves (the record keeps what is computed).
double Audio_GetSoundLength(int32_t id);
// 1 streamed, 0 otherwise, -1 for ids that are not sounds.
int32_t Audio_GetType(int32_t id);
bool Audio_Exists(int32_t id);
bool Audio_IsPlaying(int32_t id);
bool Audio_IsPaused(int32_t id);
int32_t Audio_GetSoundGroup(int32_t id);
uint32_t Audio_VoiceGetListenerMask(int32_t id);
void Audio_VoiceSetListenerMask(int32_t id, uint32_t mask);
// The voice is active, its sound resolves, and it is an Ogg sound or its source plays or is
// paused.
bool Audio_IsVoicePlaying(const CNoise* voice);

// The asset indices of a group's sounds in table order.
std::vector<int32_t> Audio_GroupGetAssets(int32_t group);
float Audio_GroupGetGain(int32_t group);
void Audio_GroupSetGain(int32_t group, float gain, float milliseconds);
