// The audio engine started on the manual output device (48 kHz float stereo), so a test
// plays sounds through the whole engine and captures exactly the frames it asks for.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "host/audio_output.h"
#include "host/clock.h"
#include "sound/al.h"
#include "sound/audio_main.h"

// Makes the next output device a manual stream of 48 kHz float stereo.
inline void SoundTest_UseManualOutput() {
    HostAudioFormat format;
    format.frequency = 48000;
    format.channels = 2;
    HostAudio_UseManualOutput(true, format);
}

class AudioEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        SoundTest_UseManualOutput();
        Audio_Start();
        ASSERT_TRUE(Audio_IsRunning());
    }
    void TearDown() override {
        Audio_Shutdown();
        HostAudio_UseManualOutput(false, HostAudioFormat{});
        Host_UseSteppedClock(false);
    }

    // Renders `frames` stereo frames.
    static std::vector<float> Render(int32_t frames) {
        std::vector<uint8_t> bytes;
        EXPECT_EQ(HostAudio_ManualRender(frames, &bytes), frames);
        std::vector<float> out(bytes.size() / 4);
        std::memcpy(out.data(), bytes.data(), bytes.size());
        return out;
    }
    // Renders `frames` frames and returns the largest absolute sample.
    static float Peak(int32_t frames) {
        float peak = 0.0f;
        for (float sample : Render(frames)) peak = std::max(peak, std::fabs(sample));
        return peak;
    }
};
