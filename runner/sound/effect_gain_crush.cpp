// The gain and bitcrusher effects.
#include <algorithm>
#include <cmath>

#include "sound/audio_effects.h"

namespace {

float Clamped(int32_t type, uint64_t index, float value) {
    return AudioEffect_ClampParam(AudioEffect_Descriptors(type)[index], value);
}

}  // namespace

void GainEffect::Process(float* samples, uint64_t channels, uint64_t frames) {
    for (uint64_t f = 0; f < frames; ++f) {
        // Taken before the bypass test so that a running ramp goes on while bypassed.
        const float g = gain_.Next();
        if (bypass_) continue;
        float* frame = samples + f * channels;
        for (uint64_t c = 0; c < channels; ++c) frame[c] *= g;
    }
}

void GainEffect::SetParam(uint64_t index, float value) {
    if (index == 0) SetBypass(value);
    if (index == 1) gain_.SetTarget(Clamped(kEffectGain, 1, value));
}

BitcrusherEffect::BitcrusherEffect(std::span<const float> params)
    : gain_(params[1], 720.0f),
      factor_(static_cast<int32_t>(params[2])),
      resolution_(static_cast<int32_t>(params[3])),
      mix_(params[4]) {
    SetBypass(params[0]);
}

void BitcrusherEffect::Process(float* samples, uint64_t channels, uint64_t frames) {
    const uint64_t used = std::min<uint64_t>(channels, kEffectMaxChannels);
    for (uint64_t f = 0; f < frames; ++f) {
        const float g = gain_.Next();
        const float m = mix_.Next();
        // The number of steps on one side of zero: 8 bits give 128.
        const float n = static_cast<float>(int64_t{1} << (resolution_ - 1));
        float* frame = samples + f * channels;
        for (uint64_t c = 0; c < used; ++c) {
            // A new input is taken only when the counter is 0 and is repeated until then; a factor
            // of 4 uses one frame in four.
            if (holdCounter_ == 0) held_[c] = std::clamp(g * frame[c], -1.0f, 1.0f);
            if (bypass_) continue;
            // Signed samples reach one step further below zero than above. With 8 bits, 0.5
            // becomes round(63.5) / 127 = 64 / 127, while -0.5 becomes -64 / 128.
            const float s = held_[c] > 0.0f ? n - 1.0f : n;
            held_[c] = std::round(s * held_[c]) / s;
            frame[c] = (1.0f - m) * frame[c] + m * held_[c];
        }
        // Advances after the channel loop, so all channels take their new sample on the same
        // frame.
        holdCounter_ = (holdCounter_ + 1) % static_cast<uint64_t>(factor_);
    }
}

void BitcrusherEffect::SetParam(uint64_t index, float value) {
    if (index == 0) SetBypass(value);
    if (index == 0 || index > 4) return;
    // Clamping comes before the casts below, which drop any fraction: a factor of 4.9 becomes 4.
    value = Clamped(kEffectBitcrusher, index, value);
    if (index == 1) gain_.SetTarget(value);
    if (index == 2) factor_ = static_cast<int32_t>(value);
    if (index == 3) resolution_ = static_cast<int32_t>(value);
    if (index == 4) mix_.SetTarget(value);
}
