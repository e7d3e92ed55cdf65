// The signal processors behind effect structs. Each runs in place on an interleaved float
// block, frame by frame, on the mixer thread; parameters are set from the main thread as
// plain stores a block in progress may see part-way. Parameter 0 is bypass everywhere.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <span>

enum AudioEffectType : int32_t {
    kEffectBitcrusher = 0,
    kEffectDelay = 1,
    kEffectGain = 2,
    kEffectHPF2 = 3,
    kEffectLPF2 = 4,
    kEffectReverb1 = 5,
    kEffectTremolo = 6,
};
constexpr int32_t kEffectTypeCount = 7;
constexpr int32_t kEffectMaxChannels = 8;

struct AudioEffectParamDesc {
    const char* name;
    float minimum;
    float maximum;
    float defaultValue;
    int32_t integer;
};

// The parameter descriptors of a type in index order (empty for an unknown type).
std::span<const AudioEffectParamDesc> AudioEffect_Descriptors(int32_t type);
// A value brought into a descriptor's range (and floored for an integer parameter).
float AudioEffect_ClampParam(const AudioEffectParamDesc& desc, float value);

class AudioEffect {
public:
    virtual ~AudioEffect() = default;
    virtual void Process(float* samples, uint64_t channels, uint64_t frames) = 0;
    virtual void SetParam(uint64_t index, float value) = 0;
    void SetBypass(float value) { bypass_ = value != 0.0f; }
    bool Bypassed() const { return bypass_; }

protected:
    bool bypass_ = false;
};

// The DSP object of a type initialised from a parameter vector (already clamped by the
// descriptors); null for an unknown type or a vector shorter than the type's descriptors.
std::unique_ptr<AudioEffect> AudioEffect_Create(int32_t type, std::span<const float> params);

// A one-pole smoothed value with a time constant of `frames` frames.
class SmoothedValue {
public:
    SmoothedValue(float value, float frames)
        : k_(std::exp(-6.2831855f / frames)), oneMinusK_(1.0f - k_), target_(value), current_(value) {}
    void SetTarget(float value) { target_ = value; }
    float Target() const { return target_; }
    float Current() const { return current_; }
    float Next() { return current_ = oneMinusK_ * target_ + k_ * current_; }

private:
    float k_;
    float oneMinusK_;
    float target_;
    float current_;
};

// A value that moves linearly to each new target over 720 frames.
class LinearRamp {
public:
    static constexpr uint64_t kLength = 720;
    explicit LinearRamp(float value) : target_(value), current_(value) {}
    void SetTarget(float value);
    float Next();

private:
    float target_;
    float current_;
    float step_ = 0.0f;
    uint64_t remaining_ = 0;
};
