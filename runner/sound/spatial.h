// Spatialisation: per-output-channel gains and the Doppler pitch factor of a source from the
// listener, the distance model, the cone, the gain limits and the device's speaker layout.
#pragma once

#include <cstdint>

#include "sound/al_objects.h"

struct ALCdevice_struct;

// Speaker ids of the layouts and the panning table.
enum SpeakerChannel : int32_t {
    Speaker_FrontLeft = 0,
    Speaker_FrontRight = 1,
    Speaker_FrontCenter = 2,
    Speaker_LFE = 3,
    Speaker_SideLeft = 4,
    Speaker_SideRight = 5,
    Speaker_BackLeft = 6,
    Speaker_BackRight = 7,
    Speaker_BackCenter = 8,
};

// One block's gains of one source: output channels 0 to 8 and the Doppler pitch factor.
struct SourceGains {
    float gains[kMaxOutputChannels] = {};
    float pitchFactor = 1.0f;
};

// Builds the device's speaker order and panning table for its format (and sets its output
// channel count); a format without a layout leaves them as they are.
void Device_ReadConfig(ALCdevice_struct* device);
// Applies the speaker-angle option `optionName` ("name=degrees, ..."), then sorts the
// `count` speakers by angle. An empty option changes nothing.
void Speaker_ParseLayout(const char* optionName, float* angles, int32_t* order, int32_t count);
// The layer's configuration lookup: an option's text, "" unless set.
const char* AudioConfig_Get(const char* name);
// Sets an option's text (an empty text gives back the default).
void AudioConfig_Set(const char* name, const char* value);

// The gains and pitch factor of `source` for one block at gain `gain`; with pan false every
// output channel takes the same gain. The context mutex is held.
void Mixer_MixSource(const ALsource* source, const ALCcontext* context, const ALCdevice_struct* device,
                     float gain, SourceGains* result, bool pan);
// The distance attenuation of a distance model (1.0 for a model without a formula).
float Spatial_Attenuation(int32_t model, float distance, float reference, float maximum, float rolloff);
// The panning table entry of a direction: re ahead, im to the right.
int32_t Panning_LUTIndex(float re, float im);
// Divides the vector by its length; returns the reciprocal length (0 for a zero vector,
// which is left as it is).
float Vec3_Normalise(float* vector);
