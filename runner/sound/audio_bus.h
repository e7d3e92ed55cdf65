// Audio buses: every voice mixes into a bus (the main bus unless its emitter is routed to a
// created one). A bus runs a chain of 8 effect slots and a gain stage on its block and is
// summed into the main bus, the main bus into the output. Buses are managed script objects;
// the registry keeps the main bus alive and the created buses in a list with reusable null
// slots. "Audio Mixer Mutex" guards the list, the slots and the emitter lists, and is always
// taken before the context mutex "ALC".
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "code/object.h"
#include "sound/audio_buffer.h"
#include "sound/audio_effects.h"

class AudioEffectStruct;
struct CEmitter;

constexpr int32_t kBusEffectSlots = 8;

struct AudioBus : QBObjectBase {
    struct Slot {
        AudioEffect* effect = nullptr;  // owned by the struct
        AudioEffectStruct* effectStruct = nullptr;
    };

    AudioBus();
    ~AudioBus() override;
    bool Mark(uint32_t* bitmap, int32_t capacity) override;
    void Free(bool keepMap) override;
    void ThreadFree(bool keepMap, GCFreeBatch* batch) override;

    // Puts a struct (or null) into a slot with a fresh DSP instance; an index above 7 is
    // ignored. Putting the struct already there again restarts its signal state.
    void SetEffect(uint64_t index, AudioEffectStruct* effectStruct);
    // Runs the slots in order, then the gain stage, on the bus buffer.
    void RunChain(uint64_t channels, uint64_t frames);

    bool bypass = false;
    GainEffect gainStage{1.0f};
    Slot slots[kBusEffectSlots];
    AudioBuffer buffer;
    std::vector<CEmitter*> emitters;  // routed here; no duplicates
};

class AudioBusManager {
public:
    AudioBusManager();
    ~AudioBusManager();
    AudioBus* MainBus() { return mainBus_; }
    AudioBuffer& MixBuffer() { return mixBuffer_; }

    // A new bus in the first null slot of the list (or appended). Not a collector root.
    AudioBus* CreateBus();
    // The collector frees a bus: a created bus's emitters go to the main bus, the main
    // bus's to no bus; sources still mixing into it are moved the same way.
    void RemoveBus(AudioBus* bus);
    // Routes an emitter (and its voices' sources) into a bus.
    void SetEmitterBus(CEmitter* emitter, AudioBus* bus);
    void MoveEmitterToMainBus(CEmitter* emitter);
    // Empties every slot holding the struct.
    void ClearEffectStruct(const AudioEffectStruct* effectStruct);
    // The created buses (null slots included).
    const std::vector<AudioBus*>& Buses() const { return buses_; }

    // The mix buffer becomes (source channels, frames), every bus buffer (output channels,
    // frames); all are cleared.
    void ResizeBuffers(uint64_t sourceChannels, uint64_t outputChannels, uint64_t frames);
    // Runs the chains and sums the created buses into the main bus and the main bus into
    // `output`. A created bus without emitters runs no effects.
    void ProcessBuses(float* output, uint64_t channels, uint64_t frames);

    // The bus mutex (created with the process).
    static void Lock();
    static void Unlock();

private:
    friend void AudioBusManager_Destroy();
    void ForgetAll();

    AudioBus* mainBus_ = nullptr;
    std::vector<AudioBus*> buses_;  // created buses; null slots are free
    AudioBuffer mixBuffer_;
};

// The registry of the running audio engine, null outside Audio_Init .. Audio_Shutdown.
AudioBusManager* AudioBusManager_Get();
// Creates the registry (nothing when it exists) and destroys it, under the bus mutex.
void AudioBusManager_Create();
void AudioBusManager_Destroy();

// The bus an emitter mixes into (its own, else the main bus; null without a registry).
AudioBus* AudioBus_OfEmitter(const CEmitter* emitter);
