#include "sound/audio_bus.h"

#include <atomic>

#include "platform/mutex.h"

namespace {

Mutex& BusMutex() {
    static Mutex mutex = [] {
        Mutex made;
        Mutex_Init(&made, "Audio Mixer Mutex");
        return made;
    }();
    return mutex;
}

std::atomic<AudioBusManager*> g_Manager{nullptr};

void AddInto(float* to, const float* from, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) to[i] += from[i];
}

}  // namespace

AudioBusManager::AudioBusManager() : mainBus_(std::make_unique<AudioBus>()) {}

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
        if (bus != nullptr) AddInto(main, bus->buffer.Samples(), count);
    }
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
    AudioBusManager::Lock();
    if (g_Manager.load() == nullptr) g_Manager.store(new AudioBusManager);
    AudioBusManager::Unlock();
}

void AudioBusManager_Destroy() {
    AudioBusManager::Lock();
    delete g_Manager.exchange(nullptr);
    AudioBusManager::Unlock();
}
