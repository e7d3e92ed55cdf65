/*
 * Creates, moves, changes and frees sound emitters, then checks the stored records, the console
 * messages and the loudness that results. The sounds are looping assets of one constant sample
 * value, so the peak of a rendered block shows the gain directly. Timing is the main rule under
 * test: gains and the falloff model reach the audio layer at once, while emitter and listener
 * positions wait for Audio_Tick. Emitters live in a slot table whose indices serve as handles, and
 * a freed slot is handed out again.
 */
#include "sound/audio_emitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio_engine_fixture.h"
#include "code/console.h"
#include "sound/audio_listener.h"
#include "sound/audio_sound.h"
#include "sound/audio_voice.h"

namespace emitter_test {

namespace {

class EmitterTest : public AudioEngineTest {
protected:
    // A looping asset of constant mono samples; its sound id.
    int32_t AddSound(float value) {
        // 48000 mono frames of 4 bytes at 48000 Hz make one second of sound.
        samples_.assign(48000, value);
        auto sound = std::make_unique<cAudio_Sound>();
        uint32_t buffer = 0;
        alGenBuffers(1, &buffer);
        alBufferData(buffer, AL_FORMAT_MONO_FLOAT32, samples_.data(), 48000 * 4, 48000);
        sound->alBuffer = static_cast<int32_t>(buffer);
        Audio_AssetSounds().push_back(std::move(sound));
        // The asset was just appended, so its id is the last index.
        return static_cast<int32_t>(Audio_AssetSounds().size()) - 1;
    }
    // The steady peak after a change: the first block ramps to the new gains.
    static float SteadyPeak() {
        // The peak of this block is thrown away because it still holds frames near the old gain:
        // after a drop from 0.5 to 0.125 it would report about 0.5.
        Peak(256);
        return Peak(256);
    }

    std::vector<float> samples_;
};

TEST_F(EmitterTest, SlotsAreReusedAndGrowByEight) {
    EXPECT_EQ(Audio_EmitterCreate(), 0);
    EXPECT_EQ(Audio_EmitterCreate(), 1);
    EXPECT_EQ(Audio_EmitterCreate(), 2);
    // Values unlike the defaults go in before the free, so the checks after the reuse show that
    // creation resets the record.
    Audio_EmitterSetFalloff(1, 5, 50, 3);
    Audio_EmitterSetGain(1, 0.5f);
    Audio_EmitterFree(1);
    EXPECT_FALSE(Audio_EmitterExists(1));
    EXPECT_EQ(Audio_EmitterCreate(), 1);
    const CEmitter* reused = Audio_EmitterAt(1);
    EXPECT_EQ(reused->falloffRef, 100.0f);
    EXPECT_EQ(reused->falloffMax, 100000.0f);
    EXPECT_EQ(reused->falloffFactor, 1.0f);
    EXPECT_EQ(reused->gain, 1.0f);
    EXPECT_EQ(reused->pitch, 1.0f);
    EXPECT_EQ(Audio_Emitters().size(), 8u);
    // Slots 0 to 2 are taken, so five more fill the eight; the next emitter gets index 8 and the
    // table becomes 16 long.
    for (int i = 3; i < 8; ++i) Audio_EmitterCreate();
    EXPECT_EQ(Audio_EmitterCreate(), 8);
    EXPECT_EQ(Audio_Emitters().size(), 16u);
}

TEST_F(EmitterTest, StatsCountTheSlotsThatHoldAnEmitter) {
    // Packed into a vector, the three numbers are compared by one EXPECT_EQ, which prints them
    // together on a mismatch.
    const auto stats = [] {
        const EmitterStats s = Audio_EmitterStats();
        return std::vector<int32_t>{s.used, s.highest, s.length};
    };
    // With no slots the highest index is -1, since 0 would name a real slot.
    EXPECT_EQ(stats(), (std::vector<int32_t>{0, -1, 0}));
    for (int i = 0; i < 3; ++i) Audio_EmitterCreate();
    EXPECT_EQ(stats(), (std::vector<int32_t>{3, 2, 8}));
    Audio_EmitterFree(2);  // a freed emitter keeps its slot until it is reused
    EXPECT_EQ(stats(), (std::vector<int32_t>{3, 2, 8}));
}

TEST_F(EmitterTest, GainPitchAndMissingEmitters) {
    const int32_t e = Audio_EmitterCreate();
    // A negative gain is clamped to 0, whereas a negative pitch leaves the earlier value standing.
    Audio_EmitterSetGain(e, -2.0f);
    EXPECT_EQ(Audio_EmitterGetGain(e), 0.0f);
    Audio_EmitterSetPitch(e, 1.5f);
    Audio_EmitterSetPitch(e, -1.0f);
    EXPECT_EQ(Audio_EmitterGetPitch(e), 1.5f) << "a negative pitch is ignored";
    EXPECT_ANY_THROW(Audio_EmitterSetGain(5, 1.0f));
    EXPECT_ANY_THROW(Audio_EmitterFree(-1));
    EXPECT_FALSE(Audio_EmitterExists(5));

    const int32_t sound = AddSound(0.5f);
    // The two refusals differ: slot 7 holds no emitter, while slot 0 still holds the freed one and
    // is reported as inactive. Playing returns -1 in both cases, where the setter above throws.
    Console_BeginCapture();
    EXPECT_EQ(Audio_PlaySound(AudioPlayParams::OnEmitter(7, sound, 0, true)), -1);
    Audio_EmitterFree(e);
    EXPECT_EQ(Audio_PlaySound(AudioPlayParams::OnEmitter(e, sound, 0, true)), -1);
    const std::string log = Console_EndCapture();
    EXPECT_NE(log.find("Error: No emitter found for index 7"), std::string::npos) << log;
    EXPECT_NE(log.find("Error: Emitter 0 is inactive"), std::string::npos) << log;
}

TEST_F(EmitterTest, FalloffIsHeardAndFollowsTheEmitterFromTheNextTick) {
    Audio_SetFalloffModel(2);  // inverse distance, clamped
    const int32_t sound = AddSound(0.5f);
    const int32_t e = Audio_EmitterCreate();
    // With the listener at the origin, distance 100 equals the default reference distance, so the
    // falloff gain is 1 and the first level measured is the unattenuated one.
    Audio_EmitterSetPosition(e, 100, 0, 0);
    const int32_t id = Audio_PlaySound(AudioPlayParams::OnEmitter(e, sound, 0, true));
    ASSERT_GT(id, 0);
    const float near = SteadyPeak();
    // Silence would satisfy the ratio checks below, so a clearly audible level is required first.
    ASSERT_GT(near, 0.1f);

    Audio_EmitterSetPosition(e, 400, 0, 0);
    EXPECT_FLOAT_EQ(SteadyPeak(), near) << "the voice moves at the next tick";
    Audio_Tick();
    EXPECT_NEAR(SteadyPeak(), near * 0.25f, near * 0.01f) << "100 / (100 + 1 x (400 - 100))";

    // No tick is needed here: the new gain of 0.5 multiplies the distance gain of 0.25 straight
    // away.
    Audio_EmitterSetGain(e, 0.5f);
    EXPECT_NEAR(SteadyPeak(), near * 0.125f, near * 0.01f);

    Audio_EmitterFree(e);
    Audio_Tick();
    Audio_Tick();
    EXPECT_EQ(Audio_FindVoice(id), nullptr);
    EXPECT_EQ(SteadyPeak(), 0.0f) << "freeing the emitter stops its voices";
}

TEST_F(EmitterTest, FalloffModels) {
    EXPECT_EQ(Audio_GetFalloffModel(), 0);
    Audio_SetFalloffModel(3);
    EXPECT_EQ(Audio_GetFalloffModel(), 0xD003);
    EXPECT_EQ(alcGetCurrentContext()->distanceModel, 0xD003);
    // The capture spans the setter and the getter, so the log holds the complaints about the
    // unknown model from both.
    Console_BeginCapture();
    Audio_SetFalloffModel(9);
    EXPECT_EQ(Audio_GetFalloffModel(), -1);
    const std::string log = Console_EndCapture();
    EXPECT_EQ(alcGetCurrentContext()->distanceModel, 0xD003) << "the layer keeps its model";
    EXPECT_NE(log.find("Attempting to set audio falloff to unknown model"), std::string::npos) << log;
    EXPECT_NE(log.find("Audio falloff is an unknown model"), std::string::npos) << log;
}

// A game's start-up may choose the model while the audio layer is down (no device): the
// choice is kept and nothing touches the missing context.
TEST(EmitterWithoutAudioTest, FalloffModelIsKeptWithoutALayer) {
    // With a context current, the path without a layer could not be exercised, so the test is
    // skipped instead of passing for the wrong reason.
    if (alcGetCurrentContext() != nullptr) GTEST_SKIP() << "an audio context is current";
    Audio_SetFalloffModel(8);
    EXPECT_EQ(Audio_GetFalloffModel(), 0xD008);
    Audio_ClearEmitters();
}

TEST_F(EmitterTest, ListenerReachesTheLayerAtTheTick) {
    ALCcontext* context = alcGetCurrentContext();
    // The listener starts out facing along +z with +y up.
    EXPECT_EQ(context->listenerAt[2], 1.0f);
    EXPECT_EQ(context->listenerUp[1], 1.0f);
    Audio_ListenerSetPosition(0, 10, 20, 30);
    Audio_ListenerSetPosition(1, 99, 99, 99);  // no such listener
    // Before the tick the context still has the old position.
    EXPECT_EQ(context->listenerPosition[0], 0.0f);
    Audio_Tick();
    EXPECT_EQ(context->listenerPosition[0], 10.0f);
    EXPECT_EQ(context->listenerPosition[2], 30.0f);
    Audio_SetMasterGain(0, -1.0f);
    EXPECT_EQ(Audio_GetMasterGain(0), 0.0f);
    Audio_SetMasterGain(0, 0.5f);
    EXPECT_EQ(context->listenerGain, 0.5f) << "the gain is sent at once";
    // Listener 1 does not exist, so its gain reads as 0 and not as the 0.5 of listener 0.
    EXPECT_EQ(Audio_GetMasterGain(1), 0.0f);
}

}  // namespace

}  // namespace emitter_test
