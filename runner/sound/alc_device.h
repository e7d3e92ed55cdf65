// Output and capture devices of the audio layer. Every output device runs the mixer on one
// thread: the system output on the host audio stream's thread (SDL audio), the null device
// on a clock-paced thread of its own that mixes and discards 1,600-frame blocks, so sources
// still advance and stop when no sound device works; that thread sleeps while no source
// plays and wakes when one starts. Capture devices record through the
// host into a ring buffer of 16-bit mono samples at 16,000 Hz.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ring_buffer.h"
#include "platform/thread.h"
#include "sound/al_enums.h"
#include "sound/al_objects.h"

struct HostAudioOutput;
struct HostAudioCapture;

constexpr int kPanningEntries = 512;

struct ALCdevice_struct {
    int32_t format = AL_FORMAT_STEREO16;
    int32_t frequency = 48000;
    int32_t updateSize = 1600;  // the null device's block in frames
    uint32_t listenerMask = 1;
    int32_t outputChannels = 2;
    int32_t speakerOrder[kMaxOutputChannels] = {};  // output channel -> SpeakerChannel
    float panningTable[kPanningEntries][kMaxOutputChannels] = {};
    ThreadRecord thread;               // the null mixing thread (its "TermMutex" guards stop)
    uint8_t* mixBuffer = nullptr;      // the null device's output block
    RingBuffer* ringBuffer = nullptr;  // a capture device's samples

    ALCdevice_struct();
    // Stops and waits for the device's thread, frees its buffers.
    virtual ~ALCdevice_struct();
    ALCdevice_struct(const ALCdevice_struct&) = delete;
    ALCdevice_struct& operator=(const ALCdevice_struct&) = delete;

    virtual void Open(const char* /*name*/) {}
    virtual void StopOutput() {}
    virtual void StartOutput() {}
    virtual void StartThread() {}
    // Asks the mixing thread to stop after its current block.
    virtual void StopThread();
    virtual void CaptureOpen(int32_t /*rate*/, int32_t /*bytes*/) {}
    virtual void CaptureClose() {}
    virtual void CaptureStart() {}
    virtual void CaptureStop() {}
    // Copies up to `samples` 16-bit samples; the bytes copied.
    virtual int32_t CaptureRead(void* /*destination*/, int32_t /*samples*/) { return 0; }
    // The 16-bit samples waiting.
    virtual int32_t CaptureAvailable() { return 0; }
    // Falls back to null mixing when the system device went away (own addition).
    virtual void CheckLost() {}

    // Starts "ALCdevice_null thread" mixing this device's blocks paced by the clock.
    void StartNullMixing();
};

// Mixes and discards blocks paced by the clock: the null device, and an output device
// whose system device went away.
class ALCdevice_null : public ALCdevice_struct {
public:
    void StartThread() override { StartNullMixing(); }
};

// The system's default output through the host audio stream.
class ALCdevice_sdl : public ALCdevice_struct {
public:
    ~ALCdevice_sdl() override;
    // Opens the stream and takes its format; on failure the last error is AL_INVALID_VALUE.
    void Open(const char* name) override;
    void StartThread() override;
    void StopThread() override;
    void CheckLost() override;

private:
    HostAudioOutput* output_ = nullptr;
    std::atomic<bool> fellBack_{false};
};

// A recording device: 16-bit mono at 16,000 Hz into a ring of two seconds.
class ALCdevice_capture : public ALCdevice_struct {
public:
    explicit ALCdevice_capture(std::string name) : name_(std::move(name)) {}
    ~ALCdevice_capture() override;
    void CaptureOpen(int32_t rate, int32_t bytes) override;
    void CaptureClose() override;
    void CaptureStart() override { capturing_ = true; }
    void CaptureStop() override { capturing_ = false; }
    int32_t CaptureRead(void* destination, int32_t samples) override;
    int32_t CaptureAvailable() override;
    bool IsOpen() const { return capture_ != nullptr; }

    // The host's packet: converted and written to the ring (silence while not capturing).
    void OnPacket(const uint8_t* data, int32_t frames);

private:
    std::string name_;
    HostAudioCapture* capture_ = nullptr;
    int32_t captureRate_ = 16000;
    int32_t channels_ = 0;
    int32_t bitsPerSample_ = 0;
    std::atomic<bool> capturing_{false};
};

// A source began playing: wakes every null mixing thread sleeping for want of a voice.
void Device_VoiceStarted();
// The device format of a host stream layout: sample kind by channel count.
int32_t Device_FormatFor(int32_t bytesPerSample, bool isFloat, int32_t channels);
// Rebuilds the list of capture device names (each ended by a zero byte, the list by an
// empty name) and returns it.
const char* Capture_EnumerateDevices();
// Deletes every capture device record (shutdown).
void Capture_ReleaseAll();
