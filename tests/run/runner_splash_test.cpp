// The start-up splash on a real screen: the runner is started through its own entry, in a
// window on a virtual X display, with a "splash.png" beside its data file; once the game has
// started (the splash's frames are over and nothing has drawn since), the screen is read back
// from the X server and must show the picture, whole and in its own shape. Disabled in the
// ordinary run: CTest runs it under xvfb-run (runner_splash_under_xvfb).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "code/code.h"
#include "code/console.h"
#include "run/frame_loop.h"
#include "run/startup.h"
#include "run/window_proc.h"
#include "runner_entry_support.h"
#include "runner_pass_reset.h"
#include "support/png_write.h"
#include "x_screen_capture.h"

namespace runner_splash_test {

namespace {

namespace fs = std::filesystem;

// The picture: 64 x 32, its left half red and its right half blue.
constexpr int32_t kPictureWidth = 64;
constexpr int32_t kPictureHeight = 32;

std::vector<uint8_t> SplashPicture() {
    std::vector<uint8_t> rgba(static_cast<size_t>(kPictureWidth) * kPictureHeight * 4);
    for (int32_t y = 0; y < kPictureHeight; ++y)
        for (int32_t x = 0; x < kPictureWidth; ++x) {
            uint8_t* p = rgba.data() + (static_cast<size_t>(y) * kPictureWidth + x) * 4;
            const bool left = x < kPictureWidth / 2;
            p[0] = left ? 255 : 0;
            p[1] = 0;
            p[2] = left ? 0 : 255;
            p[3] = 255;
        }
    return Png_EncodeRGBA(rgba.data(), kPictureWidth, kPictureHeight);
}

// The box of the screen's pixels that match a colour (within a small tolerance), and how many.
struct Region {
    int32_t left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int64_t count = 0;
    int32_t Width() const { return right - left + 1; }
    int32_t Height() const { return bottom - top + 1; }
};

Region Find(const std::vector<uint8_t>& rgba, int32_t width, int32_t height, uint8_t r, uint8_t g,
            uint8_t b) {
    Region region;
    auto near = [](uint8_t a, uint8_t e) { return std::abs(int(a) - int(e)) <= 8; };
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
            if (!near(p[0], r) || !near(p[1], g) || !near(p[2], b)) continue;
            ++region.count;
            region.left = std::min(region.left, x);
            region.right = std::max(region.right, x);
            region.top = std::min(region.top, y);
            region.bottom = std::max(region.bottom, y);
        }
    return region;
}

struct Seen {
    bool ran = false;
    int32_t framesDrawn = 0;
    std::vector<uint8_t> screen;
    int32_t width = 0, height = 0;
    std::string error;
};
Seen g_seen;

// The game has started: read the screen, and leave without entering the main loop.
void ReadTheScreen(int32_t) {
    g_seen.ran = true;
    g_seen.framesDrawn = Splash_FramesDrawn();
    XScreen_Capture(&g_seen.screen, &g_seen.width, &g_seen.height, &g_seen.error);
    g_Running = false;
}

TEST(RunnerSplashXvfbTest, DISABLED_TheSplashShowsItsPictureWholeForItsFrames) {
    if (!XScreen_Available()) GTEST_SKIP() << "built without the X client library";
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    const fs::path dir = fs::temp_directory_path() / ("splash_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path savedCwd = fs::current_path();
    fs::current_path(dir);
    const std::vector<uint8_t> png = SplashPicture();
    std::ofstream(dir / "splash.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));

    g_seen = Seen{};
    const int32_t framesBefore = Splash_FramesDrawn();
    Console_SetNewerRuntime(true);
    Window_ResetState();
    Runner_SetPassHookForTest(ReadTheScreen);
    CompiledCode_SetGame([](CompiledCodeInfo*) {});
    std::string printed;
    const int code =
        RunnerEntry_Run(dir / "splash.win", RunnerEntry_Game("runner_splash_test"), {}, &printed);
    CompiledCode_SetGame(nullptr);
    RunnerPass_ResetProcessState();
    fs::current_path(savedCwd);
    fs::remove_all(dir);

    ASSERT_EQ(code, 0) << printed;
    ASSERT_TRUE(g_seen.ran) << printed;
    EXPECT_EQ(g_seen.framesDrawn - framesBefore, 5) << "the splash's five frames";
    ASSERT_FALSE(g_seen.screen.empty()) << g_seen.error;
    // Kept beside the test's working folder for a person to look at.
    const std::vector<uint8_t> shot = Png_EncodeRGBA(g_seen.screen.data(), g_seen.width, g_seen.height);
    std::ofstream(savedCwd / "runner_splash_screen.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(shot.data()), static_cast<std::streamsize>(shot.size()));

    // The picture's two halves side by side, as large as each other, together twice as wide
    // as high: the picture whole, in its own shape.
    const Region red = Find(g_seen.screen, g_seen.width, g_seen.height, 255, 0, 0);
    const Region blue = Find(g_seen.screen, g_seen.width, g_seen.height, 0, 0, 255);
    ASSERT_GT(red.count, 1000) << "the red half is on the screen";
    ASSERT_GT(blue.count, 1000) << "the blue half is on the screen";
    EXPECT_NEAR(blue.left, red.right + 1, 3) << "blue starts where red ends";
    EXPECT_NEAR(red.top, blue.top, 1);
    EXPECT_NEAR(red.Height(), blue.Height(), 1);
    EXPECT_NEAR(red.Width(), blue.Width(), 3);
    EXPECT_NEAR(static_cast<double>(blue.right - red.left + 1) / red.Height(), 2.0, 0.05);
    // Filled: the halves are solid boxes (filtering may blend the seam's columns only).
    EXPECT_GT(red.count, static_cast<int64_t>(red.Width() - 2) * red.Height());
    EXPECT_GT(blue.count, static_cast<int64_t>(blue.Width() - 2) * blue.Height());
}

}  // namespace

}  // namespace runner_splash_test
