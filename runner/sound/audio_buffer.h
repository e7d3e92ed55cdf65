// An interleaved block of float samples that keeps its storage between blocks.
#pragma once

#include <cstdint>
#include <memory>

class AudioBuffer {
public:
    virtual ~AudioBuffer() = default;
    // Sets the shape (each count raised to at least 1) and clears every sample; the storage
    // is reallocated only when a capacity is exceeded.
    virtual void Resize(uint64_t channels, uint64_t frames);
    // The sample of a channel in a frame; 0.0 outside the buffer.
    float Get(uint64_t channel, uint64_t frame) const;
    // Stores a sample; positions outside the buffer are ignored.
    void Set(uint64_t channel, uint64_t frame, float value);

    float* Samples() { return samples_.get(); }
    uint64_t Channels() const { return channels_; }
    uint64_t Frames() const { return frames_; }

private:
    std::unique_ptr<float[]> samples_;
    uint64_t capacityChannels_ = 0;
    uint64_t capacityFrames_ = 0;
    uint64_t channels_ = 0;
    uint64_t frames_ = 0;
};
