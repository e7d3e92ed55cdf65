/*
 * Keeps the audio buses, routes emitters into them and mixes their blocks down to the output. The
 * registry is published through one atomic pointer, and changes to it, to the bus list, the slots
 * and the emitter lists happen under a single mutex. For each block ProcessBuses runs the created
 * buses, sums them into the main bus and adds that to the output. When the collector frees a bus,
 * the bus first leaves the registry, so the mixer cannot reach it afterwards.
 */
#include "sound/audio_bus.h"

#include <algorithm>
#include <atomic>

#include "code/gc.h"
#include "code/gc_roots.h"
#include "code/object_container.h"
#include "code/value.h"
#include "platform/mutex.h"
#include "sound/al.h"
#include "sound/audio_bus_properties.h"
#include "sound/audio_effect_struct.h"
#include "sound/audio_emitter.h"

namespace {

// Built on first use, so it does not depend on the registry: AudioBusManager_Create and
// AudioBusManager_Destroy lock it around the change of the pointer itself.
Mutex& BusMutex() {
    static Mutex mutex = [] {
        Mutex made;
        Mutex_Init(&made, "Audio Mixer Mutex");
        return made;
    }();
    return mutex;
}

struct BusLock {
    BusLock() { AudioBusManager::Lock(); }
    ~BusLock() { AudioBusManager::Unlock(); }
    BusLock(const BusLock&) = delete;
    BusLock& operator=(const BusLock&) = delete;
};

std::atomic<AudioBusManager*> g_Manager{nullptr};

void AddInto(float* to, const float* from, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) to[i] += from[i];
}

void EraseEmitter(std::vector<CEmitter*>& list, const CEmitter* emitter) {
    auto found = std::find(list.begin(), list.end(), emitter);
    if (found != list.end()) list.erase(found);
}

}  // namespace

// ---- The bus object -------------------------------------------------------------------------

AudioBus::AudioBus() : QBObjectBase(0, VALUE_UNSET) {
    Object_Register(this, OBJECT_KIND_AUDIO_BUS);
    AudioBusProperties_Init(this);
}

AudioBus::~AudioBus() {
    BusLock hold;
    for (Slot& slot : slots) slot = Slot{};
}

// The slots are plain pointers, so the structs have to be marked here; otherwise the collector
// could free one that a slot still uses.
bool AudioBus::Mark(uint32_t* bitmap, int32_t capacity) {
    if (!QBObjectBase::Mark(bitmap, capacity)) return false;
    for (const Slot& slot : slots) {
        if (slot.effectStruct != nullptr) GC_MarkObject(slot.effectStruct, false);
    }
    return true;
}

static void AudioBus_Unregister(AudioBus* bus) {
    // The lock is taken before the registry pointer is read. AudioBusManager_Destroy clears that
    // pointer under the same mutex, so the registry cannot be deleted between the test and the
    // call.
    BusLock hold;
    if (AudioBusManager* manager = AudioBusManager_Get()) manager->RemoveBus(bus);
}

void AudioBus::Free(bool keepMap) {
    QBObjectBase::Free(keepMap);
    // Has to precede the delete, or the list would keep a pointer to freed memory.
    AudioBus_Unregister(this);
    Object_Delete(this);
}

void AudioBus::ThreadFree(bool keepMap, GCFreeBatch* batch) {
    FreeMembers(keepMap, batch);
    AudioBus_Unregister(this);
    Object_Delete(this);
}

void AudioBus::SetEffect(uint64_t index, AudioEffectStruct* effectStruct) {
    if (index >= kBusEffectSlots) return;
    BusLock hold;
    Slot& slot = slots[index];
    // The old instance is given back to its struct while the slot still names both; after the
    // overwrite nothing here could tell which instance to remove.
    if (slot.effectStruct != nullptr && slot.effect != nullptr)
        slot.effectStruct->RemoveInstance(slot.effect);
    slot.effect = nullptr;
    slot.effectStruct = effectStruct;
    if (effectStruct == nullptr) return;
    slot.effect = effectStruct->AddInstance();
    // Tells the collector about the new reference from this bus to the struct.
    GC_WriteBarrier(this, effectStruct);
}

void AudioBus::RunChain(uint64_t channels, uint64_t frames) {
    float* samples = buffer.Samples();
    // Works in place, so each effect hears the output of the slots before it. Empty slots are
    // skipped and the gain applies to the finished chain.
    for (const Slot& slot : slots) {
        if (slot.effect != nullptr) slot.effect->Process(samples, channels, frames);
    }
    gainStage.Process(samples, channels, frames);
}

// ---- The registry ---------------------------------------------------------------------------

AudioBusManager::AudioBusManager() : mainBus_(new AudioBus) {
    GCContainer_KeepForRun(mainBus_);
}

AudioBusManager::~AudioBusManager() = default;

// Runs under the mutex held by AudioBusManager_Destroy. The buses are not deleted here: the main
// bus loses its protection and is left to the collector like the created ones.
void AudioBusManager::ForgetAll() {
    if (mainBus_ != nullptr) {
        GCContainer_Remove(mainBus_);
        GCRoots_Unregister(mainBus_);
        mainBus_->emitters.clear();
        mainBus_ = nullptr;
    }
    for (AudioBus* bus : buses_) {
        if (bus != nullptr) bus->emitters.clear();
    }
    buses_.clear();
}

AudioBus* AudioBusManager::CreateBus() {
    // Built before the lock is taken, so the mutex is held only for the change to the list.
    auto* bus = new AudioBus;
    BusLock hold;
    auto free = std::find(buses_.begin(), buses_.end(), nullptr);
    if (free != buses_.end()) {
        *free = bus;
    } else {
        buses_.push_back(bus);
    }
    return bus;
}

void AudioBusManager::RemoveBus(AudioBus* bus) {
    if (bus == mainBus_) {
        for (CEmitter* emitter : bus->emitters) Emitter_SetBus(emitter, nullptr);
        GCContainer_Remove(bus);
        GCRoots_Unregister(bus);
        mainBus_ = nullptr;
    } else {
        // The entry becomes null instead of being erased, so the other buses keep their positions
        // and CreateBus can reuse the gap.
        std::replace(buses_.begin(), buses_.end(), bus, static_cast<AudioBus*>(nullptr));
        for (CEmitter* emitter : bus->emitters) Emitter_SetBus(emitter, mainBus_);
    }
    bus->emitters.clear();
    // A source that left its emitter but still plays must not mix into the freed bus.
    alContextReplaceBus(bus, mainBus_);
}

void AudioBusManager::SetEmitterBus(CEmitter* emitter, AudioBus* bus) {
    if (emitter == nullptr || bus == nullptr) return;
    BusLock hold;
    // An emitter with no bus counts as being on the main bus. Routing it there explicitly still
    // goes on past the next test, so that it enters the list and gets its pointer.
    AudioBus* current = emitter->bus != nullptr ? emitter->bus : mainBus_;
    if (current == bus && emitter->bus != nullptr) return;
    if (current != nullptr) EraseEmitter(current->emitters, emitter);
    if (std::find(bus->emitters.begin(), bus->emitters.end(), emitter) == bus->emitters.end())
        bus->emitters.push_back(emitter);
    Emitter_SetBus(emitter, bus);
}

void AudioBusManager::MoveEmitterToMainBus(CEmitter* emitter) {
    if (emitter == nullptr || mainBus_ == nullptr || emitter->bus == mainBus_) return;
    SetEmitterBus(emitter, mainBus_);
}

void AudioBusManager::ClearEffectStruct(const AudioEffectStruct* effectStruct) {
    BusLock hold;
    // One struct may sit in several slots and buses, so the search does not stop at the first
    // match.
    auto clear = [effectStruct](AudioBus* bus) {
        if (bus == nullptr) return;
        for (AudioBus::Slot& slot : bus->slots) {
            if (slot.effectStruct == effectStruct) slot = AudioBus::Slot{};
        }
    };
    clear(mainBus_);
    for (AudioBus* bus : buses_) clear(bus);
}

void AudioBusManager::ResizeBuffers(uint64_t sourceChannels, uint64_t outputChannels, uint64_t frames) {
    mixBuffer_.Resize(sourceChannels, frames);
    mainBus_->buffer.Resize(outputChannels, frames);
    for (AudioBus* bus : buses_) {
        if (bus != nullptr) bus->buffer.Resize(outputChannels, frames);
    }
}

void AudioBusManager::ProcessBuses(float* output, uint64_t channels, uint64_t frames) {
    const uint64_t count = channels * frames;
    float* main = mainBus_->buffer.Samples();
    for (AudioBus* bus : buses_) {
        if (bus == nullptr) continue;
        // Bypass skips the gain stage as well as the effects, since both are in RunChain. The
        // buffer is still summed below, so a bypassed bus stays audible.
        if (!bus->bypass && !bus->emitters.empty()) bus->RunChain(channels, frames);
        AddInto(main, bus->buffer.Samples(), count);
    }
    // Has to follow the loop: the main chain works on the sum of all buses, and `output` is added
    // to, not overwritten.
    if (!mainBus_->bypass) mainBus_->RunChain(channels, frames);
    AddInto(output, main, count);
}

void AudioBusManager::Lock() {
    Mutex_Lock(&BusMutex());
}
void AudioBusManager::Unlock() {
    Mutex_Unlock(&BusMutex());
}

AudioBusManager* AudioBusManager_Get() {
    return g_Manager.load();
}

void AudioBusManager_Create() {
    if (g_Manager.load() != nullptr) return;
    auto* manager = new AudioBusManager;
    // The registry is complete before it is stored, so a reader sees either null or a usable one.
    BusLock hold;
    g_Manager.store(manager);
}

void AudioBusManager_Destroy() {
    BusLock hold;
    // With the pointer cleared, buses the collector frees later find no registry and skip
    // RemoveBus.
    AudioBusManager* manager = g_Manager.exchange(nullptr);
    if (manager == nullptr) return;
    manager->ForgetAll();
    delete manager;
}

AudioBus* AudioBus_OfEmitter(const CEmitter* emitter) {
    AudioBusManager* manager = AudioBusManager_Get();
    if (emitter == nullptr || manager == nullptr) return nullptr;
    return emitter->bus != nullptr ? emitter->bus : manager->MainBus();
}
