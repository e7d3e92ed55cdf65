// The delay and the second-order high- and low-pass filters.
#include <algorithm>
#include <cmath>

#include "sound/audio_effects.h"
#include "sound/audio_main.h"

namespace {

// The index goes straight into the descriptor table, so callers must check it first.
float Clamped(int32_t type, uint64_t index, float value) {
    return AudioEffect_ClampParam(AudioEffect_Descriptors(type)[index], value);
}

// Wraps a possibly negative frame index into the line.
uint64_t Wrap(int64_t index, uint64_t frames) {
    // The % operator keeps the sign of the dividend: in a line of 5 frames, index -1 stays -1 and
    // must become 4.
    const auto n = static_cast<int64_t>(frames);
    index %= n;
    return static_cast<uint64_t>(index < 0 ? index + n : index);
}

}  // namespace

void DelayLine::Resize(uint64_t channels, uint64_t frames) {
    // Positions are allocated only while there are none, so a later resize keeps the existing
    // ones.
    if (positions_.empty()) positions_.Allocate(std::max<uint64_t>(channels, 1), "Files/Sound/Effects/Delay", __LINE__);
    AudioBuffer::Resize(channels, frames);
}

DelayEffect::DelayEffect(std::span<const float> params)
    : time_(params[1]),
      feedback_(params[2]),
      mix_(params[3]),
      sampleRate_(static_cast<float>(Audio_GetOutputRate())) {
    SetBypass(params[0]);
    // The line holds five seconds plus one frame, 240001 frames at 48000 Hz.
    line_.Resize(static_cast<uint64_t>(Audio_GetOutputChannels()),
                 static_cast<uint64_t>(sampleRate_ * 5.0f + 1.0f));
}

void DelayEffect::Process(float* samples, uint64_t channels, uint64_t frames) {
    const uint64_t lineFrames = line_.Frames();
    for (uint64_t f = 0; f < frames; ++f) {
        // The ramps advance once a frame, outside the channel loop, so all channels share the same
        // values.
        const float t = time_.Next();
        const float fb = feedback_.Next();
        float m = mix_.Next();
        // Bypass only mutes the wet part. The line keeps filling, so it holds recent sound when
        // the effect is switched back on.
        if (bypass_) m = 0.0f;
        const float d = sampleRate_ * t;
        const auto whole = static_cast<int64_t>(d);
        const float fraction = d - static_cast<float>(whole);
        float* frame = samples + f * channels;
        // A device opened with more channels than the line has leaves the extra ones dry.
        const uint64_t used = std::min(channels, line_.Channels());
        for (uint64_t c = 0; c < used; ++c) {
            // A reference, so the advance below is kept for the next frame.
            uint64_t& p = line_.Position(c);
            const int64_t back = static_cast<int64_t>(p) - whole;
            const float a = line_.Get(c, Wrap(back, lineFrames));
            const float b = line_.Get(c, Wrap(back - 1, lineFrames));
            p = (p + 1) % lineFrames;
            // Blends two neighbouring frames for delays between whole frames: d = 100.25 takes
            // 0.75 of a and 0.25 of b, which is one frame older.
            const float y = a + (b - a) * fraction;
            // Must run before frame[c] is overwritten, since the line stores the dry input plus
            // feedback.
            line_.Set(c, p, fb * y + frame[c]);
            frame[c] = (1.0f - m) * frame[c] + m * y;
        }
    }
}

void DelayEffect::SetParam(uint64_t index, float value) {
    if (index == 0) SetBypass(value);
    // Keeps indexes without a ramp away from the descriptor lookup.
    if (index == 0 || index > 3) return;
    value = Clamped(kEffectDelay, index, value);
    if (index == 1) time_.SetTarget(value);
    if (index == 2) feedback_.SetTarget(value);
    if (index == 3) mix_.SetTarget(value);
}

// highPass_ is set in the initializer because each SetParam call below recomputes the coefficients
// from it.
Biquad::Biquad(std::span<const float> params, bool highPass) : highPass_(highPass) {
    SetBypass(params[0]);
    SetParam(1, params[1]);
    SetParam(2, params[2]);
}

// Every coefficient is divided by a0 here, so Process needs no division per sample. At 0 Hz the
// low-pass has gain 1, while the high-pass b terms sum to 0 and remove a constant level.
void Biquad::UpdateCoefficients() {
    const float w0 = 6.2831855f * cutoff_ / static_cast<float>(Audio_GetOutputRate());
    const float c = std::cos(w0);
    const float alpha = std::sin(w0) / (2.0f * q_);
    const float a0 = 1.0f + alpha;
    if (highPass_) {
        b0_ = b2_ = (1.0f + c) * 0.5f / a0;
        b1_ = -(1.0f + c) / a0;
    } else {
        b0_ = b2_ = (1.0f - c) * 0.5f / a0;
        b1_ = (1.0f - c) / a0;
    }
    a1_ = -2.0f * c / a0;
    a2_ = (1.0f - alpha) / a0;
}

void Biquad::Process(float* samples, uint64_t channels, uint64_t frames) {
    const uint64_t used = std::min<uint64_t>(channels, kEffectMaxChannels);
    for (uint64_t f = 0; f < frames; ++f) {
        float* frame = samples + f * channels;
        for (uint64_t c = 0; c < used; ++c) {
            const float x = frame[c];
            const float y = b0_ * x + b1_ * x1_[c] + b2_ * x2_[c] - a1_ * y1_[c] - a2_ * y2_[c];
            // The older slot is filled first; the other order would lose the previous sample.
            x2_[c] = x1_[c];
            x1_[c] = x;
            y2_[c] = y1_[c];
            y1_[c] = y;
            // The filter also runs while bypassed, so its history matches the signal when bypass
            // ends.
            if (!bypass_) frame[c] = y;
        }
    }
}

void Biquad::SetParam(uint64_t index, float value) {
    if (index == 0) SetBypass(value);
    if (index == 1) {
        const float top = std::min(20000.0f, static_cast<float>(Audio_GetOutputRate()) / 2.0f);
        // The negated comparison is also true for NaN, which becomes 10 instead of spreading into
        // the coefficients. The upper bound is half the output rate when that is below 20000:
        // 11025 at 22050 Hz.
        cutoff_ = !(value >= 10.0f) ? 10.0f : std::min(value, top);
        UpdateCoefficients();
    }
    if (index == 2) {
        q_ = !(value >= 1.0f) ? 1.0f : std::min(value, 100.0f);
        UpdateCoefficients();
    }
}
