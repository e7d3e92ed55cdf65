// The present into a real window on a real X server: whatever way the frame reaches the
// window, every pixel the game drew must arrive as it was drawn: the application surface at
// 1:1, letterboxed and stretched into the screen, and the screen itself shown in a window of
// the game's size or of another size. Starts its own Xvfb when no DISPLAY is set.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "graphics/app_surface.h"
#include "graphics/draw_shapes.h"
#include "graphics/draw_state.h"
#include "graphics/surface.h"
#include "graphics/surface_stack.h"
#include "graphics_api/device_texture.h"
#include "graphics_api/gr_device.h"
#include "graphics_api/gr_frame.h"
#include "graphics_api/vertex_builder.h"
#include "host/gpu_gl.h"
#include "host/scoped_env.h"
#include "host/window.h"
#include "run/frame_loop.h"
#include "sprite/texture_table.h"
#include "xvfb_server.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define WINDOW_TEST_LEAKS_IGNORED 1
#endif

namespace window_present_xvfb_test {

namespace {

constexpr int32_t kGameW = 64, kGameH = 48;

// A picture with a different colour in every 4 x 4 block, so a pixel that lands one place off
// shows.
void DrawBlocks(int32_t w, int32_t h) {
    for (int32_t y = 0; y < h; y += 4) {
        for (int32_t x = 0; x < w; x += 4) {
            const uint32_t c = (static_cast<uint32_t>(x * 4 + 3) & 0xFF) |
                               ((static_cast<uint32_t>(y * 5 + 7) & 0xFF) << 8) |
                               ((static_cast<uint32_t>((x + y) * 3 + 11) & 0xFF) << 16);
            GR_Draw_Rectangle_Colour(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + 3),
                                     static_cast<float>(y + 3), c, c, c, c, false);
        }
    }
}

class WindowPresentTest : public ::testing::Test {
protected:
    // The X11 driver, libdbus and the GL driver (unloaded by the time of the exit scan, so
    // no suppression can name it) keep allocations until the process ends: not our leaks.
    void SetUp() override {
#ifdef WINDOW_TEST_LEAKS_IGNORED
        __lsan_disable();
#endif
    }
    void TearDown() override {
        GR_Surface_Reset();
        GR_D3D_Shutdown();
        HostWindow_Destroy();
        g_SwapInterval = 0;
        GR_D3D_SetSleepTiming(false);
#ifdef WINDOW_TEST_LEAKS_IGNORED
        __lsan_enable();
#endif
    }

    // The window at w x h with the GL device of the game's size drawing into it.
    void Open(int32_t w, int32_t h) {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') {
            if (std::system("command -v Xvfb >/dev/null 2>&1") != 0)
                GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
            if (!displayEnv_) {
                const std::string name = server_.Start();
                ASSERT_FALSE(name.empty()) << "Xvfb did not start";
                displayEnv_.emplace("DISPLAY", name.c_str());
            }
        }
        driverEnv_.emplace("SDL_VIDEODRIVER", "x11");
        HostWindowDesc desc;
        desc.width = w;
        desc.height = h;
        std::string error;
        for (int attempt = 0; attempt < 5 && !HostWindow_Exists(); ++attempt) {
            if (!HostWindow_Create(desc, &error)) PauseBeforeRetry();
        }
        ASSERT_TRUE(HostWindow_Exists()) << error;
        std::string where;
        auto device = GpuDevice_CreateGL(true, kGameW, kGameH, &where, &error);
        ASSERT_NE(device, nullptr) << error;
        ASSERT_EQ(where, "SDL window");
        ASSERT_TRUE(GR_D3D_Init(std::move(device), kGameW, kGameH, 0));
        GR_D3D_SetSleepTiming(true);
        int32_t cw = 0, ch = 0;
        HostWindow_ClientSize(&cw, &ch);
        ASSERT_EQ(cw, w);
        ASSERT_EQ(ch, h);
    }

    // A server that has just announced its display can still refuse the first connection.
    static void PauseBeforeRetry() {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }

public:
    // One frame: the application surface of sw x sh with blocks drawn into the screen (fitted
    // or stretched), presented. Returns the screen texture as it was before the present.
    static std::vector<uint32_t> Frame(int32_t sw, int32_t sh, bool keepAspect) {
        EXPECT_TRUE(Start_Frame());
        const int32_t s = GR_Surface_Create(sw, sh, -1, SURFACE_RGBA8UNORM);
        EXPECT_TRUE(GR_Surface_Set_Target_Main(s));
        GR_Draw_Clear(0xFF000000u);
        DrawBlocks(sw, sh);
        EXPECT_TRUE(GR_Surface_Reset_Target());
        GR_Draw_Clear(0xFF302010u);
        AppSurface_DrawToWindow(s, 0, 0, kGameW, kGameH, keepAspect, true);
        VertexBuilder_Flush();
        std::vector<uint32_t> screen(static_cast<size_t>(kGameW * kGameH));
        EXPECT_EQ(
            GR_D3D_Device()->ReadPixels(GR_D3D_ScreenTexture()->handle, 0, 0, kGameW, kGameH, screen.data()),
            HR_S_OK);
        EXPECT_TRUE(End_Frame(true));
        GR_Surface_Free(s, true);
        return screen;
    }

    // What the present put into the window's framebuffer, rows from the top, alpha ignored
    // (Mesa's X11 software path keeps the back buffer across the swap; the front buffer
    // reads black until the window is mapped).
    static std::vector<uint32_t> Window(int32_t w, int32_t h) {
        glFinish();
        GLint read = 0;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        std::vector<uint32_t> bottomUp(static_cast<size_t>(w * h));
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
        glReadBuffer(GL_BACK);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
        std::vector<uint32_t> rows(bottomUp.size());
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                rows[static_cast<size_t>(y * w + x)] =
                    bottomUp[static_cast<size_t>((h - 1 - y) * w + x)] | 0xFF000000u;
        return rows;
    }

protected:
    XvfbServer server_;
    std::optional<ScopedEnv> displayEnv_;
    std::optional<ScopedEnv> driverEnv_;
};

TEST_F(WindowPresentTest, AWindowOfTheGameSizeShowsTheScreenPixelForPixel) {
    const struct {
        int32_t sw, sh;
        bool keepAspect;
        const char* what;
    } cases[] = {
        {kGameW, kGameH, false, "1:1"},
        {32, 32, true, "letterboxed"},
        {32, 24, false, "stretched"},
    };
    ASSERT_NO_FATAL_FAILURE(Open(kGameW, kGameH));
    if (IsSkipped()) return;
    for (const auto& c : cases) {
        std::vector<uint32_t> screen = Frame(c.sw, c.sh, c.keepAspect);
        for (uint32_t& p : screen) p |= 0xFF000000u;
        const std::vector<uint32_t> shown = Window(kGameW, kGameH);
        int32_t wrong = 0;
        for (size_t i = 0; i < screen.size(); ++i) wrong += screen[i] != shown[i] ? 1 : 0;
        EXPECT_EQ(wrong, 0) << c.what;
        if (c.keepAspect) {
            EXPECT_EQ(shown[static_cast<size_t>(20 * kGameW + 2)], 0xFF302010u)
                << "the bar keeps the clear colour";
        }
    }
}

// The window's own framebuffer only ever receives the screen's colour (the device draws into
// textures with depth buffers of their own), so it is made without a depth or stencil buffer:
// one would be allocated, cleared and kept for nothing. The frame still shows as drawn.
TEST_F(WindowPresentTest, TheWindowHoldsColourOnlyAndStillShowsTheScreen) {
    ASSERT_NO_FATAL_FAILURE(Open(kGameW, kGameH));
    if (IsSkipped()) return;
    GLint draw = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    const struct {
        GLenum buffer;
        GLint type;
    } cases[] = {{GL_BACK_LEFT, GL_FRAMEBUFFER_DEFAULT}, {GL_DEPTH, GL_NONE}, {GL_STENCIL, GL_NONE}};
    for (const auto& c : cases) {
        GLint type = -1;
        glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, c.buffer, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                              &type);
        EXPECT_EQ(type, c.type) << std::hex << "buffer 0x" << c.buffer;
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    std::vector<uint32_t> screen = Frame(kGameW, kGameH, false);
    for (uint32_t& p : screen) p |= 0xFF000000u;
    EXPECT_EQ(Window(kGameW, kGameH), screen);
}

// The screen is kept in whatever form shows fastest in the window; drawn into exactly as an
// ordinary surface of its size is, it must read back byte for byte as that surface does, its
// translucent alpha included, and the window must show it.
TEST_F(WindowPresentTest, TheShownScreenHoldsWhatAnyTargetDrawnAlikeHolds) {
    ASSERT_NO_FATAL_FAILURE(Open(kGameW, kGameH));
    if (IsSkipped()) return;
    const auto draw = [] {
        GR_Draw_Clear_Alpha(0x302010u, 0.25f);
        GR_Draw_Set_Alpha(0.6f);
        DrawBlocks(kGameW, kGameH);
        GR_Draw_Set_Alpha(1.0f);
        VertexBuilder_Flush();
    };
    const auto read = [](GpuHandle texture) {
        std::vector<uint32_t> pixels(static_cast<size_t>(kGameW * kGameH));
        EXPECT_EQ(GR_D3D_Device()->ReadPixels(texture, 0, 0, kGameW, kGameH, pixels.data()), HR_S_OK);
        return pixels;
    };
    ASSERT_TRUE(Start_Frame());
    const int32_t s = GR_Surface_Create(kGameW, kGameH, -1, SURFACE_RGBA8UNORM);
    ASSERT_TRUE(GR_Surface_Set_Target_Main(s));
    draw();
    ASSERT_TRUE(GR_Surface_Reset_Target());
    draw();
    const std::vector<uint32_t> surface = read(Texture_GetDeviceTexture(GR_Surface_Get_Texture(s))->handle);
    std::vector<uint32_t> screen = read(GR_D3D_ScreenTexture()->handle);
    EXPECT_EQ(screen, surface);
    int32_t translucent = 0;
    for (uint32_t p : screen) translucent += (p >> 24) != 0 && (p >> 24) != 0xFF ? 1 : 0;
    EXPECT_EQ(translucent, kGameW * kGameH) << "every pixel keeps an alpha between 0 and 1";
    EXPECT_TRUE(End_Frame(true));
    GR_Surface_Free(s, true);
    for (uint32_t& p : screen) p |= 0xFF000000u;
    EXPECT_EQ(Window(kGameW, kGameH), screen);
}

TEST_F(WindowPresentTest, AWindowOfAnotherSizeShowsTheScreenScaled) {
    ASSERT_NO_FATAL_FAILURE(Open(kGameW * 2, kGameH * 2));
    if (IsSkipped()) return;
    std::vector<uint32_t> screen = Frame(kGameW, kGameH, false);
    for (uint32_t& p : screen) p |= 0xFF000000u;
    const std::vector<uint32_t> shown = Window(kGameW * 2, kGameH * 2);
    // Twice the size: each screen pixel inside a block (its neighbours of the same colour)
    // covers the window's 2 x 2 pixels, whatever the filtering.
    int32_t wrong = 0, checked = 0;
    const auto at = [&](int32_t x, int32_t y) { return screen[static_cast<size_t>(y * kGameW + x)]; };
    for (int32_t y = 1; y < kGameH - 1; ++y) {
        for (int32_t x = 1; x < kGameW - 1; ++x) {
            bool flat = true;
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx) flat = flat && at(x + dx, y + dy) == at(x, y);
            if (!flat) continue;
            ++checked;
            for (int32_t dy = 0; dy < 2; ++dy)
                for (int32_t dx = 0; dx < 2; ++dx)
                    wrong += shown[static_cast<size_t>((2 * y + dy) * kGameW * 2 + 2 * x + dx)] != at(x, y)
                                 ? 1
                                 : 0;
        }
    }
    EXPECT_GT(checked, 100);
    EXPECT_EQ(wrong, 0);
}

// Without a window the back buffer is what a present shows: it must hold the screen as drawn.
TEST(OffscreenPresentTest, TheBackBufferHoldsTheScreenPixelForPixel) {
    setenv("LP_NUM_THREADS", "2", 0);
    std::string where, error;
    auto device = GpuDevice_CreateGL(false, kGameW, kGameH, &where, &error);
    ASSERT_NE(device, nullptr) << error;
    ASSERT_TRUE(GR_D3D_Init(std::move(device), kGameW, kGameH, 0));
    GR_D3D_SetSleepTiming(true);
    for (bool keepAspect : {false, true}) {
        std::vector<uint32_t> screen = WindowPresentTest::Frame(32, 32, keepAspect);
        std::vector<uint32_t> back(screen.size());
        ASSERT_EQ(GR_D3D_Device()->ReadPixels(0, 0, 0, kGameW, kGameH, back.data()), HR_S_OK);
        EXPECT_EQ(back, screen) << (keepAspect ? "letterboxed" : "stretched");
    }
    GR_Surface_Reset();
    GR_D3D_Shutdown();
    GR_D3D_SetSleepTiming(false);
}

}  // namespace

}  // namespace window_present_xvfb_test
