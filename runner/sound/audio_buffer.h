// An interleaved block of float samples that keeps its storage between blocks, held in the
// engine allocator under "Files/Sound/Audio_Bus".
#pragma once

#include <cstdint>

#include "platform/managed_array.h"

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

    float* Samples() { return samples_.data(); }
    uint64_t Channels() const { return channels_; }
    uint64_t Frames() const { return frames_; }

private:
    ManagedArray<float> samples_;
    uint64_t capacityChannels_ = 0;
    uint64_t capacityFrames_ = 0;
    uint64_t channels_ = 0;
    uint64_t frames_ = 0;
};
