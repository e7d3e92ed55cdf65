#include "host/audio_output.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "host/audio_sdl.h"

struct HostAudioOutput {
    bool manual = false;
    SDL_AudioDeviceID device = 0;
    HostAudioRender render = nullptr;
    void* user = nullptr;
    HostAudioFormat format;
    std::atomic<bool> started{false};
    std::atomic<bool> lost{false};
};

namespace {

// The manual stream's switch and the one stream it may have open. The lock is held while
// the manual stream renders, so closing waits for a render in progress.
struct ManualOutput {
    std::mutex lock;
    bool on = false;
    HostAudioFormat format;
    HostAudioOutput* open = nullptr;
};

ManualOutput& Manual() {
    static ManualOutput manual;
    return manual;
}

int32_t FrameBytes(const HostAudioFormat& format) {
    return HostAudio_SampleBytes(format.sample) * format.channels;
}

// Fills a block with the layout's silence, then lets the render function write into it.
void RenderInto(HostAudioOutput* output, uint8_t* out, int32_t frames) {
    const int32_t bytes = frames * FrameBytes(output->format);
    std::memset(out, output->format.sample == HostAudioSample::U8 ? 0x80 : 0, static_cast<size_t>(bytes));
    output->render(output->user, out, frames);
}

void SDLCALL OnSdlAudio(void* user, Uint8* stream, int length) {
    auto* output = static_cast<HostAudioOutput*>(user);
    RenderInto(output, stream, length / FrameBytes(output->format));
}

// The output channel counts whose speaker order the mixer and SDL agree on; for others
// (2.1, 4.1, 6.1, 7.1) SDL converts from the stereo asked for.
bool MixableChannels(int channels) {
    return channels == 1 || channels == 2 || channels == 4 || channels == 6;
}

}  // namespace

HostAudioOutput* HostAudio_OpenOutput(const HostAudioFormat& wanted, HostAudioRender render, void* user,
                                      HostAudioFormat* obtained, std::string* error) {
    ManualOutput& manual = Manual();
    {
        std::lock_guard<std::mutex> hold(manual.lock);
        if (manual.on) {
            if (manual.format.frequency <= 0 || manual.open != nullptr) {
                *error = "no manual output device";
                return nullptr;
            }
            auto* output = new HostAudioOutput;
            output->manual = true;
            output->render = render;
            output->user = user;
            output->format = manual.format;
            manual.open = output;
            *obtained = manual.format;
            return output;
        }
    }
    if (!HostAudioSdl_Start(error)) return nullptr;
    auto* output = new HostAudioOutput;
    output->render = render;
    output->user = user;
    output->device = HostAudioSdl_Open(nullptr, false, wanted, OnSdlAudio, output, MixableChannels,
                                       &output->format, error);
    if (output->device == 0) {
        delete output;
        HostAudioSdl_Stop();
        return nullptr;
    }
    *obtained = output->format;
    return output;
}

void HostAudio_StartOutput(HostAudioOutput* output) {
    if (output == nullptr) return;
    output->started = true;
    if (!output->manual) SDL_PauseAudioDevice(output->device, 0);
}

void HostAudio_StopOutput(HostAudioOutput* output) {
    if (output == nullptr) return;
    if (output->manual) {
        std::lock_guard<std::mutex> hold(Manual().lock);
        output->started = false;
        return;
    }
    // Pausing under the device lock: once it is held no callback is running.
    SDL_LockAudioDevice(output->device);
    SDL_PauseAudioDevice(output->device, 1);
    output->started = false;
    SDL_UnlockAudioDevice(output->device);
}

void HostAudio_CloseOutput(HostAudioOutput* output) {
    if (output == nullptr) return;
    if (output->manual) {
        ManualOutput& manual = Manual();
        std::lock_guard<std::mutex> hold(manual.lock);
        if (manual.open == output) manual.open = nullptr;
    } else {
        SDL_CloseAudioDevice(output->device);
        HostAudioSdl_Stop();
    }
    delete output;
}

bool HostAudio_OutputLost(HostAudioOutput* output) {
    if (output == nullptr) return false;
    if (output->manual) return output->lost.load();
    // A device that went away is reported as stopped; a paused one never is.
    return output->started.load() && SDL_GetAudioDeviceStatus(output->device) == SDL_AUDIO_STOPPED;
}

void HostAudio_UseManualOutput(bool on, const HostAudioFormat& format) {
    ManualOutput& manual = Manual();
    std::lock_guard<std::mutex> hold(manual.lock);
    manual.on = on;
    manual.format = format;
}

int32_t HostAudio_ManualRender(int32_t frames, std::vector<uint8_t>* out) {
    ManualOutput& manual = Manual();
    std::lock_guard<std::mutex> hold(manual.lock);
    HostAudioOutput* output = manual.open;
    if (output == nullptr || !output->started.load() || frames <= 0) return 0;
    out->assign(static_cast<size_t>(frames) * static_cast<size_t>(FrameBytes(output->format)), 0);
    RenderInto(output, out->data(), frames);
    return frames;
}

void HostAudio_ManualSetLost(bool lost) {
    ManualOutput& manual = Manual();
    std::lock_guard<std::mutex> hold(manual.lock);
    if (manual.open != nullptr) manual.open->lost = lost;
}
