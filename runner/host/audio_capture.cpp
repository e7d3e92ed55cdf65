/*
 * Opens, starts, stops and closes recording streams, which come either from an SDL device or from
 * a single manual stream that is fed by hand. Both kinds share one struct and deliver through the
 * same packet function, so a caller cannot tell them apart by how data arrives. An SDL stream
 * holds one HostAudioSdl_Start from open to close, and each path that gives it up calls
 * HostAudioSdl_Stop. The manual state is shared between threads under one mutex.
 */
#include "host/audio_capture.h"

#include <atomic>
#include <mutex>

#include "host/audio_sdl.h"

struct HostAudioCapture {
    bool manual = false;
    SDL_AudioDeviceID device = 0;
    HostAudioPacket packet = nullptr;
    void* user = nullptr;
    HostAudioFormat format;
    // Atomic because HostAudio_StartCapture sets it without the manual lock while a push on
    // another thread may be reading it.
    std::atomic<bool> started{false};
};

namespace {

// The manual devices' switch, names and format, and the one stream open on them. The lock
// is held while a pushed packet is handed over, so closing waits for it.
struct ManualCapture {
    std::mutex lock;
    bool on = false;
    std::vector<std::string> names;
    HostAudioFormat format;
    // Not owned: whoever opened the stream frees it with HostAudio_CloseCapture, which clears this
    // pointer.
    HostAudioCapture* open = nullptr;
};

ManualCapture& Manual() {
    static ManualCapture manual;
    return manual;
}

void SDLCALL OnSdlCapture(void* user, Uint8* stream, int length) {
    auto* capture = static_cast<HostAudioCapture*>(user);
    // SDL counts bytes and the packet function counts frames. With 2-byte samples in stereo a
    // frame is 4 bytes, so 4096 bytes are 1024 frames.
    const int frameBytes = HostAudio_SampleBytes(capture->format.sample) * capture->format.channels;
    capture->packet(capture->user, stream, length / frameBytes);
}

// Capture is converted for one or two channels; SDL folds anything wider.
bool CaptureChannels(int channels) {
    return channels == 1 || channels == 2;
}

}  // namespace

std::vector<std::string> HostAudio_CaptureDeviceNames() {
    {
        // The inner block releases the lock before SDL is started and asked for its devices, so a
        // push need not wait for that.
        ManualCapture& manual = Manual();
        std::lock_guard<std::mutex> hold(manual.lock);
        if (manual.on) return manual.names;
    }
    std::vector<std::string> names;
    std::string error;
    if (!HostAudioSdl_Start(&error)) return names;
    const int count = SDL_GetNumAudioDevices(1);
    for (int i = 0; i < count; ++i) {
        // SDL gives null for a name it cannot supply; that device is left out, so the list may be
        // shorter than count.
        if (const char* name = SDL_GetAudioDeviceName(i, 1)) names.emplace_back(name);
    }
    HostAudioSdl_Stop();
    return names;
}

HostAudioCapture* HostAudio_OpenCapture(const std::string& name, const HostAudioFormat& wanted,
                                        HostAudioPacket packet, void* user, HostAudioFormat* obtained,
                                        std::string* error) {
    ManualCapture& manual = Manual();
    {
        std::lock_guard<std::mutex> hold(manual.lock);
        // In manual mode the name and wanted format are ignored, and a second open fails until the
        // first stream is closed.
        if (manual.on) {
            if (manual.open != nullptr) {
                *error = "the manual capture device is in use";
                return nullptr;
            }
            auto* capture = new HostAudioCapture;
            capture->manual = true;
            capture->packet = packet;
            capture->user = user;
            // The stream takes its own copy, so a later HostAudio_UseManualCapture does not change
            // the format of a stream already open.
            capture->format = manual.format;
            manual.open = capture;
            *obtained = manual.format;
            return capture;
        }
    }
    if (!HostAudioSdl_Start(error)) return nullptr;
    auto* capture = new HostAudioCapture;
    capture->packet = packet;
    capture->user = user;
    // The struct has to exist before the device, since SDL keeps its address for the callback. The
    // callback needs the format filled in here, which is in place by the time the paused device is
    // started.
    capture->device = HostAudioSdl_Open(name.c_str(), true, wanted, OnSdlCapture, capture, CaptureChannels,
                                        &capture->format, error);
    if (capture->device == 0) {
        delete capture;
        // Balances the start above; on success that is left to HostAudio_CloseCapture.
        HostAudioSdl_Stop();
        return nullptr;
    }
    *obtained = capture->format;
    return capture;
}

void HostAudio_StartCapture(HostAudioCapture* capture) {
    if (capture == nullptr) return;
    capture->started = true;
    if (!capture->manual) SDL_PauseAudioDevice(capture->device, 0);
}

void HostAudio_StopCapture(HostAudioCapture* capture) {
    if (capture == nullptr) return;
    if (capture->manual) {
        // A push holds this lock during its packet call, so taking it waits for that call to end.
        // For the same reason a manual stream must not be stopped or closed from its own packet
        // function.
        std::lock_guard<std::mutex> hold(Manual().lock);
        capture->started = false;
        return;
    }
    // Locking the device waits for a running callback and holds off the next one until the pause
    // is in place.
    SDL_LockAudioDevice(capture->device);
    SDL_PauseAudioDevice(capture->device, 1);
    capture->started = false;
    SDL_UnlockAudioDevice(capture->device);
}

void HostAudio_CloseCapture(HostAudioCapture* capture) {
    if (capture == nullptr) return;
    if (capture->manual) {
        ManualCapture& manual = Manual();
        std::lock_guard<std::mutex> hold(manual.lock);
        if (manual.open == capture) manual.open = nullptr;
    } else {
        // Closing ends the callbacks, so it must come before the delete below, which frees the
        // struct they use.
        SDL_CloseAudioDevice(capture->device);
        HostAudioSdl_Stop();
    }
    delete capture;
}

void HostAudio_UseManualCapture(bool on, const std::vector<std::string>& names,
                                const HostAudioFormat& format) {
    ManualCapture& manual = Manual();
    std::lock_guard<std::mutex> hold(manual.lock);
    // An open manual stream is left alone: even after switching off it can be pushed to until it
    // is closed, because a push looks at open and not at on.
    manual.on = on;
    manual.names = names;
    manual.format = format;
}

bool HostAudio_ManualCapturePush(const void* data, int32_t frames) {
    ManualCapture& manual = Manual();
    std::lock_guard<std::mutex> hold(manual.lock);
    HostAudioCapture* capture = manual.open;
    if (capture == nullptr || !capture->started.load() || frames <= 0) return false;
    // The data is passed on as it is, without conversion or copy, so it must already be in the
    // stream's format and hold that many whole frames.
    capture->packet(capture->user, static_cast<const uint8_t*>(data), frames);
    return true;
}
