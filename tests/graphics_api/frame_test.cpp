// The frame bracket and present on the recording device, paced on the stepped clock.
#include <gtest/gtest.h>

#include <string>

#include "code/console.h"
#include "gpu_fake_support.h"
#include "graphics_api/device_texture.h"
#include "graphics_api/render_state.h"
#include "graphics_api/state_manager.h"
#include "graphics_api/view.h"
#include "host/clock.h"
#include "run/frame_loop.h"

namespace frame_test {

namespace {

// Each test runs frames against a device that records draws and presents, with the globals that
// frame pacing reads set to known values: 60 frames a second, swap interval 1, no display reset
// pending. gtest builds the fixture's members before SetUp and destroys them after TearDown, so
// the fake device exists for both.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        Host_UseSteppedClock(true);
        g_TargetFrameRate = 60;
        g_SwapInterval = 1;
        g_DisplayResetCountdown = 0;
    }
    void TearDown() override {
        Host_UseSteppedClock(false);
        g_SwapInterval = 0;
        // The frame code can force sleep timing on by itself, as the pacing test shows, so it is
        // cleared here or a later test would start already forced.
        GR_D3D_SetSleepTiming(false);
    }
    FakeGpuScope gpu_;
};

TEST_F(FrameTest, WithoutADeviceFramesDoNothing) {
    GR_D3D_Shutdown();
    EXPECT_FALSE(Start_Frame());
    EXPECT_FALSE(End_Frame(true));
}

TEST_F(FrameTest, AFrameDrawsIntoTheScreenTextureAndPresentsItInOneCopy) {
    ASSERT_TRUE(Start_Frame());
    EXPECT_EQ(GR_D3D_GetRenderTarget(), GR_D3D_ScreenTexture());
    // Forced before the frame ends, this gives a present interval of 0. The pacing test starts
    // without it and records 1.
    GR_D3D_SetSleepTiming(true);
    ASSERT_TRUE(End_Frame(true));
    EXPECT_TRUE(gpu_.device->draws.empty()) << "no quad: the device shows the screen texture itself";
    EXPECT_EQ(gpu_.device->presentedTextures, std::vector<GpuHandle>{GR_D3D_ScreenTexture()->handle});
    EXPECT_EQ(gpu_.device->presents, std::vector<int32_t>{0}) << "vertical sync off in the flags";
    EXPECT_EQ(GR_D3D_GetRenderTarget(), GR_D3D_ScreenTexture()) << "the target comes back";
}

// Where the quad would not copy the screen unchanged (fog on it), or the device cannot show
// a texture, the screen is drawn into the back buffer with one quad and the back buffer shown.
TEST_F(FrameTest, OtherwiseTheScreenIsDrawnIntoTheBackBufferWithOneQuad) {
    // Each pass breaks one condition only: the first sets fog on a device that can show textures,
    // the second leaves fog off on a device that cannot.
    for (const char* why : {"fog", "device"}) {
        // The recorded lists grow from frame to frame, so without clearing them the second pass
        // would count two quads.
        gpu_.device->draws.clear();
        gpu_.device->presents.clear();
        gpu_.device->presentedTextures.clear();
        const bool fog = std::string(why) == "fog";
        gpu_.device->presentsTextures = fog;
        if (fog) GR_D3D_ApplyRenderState(RS_fogenable, 1);
        ASSERT_TRUE(Start_Frame());
        GR_D3D_SetSleepTiming(true);
        ASSERT_TRUE(End_Frame(true));
        ASSERT_EQ(gpu_.device->draws.size(), 1u) << why;
        const auto& quad = gpu_.device->draws[0];
        EXPECT_EQ(quad.topology, GpuTopology::TriangleStrip);
        EXPECT_EQ(quad.count, 4u);
        EXPECT_EQ(quad.stride, 24u);
        EXPECT_EQ(quad.texture, GR_D3D_ScreenTexture()->handle);
        // Handle 0 stands for the back buffer.
        EXPECT_EQ(gpu_.device->presentedTextures, std::vector<GpuHandle>{0}) << why;
        if (fog) GR_D3D_ApplyRenderState(RS_fogenable, 0);
    }
}

TEST_F(FrameTest, PacingFallsBackToSleepingWithTheMessage) {
    Console_BeginCapture();
    Start_Frame();
    End_Frame(true);
    const std::string log = Console_EndCapture();
    EXPECT_EQ(log,
              "Vsync timing not supported in this output configuration - reverting to sleep-based timing\n");
    EXPECT_TRUE(GR_D3D_SleepTimingForced());
    ASSERT_GE(Host_SteppedWaitCount(), 1);
    // Integer division gives 16666 microseconds a frame, less 1500, so the first wait is 15166.
    EXPECT_EQ(Host_SteppedWait(0), 1000000 / 60 - 1500) << "slept until 1.5 ms before the frame is due";
    EXPECT_EQ(gpu_.device->presents, std::vector<int32_t>{1});

    Console_BeginCapture();
    // The count runs on across frames, so the second frame is judged by the difference from here.
    const int waits = Host_SteppedWaitCount();
    Start_Frame();
    End_Frame(true);
    EXPECT_EQ(Console_EndCapture(), "") << "reported once; the present itself paces now";
    EXPECT_EQ(Host_SteppedWaitCount(), waits);
    EXPECT_EQ(gpu_.device->presents.size(), 2u);
}

TEST_F(FrameTest, AFrameNotShownIsPacedButNotPresented) {
    GR_D3D_SetSleepTiming(true);
    Start_Frame();
    End_Frame(false);
    EXPECT_TRUE(gpu_.device->presents.empty());
    EXPECT_TRUE(gpu_.device->draws.empty()) << "no copy to the back buffer either";
    // A countdown that is not zero holds back the present even though End_Frame is asked to show
    // the frame.
    g_DisplayResetCountdown = 1;
    Start_Frame();
    End_Frame(true);
    EXPECT_TRUE(gpu_.device->presents.empty()) << "the next frame rebuilds the swap chain";
}

TEST_F(FrameTest, AFailedPresentIsReported) {
    GR_D3D_SetSleepTiming(true);
    // Either way of showing the frame: the screen texture itself, or the back buffer.
    for (bool direct : {true, false}) {
        gpu_.device->presentsTextures = direct;
        // The fake fails the call named here, so the name must match the path that
        // presentsTextures selects.
        gpu_.device->failCall = direct ? "PresentTexture" : "Present";
        gpu_.device->failCode = HR_E_FAIL;
        Console_BeginCapture();
        Start_Frame();
        End_Frame(true);
        const std::string log = Console_EndCapture();
        EXPECT_NE(log.find("Win32 function failed: HRESULT: 0x80004005"), std::string::npos) << direct << log;
        EXPECT_TRUE(Start_Frame()) << "the runner goes on";
        // Closes the frame opened by the check above, so the next pass begins outside a frame.
        GR_D3D_EndFrame();
    }
}

TEST_F(FrameTest, AResizeMovesTheBackBufferScreenTextureAndViewToTheNewSize) {
    Start_Frame();
    // The resize comes inside an open frame, with the old screen texture still the render target.
    ASSERT_TRUE(GR_D3D_HandleResize(100, 80));
    int32_t w = 0, h = 0;
    gpu_.device->BackBufferSize(&w, &h);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 80);
    EXPECT_EQ(GR_D3D_ScreenTexture()->width, 100);
    EXPECT_EQ(GR_D3D_ScreenTexture()->height, 80);
    EXPECT_EQ(GR_D3D_GetRenderTarget(), GR_D3D_ScreenTexture()) << "the frame goes on in the new texture";
    GR_D3D_GetScreenSize(&w, &h);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 80);
    EXPECT_EQ(GR_Get_View_Area().w, 100.0f);
    EXPECT_EQ(GR_Get_Viewport().h, 80);
    ASSERT_TRUE(GR_D3D_HandleResize(0, 0));  // an empty size keeps the current one
    EXPECT_EQ(GR_D3D_ScreenTexture()->width, 100);
}

TEST_F(FrameTest, TheScreenSizeIsClampedToTheGameWindow) {
    GR_D3D_SetScreenSize(1000, 20);
    int32_t w = 0, h = 0;
    GR_D3D_GetScreenSize(&w, &h);
    // The width of 1000 is cut to the window's 64, while the height of 20 already fits and stays.
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 20);
    // The mask is the sum of the supported counts: 2 + 4 = 6.
    EXPECT_EQ(GR_D3D_MultisampleSupport(), 0x6) << "2 and 4 samples on a device of 4";
    GR_D3D_SetMultisample(8);
    // 8 is not in the mask, so the setting becomes 0 rather than the nearest supported count.
    EXPECT_EQ(GR_D3D_GetMultisample(), 0);
    GR_D3D_SetMultisample(4);
    EXPECT_EQ(GR_D3D_GetMultisample(), 4);
}

}  // namespace

}  // namespace frame_test
