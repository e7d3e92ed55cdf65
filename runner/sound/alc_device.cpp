// The device base, the null device's clock-paced mixing, and opening and closing output.
#include "sound/alc_device.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "code/console.h"
#include "platform/memory_manager.h"
#include "platform/timing.h"
#include "sound/al.h"
#include "sound/mixer.h"
#include "sound/spatial.h"

namespace {

// A block falling due within this is waited for anyway, so the loop never spins.
constexpr int64_t kShortestNapMicros = 500;

// Voice starts since the runner began: a null mixing thread that found nothing to play
// sleeps until this moves (or it is asked to stop).
struct VoiceWake {
    std::mutex lock;
    std::condition_variable wake;
    uint64_t starts = 0;
};

VoiceWake& Wake() {
    static VoiceWake wake;
    return wake;
}

uint64_t VoiceStarts() {
    VoiceWake& w = Wake();
    std::lock_guard<std::mutex> hold(w.lock);
    return w.starts;
}

// True while a source of the current context is playing: only then is there anything to mix
// or advance (a paused or stopped source does neither).
bool AnyVoicePlaying() {
    ALCcontext* context = alcGetCurrentContext();
    if (context == nullptr) return false;
    MutexGuard hold(&context->mutex);
    for (const ALsource* source = context->sourceHead; source != nullptr; source = source->next) {
        if (source->state == AL_PLAYING) return true;
    }
    return false;
}

// Sleeps until a voice starts after `seen` was read, or the thread is asked to stop.
void WaitForVoice(ThreadRecord* record, uint64_t seen) {
    VoiceWake& w = Wake();
    std::unique_lock<std::mutex> hold(w.lock);
    w.wake.wait(hold, [&] { return w.starts != seen || record->stop.load(); });
}

// Sleeps up to `micros` (real time), ending early when the thread is asked to stop.
void NapFor(ThreadRecord* record, int64_t micros) {
    VoiceWake& w = Wake();
    std::unique_lock<std::mutex> hold(w.lock);
    w.wake.wait_for(hold, std::chrono::microseconds(micros), [&] { return record->stop.load(); });
}

// "ALCdevice_null thread": mixes the blocks that are due by the clock and discards them.
// With no voice playing it sleeps until one starts: a discarded block of silence changes
// nothing, and the clock restarts at the wake so the idle stretch is not mixed afterwards.
// While voices play it wakes once per block, when the block falls due.
int null_mix_loop(ThreadRecord* record) {
    auto* device = static_cast<ALCdevice_struct*>(record->data);
    const int64_t frequency = device->frequency > 0 ? device->frequency : 48000;
    const int64_t block = std::max<int64_t>(1, device->updateSize);
    int64_t t0 = Timing_Time();
    while (!record->stop.load()) {
        const uint64_t seen = VoiceStarts();  // read before the check, so no start is missed
        if (!AnyVoicePlaying()) {
            WaitForVoice(record, seen);
            t0 = Timing_Time();
            continue;
        }
        int64_t due = (Timing_Time() - t0) * frequency / 1000000;
        if (due < block) {
            const int64_t micros = ((block - due) * 1000000 + frequency - 1) / frequency;
            NapFor(record, std::max<int64_t>(micros, kShortestNapMicros));
            continue;
        }
        // One block at a time: the locks are given back between blocks, so the main thread
        // never waits longer than one block even while the loop catches up.
        while (due >= block && !record->stop.load()) {
            Mixer_MixData(device, device->mixBuffer, static_cast<int32_t>(block), true);
            Mixer_AdvanceSources(device, static_cast<int32_t>(block));
            t0 += block * 1000000 / frequency;
            due -= block;
        }
    }
    return 0;
}

}  // namespace

void Device_VoiceStarted() {
    VoiceWake& w = Wake();
    {
        std::lock_guard<std::mutex> hold(w.lock);
        ++w.starts;
    }
    w.wake.notify_all();
}

ALCdevice_struct::ALCdevice_struct() {
    Mutex_Create(&thread.termMutex, "TermMutex");
}

ALCdevice_struct::~ALCdevice_struct() {
    ALCdevice_struct::StopThread();
    Thread_Join(&thread);
    MemoryManager::Free(mixBuffer);
    RingBuffer::Destroy(ringBuffer);
    Mutex_Destroy(&thread.termMutex);
}

void ALCdevice_struct::StopThread() {
    {
        MutexGuard hold(&thread.termMutex);
        thread.stop = true;
    }
    // Taking the wake lock orders the flag before a sleeper's check of it.
    VoiceWake& w = Wake();
    { std::lock_guard<std::mutex> hold(w.lock); }
    w.wake.notify_all();
}

void ALCdevice_struct::StartNullMixing() {
    const int32_t bytes = Format_BytesPerSample(format) * outputChannels * updateSize;
    if (mixBuffer == nullptr) {
        mixBuffer =
            static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(bytes), __FILE__, __LINE__, true));
    }
    Thread_Start(&thread, null_mix_loop, this, "ALCdevice_null thread", ThreadPriority_Normal);
}

int32_t Device_FormatFor(int32_t bytesPerSample, bool isFloat, int32_t channels) {
    static constexpr int32_t kCounts[6] = {1, 2, 4, 6, 7, 8};
    static constexpr int32_t kFloat[6] = {AL_FORMAT_MONO_FLOAT32, AL_FORMAT_STEREO_FLOAT32,
                                          AL_FORMAT_QUAD32,       AL_FORMAT_51CHN32,
                                          AL_FORMAT_61CHN32,      AL_FORMAT_71CHN32};
    static constexpr int32_t k16[6] = {AL_FORMAT_MONO16,  AL_FORMAT_STEREO16, AL_FORMAT_QUAD16,
                                       AL_FORMAT_51CHN16, AL_FORMAT_61CHN16,  AL_FORMAT_71CHN16};
    static constexpr int32_t k8[6] = {AL_FORMAT_MONO8,  AL_FORMAT_STEREO8, AL_FORMAT_QUAD8,
                                      AL_FORMAT_51CHN8, AL_FORMAT_61CHN8,  AL_FORMAT_71CHN8};
    const int32_t* row = isFloat && bytesPerSample == 4    ? kFloat
                         : !isFloat && bytesPerSample == 2 ? k16
                         : !isFloat && bytesPerSample == 1 ? k8
                                                           : nullptr;
    if (row == nullptr) return AL_FORMAT_STEREO_FLOAT32;
    for (int i = 0; i < 6; ++i) {
        if (kCounts[i] == channels) return row[i];
    }
    return row[0];
}

ALCdevice_struct* alcOpenDevice(const char* /*name*/) {
    auto* device = new ALCdevice_sdl;
    alGetError();
    device->Open("null");
    if (alGetError() == AL_NO_ERROR) {
        Device_ReadConfig(device);
        device->StartOutput();
        device->StartThread();
        if (alGetError() == AL_NO_ERROR) return device;
    }
    delete device;
    OutputConsole_Printf("Could not initialize audio output device.  Falling back to use dummy output.\n");
    ALCdevice_struct* fallback = new ALCdevice_null;
    fallback->Open(nullptr);
    Device_ReadConfig(fallback);
    fallback->StartOutput();
    fallback->StartThread();
    return fallback;
}

bool alcCloseDevice(ALCdevice_struct* device) {
    if (device == nullptr) return true;
    device->StopThread();
    device->StopOutput();
    delete device;
    return true;
}

const char* alcGetString(ALCdevice_struct* device, int32_t parameter) {
    switch (parameter) {
        case ALC_DEVICE_SPECIFIER:
            return device != nullptr ? "QBOpenAL Device" : nullptr;
        case ALC_CAPTURE_DEVICE_SPECIFIER:
            if (device == nullptr) return Capture_EnumerateDevices();
            DebugConsole_Printf(
                "QBOpenAl alcGetString currently does not support getting the name of a device\n");
            return nullptr;
        default:
            DebugConsole_Printf("QBOpenAl alcGetIntegerv currently does not support parameter %d\n",
                                parameter);
            return nullptr;
    }
}

void alcGetIntegerv(ALCdevice_struct* device, int32_t parameter, int32_t count, int32_t* destination) {
    if (parameter != ALC_CAPTURE_SAMPLES) {
        DebugConsole_Printf("QBOpenAl alcGetIntegerv currently does not support parameter %d\n", parameter);
        return;
    }
    if (destination != nullptr && count >= 1 && device != nullptr) *destination = device->CaptureAvailable();
}
