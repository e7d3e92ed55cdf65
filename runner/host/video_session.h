// A media session that plays one video file: the host's decoder behind the video player.
// The session decodes on threads of its own and reports to its listener from there: the
// session events the player's state follows, and every decoded video frame as packed
// YUY2 rows (Y0 U Y1 V per pixel pair, `stride` bytes from one row to the next). Decoded
// audio waits in the session until the main thread takes it for the mixer.
//
// Without a decoder (the runner built without FFmpeg) HostVideo_CreateSession gives null
// and every video_open fails cleanly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Session events, numbered as the player's event handler expects them.
constexpr int32_t HOST_VIDEO_EVENT_ERROR = 1;
constexpr int32_t HOST_VIDEO_EVENT_STARTED = 103;
constexpr int32_t HOST_VIDEO_EVENT_PAUSED = 104;
constexpr int32_t HOST_VIDEO_EVENT_STOPPED = 105;
constexpr int32_t HOST_VIDEO_EVENT_CLOSED = 106;
constexpr int32_t HOST_VIDEO_EVENT_CAPABILITIES = 110;
constexpr int32_t HOST_VIDEO_EVENT_END_OF_PRESENTATION = 211;
constexpr int32_t HOST_VIDEO_EVENT_SINK_INVALIDATED = 312;
// Capability bit of the CAPABILITIES event: the session can seek.
constexpr uint32_t HOST_VIDEO_CAN_SEEK = 0x2;

// Status codes: 0 success, negative failures.
constexpr int32_t HOST_VIDEO_OK = 0;
constexpr int32_t HOST_VIDEO_E_FAIL = static_cast<int32_t>(0x80004005u);
constexpr int32_t HOST_VIDEO_E_NOT_FOUND = static_cast<int32_t>(0x80070002u);
constexpr int32_t HOST_VIDEO_E_UNSUPPORTED = static_cast<int32_t>(0xC00D36C4u);

// What the session found in the file when it opened.
struct HostVideoStreams {
    int32_t frameWidth = 0;  // 0 when there is no video stream
    int32_t frameHeight = 0;
    int32_t stride = 0;    // bytes per YUY2 row handed to OnFrame
    int64_t duration = 0;  // 100-nanosecond units; 0 when unknown
    bool hasAudio = false;
    int32_t audioRate = 0;  // samples per second of the decoded audio (stereo, 16-bit)
};

// Receives what the session reports, on the session's own threads.
class HostVideoListener {
public:
    virtual ~HostVideoListener() = default;
    // One session event with its status (negative: failed) and value (CAPABILITIES bits).
    virtual void OnSessionEvent(int32_t type, int32_t status, uint32_t value) = 0;
    // One decoded frame: count bytes of YUY2 rows.
    virtual void OnFrame(const uint8_t* sample, size_t count) = 0;
};

class HostVideoSession {
public:
    virtual ~HostVideoSession() = default;
    // Opens the file or URL and prepares its streams; a status.
    virtual int32_t Open(const std::string& path, HostVideoStreams* streams) = 0;
    // Starts or resumes where it is (STARTED follows).
    virtual int32_t Start() = 0;
    // Starts from a position in 100-nanosecond units (STARTED follows).
    virtual int32_t StartAt(uint64_t position) = 0;
    // Pauses (PAUSED follows).
    virtual int32_t Pause() = 0;
    // Ends playback and releases the decoder (CLOSED follows); no frames after it.
    virtual int32_t Close() = 0;
    // The presentation clock in 100-nanosecond units; false when there is none.
    virtual bool GetTime(int64_t* time) = 0;
    // Takes the decoded audio waiting (interleaved stereo 16-bit samples) into out.
    virtual void TakeAudio(std::vector<int16_t>* out) = 0;
};

// A new session that reports to the listener, or null when no decoder is available.
std::unique_ptr<HostVideoSession> HostVideo_CreateSession(HostVideoListener* listener);
// True when this build has a decoder.
bool HostVideo_HasDecoder();

// Test seam: a factory used instead of the decoder's (an empty function restores it).
using HostVideoFactory = std::function<std::unique_ptr<HostVideoSession>(HostVideoListener* listener)>;
void HostVideo_SetFactory(HostVideoFactory factory);
