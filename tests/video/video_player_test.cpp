// The video player and its built-ins over a scripted session: the state machine and its
// events, the close, loop, seek and volume rules, the YUY2 conversion and video_draw.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <vector>

#include "../code/internal_call_support.h"
#include "../io/save_area_fixture.h"
#include "code/array.h"
#include "code/console.h"
#include "video/video_surface.h"
#include "video_test_support.h"

namespace video_player_test {

namespace {

using inttest::Args;
using videotest::FakeSession;
using videotest::FakeSessionScript;

// Images made by video_draw, by id: their size and last upload.
struct FakeImages {
    std::map<int32_t, std::array<int32_t, 2>> live;
    // Overwritten by each accepted upload, whichever image it went to, so a test must look at it
    // before the next draw that uploads.
    std::vector<uint8_t> lastUpload;
    int32_t nextId = 40;
};
FakeImages g_images;

// Stands in for the real surface layer and keeps its state in g_images. Ids are handed out in
// sequence and not reused after a free, so a recreated image shows up as a new id.
VideoSurfaceOps FakeSurfaceOps() {
    VideoSurfaceOps ops;
    ops.create = [](int32_t w, int32_t h) {
        g_images.live[g_images.nextId] = {w, h};
        return g_images.nextId++;
    };
    ops.free = [](int32_t id) { g_images.live.erase(id); };
    ops.exists = [](int32_t id) { return g_images.live.count(id) != 0; };
    ops.upload = [](int32_t id, const uint8_t* rgba, int32_t w, int32_t h) {
        // An upload to an id already freed is refused and leaves lastUpload as it was. An accepted
        // one copies w * h * 4 bytes, so a 4 x 2 image gives 32.
        if (g_images.live.count(id) == 0) return false;
        g_images.lastUpload.assign(rgba, rgba + size_t(w) * size_t(h) * 4);
        return true;
    };
    return ops;
}

// Runs the player against a FakeSession that works from script_: a test sets statuses, sizes and
// time there, reads back the logged calls, and plays the session's part by sending events through
// script_.listener. Sessions hold a pointer to script_, so the player has to be shut down before
// the fixture is destroyed.
class VideoPlayerTest : public savetest::SaveAreaFixture {
protected:
    void SetUp() override {
        savetest::SaveAreaFixture::SetUp();
        Function_Clear();
        Video_Register();
        Exception_Reset();
        // The lambda captures this, so TearDown has to replace the factory before the fixture
        // goes.
        HostVideo_SetFactory([this](HostVideoListener* listener) {
            ++sessionsMade_;
            return std::make_unique<FakeSession>(&script_, listener);
        });
        // g_images outlives a single test. Resetting it puts nextId back to 40, the id the draw
        // test looks for in the log.
        g_images = {};
        VideoSurface_SetOpsForTest(FakeSurfaceOps());
        videotest::InstallEventRecorder();
        script_.streams.frameWidth = 4;
        script_.streams.frameHeight = 2;
        // YUY2 takes two bytes a pixel, so 4 pixels fill the 8-byte stride and the rows have no
        // padding.
        script_.streams.stride = 8;
        script_.streams.duration = 25000000;  // 2.5 s
        savetest::WriteFile(game_ / "intro.mkv", "not decoded by the fake");
    }
    void TearDown() override {
        // Runs while the fake operations are still installed, so an image freed here goes through
        // g_images and not through whatever the empty operations below stand for.
        VideoDraw_Reset();
        Video_Shutdown();
        VideoSurface_SetOpsForTest({});
        HostVideo_SetFactory({});
        videotest::UninstallEventRecorder();
        Exception_Reset();
        Function_Clear();
        savetest::SaveAreaFixture::TearDown();
    }

    static double Number(const char* name, Args& args) {
        LocalValue out;
        inttest::Call(name, &out.value, nullptr, nullptr, args);
        return Value_AsReal(&out.value);
    }
    static double Number(const char* name) {
        Args none;
        return Number(name, none);
    }
    static double Number(const char* name, double argument) {
        Args args;
        args.Real(argument);
        return Number(name, args);
    }
    // video_open is expected to answer 0 even when the opening fails, so the failure tests tell by
    // the console text and Video_HasPlayer instead.
    static void Open(const char* name) {
        Args args;
        args.Text(name);
        EXPECT_EQ(Number("video_open", args), 0);
    }
    // video_draw's three numbers.
    static std::array<double, 3> Draw() {
        LocalValue out;
        Args none;
        inttest::Call("video_draw", &out.value, nullptr, nullptr, none);
        // -9 differs from the -1 that video_draw answers without a player, so a result of the
        // wrong kind or length cannot pass for that answer.
        std::array<double, 3> numbers{-9, -9, -9};
        EXPECT_EQ(Value_Kind(&out.value), VALUE_ARRAY);
        if (Value_Kind(&out.value) != VALUE_ARRAY || Array_GetLength(out.value.arr) != 3) return numbers;
        for (int i = 0; i < 3; ++i) numbers[i] = Value_AsReal(Array_GetElementPtr(out.value.arr, i));
        return numbers;
    }
    void Event(int32_t type, int32_t status = HOST_VIDEO_OK, uint32_t value = 0) {
        // A fatal assertion leaves just this helper: the test that called it carries on after the
        // failure is recorded.
        ASSERT_NE(script_.listener, nullptr);
        script_.listener->OnSessionEvent(type, status, value);
    }

    FakeSessionScript script_;
    int sessionsMade_ = 0;
};

TEST_F(VideoPlayerTest, WithoutADecoderOpeningFailsCleanly) {
    // A factory that gives a null session is how a build without a decoder looks to the player.
    HostVideo_SetFactory([](HostVideoListener*) { return std::unique_ptr<HostVideoSession>(); });
    EXPECT_EQ(Draw(), (std::array<double, 3>{-1, -1, -1}));
    Console_BeginCapture();
    Open("intro.mkv");
    EXPECT_EQ(Console_EndCapture(), "Video player being freed\n");
    EXPECT_FALSE(Video_HasPlayer());
    EXPECT_EQ(Number("video_get_status"), 0);
    EXPECT_EQ(Number("video_get_duration"), 0);
    EXPECT_EQ(Number("video_get_volume"), 1);
    EXPECT_EQ(Draw(), (std::array<double, 3>{-1, -1, -1}));
    EXPECT_TRUE(videotest::DispatchEvents().empty());
}

TEST_F(VideoPlayerTest, FailuresOfTheSessionFreeThePlayer) {
    for (auto fail : {&FakeSessionScript::openStatus, &FakeSessionScript::startStatus}) {
        // Starts each turn from the defaults, so that one status fails at a time. This also drops
        // the frame size and duration from SetUp, as well as the listener and the calls logged so
        // far.
        script_ = {};
        script_.*fail = HOST_VIDEO_E_FAIL;
        Console_BeginCapture();
        Open("intro.mkv");
        EXPECT_EQ(Console_EndCapture(), "Video player being freed\n");
        EXPECT_FALSE(Video_HasPlayer());
    }
    // Names outside the game's folders and save area never reach the decoder.
    script_ = {};
    Console_BeginCapture();
    Open("/etc/passwd");
    // Searches the text instead of comparing all of it, so other console output beside this line
    // is accepted.
    EXPECT_NE(Console_EndCapture().find("Video player being freed\n"), std::string::npos);
    EXPECT_TRUE(script_.calls.empty());
    // Sizes past the limit are refused.
    script_ = {};
    script_.streams.frameWidth = VIDEO_MAX_FRAME_SIDE + 2;
    script_.streams.frameHeight = 2;
    Console_BeginCapture();
    Open("intro.mkv");
    EXPECT_EQ(Console_EndCapture(), "Video player being freed\n");
}

TEST_F(VideoPlayerTest, StatesFollowTheSessionFromOpenToShutDown) {
    Open("intro.mkv");
    const std::string bundlePath = (game_ / "intro.mkv").string();
    // Opening already asks the session to start, but the status stays 1 until the session reports
    // STARTED.
    EXPECT_EQ(script_.calls, (std::vector<std::string>{"open " + bundlePath, "start"}));
    EXPECT_EQ(Number("video_get_status"), 1);
    EXPECT_EQ(Number("video_get_duration"), 2500);
    Event(HOST_VIDEO_EVENT_STARTED);
    EXPECT_EQ(Number("video_get_status"), 2);
    Number("video_pause");
    Event(HOST_VIDEO_EVENT_PAUSED);
    EXPECT_EQ(Number("video_get_status"), 3);
    Number("video_resume");
    Event(HOST_VIDEO_EVENT_STARTED);
    EXPECT_EQ(Number("video_get_status"), 2);
    // Session times count 100 ns units and the built-ins answer milliseconds: 12340000 / 10000 =
    // 1234. The duration of 25000000 becomes 2500 the same way.
    script_.time = 12340000;
    EXPECT_EQ(Number("video_get_position"), 1234);

    // The end event just marks the player for closing. The first tick asks the session to close,
    // the CLOSED event confirms it, and the second tick shuts the player down. Leaving out a tick
    // or the event would stop the sequence there.
    Event(HOST_VIDEO_EVENT_END_OF_PRESENTATION);
    EXPECT_EQ(Video_GetState(), VIDEO_STATE_TO_CLOSE);
    EXPECT_EQ(Number("video_get_status"), 0);
    Video_Tick();
    EXPECT_EQ(Video_GetState(), VIDEO_STATE_CLOSING);
    EXPECT_EQ(script_.calls.back(), "close");
    Event(HOST_VIDEO_EVENT_CLOSED);
    EXPECT_EQ(Video_GetState(), VIDEO_STATE_CLOSED);
    Video_Tick();
    EXPECT_EQ(Video_GetState(), VIDEO_STATE_SHUT_DOWN);
    Video_Tick();
    // Resuming reports STARTED again, hence two video_start events. The extra tick after the
    // shut-down leaves a single video_end.
    EXPECT_EQ(videotest::DispatchEvents(),
              (std::vector<std::string>{"video_start", "video_start", "video_end"}));
}

TEST_F(VideoPlayerTest, LoopingRestartsAtZeroAndStartsAgain) {
    Open("intro.mkv");
    EXPECT_EQ(Number("video_is_looping"), 0);
    Number("video_enable_loop", 1);
    EXPECT_EQ(Number("video_is_looping"), 1);
    Event(HOST_VIDEO_EVENT_STARTED);
    Event(HOST_VIDEO_EVENT_END_OF_PRESENTATION);
    // A looping video is restarted within the same session: no close is logged, and the state
    // stays at playing instead of going to TO_CLOSE.
    EXPECT_EQ(script_.calls.back(), "start_at 0");
    EXPECT_EQ(Video_GetState(), VIDEO_STATE_PLAYING);
    Event(HOST_VIDEO_EVENT_STARTED);
    Video_Tick();
    EXPECT_EQ(videotest::DispatchEvents(), (std::vector<std::string>{"video_start", "video_start"}));
    // A sink lost or an error event closes even a looping video.
    Event(HOST_VIDEO_EVENT_SINK_INVALIDATED);
    EXPECT_EQ(Video_GetState(), VIDEO_STATE_TO_CLOSE);
}

TEST_F(VideoPlayerTest, ASecondVideoWaitsUntilTheFirstIsShutDown) {
    Open("intro.mkv");
    Event(HOST_VIDEO_EVENT_STARTED);
    Console_BeginCapture();
    Open("intro.mkv");
    EXPECT_EQ(Console_EndCapture(), "Please close video player before attempting to play a new one\n");
    // The refusal comes before the factory is asked, so the running session is not disturbed.
    EXPECT_EQ(sessionsMade_, 1);
    Number("video_close");
    // The whole close sequence has to run before the next open: this tick sends the close, and the
    // one after the CLOSED event reaches the shut-down.
    Video_Tick();
    Event(HOST_VIDEO_EVENT_CLOSED);
    Video_Tick();
    Open("intro.mkv");
    EXPECT_EQ(sessionsMade_, 2);
    EXPECT_EQ(Number("video_get_status"), 1);
}

TEST_F(VideoPlayerTest, ACloseBeforeTheStartReportIsKept) {
    Open("intro.mkv");
    Number("video_close");
    // This late report must not put the state back to playing, or the requested close would be
    // lost.
    Event(HOST_VIDEO_EVENT_STARTED);
    EXPECT_EQ(Video_GetState(), VIDEO_STATE_TO_CLOSE);
}

TEST_F(VideoPlayerTest, AFailedEventStopsTheListening) {
    Open("intro.mkv");
    Event(HOST_VIDEO_EVENT_STARTED, HOST_VIDEO_E_FAIL);
    // The failed event neither advances the state nor frees the player, which is why the later
    // open is still refused.
    EXPECT_EQ(Number("video_get_status"), 1);
    Event(HOST_VIDEO_EVENT_STARTED);  // no longer heard
    EXPECT_EQ(Number("video_get_status"), 1);
    Console_BeginCapture();
    Open("intro.mkv");
    EXPECT_EQ(Console_EndCapture(), "Please close video player before attempting to play a new one\n");
    EXPECT_TRUE(videotest::DispatchEvents().empty());
}

TEST_F(VideoPlayerTest, SeekingNeedsTheCapability) {
    Open("intro.mkv");
    Console_BeginCapture();
    Number("video_seek_to", 500);
    EXPECT_EQ(Console_EndCapture(), "Error seeking video (No capability)\n");
    // The refused seek did not reach the session: the last call is still the start made by
    // opening.
    EXPECT_EQ(script_.calls.back(), "start");
    Event(HOST_VIDEO_EVENT_CAPABILITIES, HOST_VIDEO_OK, HOST_VIDEO_CAN_SEEK);
    Number("video_seek_to", 1234);
    // Milliseconds go out as 100 ns units: 1234 * 10000 = 12340000.
    EXPECT_EQ(script_.calls.back(), "start_at 12340000");
}

TEST_F(VideoPlayerTest, VolumeWaitsForTheAudioStream) {
    EXPECT_EQ(Number("video_set_volume", 0.5), 0);  // no player: nothing
    Open("intro.mkv");
    Number("video_set_volume", 0.5);
    EXPECT_EQ(Number("video_get_volume"), 1);  // no audio stream yet
    Video_Tick();
    EXPECT_EQ(Number("video_get_volume"), 1);
}

TEST(VideoConvert, Yuy2PairsBecomeRgbaPixels) {
    // Both pixels of a pair share U and V. For the red case, Y0 = 81 gives C = 65, D = -38 and E =
    // 112, so red is (298 * 65 + 409 * 112 + 128) / 256 = 255, while green comes to 0 and blue
    // falls just below 0 and is clamped. With Y1 = 145 the red sum reaches 329 and is clamped to
    // 255.
    const struct {
        std::array<uint8_t, 4> pair;  // Y0 U Y1 V
        std::array<uint8_t, 8> rgba;
    } kCases[] = {
        {{235, 128, 16, 128}, {255, 255, 255, 255, 0, 0, 0, 255}},
        {{81, 90, 145, 240}, {255, 0, 0, 255, 255, 74, 74, 255}},  // BT.601 red; clamped above 255
        {{0, 0, 255, 255}, {184, 0, 0, 255, 255, 225, 20, 255}},   // clamped below 0
        {{126, 128, 126, 128}, {128, 128, 128, 255, 128, 128, 128, 255}},
    };
    for (const auto& c : kCases) {
        std::array<uint8_t, 8> out{};
        EXPECT_EQ(Video_ConvertYUY2(c.pair.data(), 4, 2, 1, 4, out.data()), 1);
        EXPECT_EQ(out, c.rgba) << int(c.pair[0]) << "," << int(c.pair[1]) << "," << int(c.pair[2]) << ","
                               << int(c.pair[3]);
    }
}

TEST(VideoConvert, AShortSampleFillsOnlyItsRowsAndStridesSkipPadding) {
    // 2 x 3 pixels, rows 8 bytes apart (4 bytes of padding each); the sample holds 1.5 rows.
    const std::vector<uint8_t> sample = {235, 128, 235, 128, 9, 9, 9, 9, 16, 128, 16, 128};
    // Filled with 7 so that bytes the conversion leaves alone can be told from black. The 12
    // sample bytes cover row 0 with its padding and the pixels of row 1, so row 2 keeps its
    // sevens.
    std::vector<uint8_t> frame(2 * 3 * 4, 7);
    EXPECT_EQ(Video_ConvertYUY2(sample.data(), sample.size(), 2, 3, 8, frame.data()), 2);
    const std::vector<uint8_t> expected = {255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 255,
                                           0,   0,   0,   255, 7,   7,   7,   7,   7, 7, 7, 7};
    EXPECT_EQ(frame, expected);
    EXPECT_EQ(Video_ConvertYUY2(sample.data(), 3, 2, 1, 4, frame.data()), 0);  // not one whole pair
}

TEST_F(VideoPlayerTest, DrawHandsOutTheLatestFrameAsAnImage) {
    EXPECT_EQ(Draw(), (std::array<double, 3>{-1, -1, -1}));
    Open("intro.mkv");
    Console_BeginCapture();
    // Drawn before any frame has arrived: the image already exists at the frame's size, and the
    // first number is 0 instead of the -1 given without a player.
    const std::array<double, 3> first = Draw();
    const std::string log = Console_EndCapture();
    EXPECT_EQ(first[0], 0);
    EXPECT_EQ(first[2], -1);
    ASSERT_EQ(g_images.live.count(int32_t(first[1])), 1u);
    EXPECT_EQ(g_images.live[int32_t(first[1])], (std::array<int32_t, 2>{4, 2}));
    EXPECT_NE(log.find("Surface Created!!! 40"), std::string::npos) << log;  // the 1 x 1 one first
    EXPECT_NE(log.find("Surface Free"), std::string::npos) << log;
    EXPECT_NE(log.find("W: 4 H: 2\n"), std::string::npos) << log;
    EXPECT_NE(log.find("; size: 32\n"), std::string::npos) << log;

    // A frame: row 0 white, row 1 black.
    const std::vector<uint8_t> sample = {235, 128, 235, 128, 235, 128, 235, 128,
                                         16,  128, 16,  128, 16,  128, 16,  128};
    // The 16 bytes are two rows of the 8-byte stride, a whole 4 x 2 frame.
    script_.listener->OnFrame(sample.data(), sample.size());
    Console_BeginCapture();
    EXPECT_EQ(Draw(), first);  // the same image: the size did not change
    // An empty console shows that no surface was created or freed for this draw.
    EXPECT_EQ(Console_EndCapture(), "");
    ASSERT_EQ(g_images.lastUpload.size(), 32u);
    EXPECT_EQ(g_images.lastUpload[0], 255);
    // Row 1 starts at byte 4 * 4 = 16 of the RGBA upload, and byte 19 is the alpha of its first
    // pixel, opaque even where the picture is black.
    EXPECT_EQ(g_images.lastUpload[16], 0);
    EXPECT_EQ(g_images.lastUpload[19], 255);

    // Shut down: the next draw frees the image and answers -1.
    Number("video_close");
    Video_Tick();
    Event(HOST_VIDEO_EVENT_CLOSED);
    Video_Tick();
    EXPECT_EQ(Draw(), (std::array<double, 3>{-1, -1, -1}));
    // Checked before TearDown, so it is the draw above that freed the image and not
    // VideoDraw_Reset.
    EXPECT_TRUE(g_images.live.empty());
}

}  // namespace

}  // namespace video_player_test
