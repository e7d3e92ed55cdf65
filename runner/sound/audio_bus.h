// The audio bus registry: the main bus that every source mixes into unless routed to
// another bus, the created buses, the mixer's scratch buffer and the bus mutex
// "Audio Mixer Mutex", which is always taken before the context mutex "ALC".
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sound/audio_buffer.h"

// One bus: its block of mixed signal.
struct AudioBus {
    AudioBuffer buffer;
};

class AudioBusManager {
public:
    AudioBusManager();
    AudioBus* MainBus() { return mainBus_.get(); }
    AudioBuffer& MixBuffer() { return mixBuffer_; }
    // The mix buffer becomes (source channels, frames), every bus buffer (output channels,
    // frames); all are cleared.
    void ResizeBuffers(uint64_t sourceChannels, uint64_t outputChannels, uint64_t frames);
    // Sums the created buses into the main bus and the main bus into `output`.
    void ProcessBuses(float* output, uint64_t channels, uint64_t frames);

    // The bus mutex (created with the process).
    static void Lock();
    static void Unlock();

private:
    std::unique_ptr<AudioBus> mainBus_;
    std::vector<AudioBus*> buses_;  // created buses; null slots are free
    AudioBuffer mixBuffer_;
};

// The registry of the running audio engine, null outside Audio_Init .. Audio_Shutdown.
AudioBusManager* AudioBusManager_Get();
// Creates the registry (nothing when it exists) and destroys it, under the bus mutex.
void AudioBusManager_Create();
void AudioBusManager_Destroy();
