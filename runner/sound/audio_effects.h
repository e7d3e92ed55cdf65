// The effect classes: gain, bitcrusher, delay, second-order high- and low-pass filters, a
// comb and all-pass reverb, and a tremolo driven by a wavetable oscillator. Per-channel
// state is held for at most 8 channels; every buffer is allocated when the object is made.
#pragma once

#include <array>
#include <vector>

#include "platform/managed_array.h"
#include "sound/audio_buffer.h"
#include "sound/audio_effect.h"

class GainEffect : public virtual AudioEffect {
public:
    explicit GainEffect(float gain = 1.0f) : gain_(gain, 240.0f) {}
    void Process(float* samples, uint64_t channels, uint64_t frames) override;
    void SetParam(uint64_t index, float value) override;
    float TargetGain() const { return gain_.Target(); }
    float CurrentGain() const { return gain_.Current(); }

private:
    SmoothedValue gain_;
};

class BitcrusherEffect : public virtual AudioEffect {
public:
    explicit BitcrusherEffect(std::span<const float> params);
    void Process(float* samples, uint64_t channels, uint64_t frames) override;
    void SetParam(uint64_t index, float value) override;

private:
    SmoothedValue gain_;
    int32_t factor_;
    int32_t resolution_;
    LinearRamp mix_;
    std::array<float, kEffectMaxChannels> held_{};
    uint64_t holdCounter_ = 0;
};

// A delay buffer with one write position per channel, sized once.
class DelayLine : public AudioBuffer {
public:
    void Resize(uint64_t channels, uint64_t frames) override;
    uint64_t& Position(uint64_t channel) { return positions_[channel]; }

private:
    ManagedArray<uint64_t> positions_;  // under "Files/Sound/Effects/Delay"
};

class DelayEffect : public virtual AudioEffect {
public:
    explicit DelayEffect(std::span<const float> params);
    void Process(float* samples, uint64_t channels, uint64_t frames) override;
    void SetParam(uint64_t index, float value) override;

private:
    LinearRamp time_;
    LinearRamp feedback_;
    LinearRamp mix_;
    DelayLine line_;
    float sampleRate_;
};

// The shared second-order filter of the high- and low-pass effects.
class Biquad : public virtual AudioEffect {
public:
    void Process(float* samples, uint64_t channels, uint64_t frames) override;
    void SetParam(uint64_t index, float value) override;
    float Cutoff() const { return cutoff_; }

protected:
    Biquad(std::span<const float> params, bool highPass);
    void UpdateCoefficients();

private:
    bool highPass_;
    float cutoff_ = 10.0f;
    float q_ = 1.0f;
    float b0_ = 0, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    std::array<float, kEffectMaxChannels> x1_{}, x2_{}, y1_{}, y2_{};
};

class HPF2Effect : public Biquad {
public:
    explicit HPF2Effect(std::span<const float> params) : Biquad(params, true) {}
};

class LPF2Effect : public Biquad {
public:
    explicit LPF2Effect(std::span<const float> params) : Biquad(params, false) {}
};

class Reverb1Effect : public virtual AudioEffect {
public:
    explicit Reverb1Effect(std::span<const float> params);
    void Process(float* samples, uint64_t channels, uint64_t frames) override;
    void SetParam(uint64_t index, float value) override;

private:
    struct Comb {
        float damp1 = 0, damp2 = 1, feedback = 0, store = 0;
        ManagedArray<float> buffer;  // under "Files/Sound/Effects/Reverb1"
        uint64_t index = 0;
        float Run(float input);
    };
    struct AllPass {
        float feedback = 0.5f;
        ManagedArray<float> buffer;  // under "Files/Sound/Effects/Reverb1"
        uint64_t index = 0;
        float Run(float input);
    };
    void SetSize(float size);
    void SetDamp(float damp);

    float roomFeedback_ = 0;
    float damping_ = 0;
    LinearRamp mix_;
    std::vector<Comb> combs_;
    std::vector<AllPass> allPasses_;
};

// A low-frequency oscillator reading one of five shared 512-entry waveform tables with
// linear interpolation: 0 falling ramp, 1 rising ramp, 2 sine from 0, 3 square, 4 triangle.
class WavetableLFO {
public:
    float Next();
    void SetFrequency(float hertz);
    void SetSampleRate(int64_t rate);
    void SetPhaseOffset(float offset);
    void SetShape(int32_t shape);
    float Phase() const { return phase_; }

private:
    int64_t sampleRate_ = 48000;
    int32_t shape_ = 0;
    float frequency_ = 1.0f;
    float phase_ = 0.0f;
    float increment_ = 0.0f;
    float offset_ = 0.0f;
};

class TremoloEffect : public virtual AudioEffect {
public:
    explicit TremoloEffect(std::span<const float> params);
    void Process(float* samples, uint64_t channels, uint64_t frames) override;
    void SetParam(uint64_t index, float value) override;

private:
    SmoothedValue intensity_;
    std::array<WavetableLFO, kEffectMaxChannels> lfos_;
};
