/*
 * Keeps a table of emitters addressed by index and carries their settings over to the OpenAL
 * sources of the voices they hold. Setters look an emitter up, store the value and, except for
 * position and velocity, apply it at once to voices that can still be controlled. Position and
 * velocity wait for the tick, which also drops finished voices from their slots. Freeing only
 * marks an emitter inactive, so its object stays in the table until creation reuses it or the
 * table is cleared. The default listener mask and falloff model are module-wide and return to
 * their initial values with the table.
 */
#include "sound/audio_emitter.h"

#include "code/console.h"
#include "code/script_error.h"
#include "run/command_line.h"
#include "sound/al.h"
#include "sound/audio_bus.h"
#include "sound/audio_main.h"
#include "sound/audio_sound.h"
#include "sound/audio_voice.h"

namespace {

// Slots are added in blocks: the first emitter made gets index 0 and a table of 8, with slots 1 to
// 7 null.
constexpr int32_t kEmitterGrowth = 8;
// Indexed by the script's model number, so index 3 hands 0xD003 to alDistanceModel; the range
// checks against 8 below depend on this length.
constexpr int32_t kFalloffModels[] = {0, 0xD001, 0xD002, 0xD003, 0xD004, 0xD005, 0xD006, 0xD007, 0xD008};

std::vector<std::unique_ptr<CEmitter>> g_Emitters;
uint32_t g_DefaultListenerMask = 1;
int32_t g_FalloffModel = 0;

// An active voice that is not stopping and has a source.
bool Controllable(const CNoise* voice) {
    // Voices already stopping are left out, so a setter cannot disturb them.
    return voice != nullptr && voice->active && voice->stopping <= 0 && voice->sourceIndex >= 0;
}

template <typename Action>
void ForControllableVoices(CEmitter* emitter, Action action) {
    // Slots may be null; Controllable filters those out before the action sees them.
    for (CNoise* voice : emitter->voices) {
        if (Controllable(voice)) action(voice);
    }
}

// A voice that no longer plays: inactive, its sound gone, or a buffer voice run out.
bool Finished(const CNoise* voice) {
    if (!voice->active) return true;
    const cAudio_Sound* sound = Audio_GetSound(voice->soundId);
    if (sound == nullptr) return true;
    // A streamed voice is not judged by its source state here; it counts as finished only once
    // inactive or without its sound.
    if (sound->IsOgg()) return false;
    // If the query stores nothing, the state stays AL_INITIAL and the voice counts as finished. A
    // paused voice does not.
    int32_t state = AL_INITIAL;
    alGetSourcei(voice->Source(), AL_SOURCE_STATE, &state);
    return state != AL_PLAYING && state != AL_PAUSED;
}

}  // namespace

// The mask is copied at construction, so a later change of the default reaches only emitters made
// or reset afterwards.
CEmitter::CEmitter() : listenerMask(g_DefaultListenerMask) {}

// Assigning a fresh emitter keeps the object's address, picks up the current default mask and
// leaves it inactive until the caller activates it.
void CEmitter::Reset() {
    *this = CEmitter();
}

// Does not set the voice's own emitter pointer. Reusing slots keeps the list from growing with
// each sound played.
void CEmitter::AddVoice(CNoise* voice) {
    for (CNoise*& slot : voices) {
        if (slot == nullptr || !slot->active) {
            slot = voice;
            return;
        }
    }
    voices.push_back(voice);
}

void CEmitter::RemoveVoice(CNoise* voice) {
    for (CNoise*& slot : voices) {
        if (slot == voice) {
            // The slot is nulled rather than erased, so the list keeps its length and a loop over
            // it stays valid.
            slot = nullptr;
            voice->emitter = nullptr;
            return;
        }
    }
}

std::vector<std::unique_ptr<CEmitter>>& Audio_Emitters() {
    return g_Emitters;
}

CEmitter* Audio_EmitterAt(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(g_Emitters.size())) return nullptr;
    return g_Emitters[static_cast<size_t>(index)].get();
}

// A freed emitter raises the same error as an index outside the table, and callers still have to
// handle the null.
CEmitter* Audio_GetEmitter(int32_t index) {
    CEmitter* emitter = Audio_EmitterAt(index);
    if (emitter != nullptr && emitter->active) return emitter;
    Runtime_Error("Audio emitter with index %d does not exist!\n", index);
    return nullptr;
}

// Gives out the lowest free index, so the index of a freed emitter can come back for a new one; -1
// means audio is not running.
int32_t Audio_EmitterCreate() {
    if (!Audio_IsRunning()) return -1;
    for (size_t i = 0; i < g_Emitters.size(); ++i) {
        auto& slot = g_Emitters[i];
        if (slot != nullptr && slot->active) continue;
        if (slot == nullptr) {
            slot = std::make_unique<CEmitter>();
        } else {
            // Clears the settings and voice list left by the previous use of the slot.
            slot->Reset();
        }
        slot->active = true;
        return static_cast<int32_t>(i);
    }
    const size_t index = g_Emitters.size();
    // The new slots start null and only the first gets an object. With 8 active emitters the next
    // gets index 8 and the table grows to 16.
    g_Emitters.resize(index + kEmitterGrowth);
    g_Emitters[index] = std::make_unique<CEmitter>();
    g_Emitters[index]->active = true;
    return static_cast<int32_t>(index);
}

void Audio_EmitterFree(int32_t index) {
    if (g_CommandLineOptions.noAudio || !Audio_IsRunning()) return;
    CEmitter* emitter = Audio_GetEmitter(index);
    if (emitter == nullptr) return;
    // Voices are stopped while the emitter is still active and on its bus; only then is it moved
    // and marked free.
    ForControllableVoices(emitter, [](CNoise* voice) { Audio_StopSound(voice->voiceId); });
    if (AudioBusManager* buses = AudioBusManager_Get()) buses->MoveEmitterToMainBus(emitter);
    emitter->bus = nullptr;
    emitter->active = false;
}

void Emitter_SetBus(CEmitter* emitter, AudioBus* bus) {
    emitter->bus = bus;
    for (CNoise* voice : emitter->voices) {
        // Unlike Controllable this includes stopping voices, so a sound on its way out changes bus
        // too.
        if (voice != nullptr && voice->active && voice->sourceIndex >= 0)
            alSourceSetBus(voice->Source(), bus);
    }
}

bool Audio_EmitterExists(int32_t index) {
    if (g_CommandLineOptions.noAudio) return false;
    const CEmitter* emitter = Audio_EmitterAt(index);
    return emitter != nullptr && emitter->active;
}

// Only stores the position; Audio_TickEmitters passes it to the sources on its next pass.
void Audio_EmitterSetPosition(int32_t index, float x, float y, float z) {
    if (!Audio_IsRunning()) return;
    if (CEmitter* emitter = Audio_GetEmitter(index)) {
        emitter->x = x;
        emitter->y = y;
        emitter->z = z;
    }
}

void Audio_EmitterSetVelocity(int32_t index, float vx, float vy, float vz) {
    if (!Audio_IsRunning()) return;
    if (CEmitter* emitter = Audio_GetEmitter(index)) {
        emitter->vx = vx;
        emitter->vy = vy;
        emitter->vz = vz;
    }
}

void Audio_EmitterSetFalloff(int32_t index, float reference, float maximum, float factor) {
    if (!Audio_IsRunning()) return;
    CEmitter* emitter = Audio_GetEmitter(index);
    if (emitter == nullptr) return;
    emitter->falloffRef = reference;
    emitter->falloffMax = maximum;
    emitter->falloffFactor = factor;
    // The tick does not send falloff values, so playing voices must get them here.
    ForControllableVoices(emitter, [&](CNoise* voice) {
        alSourcef(voice->Source(), AL_REFERENCE_DISTANCE, reference);
        alSourcef(voice->Source(), AL_MAX_DISTANCE, maximum);
        alSourcef(voice->Source(), AL_ROLLOFF_FACTOR, factor);
    });
}

void Audio_EmitterSetGain(int32_t index, float gain) {
    if (!Audio_IsRunning()) return;
    CEmitter* emitter = Audio_GetEmitter(index);
    if (emitter == nullptr) return;
    // Negative gains and NaN become 0.
    emitter->gain = gain > 0.0f ? gain : 0.0f;
    // The sources get the voice's GetGain rather than the bare emitter gain, so the new value is
    // stored before this loop.
    ForControllableVoices(emitter,
                          [](CNoise* voice) { alSourcef(voice->Source(), AL_GAIN, voice->GetGain()); });
}

void Audio_EmitterSetPitch(int32_t index, float pitch) {
    if (!Audio_IsRunning()) return;
    CEmitter* emitter = Audio_GetEmitter(index);
    // A negative pitch is ignored and the old one kept, whereas a negative gain is raised to 0.
    if (emitter == nullptr || pitch < 0.0f) return;
    emitter->pitch = pitch;
    ForControllableVoices(emitter,
                          [](CNoise* voice) { alSourcef(voice->Source(), AL_PITCH, voice->GetPitch()); });
}

float Audio_EmitterGetGain(int32_t index) {
    if (!Audio_IsRunning()) return 0.0f;
    const CEmitter* emitter = Audio_GetEmitter(index);
    return emitter != nullptr ? emitter->gain : 0.0f;
}

float Audio_EmitterGetPitch(int32_t index) {
    if (!Audio_IsRunning()) return 1.0f;
    const CEmitter* emitter = Audio_GetEmitter(index);
    return emitter != nullptr ? emitter->pitch : 1.0f;
}

void Audio_EmitterSetListenerMask(int32_t index, uint32_t mask) {
    if (!Audio_IsRunning()) return;
    CEmitter* emitter = Audio_GetEmitter(index);
    if (emitter == nullptr) return;
    emitter->listenerMask = mask;
    ForControllableVoices(emitter, [mask](CNoise* voice) {
        // The mask is kept on the voice as well as on its source, so the two agree.
        voice->listenerMask = mask;
        alSourceSetListenerMask(voice->Source(), mask);
    });
}

uint32_t Audio_EmitterGetListenerMask(int32_t index) {
    // The fallback is a fixed 1, not the current default mask.
    if (!Audio_IsRunning()) return 1;
    const CEmitter* emitter = Audio_GetEmitter(index);
    return emitter != nullptr ? emitter->listenerMask : 1;
}

void Audio_SetDefaultListenerMask(uint32_t mask) {
    g_DefaultListenerMask = mask;
}

uint32_t Audio_GetDefaultListenerMask() {
    return g_DefaultListenerMask;
}

void Audio_SetFalloffModel(int32_t index) {
    if (g_CommandLineOptions.noAudio) return;
    // Stored before the check, so after an unknown index OpenAL keeps its previous model while
    // Audio_GetFalloffModel reports -1.
    g_FalloffModel = index;
    if (index < 0 || index > 8) {
        DebugConsole_Printf("Attempting to set audio falloff to unknown model\n");
        return;
    }
    alDistanceModel(kFalloffModels[index]);
}

int32_t Audio_GetFalloffModel() {
    if (g_FalloffModel < 0 || g_FalloffModel > 8) {
        DebugConsole_Printf("Audio falloff is an unknown model\n");
        return -1;
    }
    return kFalloffModels[g_FalloffModel];
}

EmitterStats Audio_EmitterStats() {
    EmitterStats stats;
    stats.length = static_cast<int32_t>(g_Emitters.size());
    for (int32_t i = 0; i < stats.length; ++i) {
        // Freed emitters still count, since only null slots are skipped. Two emitters made in an
        // empty table and then freed give used 2, highest 1, length 8.
        if (g_Emitters[static_cast<size_t>(i)] == nullptr) continue;
        ++stats.used;
        stats.highest = i;
    }
    return stats;
}

void Audio_TickEmitters() {
    for (auto& emitter : g_Emitters) {
        if (emitter == nullptr || !emitter->active) continue;
        // Taken by reference so that a finished voice's slot can be emptied in place during the
        // loop.
        for (CNoise*& voice : emitter->voices) {
            if (voice == nullptr) continue;
            if (Finished(voice)) {
                // Marked free in place; its source is left alone (it has run out).
                voice->active = false;
                voice->stopping = 0;
                voice->stopped = false;
                voice->emitter = nullptr;
                voice = nullptr;
                continue;
            }
            alSource3f(voice->Source(), AL_POSITION, emitter->x, emitter->y, emitter->z);
            alSource3f(voice->Source(), AL_VELOCITY, emitter->vx, emitter->vy, emitter->vz);
            // One check covers both calls above; reading the error also clears it.
            const int32_t error = alGetError();
            if (error != AL_NO_ERROR) DebugConsole_Printf("Error updating audio emitter %d\n", error);
        }
    }
}

void Audio_ClearEmitters() {
    g_Emitters.clear();
    g_DefaultListenerMask = 1;
    g_FalloffModel = 0;
}

std::vector<int32_t> Audio_BusGetEmitters(const AudioBus* bus) {
    std::vector<int32_t> indices;
    if (bus == nullptr) return indices;
    for (size_t i = 0; i < g_Emitters.size(); ++i) {
        const CEmitter* emitter = g_Emitters[i].get();
        // Goes through AudioBus_OfEmitter because a null bus field stands for the main bus.
        if (emitter != nullptr && emitter->active && AudioBus_OfEmitter(emitter) == bus)
            indices.push_back(static_cast<int32_t>(i));
    }
    return indices;
}

void Audio_BusClearEmitters(AudioBus* bus) {
    AudioBusManager* manager = AudioBusManager_Get();
    // Emitters on the main bus have nowhere to move, so that bus is refused and comparing the
    // plain field is enough below.
    if (bus == nullptr || manager == nullptr || bus == manager->MainBus()) return;
    for (auto& emitter : g_Emitters) {
        if (emitter != nullptr && emitter->active && emitter->bus == bus)
            manager->MoveEmitterToMainBus(emitter.get());
    }
}
