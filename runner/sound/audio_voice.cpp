/*
 * Plays sounds on a fixed pool of OpenAL sources, with one voice per source. A play request is
 * checked, given a voice (recycled, new, or taken from a lower priority), initialised and then
 * started. Ogg sounds are handed to the Ogg player, while buffer sounds and queues are driven
 * through the source directly. Voices stay in one table until Audio_ClearVoices and are recycled
 * rather than removed, so emitters and queues can hold plain pointers to them. Soft stops are only
 * begun by the caller; Audio_TickVoices finishes them and also applies gain changes.
 */
#include "sound/audio_voice.h"

#include <algorithm>

#include "code/console.h"
#include "sound/al.h"
#include "sound/audio_buffer_sound.h"
#include "sound/audio_emitter.h"
#include "sound/audio_group.h"
#include "sound/audio_main.h"
#include "sound/audio_properties.h"
#include "sound/audio_sound.h"
#include "sound/ogg_audio.h"
#include "sound/sound_chunks.h"

namespace {

constexpr int32_t kFirstVoiceId = kAudioVoiceBase + 1;

std::vector<std::unique_ptr<CNoise>> g_Voices;
// Moves on with each initialised voice, so a recycled voice gets a new id and its old id no longer
// finds it.
int32_t g_NextVoiceId = kFirstVoiceId;

int32_t VoiceSourceState(const CNoise& voice) {
    // If the query fails, this value stays and the voice counts as not playing.
    int32_t state = AL_INITIAL;
    alGetSourcei(voice.Source(), AL_SOURCE_STATE, &state);
    return state;
}

// A queue's voice is passed over while its source still holds queued buffers.
bool HoldsQueuedBuffers(const CNoise& voice) {
    if (!Audio_IsQueueId(voice.soundId)) return false;
    int32_t queued = 0;
    alGetSourcei(voice.Source(), AL_BUFFERS_QUEUED, &queued);
    return queued > 0;
}

// Gives a queue its earlier voice back when that voice is inactive or its source has come to rest.
// Null, for a queue that is playing or paused or has no voice yet, sends Audio_AllocVoice on to
// the general search.
CNoise* ReuseQueueVoice(int32_t soundId) {
    CNoise* voice = Audio_FindVoiceOfSound(soundId);
    if (voice == nullptr) return nullptr;
    if (!voice->active) return voice;
    const cAudio_Sound* sound = Audio_GetSound(voice->soundId);
    if (sound == nullptr) return voice;
    const int32_t state = VoiceSourceState(*voice);
    if (!sound->IsOgg() && state != AL_PLAYING && state != AL_PAUSED) return voice;
    return nullptr;
}

CNoise* FindReusableVoice() {
    for (auto& voice : g_Voices) {
        if (HoldsQueuedBuffers(*voice)) continue;
        if (!voice->active) return voice.get();
        const int32_t state = VoiceSourceState(*voice);
        // Source state decides only for voices that are not streamed; a streamed voice has to
        // become inactive before it is reused.
        if (!voice->streamed && (state == AL_STOPPED || state == AL_INITIAL)) {
            // Frees the finished voice first, so that it leaves its old emitter and drops its
            // buffer before the next sound moves in.
            Audio_FreeVoice(voice.get());
            return voice.get();
        }
    }
    return nullptr;
}

// The lowest-priority voice strictly below `priority`; streamed voices only for Ogg requests.
CNoise* StealVoice(float priority, bool ogg) {
    CNoise* lowest = nullptr;
    for (auto& voice : g_Voices) {
        if (voice->streamed && !ogg) continue;
        // Equal priority is not enough. A request at 5 against voices at 5, 4 and 3 takes the one
        // at 3; against voices all at 5 it gets nothing.
        if (voice->priority >= priority) continue;
        if (lowest == nullptr || voice->priority < lowest->priority) lowest = voice.get();
    }
    if (lowest != nullptr) Audio_StopVoice(lowest, true);
    return lowest;
}

// A positional source: falloff, position, velocity and the current falloff model.
void SetupPositional(uint32_t source, const float* position, const float* velocity, float reference,
                     float maximum, float factor) {
    alSourcef(source, AL_MAX_DISTANCE, maximum);
    alSourcei(source, AL_SOURCE_RELATIVE, 0);
    alSource3f(source, AL_POSITION, position[0], position[1], position[2]);
    alSource3f(source, AL_VELOCITY, velocity[0], velocity[1], velocity[2]);
    alSourcef(source, AL_REFERENCE_DISTANCE, reference);
    alSourcef(source, AL_ROLLOFF_FACTOR, factor);
    alSourcei(source, AL_DISTANCE_MODEL, Audio_GetFalloffModel());
}

void SetupPosition(const CNoise& voice, const AudioPlayParams& params) {
    const uint32_t source = voice.Source();
    const float still[3] = {0.0f, 0.0f, 0.0f};
    if (params.kind == AudioPlayKind::kPlain) {
        // Position zero relative to the listener keeps a plain sound at the listener wherever that
        // moves. All values are written again because a recycled source still has those of its
        // last sound.
        alSourcef(source, AL_MAX_DISTANCE, kAudioDefaultMaxDistance);
        alSourcei(source, AL_SOURCE_RELATIVE, 1);
        alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    } else if (params.kind == AudioPlayKind::kAt) {
        const float position[3] = {params.x, params.y, params.z};
        SetupPositional(source, position, still, params.falloffRef, params.falloffMax, params.falloffFactor);
    } else if (params.kind == AudioPlayKind::kOnEmitter) {
        // Relies on AudioPlayParams::Validate having refused a null emitter.
        const CEmitter& e = *params.emitter;
        const float position[3] = {e.x, e.y, e.z};
        const float velocity[3] = {e.vx, e.vy, e.vz};
        SetupPositional(source, position, velocity, e.falloffRef, e.falloffMax, e.falloffFactor);
    }
}

// Binds a voice to its source for the request: buffer, offset, loops, gain, pitch, position.
void SetupSource(const CNoise& voice, const AudioPlayParams& params, const cAudio_Sound& sound) {
    const uint32_t source = voice.Source();
    // Three cases: an Ogg sound must not loop at the source, as its looping goes through the Ogg
    // player; a buffer sound gets everything here; a queue matches neither branch, because
    // assigning AL_BUFFER would replace the buffers queued on its source.
    if (sound.IsOgg()) {
        alSourcei(source, AL_LOOPING, 0);
    } else if (!sound.isQueue) {
        alSourcei(source, AL_BUFFER, sound.alBuffer > 0 ? sound.alBuffer : 0);
        // Set after the buffer, since an offset applies to the buffer the source holds at that
        // moment.
        alSourcef(source, AL_SEC_OFFSET, voice.GetStartOffset());
        alSourcei(source, AL_LOOPING, params.loop ? 1 : 0);
        alSourced(source, AL_BUFFER_LOOP_START, voice.loopStart);
        alSourced(source, AL_BUFFER_LOOP_END, voice.loopEnd);
    }
    alSourcef(source, AL_GAIN, voice.GetGain());
    alSourcef(source, AL_PITCH, voice.GetPitch());
    alSourceSetBus(source, voice.emitter != nullptr ? voice.emitter->bus : nullptr);
    alContextSetListenerMask(voice.GetListenerMask());
    SetupPosition(voice, params);
}

// Fills the voice from the request and then sets up its source. params.sound must not be null. The
// fields come first because SetupSource reads gain, pitch, offset, loop points and mask back from
// the voice. The voice is not marked active here; StartVoice does that once the sound has started.
void InitVoice(CNoise* voice, const AudioPlayParams& params) {
    const cAudio_Sound& sound = *params.sound;
    voice->stopping = 0;
    voice->voiceId = g_NextVoiceId++;
    voice->soundId = params.soundId;
    voice->priority = params.priority;
    // A queue has no loop of its own, so the request's flag is dropped.
    voice->loop = sound.isQueue ? false : params.loop;
    voice->gain.Set(params.gain, 0.0f);
    voice->offset = params.offset;
    voice->pitch = params.pitch;
    voice->listenerMask = params.listenerMask;
    voice->emitter = params.emitter;
    voice->loopStart = sound.loopStart;
    voice->loopEnd = sound.loopEnd;
    if (params.kind == AudioPlayKind::kOnEmitter) params.emitter->AddVoice(voice);
    SetupSource(*voice, params, sound);
}

// Starts an initialised voice on its source; true when it plays.
bool StartVoice(cAudio_Sound& sound, CNoise* voice) {
    bool started = false;
    Audio_ResolveStreamPath(&sound);
    // Tested before the Ogg and buffer cases, as a queue plays what is queued on its source and
    // needs no buffer in its record.
    if (sound.isQueue) {
        alContextSetListenerMask(voice->listenerMask);
        alSourcePlay(voice->Source());
        started = true;
    } else if (sound.IsOgg()) {
        started = OggAudio_PlaySound(const_cast<cAudio_Sound*>(&sound), voice, -1) != -1;
    } else if (sound.alBuffer > 0) {
        alBufferSetName(static_cast<uint32_t>(sound.alBuffer), sound.name.c_str());
        alSourcePlay(voice->Source());
        started = true;
    }
    if (started) {
        voice->stopped = false;
        // From here on this flag sends loop changes to the Ogg player and keeps the voice from
        // being recycled by source state.
        voice->streamed = sound.IsOgg();
        voice->active = true;
    } else if (voice->emitter != nullptr) {
        // Undoes the AddVoice of InitVoice, so the emitter does not keep a voice that did not
        // start.
        voice->emitter->RemoveVoice(voice);
    }
    return started;
}

bool VoicesEnabled() {
    return Audio_IsRunning();
}

// Every voice a voice id or a sound id names.
template <typename Action>
void ForVoicesOf(int32_t id, Action action) {
    // A voice id names at most one live voice. A sound id also matches inactive voices that last
    // played that sound, so the action has to check for itself whether the voice is active.
    if (id >= kAudioVoiceBase) {
        if (CNoise* voice = Audio_FindVoice(id)) action(voice);
        return;
    }
    for (auto& voice : g_Voices) {
        if (voice->soundId == id) action(voice.get());
    }
}

}  // namespace

// Returns 0 for an index outside the current pool instead of reading past it.
uint32_t CNoise::Source() const {
    if (sourceIndex < 0 || sourceIndex >= Audio_SourceCount()) return 0;
    return Audio_SourcePool()[sourceIndex];
}

// Multiplies the gains of voice, sound, emitter and group: 0.5, 0.8, 0.5 and 1.0 give 0.2. When
// the sound no longer resolves, its own gain and its group's drop out and the rest still applies.
float CNoise::GetGain() const {
    const cAudio_Sound* sound = Audio_GetSound(soundId);
    const float emitterGain = emitter != nullptr ? emitter->gain : 1.0f;
    if (sound == nullptr) return gain.Get() * emitterGain;
    return gain.Get() * sound->gain.Get() * emitterGain * AudioGroup_GainOf(sound->group);
}

float CNoise::GetPitch() const {
    const cAudio_Sound* sound = Audio_GetSound(soundId);
    const float emitterPitch = emitter != nullptr ? emitter->pitch : 1.0f;
    return (sound != nullptr ? sound->pitch : 1.0f) * pitch * emitterPitch;
}

float CNoise::GetStartOffset() const {
    // -1 means the request named no offset, so the sound's own start position is used. An offset
    // of 0 is a real request for the beginning.
    if (offset != -1.0f) return offset;
    const cAudio_Sound* sound = Audio_GetSound(soundId);
    return sound != nullptr ? sound->startPosition : 0.0f;
}

// A stored end of 0 stands for the end of the sound. An unknown length of -1 is raised to 0, so
// the result is never negative in that case.
double CNoise::GetLoopEndOrLength() const {
    if (!IsValid()) return 0.0;
    return loopEnd > 0.0 ? loopEnd : std::max(Audio_GetSoundLength(soundId), 0.0);
}

// Loop changes go to the buffer (every source playing it), or to the Ogg player's channel of a
// streamed voice.
void CNoise::SetLoopEnd(double seconds) {
    if (!IsValid()) return;
    // Keeps the end between the loop start and the length, with 0 or less meaning the end of the
    // sound. With a start of 4 and a length of 10, asking for 2 gives 4, 12 gives 10, and 0 stays
    // 0.
    const double floor = seconds > 0.0 ? std::max(seconds, loopStart) : 0.0;
    loopEnd = std::min(std::max(Audio_GetSoundLength(soundId), 0.0), floor);
    if (streamed) {
        OggAudio_SetLoopEnd(this, loopEnd);
    } else {
        alSourced(Source(), AL_BUFFER_LOOP_END, loopEnd);
    }
}

void CNoise::SetLoopStart(double seconds) {
    if (!IsValid()) return;
    // Limited to the range from 0 to the effective end: with an end of 6, asking for 8 gives 6 and
    // -1 gives 0.
    loopStart = std::min(GetLoopEndOrLength(), std::max(seconds, 0.0));
    if (streamed) {
        OggAudio_SetLoopStart(this, loopStart);
    } else {
        alSourced(Source(), AL_BUFFER_LOOP_START, loopStart);
    }
}

void CNoise::SetLoop(bool flag) {
    if (!IsValid()) return;
    loop = flag;
    if (streamed) {
        OggAudio_SetLooping(this, flag);
    } else {
        alSourcei(Source(), AL_LOOPING, flag ? 1 : 0);
    }
}

AudioPlayParams AudioPlayParams::Plain(int32_t soundId, float priority, bool loop) {
    AudioPlayParams params;
    params.soundId = soundId;
    params.sound = Audio_GetSound(soundId);
    params.priority = priority;
    params.loop = loop;
    return params;
}

// The emitter's listener mask replaces the default one. A missing emitter is left null here and is
// reported later by Validate.
AudioPlayParams AudioPlayParams::OnEmitter(int32_t emitterIndex, int32_t soundId, float priority, bool loop) {
    AudioPlayParams params = Plain(soundId, priority, loop);
    params.kind = AudioPlayKind::kOnEmitter;
    params.emitterIndex = emitterIndex;
    params.emitter = Audio_EmitterAt(emitterIndex);
    if (params.emitter != nullptr) params.listenerMask = params.emitter->listenerMask;
    return params;
}

AudioPlayParams AudioPlayParams::At(int32_t soundId, float x, float y, float z, float falloffRef,
                                    float falloffMax, float falloffFactor, float priority, bool loop) {
    AudioPlayParams params = Plain(soundId, priority, loop);
    params.kind = AudioPlayKind::kAt;
    params.x = x;
    params.y = y;
    params.z = z;
    params.falloffRef = falloffRef;
    params.falloffMax = falloffMax;
    params.falloffFactor = falloffFactor;
    return params;
}

// Returns true when the request must be refused, not when it is good. With audio off it refuses
// without a message. The sound is checked before its group, and the emitter for null before its
// active flag, because each later test reads through the earlier pointer.
bool AudioPlayParams::Validate() const {
    if (!VoicesEnabled()) return true;
    if (sound == nullptr) {
        DebugConsole_Printf("Error: No sound found for asset index %d\n", soundId);
        return true;
    }
    if (!AudioGroup_IsLoaded(sound->group)) {
        DebugConsole_Printf("Error: Audio group for %s (%d) is not loaded\n", Audio_GetName(soundId),
                            sound->group);
        return true;
    }
    if (kind == AudioPlayKind::kOnEmitter && emitter == nullptr) {
        DebugConsole_Printf("Error: No emitter found for index %d\n", emitterIndex);
        return true;
    }
    if (kind == AudioPlayKind::kOnEmitter && !emitter->active) {
        DebugConsole_Printf("Error: Emitter %d is inactive\n", emitterIndex);
        return true;
    }
    return false;
}

int32_t Audio_PlaySound(const AudioPlayParams& params) {
    if (params.Validate()) return -1;
    CNoise* voice = Audio_AllocVoice(params.soundId, params.priority);
    if (voice == nullptr) return -1;
    // Reading the error also clears it, so an error left by earlier calls is logged here and the
    // check after playing reports only this request.
    Audio_CheckALError("Before playing sound");
    InitVoice(voice, params);
    StartVoice(*params.sound, voice);
    Audio_CheckALError("After playing sound");
    return voice->voiceId;
}

// Tries the cheapest choice first: a queue's own voice, then any voice at rest, then a new one
// while sources remain, and last a playing voice of lower priority. Null means the sound cannot be
// played now.
CNoise* Audio_AllocVoice(int32_t soundId, float priority) {
    if (!VoicesEnabled()) return nullptr;
    const cAudio_Sound* sound = Audio_GetSound(soundId);
    if (sound == nullptr) return nullptr;
    if (sound->isQueue) {
        if (CNoise* voice = ReuseQueueVoice(soundId)) return voice;
    }
    if (CNoise* voice = FindReusableVoice()) return voice;
    if (static_cast<int32_t>(g_Voices.size()) < Audio_VoiceLimit()) {
        auto voice = std::make_unique<CNoise>();
        // The voice's place in the table is also its source index. Voices are not removed one by
        // one, so no two share a source.
        voice->sourceIndex = static_cast<int32_t>(g_Voices.size());
        voice->listenerMask = Audio_GetDefaultListenerMask();
        g_Voices.push_back(std::move(voice));
        return g_Voices.back().get();
    }
    return StealVoice(priority, sound->IsOgg());
}

// Voices in a soft stop are left out, so a script's id stops resolving as soon as the stop begins,
// although the voice is still active.
CNoise* Audio_FindVoice(int32_t voiceId) {
    for (auto& voice : g_Voices) {
        if (voice->active && voice->stopping == 0 && voice->voiceId == voiceId) return voice.get();
    }
    return nullptr;
}

// Unlike Audio_FindVoice this accepts inactive voices, which is how ReuseQueueVoice finds a
// queue's earlier voice.
CNoise* Audio_FindVoiceOfSound(int32_t soundId) {
    for (auto& voice : g_Voices) {
        if (voice->stopping == 0 && voice->soundId == soundId) return voice.get();
    }
    return nullptr;
}

void Audio_StopVoice(CNoise* voice, bool immediate) {
    if (!VoicesEnabled() || voice == nullptr) return;
    // A queue's voice is stopped even when inactive, because its source may still hold queued
    // buffers that Audio_FreeVoice has to remove.
    if (!voice->active && !Audio_IsQueueId(voice->soundId)) return;
    if (immediate) {
        // For an Ogg sound this flag stays set while its channel ends, so Audio_StopSound skips
        // the voice; otherwise Audio_FreeVoice clears it again below.
        voice->stopped = true;
        const cAudio_Sound* sound = Audio_GetSound(voice->soundId);
        if (sound != nullptr && sound->IsOgg()) {
            // The Ogg player ends the channel; the update then frees the voice.
            OggAudio_StopVoice(voice);
            return;
        }
        alSourceStop(voice->Source());
        const int32_t error = alGetError();
        if (error != AL_NO_ERROR)
            DebugConsole_Printf("Error stopping sound %d error code %d\n", voice->soundId, error);
        Audio_FreeVoice(voice);
        return;
    }
    // A second soft stop must not set the counter back, or repeated calls would keep putting off
    // the hard stop.
    if (voice->stopping != 0) return;
    voice->stopping = 1;
    voice->gain.Set(0.0f, 0.0f);
    voice->priority = kAudioSoftStopPriority;
    alSourcef(voice->Source(), AL_GAIN, voice->GetGain());
}

// Returns a voice to rest so it can be recycled, cutting its ties to emitter, queue and buffer.
// soundId is kept, since the queue step needs it and a queue later finds its voice by it.
void Audio_FreeVoice(CNoise* voice) {
    voice->active = false;
    voice->stopping = 0;
    voice->stopped = false;
    if (voice->emitter != nullptr) voice->emitter->RemoveVoice(voice);
    if (Audio_IsQueueId(voice->soundId)) Audio_UnqueueProcessed(voice, voice->soundId, true);
    // OpenAL refuses to change the buffer of a playing or paused source, so the source has to be
    // stopped before the voice is freed.
    alSourcei(voice->Source(), AL_BUFFER, 0);
}

void Audio_InitVoice(CNoise* voice, const AudioPlayParams& params) {
    InitVoice(voice, params);
}

void Audio_StopSound(int32_t id) {
    ForVoicesOf(id, [](CNoise* voice) {
        if (!voice->stopped) Audio_StopVoice(voice, false);
    });
}

void Audio_StopAll(bool immediate) {
    for (auto& voice : g_Voices) Audio_StopVoice(voice.get(), immediate);
}

void Audio_StopGroup(int32_t group) {
    for (auto& voice : g_Voices) {
        const cAudio_Sound* sound = Audio_GetSound(voice->soundId);
        if (voice->active && sound != nullptr && sound->group == group) Audio_StopVoice(voice.get(), false);
    }
}

// A soft-stopped voice stays active until it is freed, so a group is not idle right after
// Audio_StopGroup; it takes further ticks.
bool Audio_GroupIsIdle(int32_t group) {
    for (auto& voice : g_Voices) {
        const cAudio_Sound* sound = Audio_GetSound(voice->soundId);
        if (voice->active && sound != nullptr && sound->group == group) return false;
    }
    return true;
}

void Audio_PauseVoice(CNoise* voice) {
    if (!VoicesEnabled() || voice == nullptr || !voice->active) return;
    const cAudio_Sound* sound = Audio_GetSound(voice->soundId);
    if (sound == nullptr) return;
    if (sound->IsOgg()) {
        OggAudio_PauseVoice(voice);
        return;
    }
    if (VoiceSourceState(*voice) != AL_PLAYING) return;
    alSourcePause(voice->Source());
    const int32_t error = alGetError();
    if (error != AL_NO_ERROR)
        DebugConsole_Printf("Error pausing sound %d error code %d\n", voice->soundId, error);
}

void Audio_ResumeVoice(CNoise* voice) {
    if (!VoicesEnabled() || voice == nullptr || !voice->active) return;
    const cAudio_Sound* sound = Audio_GetSound(voice->soundId);
    if (sound == nullptr) return;
    if (sound->IsOgg()) {
        OggAudio_ResumeVoice(voice);
        return;
    }
    // Only a paused source is resumed: alSourcePlay on one that is already playing would restart
    // it from the beginning.
    if (VoiceSourceState(*voice) != AL_PAUSED) return;
    // The mask belongs to the context rather than the source, and another voice may have set its
    // own since this one was started.
    alContextSetListenerMask(voice->listenerMask);
    alSourcePlay(voice->Source());
    const int32_t error = alGetError();
    if (error != AL_NO_ERROR)
        DebugConsole_Printf("Error resuming sound %d error code %d\n", voice->soundId, error);
}

void Audio_PauseSound(int32_t id) {
    if (VoicesEnabled()) ForVoicesOf(id, Audio_PauseVoice);
}

void Audio_ResumeSound(int32_t id) {
    if (VoicesEnabled()) ForVoicesOf(id, Audio_ResumeVoice);
}

void Audio_PauseAll() {
    for (auto& voice : g_Voices) Audio_PauseVoice(voice.get());
}

void Audio_ResumeAll() {
    for (auto& voice : g_Voices) Audio_ResumeVoice(voice.get());
}

void Audio_TickVoices() {
    // Sound gains move first, so that the voice gains sent to the sources below already contain
    // this tick's values.
    Audio_UpdateSoundGains();
    for (auto& slot : g_Voices) {
        CNoise* voice = slot.get();
        if (!voice->active) continue;
        if (voice->stopping != 0) {
            ++voice->stopping;
            // A soft stop sets the counter to 1; the next tick makes it 2 and the one after 3,
            // where the hard stop follows. The silent source thus runs for a short while before it
            // is cut.
            if (voice->stopping == 3) {
                Audio_StopVoice(voice, true);
            } else if (voice->stopping > 3) {
                // Reached when the hard stop left the voice active, as it can for an Ogg sound
                // whose channel is still ending.
                voice->stopping = 0;
            }
            continue;
        }
        voice->gain.Update();
        if (voice->active && voice->sourceIndex >= 0) alSourcef(voice->Source(), AL_GAIN, voice->GetGain());
    }
    Audio_TickEmitters();
}

int32_t Audio_CheckALError(const char* label) {
    const int32_t error = alGetError();
    if (error == AL_NO_ERROR) return error;
    if (label != nullptr) {
        DebugConsole_Printf("OpenAL error: %d (%s)\n", error, label);
    } else {
        DebugConsole_Printf("OpenAL error: %d\n", error);
    }
    return error;
}

std::vector<std::unique_ptr<CNoise>>& Audio_Voices() {
    return g_Voices;
}

// Emitters and queues hold plain pointers into the voice table, which would dangle after
// Audio_ClearVoices, so this has to run before it.
void Audio_ForgetVoiceLinks() {
    for (auto& emitter : Audio_Emitters()) {
        if (emitter != nullptr) emitter->voices.clear();
    }
    for (auto& queue : Audio_QueueSounds()) {
        if (queue != nullptr) queue->queueVoice = nullptr;
    }
}

// Destroys the voices without stopping their sources or freeing them, and starts the numbering
// again at 400001.
void Audio_ClearVoices() {
    g_Voices.clear();
    g_NextVoiceId = kFirstVoiceId;
}

// One voice per source, which keeps every source index that Audio_AllocVoice gives out inside the
// pool.
int32_t Audio_VoiceLimit() {
    return Audio_SourceCount();
}
