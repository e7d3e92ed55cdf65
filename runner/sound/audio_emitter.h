// Emitters: movable sound sources that voices are played on. Each carries a position,
// velocity, falloff, gain, pitch and listener mask for its voices; the audio update moves
// the voices with it once a frame. Freed emitters stay in their slot and are reused.
// Also the falloff model that positional voices are set up with.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct AudioBus;
struct CNoise;

struct CEmitter {
    CEmitter();
    // The values of a new emitter again, with an empty voice list, on the main bus.
    void Reset();
    // Puts a voice in the first empty slot (or one holding an inactive voice), else appends.
    void AddVoice(CNoise* voice);
    // Empties the voice's slot and clears the voice's emitter.
    void RemoveVoice(CNoise* voice);

    float x = 0.0f, y = 0.0f, z = 0.0f;
    float vx = 0.0f, vy = 0.0f, vz = 0.0f;
    bool active = false;
    float falloffRef = 100.0f;
    float falloffMax = 100000.0f;
    float falloffFactor = 1.0f;
    float gain = 1.0f;
    float pitch = 1.0f;
    uint32_t listenerMask = 1;
    std::vector<CNoise*> voices;  // not owned; slots may be null or hold a freed voice
    AudioBus* bus = nullptr;      // null: the main bus
};

// Records the emitter's bus (null: the main bus) and gives it to its voices' sources.
void Emitter_SetBus(CEmitter* emitter, AudioBus* bus);

// The emitter table (slots hold null, inactive or active emitters).
std::vector<std::unique_ptr<CEmitter>>& Audio_Emitters();
// The emitter at a slot when it exists (active or not), else null.
CEmitter* Audio_EmitterAt(int32_t index);
// The active emitter at an index; raises "Audio emitter with index %d does not exist!" and
// gives null otherwise.
CEmitter* Audio_GetEmitter(int32_t index);

int32_t Audio_EmitterCreate();
void Audio_EmitterFree(int32_t index);
bool Audio_EmitterExists(int32_t index);
void Audio_EmitterSetPosition(int32_t index, float x, float y, float z);
void Audio_EmitterSetVelocity(int32_t index, float vx, float vy, float vz);
void Audio_EmitterSetFalloff(int32_t index, float reference, float maximum, float factor);
void Audio_EmitterSetGain(int32_t index, float gain);
void Audio_EmitterSetPitch(int32_t index, float pitch);
float Audio_EmitterGetGain(int32_t index);
float Audio_EmitterGetPitch(int32_t index);
void Audio_EmitterSetListenerMask(int32_t index, uint32_t mask);
uint32_t Audio_EmitterGetListenerMask(int32_t index);

// The default listener mask given to new emitters and voice records.
void Audio_SetDefaultListenerMask(uint32_t mask);
uint32_t Audio_GetDefaultListenerMask();
// Falloff model index 0 to 8 (others are kept but logged); its distance model value or -1.
void Audio_SetFalloffModel(int32_t index);
int32_t Audio_GetFalloffModel();

// The indices of the active emitters routed into a bus, in table order.
std::vector<int32_t> Audio_BusGetEmitters(const AudioBus* bus);
// Moves every active emitter of a created bus back to the main bus.
void Audio_BusClearEmitters(AudioBus* bus);

// For the debug counters: the emitters in use, the highest index in use (-1 when none) and
// the table's length.
struct EmitterStats {
    int32_t used = 0;
    int32_t highest = -1;
    int32_t length = 0;
};
EmitterStats Audio_EmitterStats();

// The tick's emitter pass: playing voices follow their emitter; finished ones leave it.
void Audio_TickEmitters();
// Empties the table and resets the module values (shutdown).
void Audio_ClearEmitters();
