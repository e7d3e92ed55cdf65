/*
 * Reads and changes the properties of sounds and voices through one shared id space. Ids from
 * kAudioVoiceBase up name a playing instance, and lower ids name an asset, stream or queue sound.
 * Setting gain, pitch or loop points on a voice affects that voice alone, while setting them on a
 * sound stores the value there and then updates the voices playing it. Most entries first ask
 * Enabled and give a neutral answer when audio is off. Lookups can return null, so each result is
 * tested before use.
 */
#include "sound/audio_properties.h"

#include <algorithm>

#include "code/console.h"
#include "run/command_line.h"
#include "sound/al.h"
#include "sound/audio_group.h"
#include "sound/audio_main.h"
#include "sound/audio_ogg.h"
#include "sound/audio_sound.h"
#include "sound/audio_voice.h"
#include "sound/ogg_audio.h"

namespace {

bool Enabled() {
    return !g_CommandLineOptions.noAudio && Audio_IsRunning();
}

// Tests the range only; the voice may already be gone, so Audio_FindVoice can still return null.
bool IsVoiceId(int32_t id) {
    return id >= kAudioVoiceBase;
}

int32_t SourceState(const CNoise& voice) {
    // Stays AL_INITIAL, which counts as neither playing nor paused, if the query writes nothing.
    int32_t state = AL_INITIAL;
    alGetSourcei(voice.Source(), AL_SOURCE_STATE, &state);
    return state;
}

// Active, not stopping and on a source: the voices whose source settings can change now.
bool Live(const CNoise& voice) {
    return voice.active && voice.stopping <= 0 && voice.sourceIndex >= 0;
}

// Visits inactive and stopping voices too, so a caller that needs live ones must test for that in
// its action.
template <typename Action>
void ForVoicesOfSound(int32_t soundId, Action action) {
    for (auto& voice : Audio_Voices()) {
        if (voice->soundId == soundId) action(*voice);
    }
}

}  // namespace

// An active voice of an Ogg sound counts as playing without asking its source. For other sounds
// the source decides, and a paused one still counts.
bool Audio_IsVoicePlaying(const CNoise* voice) {
    if (voice == nullptr || !voice->active) return false;
    const cAudio_Sound* sound = Audio_GetSound(voice->soundId);
    if (sound == nullptr) return false;
    if (sound->IsOgg()) return true;
    const int32_t state = SourceState(*voice);
    return state == AL_PLAYING || state == AL_PAUSED;
}

void Audio_SoundGain(int32_t id, float gain, float milliseconds) {
    if (!Enabled()) return;
    // Negative gains become 0, and so does NaN, because the comparison is false for it.
    gain = gain > 0.0f ? gain : 0.0f;
    if (IsVoiceId(id)) {
        CNoise* voice = Audio_FindVoice(id);
        if (voice == nullptr) return;
        voice->gain.Set(gain, milliseconds);
        // Only an immediate change is sent here; with a ramp time the new gain is left to the
        // fader. The source is given GetGain(), not the raw argument.
        if (milliseconds == 0.0f && Live(*voice)) alSourcef(voice->Source(), AL_GAIN, voice->GetGain());
        return;
    }
    cAudio_Sound* sound = Audio_GetSound(id);
    if (sound == nullptr) return;
    sound->gain.Set(gain, milliseconds);
    if (milliseconds != 0.0f) return;
    // Each live voice works out its own GetGain() again now that the sound's gain has changed.
    ForVoicesOfSound(id, [](CNoise& voice) {
        if (Live(voice)) alSourcef(voice.Source(), AL_GAIN, voice.GetGain());
    });
}

// Returns the fader's value of the voice or sound itself, not the GetGain() result that a source
// is sent.
float Audio_SoundGetGain(int32_t id) {
    if (!Enabled()) return 0.0f;
    if (IsVoiceId(id)) {
        const CNoise* voice = Audio_FindVoice(id);
        return voice != nullptr ? voice->gain.Get() : 0.0f;
    }
    const cAudio_Sound* sound = Audio_GetSound(id);
    return sound != nullptr ? sound->gain.Get() : 0.0f;
}

void Audio_SoundPitch(int32_t id, float pitch) {
    if (!Enabled()) return;
    // 0 or a negative pitch becomes 0.0039, and 300 becomes 256.
    pitch = std::clamp(pitch, 0.0039f, 256.0f);
    if (IsVoiceId(id)) {
        CNoise* voice = Audio_FindVoice(id);
        if (voice == nullptr) return;
        voice->pitch = pitch;
        // A voice without a source just keeps the stored pitch.
        if (voice->sourceIndex >= 0) alSourcef(voice->Source(), AL_PITCH, voice->GetPitch());
        return;
    }
    cAudio_Sound* sound = Audio_GetSound(id);
    if (sound == nullptr) return;
    sound->pitch = pitch;
    ForVoicesOfSound(id, [](CNoise& voice) {
        if (voice.active && voice.stopping <= 0) alSourcef(voice.Source(), AL_PITCH, voice.GetPitch());
    });
}

float Audio_SoundGetPitch(int32_t id) {
    if (!Enabled()) return 1.0f;
    if (IsVoiceId(id)) {
        const CNoise* voice = Audio_FindVoice(id);
        return voice != nullptr ? voice->pitch : 1.0f;
    }
    const cAudio_Sound* sound = Audio_GetSound(id);
    return sound != nullptr ? sound->pitch : 1.0f;
}

// Works on voices only: sound ids are ignored, and voices of queues are left alone.
void Audio_SoundLoop(int32_t id, bool loop) {
    if (!Enabled() || !IsVoiceId(id)) return;
    CNoise* voice = Audio_FindVoice(id);
    const cAudio_Sound* sound = voice != nullptr ? Audio_GetSound(voice->soundId) : nullptr;
    if (sound != nullptr && !sound->isQueue) voice->SetLoop(loop);
}

bool Audio_SoundGetLoop(int32_t id) {
    if (!Enabled() || !IsVoiceId(id)) return false;
    const CNoise* voice = Audio_FindVoice(id);
    return voice != nullptr && voice->GetLoop();
}

namespace {

// For a voice the seconds go straight to its own setters. For a sound they are limited here first,
// and the limited value is then passed to its voices. Queues have no loop points.
void SetSoundLoopPoint(int32_t id, double seconds, bool end) {
    if (!Enabled()) return;
    if (IsVoiceId(id)) {
        CNoise* voice = Audio_FindVoice(id);
        const cAudio_Sound* sound = voice != nullptr ? Audio_GetSound(voice->soundId) : nullptr;
        if (sound == nullptr || sound->isQueue) return;
        if (end) {
            voice->SetLoopEnd(seconds);
        } else {
            voice->SetLoopStart(seconds);
        }
        return;
    }
    cAudio_Sound* sound = Audio_GetSound(id);
    if (sound == nullptr || sound->isQueue) return;
    // An unknown length comes back as -1 and is taken as 0, so a positive loop end then becomes 0
    // as well.
    const double length = std::max(Audio_GetSoundLength(id), 0.0);
    if (end) {
        // 0 means that no end is set. With length 10 and loopStart 4, an end of 2 is raised to 4
        // and an end of 12 is cut to 10.
        sound->loopEnd = seconds <= 0.0 ? 0.0 : std::min(std::max(seconds, sound->loopStart), length);
    } else {
        // The start may not pass the end if one is set, or else the length: with loopEnd 6, a
        // start of 8 becomes 6.
        const double top = sound->loopEnd > 0.0 ? sound->loopEnd : length;
        sound->loopStart = std::min(std::max(seconds, 0.0), top);
    }
    ForVoicesOfSound(id, [&](CNoise& voice) {
        if (end) {
            voice.SetLoopEnd(sound->loopEnd);
        } else {
            voice.SetLoopStart(sound->loopStart);
        }
    });
}

double GetSoundLoopPoint(int32_t id, bool end) {
    if (!Enabled()) return 0.0;
    if (IsVoiceId(id)) {
        const CNoise* voice = Audio_FindVoice(id);
        if (voice == nullptr) return 0.0;
        return end ? voice->GetLoopEnd() : voice->GetLoopStart();
    }
    const cAudio_Sound* sound = Audio_GetSound(id);
    if (sound == nullptr) return 0.0;
    return end ? sound->loopEnd : sound->loopStart;
}

}  // namespace

void Audio_SoundLoopStart(int32_t id, double seconds) {
    SetSoundLoopPoint(id, seconds, false);
}

void Audio_SoundLoopEnd(int32_t id, double seconds) {
    SetSoundLoopPoint(id, seconds, true);
}

double Audio_SoundGetLoopStart(int32_t id) {
    return GetSoundLoopPoint(id, false);
}

double Audio_SoundGetLoopEnd(int32_t id) {
    return GetSoundLoopPoint(id, true);
}

// Moves a voice at once, but for a sound only sets the position stored in startPosition.
void Audio_SetTrackPosition(int32_t id, float seconds) {
    if (!Enabled()) return;
    seconds = seconds > 0.0f ? seconds : 0.0f;
    if (IsVoiceId(id)) {
        CNoise* voice = Audio_FindVoice(id);
        const cAudio_Sound* sound = voice != nullptr ? Audio_GetSound(voice->soundId) : nullptr;
        if (sound == nullptr) return;
        // Voices of Ogg sounds are moved through the Ogg player; others seek on their source, and
        // only while playing or paused.
        if (sound->IsOgg()) {
            OggAudio_SeekVoice(voice, seconds);
        } else if (Audio_IsVoicePlaying(voice)) {
            alSourcef(voice->Source(), AL_SEC_OFFSET, seconds);
            Audio_CheckALError("Set track position failed");
        }
        return;
    }
    if (Audio_IsQueueId(id)) {
        DebugConsole_Printf("Error: audio_sound_set_track_position not supported on sound queues.\n");
        return;
    }
    cAudio_Sound* sound = id >= 0 ? Audio_GetSound(id) : nullptr;
    if (sound == nullptr) return;
    // A position at or past the end is dropped and the old one kept: with length 10, 12 changes
    // nothing. An unknown length (-1) refuses every position.
    if (seconds < Audio_GetSoundLength(id)) sound->startPosition = seconds;
}

// A plain sound answers with its stored start position. A voice answers with where it is now, and
// a queue with the position of a voice playing it.
double Audio_GetTrackPosition(int32_t id) {
    if (!Enabled() || id < 0) return 0.0;
    const CNoise* voice = nullptr;
    if (IsVoiceId(id)) {
        voice = Audio_FindVoice(id);
    } else if (Audio_IsQueueId(id)) {
        voice = Audio_FindVoiceOfSound(id);
    } else {
        const cAudio_Sound* sound = Audio_GetSound(id);
        return sound != nullptr ? sound->startPosition : 0.0;
    }
    cAudio_Sound* sound = voice != nullptr ? Audio_GetSound(voice->soundId) : nullptr;
    if (sound == nullptr) return 0.0;
    if (!sound->IsOgg()) {
        float seconds = 0.0f;
        alGetSourcef(voice->Source(), AL_SEC_OFFSET, &seconds);
        return seconds;
    }
    if (voice->stopped) return 0.0;
    // A sound whose rate is not known yet gets its stream facts filled in before the player is
    // asked for the position.
    if (sound->sampleRate <= 0) COggAudio_GetSoundInfo(sound);
    return std::max(OggAudio_VoicePosition(voice), 0.0);
}

// The length is worked out on first need and kept in the sound, so later calls return at the check
// for a positive length. The result is -1 for an unknown id or a failed buffer query, and 0 while
// there is nothing to measure.
double Audio_GetSoundLength(int32_t id) {
    if (IsVoiceId(id)) {
        const CNoise* voice = Audio_FindVoice(id);
        if (voice == nullptr) return -1.0;
        id = voice->soundId;
    }
    cAudio_Sound* sound = Audio_GetSound(id);
    if (sound == nullptr) return -1.0;
    if (sound->length > 0.0f) return sound->length;
    if (sound->IsOgg()) {
        COggAudio_GetSoundInfo(sound);
    } else if (sound->alBuffer > 0) {
        const auto buffer = static_cast<uint32_t>(sound->alBuffer);
        int32_t size = 0, bits = 0, channels = 0, frequency = 0;
        // Clears any older error, so that the check after the four queries speaks only for them.
        alGetError();
        alGetBufferi(buffer, AL_SIZE, &size);
        alGetBufferi(buffer, AL_BITS, &bits);
        alGetBufferi(buffer, AL_CHANNELS, &channels);
        alGetBufferi(buffer, AL_FREQUENCY, &frequency);
        if (alGetError() != AL_NO_ERROR) return -1.0;
        // 176,400 bytes in 2 channels of 16 bits are 44,100 frames, which at 44,100 Hz last 1
        // second. Requiring bits >= 8 keeps bits / 8 from being 0.
        if (channels > 0 && bits >= 8 && frequency > 0)
            sound->length = static_cast<float>(static_cast<double>(size / channels / (bits / 8)) / frequency);
    }
    return sound->length;
}

// Depends on the command line option but not on running audio; 1 means streamed, 0 means not.
int32_t Audio_GetType(int32_t id) {
    if (g_CommandLineOptions.noAudio || IsVoiceId(id)) return -1;
    const cAudio_Sound* sound = Audio_GetSound(id);
    if (sound == nullptr) return -1;
    return sound->streamed ? 1 : 0;
}

// A voice exists only as long as it counts as playing. Sound ids are looked up in the table of
// their range, where the slot is the id minus the range's base: kAudioStreamBase + 3 is slot 3. An
// empty slot counts as missing.
bool Audio_Exists(int32_t id) {
    if (g_CommandLineOptions.noAudio) return false;
    if (IsVoiceId(id)) return Audio_IsVoicePlaying(Audio_FindVoice(id));
    if (Audio_IsStreamId(id)) {
        const auto& table = Audio_StreamSounds();
        const auto slot = static_cast<size_t>(id - kAudioStreamBase);
        return slot < table.size() && table[slot] != nullptr;
    }
    if (Audio_IsQueueId(id)) {
        const auto& table = Audio_QueueSounds();
        const auto slot = static_cast<size_t>(id - kAudioQueueBase);
        return slot < table.size() && table[slot] != nullptr;
    }
    const auto& assets = Audio_AssetSounds();
    return id >= 0 && static_cast<size_t>(id) < assets.size() && assets[static_cast<size_t>(id)] != nullptr;
}

// A voice that is being stopped no longer counts, but a paused one does. A sound is playing if at
// least one of its voices is.
bool Audio_IsPlaying(int32_t id) {
    if (!Enabled()) return false;
    if (IsVoiceId(id)) {
        const CNoise* voice = Audio_FindVoice(id);
        return voice != nullptr && voice->stopping <= 0 && Audio_IsVoicePlaying(voice);
    }
    bool playing = false;
    ForVoicesOfSound(id, [&playing](const CNoise& voice) {
        playing = playing || (voice.active && voice.stopping <= 0 && Audio_IsVoicePlaying(&voice));
    });
    return playing;
}

bool Audio_IsPaused(int32_t id) {
    if (!Enabled()) return false;
    if (IsVoiceId(id)) {
        const CNoise* voice = Audio_FindVoice(id);
        return voice != nullptr && SourceState(*voice) == AL_PAUSED;
    }
    bool paused = false;
    ForVoicesOfSound(id, [&paused](const CNoise& voice) {
        // Unlike Audio_IsPlaying, this does not look at stopping; one active voice with a paused
        // source is enough.
        paused = paused || (voice.active && SourceState(voice) == AL_PAUSED);
    });
    return paused;
}

int32_t Audio_GetSoundGroup(int32_t id) {
    if (!Enabled()) return -1;
    if (IsVoiceId(id)) {
        const CNoise* voice = Audio_FindVoice(id);
        if (voice == nullptr) return -1;
        // A voice has no group of its own here; it answers with its sound's.
        id = voice->soundId;
    }
    const cAudio_Sound* sound = Audio_GetSound(id);
    return sound != nullptr ? sound->group : -1;
}

uint32_t Audio_VoiceGetListenerMask(int32_t id) {
    const CNoise* voice = Enabled() && IsVoiceId(id) ? Audio_FindVoice(id) : nullptr;
    // The fallback 1 has only bit 0 set, the same mask that Audio_GetListenerInfo reports for
    // listener 0.
    return voice != nullptr ? voice->listenerMask : 1u;
}

void Audio_VoiceSetListenerMask(int32_t id, uint32_t mask) {
    CNoise* voice = Enabled() && IsVoiceId(id) ? Audio_FindVoice(id) : nullptr;
    if (voice == nullptr) return;
    voice->listenerMask = mask;
    alSourceSetListenerMask(voice->Source(), mask);
}

// Scans the whole asset table, so the ids come out in ascending order; streams and queues are not
// listed.
std::vector<int32_t> Audio_GroupGetAssets(int32_t group) {
    std::vector<int32_t> assets;
    const auto& table = Audio_AssetSounds();
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i] != nullptr && table[i]->group == group) assets.push_back(static_cast<int32_t>(i));
    }
    return assets;
}

float Audio_GroupGetGain(int32_t group) {
    const AudioGroupRecord* record = AudioGroup_Get(group);
    // An unknown group answers 1, which changes nothing when multiplied in.
    return record != nullptr ? record->gain.Get() : 1.0f;
}

void Audio_GroupSetGain(int32_t group, float gain, float milliseconds) {
    if (AudioGroupRecord* record = AudioGroup_Get(group)) AudioGroup_SetGain(record, gain, milliseconds);
}
