// The playable sounds: sound assets of the data file, buffer sounds, play queues and
// streams, in four tables that scripts reach through one id space (assets from 0, buffer
// sounds from 100000, queues from 200000, streams from 300000; voices from 400000).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sound/audio_gain_fader.h"

struct CNoise;

constexpr int32_t kAudioBufferSoundBase = 100000;
constexpr int32_t kAudioQueueBase = 200000;
constexpr int32_t kAudioStreamBase = 300000;
constexpr int32_t kAudioVoiceBase = 400000;

struct cAudio_Sound {
    cAudio_Sound() = default;
    cAudio_Sound(const cAudio_Sound&) = delete;
    cAudio_Sound& operator=(const cAudio_Sound&) = delete;
    // Deletes the layer buffer when the layer still knows it.
    ~cAudio_Sound();

    std::string name;
    AudioGainFader gain{1.0f};
    float pitch = 1.0f;
    double loopStart = 0.0;              // seconds
    double loopEnd = 0.0;                // seconds; 0 is the end of the sound
    const uint8_t* audioData = nullptr;  // the sound's AUDO entry {byte count, bytes}
    int32_t sourceBuffer = 0;
    int32_t audioIndex = -1;
    int32_t alBuffer = 0;  // 0 or -1: none
    bool streamed = false;
    bool compressed = false;
    bool decodeOnLoad = false;
    bool destroyed = false;
    const uint8_t* compressedData = nullptr;
    uint32_t compressedSize = 0;
    std::string path;
    float length = -1.0f;  // seconds
    int32_t sampleRate = 0;
    int32_t channels = 1;
    float startPosition = 0.0f;  // seconds
    int32_t group = 0;
    int32_t queueFormat = 0;
    int32_t queueChannels = 0;
    CNoise* queueVoice = nullptr;
    bool isQueue = false;

    // Played by the Ogg player rather than from its layer buffer.
    bool IsOgg() const { return streamed || compressed; }
};

// The sound record of a sound id, or null (see the id ranges above).
cAudio_Sound* Audio_GetSound(int32_t id);
bool Audio_IsQueueId(int32_t id);
bool Audio_IsStreamId(int32_t id);

// The asset table, filled by the sound chunk reader.
std::vector<std::unique_ptr<cAudio_Sound>>& Audio_AssetSounds();
std::vector<std::unique_ptr<cAudio_Sound>>& Audio_BufferSounds();
std::vector<std::unique_ptr<cAudio_Sound>>& Audio_QueueSounds();
std::vector<std::unique_ptr<cAudio_Sound>>& Audio_StreamSounds();
// A streamed sound's file is looked up in the game bundle until it is found (its path).
void Audio_ResolveStreamPath(cAudio_Sound* sound);
// Updates the gain fader of every asset, buffer sound and queue (streams keep theirs).
void Audio_UpdateSoundGains();
// Empties the four tables with their records.
void Audio_ClearSounds();
