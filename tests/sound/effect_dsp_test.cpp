#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/memory_manager.h"
#include "sound/audio_effects.h"

namespace effect_dsp_test {

namespace {

// The descriptor defaults of a type with some values replaced.
std::vector<float> Params(int32_t type, std::initializer_list<std::pair<int, float>> changes) {
    std::vector<float> params;
    for (const AudioEffectParamDesc& desc : AudioEffect_Descriptors(type))
        params.push_back(desc.defaultValue);
    for (auto [index, value] : changes) params[static_cast<size_t>(index)] = value;
    return params;
}

std::unique_ptr<AudioEffect> Make(int32_t type, std::initializer_list<std::pair<int, float>> changes) {
    const std::vector<float> params = Params(type, changes);
    return AudioEffect_Create(type, params);
}

// Runs a mono block through an effect.
std::vector<float> Process(AudioEffect& effect, std::vector<float> samples) {
    effect.Process(samples.data(), 1, samples.size());
    return samples;
}

TEST(EffectDspTest, GainGlidesWithATimeConstantOf240Frames) {
    auto gain = Make(kEffectGain, {{1, 1.0f}});
    gain->SetParam(1, 0.0f);
    const std::vector<float> out = Process(*gain, std::vector<float>(240, 1.0f));
    // Never an instant jump; 63 percent of the way after 38 frames.
    EXPECT_NEAR(out[0], 0.97416f, 1e-4f);
    EXPECT_NEAR(out[37], std::exp(-38.0f * 6.2831855f / 240.0f), 1e-4f);
    EXPECT_NEAR(out[239], std::exp(-6.2831855f), 1e-4f);

    // The gain keeps gliding while bypassed and resumes where it got to.
    gain->SetParam(1, 1.0f);
    gain->SetParam(0, 1.0f);
    EXPECT_EQ(Process(*gain, std::vector<float>(100, 0.5f))[99], 0.5f);
    gain->SetParam(0, 0.0f);
    const float resumed = Process(*gain, {1.0f})[0];
    EXPECT_GT(resumed, 0.9f);
    EXPECT_LT(resumed, 1.0f);
}

TEST(EffectDspTest, BitcrusherQuantisesWithAsymmetricSteps) {
    struct Case {
        float resolution, input, expected;
    };
    const Case cases[] = {
        {16, 1.0f, 1.0f},  {16, -1.0f, -1.0f},         {16, 0.5f, 16384.0f / 32767.0f},
        {16, 2.0f, 1.0f},  {2, 0.49f, 0.0f},           {2, 0.5f, 1.0f},
        {2, 0.9f, 1.0f},   {2, -0.2f, 0.0f},           {2, -0.3f, -0.5f},
        {2, -0.8f, -1.0f}, {8, 0.25f, 32.0f / 127.0f}, {8, -0.25f, -0.25f},
    };
    for (const Case& c : cases) {
        auto crusher = Make(kEffectBitcrusher, {{2, 1.0f}, {3, c.resolution}, {4, 1.0f}});
        EXPECT_FLOAT_EQ(Process(*crusher, {c.input})[0], c.expected) << c.resolution << " " << c.input;
    }
}

TEST(EffectDspTest, BitcrusherHoldsEachInputForFactorFrames) {
    auto crusher = Make(kEffectBitcrusher, {{2, 4.0f}, {3, 16.0f}, {4, 1.0f}});
    std::vector<float> ramp(12);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = 0.0625f * static_cast<float>(i);
    const std::vector<float> out = Process(*crusher, ramp);
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_NEAR(out[i], ramp[i / 4 * 4], 1e-4f) << i;
    }
    // With mix 0.5 half of the dry signal stays.
    auto half = Make(kEffectBitcrusher, {{2, 4.0f}, {3, 16.0f}, {4, 0.5f}});
    EXPECT_NEAR(Process(*half, {0.5f, 0.25f})[1], 0.5f * 0.25f + 0.5f * 0.5f, 1e-4f);
}

TEST(EffectDspTest, DelayOfTimeZeroDelaysByOneFrame) {
    auto delay = Make(kEffectDelay, {{1, 0.0f}, {2, 0.0f}, {3, 1.0f}});
    std::vector<float> stereo = {1, -1, 2, -2, 3, -3, 4, -4};
    delay->Process(stereo.data(), 2, 4);
    EXPECT_EQ(stereo, (std::vector<float>{0, 0, 1, -1, 2, -2, 3, -3}));

    // Bypassed: dry, but the line is still written.
    delay->SetParam(0, 1.0f);
    EXPECT_EQ(Process(*delay, {5, 6}), (std::vector<float>{5, 6}));
}

TEST(EffectDspTest, DelayTimeChangeSlidesOver720Frames) {
    auto delay = Make(kEffectDelay, {{1, 0.2f}, {2, 0.0f}, {3, 1.0f}});
    std::vector<float> impulse(48000 * 2, 0.0f);
    impulse[0] = 1.0f;
    // 0.2 s is 9,600 frames: the impulse comes out between 9,600 and 9,602 frames later.
    std::vector<float> out = Process(*delay, impulse);
    float found = 0.0f;
    for (size_t i = 9600; i <= 9602; ++i) found += out[i];
    EXPECT_NEAR(found, 1.0f, 1e-5f);

    LinearRamp ramp(0.2f);
    ramp.SetTarget(1.0f);
    float value = 0.0f;
    for (int i = 0; i < 360; ++i) value = ramp.Next();
    EXPECT_NEAR(value, 0.6f, 1e-4f);
    for (int i = 0; i < 360; ++i) value = ramp.Next();
    EXPECT_NEAR(value, 1.0f, 1e-4f);
    EXPECT_EQ(ramp.Next(), 1.0f);
}

// The steady output of a filter for a constant or an alternating (Nyquist) input.
float Settled(AudioEffect& filter, bool alternating) {
    std::vector<float> in(4000);
    for (size_t i = 0; i < in.size(); ++i) in[i] = alternating && i % 2 == 1 ? -1.0f : 1.0f;
    return std::fabs(Process(filter, in).back());
}

TEST(EffectDspTest, FiltersPassAndStopTheirBandsAndClampTheCutoff) {
    auto low = Make(kEffectLPF2, {});
    auto high = Make(kEffectHPF2, {});
    EXPECT_NEAR(Settled(*low, false), 1.0f, 1e-3f);
    EXPECT_LT(Settled(*low, true), 1e-3f);
    EXPECT_LT(Settled(*high, false), 1e-3f);
    EXPECT_NEAR(Settled(*high, true), 1.0f, 1e-3f);

    // Without a device the output rate is 48,000 Hz.
    auto& biquad = dynamic_cast<Biquad&>(*low);
    const std::pair<float, float> cutoffs[] = {{30000, 20000}, {5, 10}, {NAN, 10}, {1234, 1234}};
    for (auto [set, stored] : cutoffs) {
        biquad.SetParam(1, set);
        EXPECT_EQ(biquad.Cutoff(), stored) << set;
    }
}

TEST(EffectDspTest, ReverbWithMixZeroStaysDryWhileItsCombsFill) {
    auto reverb = Make(kEffectReverb1, {{3, 0.0f}});
    std::vector<float> impulse(200, 0.0f);
    impulse[0] = 1.0f;
    EXPECT_EQ(Process(*reverb, impulse), impulse);
    reverb->SetParam(3, 1.0f);
    const std::vector<float> tail = Process(*reverb, std::vector<float>(6000, 0.0f));
    float energy = 0.0f;
    for (float sample : tail) energy += sample * sample;
    EXPECT_GT(energy, 1e-6f);
    // The first comb echo cannot arrive before the shortest comb has gone round once.
    for (size_t i = 0; i < 1116 - 200; ++i) EXPECT_EQ(tail[i], 0.0f) << i;
}

TEST(EffectDspTest, SquareTremoloSilencesTheFirstHalfOfEachPeriod) {
    auto tremolo = Make(kEffectTremolo, {{1, 5.0f}, {2, 1.0f}, {4, 3.0f}});
    const std::vector<float> out = Process(*tremolo, std::vector<float>(9600, 1.0f));
    int silent = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] == 0.0f) {
            ++silent;
            EXPECT_LT(i, 4800u);
        }
    }
    // The last frames before the edge fall between two table entries.
    EXPECT_GE(silent, 4750);
    EXPECT_LE(silent, 4800);
    EXPECT_EQ(out[7000], 1.0f);
}

TEST(EffectDspTest, TremoloOffsetPutsOddChannelsAheadAndShapesClamp) {
    // A rising ramp shows the phase directly.
    auto tremolo = Make(kEffectTremolo, {{1, 5.0f}, {3, 0.5f}, {4, 1.0f}});
    std::vector<float> stereo(2 * 4800, 1.0f);
    tremolo->Process(stereo.data(), 2, 4800);
    EXPECT_NEAR(stereo[0], 0.0f, 1e-4f);
    EXPECT_NEAR(stereo[1], 0.5f, 1e-4f);
    EXPECT_NEAR(stereo[2 * 2400], 0.25f, 1e-3f);
    EXPECT_NEAR(stereo[2 * 2400 + 1], 0.75f, 1e-3f);

    WavetableLFO lfo;
    lfo.SetFrequency(48000.0f * 0.5f);  // clamped to 20 Hz
    for (int i = 0; i < 1800; ++i) lfo.Next();
    EXPECT_NEAR(lfo.Phase(), 0.75f, 1e-3f);
    // Moving the offset moves the phase by the difference, wrapped into [0, 1).
    lfo.SetPhaseOffset(0.5f);
    EXPECT_NEAR(lfo.Phase(), 0.25f, 1e-3f);
    lfo.SetShape(9);  // clamped to the triangle
    EXPECT_NEAR(lfo.Next(), 0.5f, 1e-2f);
}

TEST(EffectDspTest, CreationNeedsAKnownTypeAndAFullParameterVector) {
    EXPECT_EQ(Make(7, {}), nullptr);
    EXPECT_EQ(AudioEffect_Create(kEffectTremolo, std::vector<float>{0, 1}), nullptr);
    for (int32_t type = 0; type < kEffectTypeCount; ++type) {
        auto effect = Make(type, {{0, 1.0f}});
        ASSERT_NE(effect, nullptr) << type;
        EXPECT_TRUE(effect->Bypassed()) << type;
    }
}

}  // namespace

// Bus and delay-line storage lives in the engine allocator, keeps its block while it fits,
// and is cleared by every resize.
TEST(EffectDspTest, BusAndDelayBuffersLiveInTheEngineAllocator) {
    AudioBuffer bus;
    bus.Resize(2, 64);
    const float* first = bus.Samples();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(MemoryManager::IsManagedBlock(first));
    bus.Set(1, 63, 0.5f);
    bus.Resize(1, 32);  // fits: the same block, cleared
    EXPECT_EQ(bus.Samples(), first);
    EXPECT_EQ(bus.Get(0, 31), 0.0f);
    bus.Resize(4, 64);  // more channels: a new block
    EXPECT_TRUE(MemoryManager::IsManagedBlock(bus.Samples()));
    EXPECT_EQ(bus.Channels(), 4u);

    DelayLine line;
    line.Resize(2, 100);
    EXPECT_TRUE(MemoryManager::IsManagedBlock(line.Samples()));
    EXPECT_TRUE(MemoryManager::IsManagedBlock(&line.Position(0)));
    EXPECT_EQ(line.Position(1), 0u);
}

}  // namespace effect_dsp_test
