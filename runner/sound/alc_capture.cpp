// Capture devices: the list of recording devices, opening one by name, and its packets
// converted into a ring of 16-bit mono samples.
#include <cstring>
#include <memory>
#include <vector>

#include "code/console.h"
#include "host/audio_capture.h"
#include "sound/al.h"
#include "sound/alc_device.h"
#include "sound/capture_convert.h"

namespace {

// Room for the whole list, terminators included, not for each name.
constexpr size_t kDeviceListBytes = 1024;

// The names of the last enumeration, each ended by a zero byte, the list by an empty name.
char g_DeviceList[kDeviceListBytes] = {};
// Holds just the names that fitted. alcCaptureOpenDevice accepts no others, so an enumeration has
// to come before opening.
std::vector<std::string> g_DeviceNames;
// Every capture device record: closing a device keeps its record; shutdown frees them.
std::vector<std::unique_ptr<ALCdevice_capture>> g_CaptureDevices;

void OnCapturePacket(void* user, const uint8_t* data, int32_t frames) {
    static_cast<ALCdevice_capture*>(user)->OnPacket(data, frames);
}

}  // namespace

// The returned pointer refers to the one shared buffer, which the next call overwrites.
const char* Capture_EnumerateDevices() {
    // Clearing everything also supplies the closing empty name, as the byte after the last
    // terminator is already zero.
    std::memset(g_DeviceList, 0, sizeof g_DeviceList);
    g_DeviceNames.clear();
    size_t used = 0;
    const std::vector<std::string> names = HostAudio_CaptureDeviceNames();
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string name = names[i].substr(0, 1023);
        // The name, its zero byte and the list's closing empty name must fit.
        if (used + name.size() + 2 > kDeviceListBytes) {
            DebugConsole_Printf("out of space for device string %d\n", static_cast<int>(i));
            // Ends the list, so later, shorter names are left out as well. After a 600-byte name
            // used is 601, and a 500-byte one would need 1,103 bytes.
            break;
        }
        std::memcpy(g_DeviceList + used, name.c_str(), name.size() + 1);
        used += name.size() + 1;
        g_DeviceNames.push_back(name);
    }
    return g_DeviceList;
}

// Pointers handed out by alcCaptureOpenDevice are invalid after this.
void Capture_ReleaseAll() {
    g_CaptureDevices.clear();
}

ALCdevice_capture::~ALCdevice_capture() {
    // Runs before the base destructor frees the ring that OnPacket writes to.
    CaptureClose();
}

// On failure capture_ stays null, which IsOpen reports. The host may grant another format than the
// one asked for, so the obtained one is stored for OnPacket to convert from.
void ALCdevice_capture::CaptureOpen(int32_t rate, int32_t bytes) {
    HostAudioFormat wanted;
    wanted.frequency = rate;
    wanted.channels = 1;
    wanted.sample = HostAudioSample::F32;
    HostAudioFormat obtained;
    std::string error;
    capture_ = HostAudio_OpenCapture(name_, wanted, OnCapturePacket, this, &obtained, &error);
    if (capture_ == nullptr) {
        DebugConsole_Printf("capture open failed: %s\n", error.c_str());
        return;
    }
    captureRate_ = obtained.frequency;
    channels_ = obtained.channels;
    bitsPerSample_ = HostAudio_SampleBytes(obtained.sample) * 8;
    // An existing ring is kept. The 32,000 passed by alcCaptureOpenDevice makes 64,000 bytes, or
    // 32,000 samples: two seconds at 16,000 Hz.
    if (ringBuffer == nullptr) ringBuffer = RingBuffer::Create(static_cast<int64_t>(bytes) * 2);
    // Started last, so the first packet finds the format fields and the ring in place.
    HostAudio_StartCapture(capture_);
}

// The ring is left alone, so samples already recorded can still be read after closing.
void ALCdevice_capture::CaptureClose() {
    HostAudio_StopCapture(capture_);
    HostAudio_CloseCapture(capture_);
    capture_ = nullptr;
}

// Takes a count of samples but returns bytes: 160 samples read in full give 320. CaptureAvailable,
// in contrast, counts samples.
int32_t ALCdevice_capture::CaptureRead(void* destination, int32_t samples) {
    if (ringBuffer == nullptr || destination == nullptr || samples <= 0) return 0;
    return static_cast<int32_t>(ringBuffer->Read(destination, static_cast<int64_t>(samples) * 2));
}

int32_t ALCdevice_capture::CaptureAvailable() {
    return ringBuffer != nullptr ? static_cast<int32_t>(ringBuffer->Available() / 2) : 0;
}

void ALCdevice_capture::OnPacket(const uint8_t* data, int32_t frames) {
    int16_t converted[kCaptureMaxOutput];
    bool handled = true;
    // While not capturing the packet is heard as silence.
    const uint8_t* samples = capturing_.load() ? data : nullptr;
    const int32_t count =
        Capture_ConvertPacket(samples, frames, channels_, bitsPerSample_, captureRate_, converted, &handled);
    // A format the converter does not handle drops the packet, and nothing reaches the ring.
    if (!handled) {
        DebugConsole_Printf("Unhandled input format : %d channels, %d bits per sample\n", channels_,
                            bitsPerSample_);
        return;
    }
    if (ringBuffer != nullptr && count > 0) ringBuffer->Write(converted, static_cast<int64_t>(count) * 2);
}

// The requested rate, format and size are ignored; callers get 16-bit mono at kCaptureRate
// whatever they ask for.
ALCdevice_struct* alcCaptureOpenDevice(const char* name, uint32_t /*frequency*/, int32_t /*format*/,
                                       int32_t /*bufferSize*/) {
    const std::string wanted = name != nullptr ? name : "";
    bool found = false;
    for (const std::string& known : g_DeviceNames) found = found || known == wanted;
    if (!found) {
        DebugConsole_Printf("could not find device %s\n", wanted.c_str());
        return nullptr;
    }
    auto device = std::make_unique<ALCdevice_capture>(wanted);
    device->CaptureOpen(kCaptureRate, 32000);
    // The record is not yet in the list, so a failed open frees it here.
    if (!device->IsOpen()) return nullptr;
    g_CaptureDevices.push_back(std::move(device));
    // The list owns the record. Each is allocated separately, so this pointer stays valid when the
    // vector grows.
    return g_CaptureDevices.back().get();
}

void alcCaptureStart(ALCdevice_struct* device) {
    if (device != nullptr) device->CaptureStart();
}

void alcCaptureStop(ALCdevice_struct* device) {
    if (device != nullptr) device->CaptureStop();
}

int32_t alcCaptureSamples(ALCdevice_struct* device, void* destination, int32_t samples) {
    return device != nullptr ? device->CaptureRead(destination, samples) : 0;
}

bool alcCaptureCloseDevice(ALCdevice_struct* device) {
    if (device == nullptr) return true;
    // Capturing is switched off first, so a packet arriving before the stream closes counts as
    // silence.
    device->CaptureStop();
    device->CaptureClose();
    return true;
}
