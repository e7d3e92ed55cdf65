// Voices: the sounds playing now. Each voice is bound for life to one source of the audio
// layer (voice slot i uses source i of the pool). A play request takes a free voice, a new
// voice while below the voice limit, or steals the lowest-priority voice; the audio update
// ramps gains, ends soft stops and pushes gains to the layer once a frame.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sound/audio_gain_fader.h"

struct cAudio_Sound;
struct CEmitter;

constexpr float kAudioSoftStopPriority = -1000000000.0f;
constexpr float kAudioDefaultMaxDistance = 100000.0f;

struct CNoise {
    bool active = false;
    int32_t stopping = 0;  // 1 to 3: ticks since a soft stop
    bool streamed = false;
    bool stopped = false;
    int32_t sourceIndex = -1;
    int32_t voiceId = 0;
    int32_t soundId = 0;
    float priority = 1.0f;
    bool loop = false;
    AudioGainFader gain{1.0f};
    float offset = 0.0f;  // seconds; -1: the sound's start position
    float pitch = 1.0f;
    uint32_t listenerMask = 1;
    CEmitter* emitter = nullptr;
    double loopStart = 0.0;
    double loopEnd = 0.0;

    // Voice gain x sound gain x emitter gain x group gain.
    float GetGain() const;
    // Sound pitch x voice pitch x emitter pitch.
    float GetPitch() const;
    // The offset unless it is -1, else the sound's start position.
    float GetStartOffset() const;
    uint32_t GetListenerMask() const { return listenerMask; }
    // Active, not stopping and placed on a source: loop operations act only then.
    bool IsValid() const { return active && stopping <= 0 && sourceIndex != -1; }
    // Loop points in seconds and the loop flag; 0 or false for a voice that is not valid.
    double GetLoopStart() const { return IsValid() ? loopStart : 0.0; }
    double GetLoopEnd() const { return IsValid() ? loopEnd : 0.0; }
    bool GetLoop() const { return IsValid() && loop; }
    // The loop end when above 0, else the sound's length.
    double GetLoopEndOrLength() const;
    // Loop end := min(length, max(seconds, loop start when seconds > 0, else 0)).
    void SetLoopEnd(double seconds);
    // Loop start := min(loop end or length, max(seconds, 0)).
    void SetLoopStart(double seconds);
    void SetLoop(bool flag);
    // The layer's id of the voice's source, 0 before it has one.
    uint32_t Source() const;
};

enum class AudioPlayKind : int32_t { kPlain = 0, kAt = 1, kOnEmitter = 2 };

struct AudioPlayParams {
    AudioPlayKind kind = AudioPlayKind::kPlain;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float falloffRef = 0.0f, falloffMax = 1.0f, falloffFactor = 1.0f;
    cAudio_Sound* sound = nullptr;
    int32_t soundId = -1;
    CEmitter* emitter = nullptr;
    int32_t emitterIndex = -1;
    float priority = 0.0f;
    bool loop = false;
    float gain = 1.0f;
    float offset = -1.0f;
    float pitch = 1.0f;
    uint32_t listenerMask = 1;

    // A plain request (no position).
    static AudioPlayParams Plain(int32_t soundId, float priority, bool loop);
    // A request on an emitter (its position, falloff, gain, pitch, mask and bus).
    static AudioPlayParams OnEmitter(int32_t emitterIndex, int32_t soundId, float priority, bool loop);
    // A request at a position with its falloff.
    static AudioPlayParams At(int32_t soundId, float x, float y, float z, float falloffRef, float falloffMax,
                              float falloffFactor, float priority, bool loop);
    // True when the request must be refused (messages on the debug console).
    bool Validate() const;
};

// Plays a request: the new voice id, or -1.
int32_t Audio_PlaySound(const AudioPlayParams& params);
// A voice for a request, or null.
CNoise* Audio_AllocVoice(int32_t soundId, float priority);
// The active, not stopping voice of a voice id, or null.
CNoise* Audio_FindVoice(int32_t voiceId);
// The first not stopping voice that plays a sound id, active or not.
CNoise* Audio_FindVoiceOfSound(int32_t soundId);

// Hard (immediate) or soft stop; soft stops are silent at once and end two ticks later.
void Audio_StopVoice(CNoise* voice, bool immediate);
void Audio_FreeVoice(CNoise* voice);
// Sets a taken voice up for a request (its source included) without starting it.
void Audio_InitVoice(CNoise* voice, const AudioPlayParams& params);
// A voice id soft-stops that voice; a sound id every voice of the sound.
void Audio_StopSound(int32_t id);
void Audio_StopAll(bool immediate);
void Audio_StopGroup(int32_t group);
bool Audio_GroupIsIdle(int32_t group);

void Audio_PauseVoice(CNoise* voice);
void Audio_ResumeVoice(CNoise* voice);
void Audio_PauseSound(int32_t id);
void Audio_ResumeSound(int32_t id);
void Audio_PauseAll();
void Audio_ResumeAll();

// The per-frame part of the audio update for sounds and voices: sound gains, soft stops,
// voice gains, then the emitter pass.
void Audio_TickVoices();
// Logs the layer's pending error under a label (may be null); returns it.
int32_t Audio_CheckALError(const char* label);

// The voice table (tests and the shutdown).
std::vector<std::unique_ptr<CNoise>>& Audio_Voices();
// Empties the voice table and restarts the voice id counter at 400001 (shutdown).
void Audio_ClearVoices();
// The voice limit (the channel count, 128).
int32_t Audio_VoiceLimit();
// Empties the emitters' voice lists and the queues' voice links (before voices are deleted).
void Audio_ForgetVoiceLinks();
