// The mixer: turns the playing sources of the current context into one block of output
// frames in the device's format, on the device's mixing thread. Sources are resampled by
// linear interpolation with a 14-bit fixed-point position, multiplied by per-output-channel
// gains that ramp from the previous block's, and summed into their bus.
#pragma once

#include <cstdint>

#include "sound/al_objects.h"

struct ALCdevice_struct;

constexpr int32_t kFractionBits = 14;
constexpr uint32_t kFractionOne = 1u << kFractionBits;
constexpr uint32_t kFractionMask = kFractionOne - 1;

// Mixes one block of n frames into `output` (device format). Ramp: gains move linearly
// across the block from the previous block's. Takes "Audio Mixer Mutex", then "ALC".
void Mixer_MixData(ALCdevice_struct* device, void* output, int32_t n, bool ramp);
// Moves every playing source by n output frames (or by its delayed frame count). Takes "ALC".
void Mixer_AdvanceSources(ALCdevice_struct* device, int32_t n);

// Frames advanced per output frame, 14-bit fixed point, from the source's pitch and pitch
// factor and the buffer and device rates.
uint32_t Mixer_Step(const ALsource* source, const ALbuffer* buffer, const ALCdevice_struct* device);

// Writes up to n frames of the source's channels as floats from its position; returns the
// frames produced (fewer when its data ends). The source is not changed.
using Mixer_Resampler = int32_t (*)(float* out, int32_t n, const ALbuffer* buffer, const ALsource* source,
                                    const ALCdevice_struct* device);
Mixer_Resampler Mixer_FindResampler(int32_t channels, int32_t bytesPerSample);
int32_t Mixer_ResampleMono8(float*, int32_t, const ALbuffer*, const ALsource*, const ALCdevice_struct*);
int32_t Mixer_ResampleMono16(float*, int32_t, const ALbuffer*, const ALsource*, const ALCdevice_struct*);
int32_t Mixer_ResampleMonoFloat(float*, int32_t, const ALbuffer*, const ALsource*, const ALCdevice_struct*);
int32_t Mixer_ResampleStereo8(float*, int32_t, const ALbuffer*, const ALsource*, const ALCdevice_struct*);
int32_t Mixer_ResampleStereo16(float*, int32_t, const ALbuffer*, const ALsource*, const ALCdevice_struct*);
int32_t Mixer_ResampleStereoFloat(float*, int32_t, const ALbuffer*, const ALsource*, const ALCdevice_struct*);

// Adds `count` frames of the source into the destination from frame `first`, each source
// channel into each output channel at its routing gain times a gain that ramps from
// previous to next over `rampLength` frames.
void Mixer_MixChannelsRamped(int32_t sourceChannels, const float* source, int32_t outputChannels,
                             float* destination, const float* previous, const float* next, int32_t rampLength,
                             int32_t first, int32_t count);
// How much of source channel s reaches output channel k.
float Mixer_ChannelGain(int32_t sourceChannels, int32_t outputChannels, int32_t s, int32_t k);
