// The video's sound: decoded stereo 16-bit audio queued on one source of the audio layer,
// so it plays through the engine's mixer. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

class VideoAudio {
public:
    VideoAudio() = default;
    ~VideoAudio();
    VideoAudio(const VideoAudio&) = delete;
    VideoAudio& operator=(const VideoAudio&) = delete;

    // Queues samples (interleaved stereo) at the rate; the source is made on first use and
    // starts playing once it has sound. False when the audio layer is not running.
    bool Queue(const std::vector<int16_t>& samples, int32_t rate);
    // True once a source exists: its volume can be set and read.
    bool HasStream() const { return source_ != 0; }
    void SetVolume(float volume);
    float GetVolume() const;
    // Pauses or resumes the source with the picture.
    void Pause();
    void Resume();
    // Stops and deletes the source and its buffers.
    void Release();

private:
    // Deletes the buffers the source has finished.
    void Reclaim();

    uint32_t source_ = 0;
    float volume_ = 1.0f;
    bool paused_ = false;
};
