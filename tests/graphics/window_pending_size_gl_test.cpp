// The resize countdown's pending size: while it runs, the screen follows the client size
// the user gave the window, unless full screen is asked for or there is no size to take.
#include "function/function_display.h"
#include "graphics/window_backend.h"
#include "graphics_api/gl_fixture.h"
#include "run/frame_loop.h"
#include "run/window_proc.h"

namespace window_pending_size_gl_test {

namespace {

class PendingSizeTest : public GLDeviceTest128 {
protected:
    void SetUp() override {
        GLDeviceTest128::SetUp();
        Window_ResetState();
        Display_ResetRequests();
    }
    void TearDown() override {
        g_DisplayResetCountdown = 0;  // asking for full screen started it
        Window_ResetState();
        Display_ResetRequests();
        GLDeviceTest128::TearDown();
    }
    static void Pending(bool resized, int32_t w, int32_t h) {
        WindowState& s = Window_State();
        s.resized = resized;
        s.newWidth = w;
        s.newHeight = h;
    }
    static std::pair<int32_t, int32_t> Screen() {
        int32_t w = 0, h = 0;
        GR_D3D_GetScreenSize(&w, &h);
        return {w, h};
    }
};

TEST_F(PendingSizeTest, TheScreenTakesThePendingSizeOnlyWhenWindowedWithOne) {
    struct Case {
        const char* what;
        bool resized;
        int32_t w, h;
        bool fullscreen;
        std::pair<int32_t, int32_t> screen;
    };
    const Case cases[] = {
        {"a new size", true, 100, 90, false, {100, 90}},
        {"no new size", false, 100, 90, false, {128, 128}},
        {"a client area of no size", true, -1, -1, false, {128, 128}},
        {"full screen asked for", true, 100, 90, true, {128, 128}},
        {"larger than the game: clamped", true, 300, 64, false, {128, 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GR_D3D_SetScreenSize(kWidth, kHeight);
        Display_ResetRequests();
        if (c.fullscreen) Display_RequestFullscreen(true);
        Pending(c.resized, c.w, c.h);
        Window_ApplyPendingSize();
        EXPECT_EQ(Screen(), c.screen);
    }
}

}  // namespace

}  // namespace window_pending_size_gl_test
