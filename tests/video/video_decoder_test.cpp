// The clip written at build time by make_test_clip plays through the real decoder without a
// display: its frames come back with the exact colours the encoder was given, the player
// passes through its states to the shut-down, and the sound reaches the player.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include "host/audio_output.h"
#include "host/video_session.h"
#include "sound/al.h"
#include "sound/audio_bus.h"
#include "video_test_support.h"

namespace video_decoder_test {

namespace {

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;
constexpr int kFrames = 12;

// The grey a frame's lower half decodes to: Y = 16 + 10 i through BT.601, chroma neutral.
uint8_t GreyOfFrame(int i) {
    const int c = 10 * i;
    return static_cast<uint8_t>(std::min(255, (298 * c + 128) / 256));
}

#ifdef VIDEO_FIXTURE

class VideoDecoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HostVideo_HasDecoder()) GTEST_SKIP() << "built without a video decoder";
        ASSERT_TRUE(std::filesystem::exists(VIDEO_FIXTURE)) << VIDEO_FIXTURE;
        videotest::InstallEventRecorder();
    }
    void TearDown() override {
        Video_Shutdown();
        videotest::UninstallEventRecorder();
    }
    // Ticks every millisecond until the state is reached (at most five seconds).
    static bool TickUntil(int32_t state) {
        for (int i = 0; i < 5000 && Video_GetState() != state; ++i) {
            Video_Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return Video_GetState() == state;
    }
};

TEST_F(VideoDecoderTest, TheClipPlaysToTheEndAndItsFramesReadBack) {
    Video_Open(std::filesystem::absolute(VIDEO_FIXTURE).c_str());
    ASSERT_TRUE(Video_HasPlayer());
    int32_t width = 0;
    int32_t height = 0;
    Video_GetFrameSize(&width, &height);
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    EXPECT_NEAR(Video_GetDuration(), 500.0, 30.0);

    std::set<int> greysSeen;
    std::vector<uint8_t> frame(size_t(kWidth) * kHeight * 4);
    for (int i = 0; i < 5000 && Video_GetState() != VIDEO_STATE_TO_CLOSE; ++i) {
        ASSERT_TRUE(Video_CopyFrame(frame.data(), kWidth, kHeight));
        const uint8_t* bottom = &frame[size_t(kHeight - 1) * kWidth * 4];
        if (bottom[3] == 255) greysSeen.insert(bottom[0]);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(Video_GetState(), VIDEO_STATE_TO_CLOSE);

    // The last frame stays in the buffer: top half white, bottom the grey of frame 11.
    ASSERT_TRUE(Video_CopyFrame(frame.data(), kWidth, kHeight));
    for (int32_t y : {0, kHeight / 2 - 1}) {
        for (int32_t x : {0, kWidth - 1}) {
            const uint8_t* p = &frame[(size_t(y) * kWidth + x) * 4];
            EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{255, 255, 255, 255}));
        }
    }
    const uint8_t last = GreyOfFrame(kFrames - 1);
    for (int32_t y : {kHeight / 2, kHeight - 1}) {
        const uint8_t* p = &frame[size_t(y) * kWidth * 4];
        EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{last, last, last, 255}));
    }
    // Every grey seen is one the encoder wrote, and the frames went by one after another.
    std::set<int> expected;
    for (int i = 0; i < kFrames; ++i) expected.insert(GreyOfFrame(i));
    for (int grey : greysSeen) EXPECT_EQ(expected.count(grey), 1u) << grey;
    EXPECT_GE(greysSeen.size(), 3u);

    ASSERT_TRUE(TickUntil(VIDEO_STATE_SHUT_DOWN));
    EXPECT_FALSE(Video_CopyFrame(frame.data(), kWidth, kHeight));
    EXPECT_EQ(videotest::DispatchEvents(), (std::vector<std::string>{"video_start", "video_end"}));
}

TEST_F(VideoDecoderTest, PauseHoldsThePositionAndSeekingGoesBack) {
    Video_SetLoop(false);
    Video_Open(std::filesystem::absolute(VIDEO_FIXTURE).c_str());
    ASSERT_TRUE(TickUntil(VIDEO_STATE_PLAYING));
    // Well into the clip, so that a seek back to the start shows however slow the machine.
    for (int i = 0; i < 5000 && Video_GetPosition() < 300.0; ++i) {
        Video_Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Video_Pause();
    ASSERT_TRUE(TickUntil(VIDEO_STATE_PAUSED));
    const double held = Video_GetPosition();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(Video_GetPosition(), held);
    EXPECT_GE(held, 300.0);

    Video_SeekTo(0);  // a local file can seek
    ASSERT_TRUE(TickUntil(VIDEO_STATE_PLAYING));
    EXPECT_LT(Video_GetPosition(), held);
    Video_Close();
    ASSERT_TRUE(TickUntil(VIDEO_STATE_SHUT_DOWN));
}

TEST_F(VideoDecoderTest, TheSoundGoesToTheAudioLayerWithItsVolume) {
    HostAudioFormat format;
    format.frequency = 48000;
    format.channels = 2;
    HostAudio_UseManualOutput(true, format);
    AudioBusManager_Create();
    ASSERT_TRUE(QBOpenAL_Init(nullptr, nullptr));
    Video_Open(std::filesystem::absolute(VIDEO_FIXTURE).c_str());
    Video_SetVolume(0.5);
    EXPECT_EQ(Video_GetVolume(), 1.0);  // no stream yet: the request waits
    for (int i = 0; i < 2000 && Video_GetVolume() != 0.5 && Video_GetState() != VIDEO_STATE_SHUT_DOWN; ++i) {
        Video_Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(Video_GetVolume(), 0.5);
    Video_Shutdown();
    QBOpenAL_Shutdown();
    AudioBusManager_Destroy();
    HostAudio_UseManualOutput(false, HostAudioFormat{});
}

TEST_F(VideoDecoderTest, AFileThatIsNotAVideoIsRefused) {
    const std::filesystem::path bogus = std::filesystem::temp_directory_path() / "runner_not_a_video.mkv";
    {
        FILE* f = std::fopen(bogus.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("this is text, not a container", f);
        std::fclose(f);
    }
    Video_Open(bogus.c_str());
    EXPECT_FALSE(Video_HasPlayer());
    std::filesystem::remove(bogus);
}

#endif

}  // namespace

}  // namespace video_decoder_test
