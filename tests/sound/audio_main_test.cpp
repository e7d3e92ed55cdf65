/*
 * Checks how the audio engine comes up and goes down. The fixture only selects the manual output,
 * so each test decides itself how the engine is started. Audio_Start brings up the context, the
 * bus manager and the source pool; Audio_Shutdown takes down the context and the bus manager and
 * closes the device.
 */
#include "sound/audio_main.h"

#include <gtest/gtest.h>

#include "audio_engine_fixture.h"
#include "host/audio_output.h"
#include "platform/timing.h"
#include "sound/al.h"
#include "sound/audio_bus.h"

namespace audio_main_test {

namespace {

class AudioMainTest : public ::testing::Test {
protected:
    void SetUp() override { SoundTest_UseManualOutput(); }
    void TearDown() override {
        Audio_Shutdown();
        HostAudio_UseManualOutput(false, HostAudioFormat{});
    }
};

TEST_F(AudioMainTest, OffUnlessTheOptionsTurnItOn) {
    // At process start the options chunk has not turned audio on.
    Audio_Init();
    EXPECT_FALSE(Audio_IsRunning());
    // A tick with the engine off must not mix, so the last mix time stays 0.
    Audio_Tick();
    EXPECT_EQ(Mixer_GetLastMixTime(), 0);
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
}

TEST_F(AudioMainTest, StartTickAndShutdown) {
    Audio_Start();
    ASSERT_TRUE(Audio_IsRunning());
    ALCcontext* context = alcGetCurrentContext();
    ASSERT_NE(context, nullptr);
    EXPECT_NE(AudioBusManager_Get(), nullptr);
    // The pool holds source names counting up from 1, so the last one equals the pool size.
    EXPECT_EQ(Audio_SourcePool()[0], 1u);
    EXPECT_EQ(Audio_SourcePool()[kAudioSourcePool - 1], static_cast<uint32_t>(kAudioSourcePool));
    EXPECT_EQ(context->distanceModel, AL_INVERSE_DISTANCE);
    EXPECT_FLOAT_EQ(context->listenerAt[2], 1.0f);

    const int64_t before = Timing_Time();
    Audio_Tick();
    EXPECT_GE(Audio_GetTickTime(), before);
    EXPECT_GE(Mixer_GetLastMixTime(), before) << "set once, while still 0";

    // TearDown calls this again, so a second shutdown has to be harmless.
    Audio_Shutdown();
    EXPECT_FALSE(Audio_IsRunning());
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    EXPECT_EQ(AudioBusManager_Get(), nullptr);
    std::vector<uint8_t> bytes;
    EXPECT_EQ(HostAudio_ManualRender(16, &bytes), 0) << "the device is closed";
}

}  // namespace

}  // namespace audio_main_test
