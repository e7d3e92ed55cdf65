#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/cursor.h"
#include "host/scoped_env.h"
#include "host/window.h"
#include "host/window_icon.h"

namespace window_offscreen_test {

namespace {

struct CountingSink final : HostEventSink {
    int calls = 0;
    void onKeyDown(int32_t, bool, bool, bool) override { ++calls; }
    void onKeyUp(int32_t, bool, bool) override { ++calls; }
    void onChar(uint32_t) override { ++calls; }
    void onMouseMove(int32_t, int32_t) override { ++calls; }
    void onMouseButton(int32_t, bool, int32_t, int32_t) override { ++calls; }
    void onMouseWheel(int32_t, int32_t, int32_t) override { ++calls; }
    void onFocus(bool) override { ++calls; }
    void onSize(int32_t, int32_t, int32_t) override { ++calls; }
    void onClose() override { ++calls; }
    void onPointer(int32_t, int64_t, int32_t, int32_t) override { ++calls; }
    void onDeviceChange() override { ++calls; }
};

// Reading the display's size starts SDL's video once and leaves it to the window made next,
// so that start-up connects to the display once; the window's end, or the end of a window
// never made, stops it again (a start counted twice would leave video running), and the
// event subsystem started before it with it.
TEST(WindowOffscreenTest, TheDisplaySizeReadBeforeTheWindowKeepsItsVideoStartForTheWindow) {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "SDL video already runs in this process";
    ScopedEnv display("DISPLAY", nullptr);
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
    for (const bool makeWindow : {true, false}) {
        SCOPED_TRACE(makeWindow ? "with a window" : "without a window");
        int32_t w = 0, h = 0, again_w = 0, again_h = 0;
        ASSERT_TRUE(HostWindow_PrimaryDisplaySize(&w, &h));
        EXPECT_GT(w, 0);
        EXPECT_GT(h, 0);
        EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);
        ASSERT_TRUE(HostWindow_PrimaryDisplaySize(&again_w, &again_h));  // asks the running video
        EXPECT_EQ(again_w, w);
        EXPECT_EQ(again_h, h);
        if (makeWindow) {
            HostWindowDesc desc;
            desc.width = 160;
            desc.height = 120;
            std::string error;
            ASSERT_TRUE(HostWindow_Create(desc, &error)) << error;
            EXPECT_EQ(HostWindow_VideoDriver(), "offscreen");
            ASSERT_TRUE(HostWindow_PrimaryDisplaySize(&again_w, &again_h));  // and with the window open
            EXPECT_EQ(again_w, w);
        }
        HostWindow_Destroy();
        EXPECT_FALSE(HostWindow_Exists());
        EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
        EXPECT_EQ(SDL_WasInit(SDL_INIT_EVENTS), 0u);
    }
}

TEST(WindowOffscreenTest, WithoutADisplayTheWindowOpensOnTheOffscreenDriver) {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "SDL video already runs in this process";
    ScopedEnv display("DISPLAY", nullptr);
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    ScopedEnv driver("SDL_VIDEODRIVER", nullptr);

    HostWindowDesc desc;
    desc.title = "Offscreen";
    desc.width = 320;
    desc.height = 200;
    std::string error;
    ASSERT_TRUE(HostWindow_Create(desc, &error)) << error;
    EXPECT_EQ(HostWindow_VideoDriver(), "offscreen");
    EXPECT_TRUE(HostWindow_Exists());
    EXPECT_NE(HostWindow_Id(), 0u);
    EXPECT_FALSE(HostWindow_Create(desc, &error));  // one window at a time
    EXPECT_EQ(error, "the window already exists");

    int32_t w = 0;
    int32_t h = 0;
    HostWindow_ClientSize(&w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    HostWindow_SetTitle("Caption");
    EXPECT_EQ(HostWindow_Title(), "Caption");

    // Another thread never drains the main thread's events.
    CountingSink sink;
    bool otherIsMain = true;
    std::thread other([&] { otherIsMain = HostWindow_IsMainThread(); });
    other.join();
    EXPECT_FALSE(otherIsMain);
    EXPECT_TRUE(HostWindow_IsMainThread());
    HostWindow_PumpEvents(sink);

    HostWindow_Destroy();
    EXPECT_FALSE(HostWindow_Exists());
    EXPECT_EQ(HostWindow_Id(), 0u);
    EXPECT_EQ(HostWindow_PumpEvents(sink), 0);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);  // video stopped with the window
}

TEST(WindowOffscreenTest, SizeLimitsIconAndCursorTable) {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "SDL video already runs in this process";
    ScopedEnv display("DISPLAY", nullptr);
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    ScopedEnv driver("SDL_VIDEODRIVER", nullptr);

    // Nothing to act on before the window exists.
    const std::vector<uint8_t> pixels(16 * 16 * 4, 0xFF);
    std::string error;
    EXPECT_FALSE(HostWindow_SetIcon(HostIconImage{pixels.data(), pixels.size(), 16, 16}, &error));
    EXPECT_NE(error.find("no window"), std::string::npos) << error;
    int32_t minW = -1, minH = -1, maxW = -1, maxH = -1;
    HostWindow_SetSizeLimits(10, 10, 20, 20);
    HostWindow_GetSizeLimits(&minW, &minH, &maxW, &maxH);
    EXPECT_EQ(minW + minH + maxW + maxH, 0);

    HostWindowDesc desc;
    desc.width = 320;
    desc.height = 200;
    ASSERT_TRUE(HostWindow_Create(desc, &error)) << error;
    EXPECT_EQ(HostWindow_NativeHandle(), SDL_GetWindowFromID(HostWindow_Id()));

    // A maximum below its minimum is the minimum; a window below the minimum grows to it.
    HostWindow_SetSizeLimits(400, 0, 300, 150);
    HostWindow_GetSizeLimits(&minW, &minH, &maxW, &maxH);
    EXPECT_EQ(minW, 400);
    EXPECT_EQ(minH, 0);
    EXPECT_EQ(maxW, 400);
    EXPECT_EQ(maxH, 150);
    int32_t w = 0, h = 0;
    HostWindow_ClientSize(&w, &h);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 150);
    // Limits can be taken back, in any order of the earlier ones.
    HostWindow_SetSizeLimits(0, 0, 0, 0);
    HostWindow_GetSizeLimits(&minW, &minH, &maxW, &maxH);
    EXPECT_EQ(minW + minH + maxW + maxH, 0);
    HostWindow_SetSizeLimits(0, 0, 100, 100);
    HostWindow_SetSizeLimits(500, 500, 0, 0);
    HostWindow_GetSizeLimits(&minW, &minH, &maxW, &maxH);
    EXPECT_EQ(minW, 500);
    EXPECT_EQ(maxW, 0);

    // Icons: a good image is taken; bad ones are refused before SDL reads a byte.
    EXPECT_TRUE(HostWindow_SetIcon(HostIconImage{pixels.data(), pixels.size(), 16, 16}, &error)) << error;
    EXPECT_FALSE(HostWindow_SetIcon(HostIconImage{pixels.data(), pixels.size(), 16, 17}, &error));
    EXPECT_FALSE(HostWindow_SetIcon(HostIconImage{pixels.data(), pixels.size(), 257, 1}, &error));
    EXPECT_FALSE(HostWindow_SetIcon(HostIconImage{nullptr, pixels.size(), 16, 16}, &error));
    EXPECT_NE(error.find("no pixels"), std::string::npos) << error;

    // The table: indexes outside it change nothing; the hidden entries have no cursor.
    HostCursor_LoadTable();
    ASSERT_TRUE(HostCursor_Set(3));
    EXPECT_FALSE(HostCursor_Set(16));
    EXPECT_FALSE(HostCursor_Set(-1));
    EXPECT_EQ(HostCursor_Current(), 3);
    EXPECT_EQ(HostCursor_Handle(1), nullptr);
    EXPECT_EQ(HostCursor_Handle(15), nullptr);
    EXPECT_EQ(HostCursor_Handle(16), nullptr);
    ASSERT_TRUE(HostCursor_Set(1));
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    ASSERT_TRUE(HostCursor_Set(0));
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    HostWindow_Destroy();
    EXPECT_EQ(HostCursor_Handle(0), nullptr);  // freed with the window
    EXPECT_EQ(HostWindow_NativeHandle(), nullptr);
}

}  // namespace

}  // namespace window_offscreen_test
