/*
 * Sizes, clears and addresses one interleaved block: a sample sits at channel + frame * channels_,
 * so with 2 channels, channel 1 of frame 3 is element 7.
 */
#include "sound/audio_buffer.h"

#include <algorithm>

void AudioBuffer::Resize(uint64_t channels, uint64_t frames) {
    channels = std::max<uint64_t>(channels, 1);
    frames = std::max<uint64_t>(frames, 1);
    if (capacityChannels_ < channels || capacityFrames_ < frames) {
        // Zeroed before allocating, so a failed allocation leaves an empty shape in which Get and
        // Set reject every position.
        capacityChannels_ = capacityFrames_ = channels_ = frames_ = 0;
        if (!samples_.Allocate(channels * frames, "Files/Sound/Audio_Bus", __LINE__)) return;  // stays empty
        capacityChannels_ = channels;
        capacityFrames_ = frames;
    }
    channels_ = channels;
    frames_ = frames;
    std::fill(samples_.data(), samples_.data() + channels * frames, 0.0f);
}

float AudioBuffer::Get(uint64_t channel, uint64_t frame) const {
    if (channel >= channels_ || frame >= frames_) return 0.0f;
    return samples_[channel + frame * channels_];
}

void AudioBuffer::Set(uint64_t channel, uint64_t frame, float value) {
    if (channel >= channels_ || frame >= frames_) return;
    samples_[channel + frame * channels_] = value;
}
