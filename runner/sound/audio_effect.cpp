/*
 * Describes the parameters of each effect type, limits values to their ranges and creates the DSP
 * object for a type. The descriptor tables set the order of the parameter array: an entry's
 * position is the index that the constructors and the script properties use. LinearRamp, at the
 * end, spreads a change of value over a fixed number of steps.
 */
#include "sound/audio_effect.h"

#include <algorithm>
#include <array>
#include <cfloat>

#include "sound/audio_effects.h"

namespace {

// Comes first in every table, so parameter 0 is the bypass for all types. The last value marks a
// parameter that is rounded down to a whole number.
constexpr AudioEffectParamDesc kBypass{"bypass", 0.0f, 1.0f, 0.0f, 1};

constexpr std::array kBitcrusher{kBypass, AudioEffectParamDesc{"gain", 0.0f, FLT_MAX, 1.0f, 0},
                                 AudioEffectParamDesc{"factor", 1.0f, 100.0f, 20.0f, 1},
                                 AudioEffectParamDesc{"resolution", 2.0f, 16.0f, 8.0f, 1},
                                 AudioEffectParamDesc{"mix", 0.0f, 1.0f, 0.8f, 0}};
constexpr std::array kDelay{kBypass, AudioEffectParamDesc{"time", 0.0f, 5.0f, 0.2f, 0},
                            AudioEffectParamDesc{"feedback", 0.0f, 1.0f, 0.5f, 0},
                            AudioEffectParamDesc{"mix", 0.0f, 1.0f, 0.35f, 0}};
constexpr std::array kGain{kBypass, AudioEffectParamDesc{"gain", 0.0f, FLT_MAX, 0.5f, 0}};
constexpr std::array kHPF2{kBypass, AudioEffectParamDesc{"cutoff", 10.0f, 20000.0f, 1500.0f, 0},
                           AudioEffectParamDesc{"q", 1.0f, 100.0f, 1.5f, 0}};
constexpr std::array kLPF2{kBypass, AudioEffectParamDesc{"cutoff", 10.0f, 20000.0f, 500.0f, 0},
                           AudioEffectParamDesc{"q", 1.0f, 100.0f, 1.5f, 0}};
constexpr std::array kReverb1{kBypass, AudioEffectParamDesc{"size", 0.0f, 1.0f, 0.7f, 0},
                              AudioEffectParamDesc{"damp", 0.0f, 1.0f, 0.1f, 0},
                              AudioEffectParamDesc{"mix", 0.0f, 1.0f, 0.35f, 0}};
constexpr std::array kTremolo{kBypass, AudioEffectParamDesc{"rate", 0.0f, 20.0f, 5.0f, 0},
                              AudioEffectParamDesc{"intensity", 0.0f, 1.0f, 1.0f, 0},
                              AudioEffectParamDesc{"offset", 0.0f, 1.0f, 0.0f, 0},
                              AudioEffectParamDesc{"shape", 0.0f, 4.0f, 0.0f, 1}};

}  // namespace

std::span<const AudioEffectParamDesc> AudioEffect_Descriptors(int32_t type) {
    switch (type) {
        case kEffectBitcrusher:
            return kBitcrusher;
        case kEffectDelay:
            return kDelay;
        case kEffectGain:
            return kGain;
        case kEffectHPF2:
            return kHPF2;
        case kEffectLPF2:
            return kLPF2;
        case kEffectReverb1:
            return kReverb1;
        case kEffectTremolo:
            return kTremolo;
        default:
            // An unknown type has no parameters; callers get an empty span, not an error.
            return {};
    }
}

// For the bitcrusher's "factor", 0.5 gives 1, 250 gives 100 and 7.9 gives 7.
float AudioEffect_ClampParam(const AudioEffectParamDesc& desc, float value) {
    // A NaN takes the minimum, so no later integer conversion sees it.
    value = !(value >= desc.minimum) ? desc.minimum : std::min(value, desc.maximum);
    // Rounding after the limits cannot leave the range, because the integer parameters have
    // whole-number minimums.
    return desc.integer != 0 ? std::floor(value) : value;
}

std::unique_ptr<AudioEffect> AudioEffect_Create(int32_t type, std::span<const float> params) {
    // Guarantees that the constructors can read every parameter of their type. An unknown type
    // passes this test, since it needs none, and gets null from the default case.
    if (params.size() < AudioEffect_Descriptors(type).size()) return nullptr;
    switch (type) {
        case kEffectBitcrusher:
            return std::make_unique<BitcrusherEffect>(params);
        case kEffectDelay:
            return std::make_unique<DelayEffect>(params);
        // GainEffect is built from the gain alone, so the bypass has to be set separately.
        case kEffectGain: {
            auto gain = std::make_unique<GainEffect>(params[1]);
            gain->SetBypass(params[0]);
            return gain;
        }
        case kEffectHPF2:
            return std::make_unique<HPF2Effect>(params);
        case kEffectLPF2:
            return std::make_unique<LPF2Effect>(params);
        case kEffectReverb1:
            return std::make_unique<Reverb1Effect>(params);
        case kEffectTremolo:
            return std::make_unique<TremoloEffect>(params);
        default:
            return nullptr;
    }
}

// A new target during a ramp starts from the value reached so far, so there is no jump; the full
// length is counted again.
void LinearRamp::SetTarget(float value) {
    target_ = value;
    remaining_ = kLength;
    step_ = (target_ - current_) / static_cast<float>(kLength);
}

// The first call already moves one step. The call after the last step sets the target exactly,
// which removes the rounding error gathered by the additions.
float LinearRamp::Next() {
    if (remaining_ > 0) {
        --remaining_;
        current_ += step_;
    } else {
        current_ = target_;
        step_ = 0.0f;
    }
    return current_;
}
