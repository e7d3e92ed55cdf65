// Routing of source channels to output channels, with gains ramped across a block.
#include <algorithm>
#include <cmath>

#include "sound/mixer.h"

// Mono reaches each output at full weight, leaving placement to the gains the caller passes; a
// source with neither one nor two channels is silent.
float Mixer_ChannelGain(int32_t sourceChannels, int32_t outputChannels, int32_t s, int32_t k) {
    if (sourceChannels == 1) return 1.0f;
    if (sourceChannels != 2) return 0.0f;
    const bool left = s == 0;
    switch (outputChannels) {
        case 1:
            // Half of each side keeps a signal that is equal in both at its own level: 0.5 + 0.5 =
            // 1.
            return 0.5f;
        case 2:
            return s == k ? 1.0f : 0.0f;
        case 4:
            // Even outputs take the left channel and odd ones the right, so s = 0 reaches k = 0
            // and 2.
            return (k % 2 == 0) == left ? 1.0f : 0.0f;
        case 6:
            if (k == 2 || k == 3) return 0.5f;
            return (left ? (k == 0 || k == 4) : (k == 1 || k == 5)) ? 1.0f : 0.0f;
        case 8: {
            static constexpr float kLeft[8] = {1.0f, 0.0f, 0.707f, 0.0f, 0.5f, 0.0f, 1.0f, 0.0f};
            static constexpr float kRight[8] = {0.0f, 1.0f, 0.707f, 0.0f, 0.0f, 0.5f, 0.0f, 1.0f};
            return left ? kLeft[k & 7] : kRight[k & 7];
        }
        default:
            return 0.0f;
    }
}

namespace {

// Adds one source channel into every output channel whose gain is constant over the whole
// block, in one pass over the frames.
void AddConstant(const float* in, int32_t sourceChannels, float* out, int32_t outputChannels,
                 const float* gains, int32_t count) {
    if (outputChannels == 2) {
        const float left = gains[0];
        const float right = gains[1];
        for (int32_t i = 0; i < count; ++i) {
            const float sample = in[i * sourceChannels];
            out[2 * i] += left * sample;
            out[2 * i + 1] += right * sample;
        }
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        const float sample = in[i * sourceChannels];
        for (int32_t k = 0; k < outputChannels; ++k) out[i * outputChannels + k] += gains[k] * sample;
    }
}

}  // namespace

void Mixer_MixChannelsRamped(int32_t sourceChannels, const float* source, int32_t outputChannels,
                             float* destination, const float* previous, const float* next, int32_t rampLength,
                             int32_t first, int32_t count) {
    // A zero ramp length makes delta 0 below, so the previous gains hold for the whole block.
    const float inverse = rampLength > 0 ? 1.0f / static_cast<float>(rampLength) : 0.0f;
    float* out = destination + static_cast<ptrdiff_t>(first) * outputChannels;
    for (int32_t s = 0; s < sourceChannels; ++s) {
        const float* in = source + s;
        // Output channels whose gain holds over the block are summed together afterwards.
        float constant[kMaxOutputChannels] = {};
        bool anyConstant = false;
        for (int32_t k = 0; k < outputChannels; ++k) {
            const float g0 = Mixer_ChannelGain(sourceChannels, outputChannels, s, k);
            // With g0 0.5, previous 0.2, next 0.6 and a ramp of 4, g starts at 0.1 and delta is
            // 0.05: the frames get 0.1, 0.15, 0.2 and 0.25, and 0.3 applies from the fifth.
            float g = g0 * previous[k];
            const float delta = (g0 * next[k] - g) * inverse;
            if (std::fabs(delta) <= 1.1920929e-7f) {
                // A gain this small leaves the block out for this pair.
                if (std::fabs(g) > 0.001f) {
                    constant[k] = g;
                    anyConstant = true;
                }
                continue;
            }
            // If the source ran out inside the ramp, count is the shorter and the steady loop
            // below has nothing left to do.
            const int32_t ramped = std::min(count, rampLength);
            int32_t i = 0;
            for (; i < ramped; ++i) {
                out[i * outputChannels + k] += g * in[i * sourceChannels];
                g += delta;
            }
            // Setting the target directly drops the rounding error gathered by repeated addition.
            if (ramped == rampLength) g = g0 * next[k];
            if (std::fabs(g) <= 0.001f) continue;
            for (; i < count; ++i) out[i * outputChannels + k] += g * in[i * sourceChannels];
        }
        // Ramped and inaudible outputs hold 0 in constant, so this pass does not add the source to
        // them a second time.
        if (anyConstant) AddConstant(in, sourceChannels, out, outputChannels, constant, count);
    }
}
