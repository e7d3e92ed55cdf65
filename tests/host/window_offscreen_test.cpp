#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "host/scoped_env.h"
#include "host/window.h"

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

}  // namespace
