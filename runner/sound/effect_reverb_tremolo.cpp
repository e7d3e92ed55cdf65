// The comb and all-pass reverb, the tremolo and its wavetable oscillator.
#include <algorithm>
#include <array>
#include <cmath>

#include "sound/audio_effects.h"
#include "sound/audio_main.h"

namespace {

// Delay lengths in samples. Each right length is its left one plus 23, so the two sides do not
// echo in step.
constexpr uint64_t kCombLeft[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr uint64_t kCombRight[8] = {1139, 1211, 1300, 1379, 1445, 1514, 1580, 1640};
constexpr uint64_t kAllPassLeft[4] = {556, 441, 341, 225};
constexpr uint64_t kAllPassRight[4] = {579, 464, 364, 248};
constexpr int kLfoEntries = 512;
constexpr int kLfoShapes = 5;

float Clamped(int32_t type, uint64_t index, float value) {
    return AudioEffect_ClampParam(AudioEffect_Descriptors(type)[index], value);
}

// Maps a position x in the cycle, from 0 up to 1, to a level from 0 to 1: falling ramp, rising
// ramp, sine, square and triangle. The sine is shifted by a quarter cycle so that it starts at 0
// and peaks at x = 0.5.
float Shape(int shape, float x) {
    switch (shape) {
        case 0:
            return 1.0f - x;
        case 1:
            return x;
        case 2:
            return (std::sin(6.2831855f * x - 1.5707964f) + 1.0f) * 0.5f;
        case 3:
            return x < 0.5f ? 0.0f : 1.0f;
        default:
            return x < 0.5f ? 2.0f * x : 2.0f - 2.0f * x;
    }
}

// The five waveform tables, built once for the process.
const std::array<std::array<float, kLfoEntries>, kLfoShapes>& LfoTables() {
    // A local static is initialized on the first call, so that call pays for filling the tables.
    static const auto tables = [] {
        std::array<std::array<float, kLfoEntries>, kLfoShapes> made{};
        for (int s = 0; s < kLfoShapes; ++s) {
            for (int j = 0; j < kLfoEntries; ++j) made[s][j] = Shape(s, static_cast<float>(j) / kLfoEntries);
        }
        return made;
    }();
    return tables;
}

// A zeroed comb or all-pass buffer of length floats.
ManagedArray<float> Block(uint64_t length) {
    ManagedArray<float> block;
    block.Allocate(length, "Files/Sound/Effects/Reverb1", __LINE__);
    return block;
}

}  // namespace

// Returns what was written one buffer length ago and writes the input plus a damped echo in its
// place. The slot must be read before it is overwritten.
float Reverb1Effect::Comb::Run(float input) {
    if (buffer.empty()) return 0.0f;  // its block could not be had
    const float out = buffer[index];
    // A one-pole low-pass in the feedback path: a larger damp1 keeps more of the previous value,
    // so high tones fade sooner.
    store = out * damp2 + store * damp1;
    buffer[index] = input + store * feedback;
    index = (index + 1) % buffer.size();
    return out;
}

float Reverb1Effect::AllPass::Run(float input) {
    // The same result as the normal path gives when the delayed sample is 0.
    if (buffer.empty()) return -input;
    const float out = buffer[index];
    buffer[index] = input + out * feedback;
    index = (index + 1) % buffer.size();
    return out - input;
}

Reverb1Effect::Reverb1Effect(std::span<const float> params) : mix_(params[3]) {
    // Each pass adds filters for a left and a right channel, so four passes serve eight channels.
    // Process depends on this order: channel c owns combs 8c to 8c + 7 and all-passes 4c to 4c +
    // 3.
    for (int pass = 0; pass < 4; ++pass) {
        for (const uint64_t* lengths : {kCombLeft, kCombRight}) {
            for (int i = 0; i < 8; ++i) combs_.push_back(Comb{.buffer = Block(lengths[i])});
        }
        for (const uint64_t* lengths : {kAllPassLeft, kAllPassRight}) {
            for (int i = 0; i < 4; ++i)
                allPasses_.push_back(AllPass{.buffer = Block(lengths[i])});
        }
    }
    SetBypass(params[0]);
    // Size and damping are written into the combs themselves, so these calls must follow the loop
    // that creates them.
    SetSize(params[1]);
    SetDamp(params[2]);
}

void Reverb1Effect::SetSize(float size) {
    // Size 0 gives a feedback of 0.7 and size 1 gives 0.98, which is still below 1, so the tail
    // dies away.
    roomFeedback_ = 0.28f * size + 0.7f;
    for (Comb& comb : combs_) comb.feedback = std::clamp(roomFeedback_, 0.0f, 1.0f);
}

void Reverb1Effect::SetDamp(float damp) {
    damping_ = 0.4f * damp;
    for (Comb& comb : combs_) {
        comb.damp1 = std::clamp(damping_, 0.0f, 1.0f);
        // The two weights add up to 1, so damping leaves a steady level unchanged: damp 0.5 gives
        // 0.2 and 0.8.
        comb.damp2 = 1.0f - comb.damp1;
    }
}

void Reverb1Effect::Process(float* samples, uint64_t channels, uint64_t frames) {
    const uint64_t used = std::min<uint64_t>(channels, kEffectMaxChannels);
    for (uint64_t f = 0; f < frames; ++f) {
        float m = mix_.Next();
        // The filters still run with the mix at 0, so the tail follows the input during bypass.
        if (bypass_) m = 0.0f;
        float* frame = samples + f * channels;
        for (uint64_t c = 0; c < used; ++c) {
            const float x = frame[c];
            // Scaled down because eight combs, each building up through feedback, are added
            // together.
            const float s = x * 0.015f;
            float acc = 0.0f;
            // The combs run side by side on the same input; the all-passes then run one after
            // another on their sum.
            for (uint64_t i = 0; i < 8; ++i) acc += combs_[8 * c + i].Run(s);
            for (uint64_t i = 0; i < 4; ++i) acc = allPasses_[4 * c + i].Run(acc);
            frame[c] = (1.0f - m) * x + m * acc;
        }
    }
}

void Reverb1Effect::SetParam(uint64_t index, float value) {
    if (index == 0) SetBypass(value);
    if (index == 0 || index > 3) return;
    value = Clamped(kEffectReverb1, index, value);
    if (index == 1) SetSize(value);
    if (index == 2) SetDamp(value);
    if (index == 3) mix_.SetTarget(value);
}

float WavetableLFO::Next() {
    const auto& table = LfoTables()[static_cast<size_t>(shape_)];
    // Phase 0.25 lands on entry 128. A phase of 1 would give entry 512, which the modulo below
    // turns into entry 0; the same modulo blends entry 511 towards entry 0.
    const float u = std::clamp(phase_, 0.0f, 1.0f) * kLfoEntries;
    const auto j = static_cast<uint32_t>(u);
    const float f = u - static_cast<float>(j);
    const float lo = table[j % kLfoEntries];
    const float hi = table[(j + 1) % kLfoEntries];
    // Moves on after the read, so the first value comes from the starting phase.
    phase_ += increment_;
    while (phase_ >= 1.0f) phase_ -= 1.0f;
    return lo + (hi - lo) * f;
}

void WavetableLFO::SetFrequency(float hertz) {
    frequency_ = std::clamp(hertz, 0.0f, 20.0f);
    // The part of a cycle covered by one call: 5 Hz at 48000 Hz is about 0.000104.
    increment_ = frequency_ / static_cast<float>(sampleRate_);
}

void WavetableLFO::SetSampleRate(int64_t rate) {
    // At least 1, because the rate is a divisor here and in SetFrequency.
    sampleRate_ = std::max<int64_t>(rate, 1);
    increment_ = frequency_ / static_cast<float>(sampleRate_);
}

void WavetableLFO::SetPhaseOffset(float offset) {
    const float next = std::clamp(offset, 0.0f, 1.0f);
    // Only the change in offset is added, so the oscillator keeps its place in the cycle and
    // setting the same offset again does nothing. The loops bring the phase back into 0 up to 1.
    phase_ += next - offset_;
    while (phase_ >= 1.0f) phase_ -= 1.0f;
    while (phase_ < 0.0f) phase_ += 1.0f;
    offset_ = next;
}

void WavetableLFO::SetShape(int32_t shape) {
    shape_ = std::clamp(shape, 0, kLfoShapes - 1);
}

TremoloEffect::TremoloEffect(std::span<const float> params) : intensity_(params[2], 720.0f) {
    SetBypass(params[0]);
    SetParam(1, params[1]);
    SetParam(3, params[3]);
    SetParam(4, params[4]);
    // Comes after the frequency was set; SetSampleRate recomputes the increment from the stored
    // frequency.
    for (WavetableLFO& lfo : lfos_) lfo.SetSampleRate(Audio_GetOutputRate());
}

void TremoloEffect::Process(float* samples, uint64_t channels, uint64_t frames) {
    const uint64_t used = std::min<uint64_t>(channels, kEffectMaxChannels);
    for (uint64_t f = 0; f < frames; ++f) {
        const float i = intensity_.Next();
        float* frame = samples + f * channels;
        for (uint64_t c = 0; c < used; ++c) {
            // Each channel has its own oscillator, which advances during bypass too, so the phases
            // stay in step with time.
            const float l = lfos_[c].Next();
            // Intensity 0 leaves the sample alone and 1 multiplies it fully by the oscillator.
            // With intensity 0.5 and an oscillator value of 0, half the level remains.
            if (!bypass_) frame[c] = (1.0f - i) * frame[c] + frame[c] * l * i;
        }
    }
}

void TremoloEffect::SetParam(uint64_t index, float value) {
    if (index == 0) SetBypass(value);
    if (index == 0 || index > 4) return;
    value = Clamped(kEffectTremolo, index, value);
    if (index == 1) {
        for (WavetableLFO& lfo : lfos_) lfo.SetFrequency(value);
    }
    if (index == 2) intensity_.SetTarget(value);
    if (index == 3) {
        // Only odd channels are shifted, so an offset of 0.5 puts the right channel half a cycle
        // away from the left.
        for (size_t c = 1; c < lfos_.size(); c += 2) lfos_[c].SetPhaseOffset(value);
    }
    if (index == 4) {
        for (WavetableLFO& lfo : lfos_) lfo.SetShape(static_cast<int32_t>(value));
    }
}
