// The real window on a real X server: keys and mouse injected with xdotool must reach the
// window procedure's hooks, and a resize must start the display reset countdown. Starts
// its own Xvfb when no DISPLAY is set.
#include <gtest/gtest.h>

// Before the X11 headers, whose macros clash with our names.
#include "code/array.h"
#include "code/value.h"
#include "function/function_display.h"
#include "function/function_graphics_handlers.h"
#include "function/function_value_array.h"
#include "graphics/window_backend.h"
#include "host/clipboard.h"
#include "host/cursor.h"
#include "host/key_table.h"
#include "host/scoped_env.h"
#include "host/window.h"
#include "option/header.h"
#include "option/options.h"
#include "run/frame_loop.h"
#include "run/window_proc.h"
#include "xvfb_server.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>


// SDL's X11 driver opens a D-Bus connection, and libdbus keeps its global allocations
// until dbus_shutdown, which SDL deliberately never calls; that is not our leak.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define WINDOW_TEST_LEAKS_IGNORED 1
#endif

namespace {

using Clock = std::chrono::steady_clock;

bool InPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// Runs a program and waits for it; its exit status, or -1 when it could not run.
int RunProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> g_seen;

WindowProcHooks Hooks() {
    WindowProcHooks h;
    h.keyDown = [](int32_t k, int32_t m, bool) {
        g_seen.push_back("down " + std::to_string(k) + " m" + std::to_string(m));
    };
    h.keyUp = [](int32_t k, int32_t) { g_seen.push_back("up " + std::to_string(k)); };
    h.character = [](uint32_t c) { g_seen.push_back("char " + std::to_string(c)); };
    h.buttonDown = [](int32_t b, int32_t x, int32_t y) {
        g_seen.push_back("bdown " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    h.buttonUp = [](int32_t b, int32_t x, int32_t y) {
        g_seen.push_back("bup " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    return h;
}

bool Seen(const std::string& s) {
    for (const std::string& e : g_seen)
        if (e == s) return true;
    return false;
}

// Pumps the window until done() holds or the timeout passes.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        Window_ProcessMessages();
        if (done()) return true;
        SDL_Delay(10);
    }
    return false;
}

// The output of a program run without a shell ("" when it could not run).
std::string ProgramOutput(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) return "";
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    char buffer[4096];
    ssize_t n = 0;
    while (pid > 0 && (n = read(fds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    return out;
}

class WindowXvfbTest : public ::testing::Test {
protected:
    void TearDown() override {
        Window_Destroy();
        WindowProc_SetHooks(WindowProcHooks{});
        Window_SetIconHooks(WindowIconHooks{});
        Window_ResetState();
        g_DisplayResetCountdown = 0;
        g_seen.clear();
#ifdef WINDOW_TEST_LEAKS_IGNORED
        if (leaksIgnored_) __lsan_enable();
#endif
    }
    // Opens the game window on the x11 driver, on our own Xvfb when no DISPLAY is set, and
    // waits until it has the focus; xid_ is its X window. Skips when the tools are missing.
    void OpenX11Window() {
        if (!InPath("xdotool")) GTEST_SKIP() << "xdotool is not installed (scripts/install-deps installs it)";
        const char* display = std::getenv("DISPLAY");
        const bool needServer = display == nullptr || *display == '\0';
        if (needServer && !InPath("Xvfb"))
            GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
        if (SDL_WasInit(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "SDL video already runs in this process";
        // The GL driver SDL loads for the window keeps allocations and is unloaded before the
        // exit scan, so no suppression can name it: what the window's life allocates is not
        // scanned (the graphics window tests do the same).
#ifdef WINDOW_TEST_LEAKS_IGNORED
        __lsan_disable();
        leaksIgnored_ = true;
#endif

        if (needServer) {
            const std::string name = server.Start();
            ASSERT_FALSE(name.empty()) << "Xvfb did not start";
            displayEnv_.emplace("DISPLAY", name.c_str());
        }
        driverEnv_.emplace("SDL_VIDEODRIVER", "x11");
        Header_Reset();
        Options_ResetProcess();
        Window_ResetState();
        WindowProc_SetHooks(Hooks());

        // A server that has just announced its display can still refuse the first connection
        // on a loaded machine: a few tries before the test gives up.
        for (int attempt = 0; attempt < 5 && !HostWindow_Exists(); ++attempt) {
            if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(500));
            Window_Create(320, 240);
        }
        ASSERT_TRUE(HostWindow_Exists());
        ASSERT_EQ(HostWindow_VideoDriver(), "x11");
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(SDL_GetWindowFromID(HostWindow_Id()), &info));
        xid_ = std::to_string(info.info.x11.window);

        // Focus can only go to a mapped window: asking until it arrives waits for the map.
        const auto focused = [] { return Window_State().focus; };
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (!focused() && Clock::now() < deadline) {
            RunProgram({"xdotool", "windowfocus", xid_});
            PumpUntil(focused, std::chrono::milliseconds(200));
        }
        ASSERT_TRUE(focused()) << "the window never got the focus";
    }
    // A member, so that it outlives TearDown: the window must close before its server.
    XvfbServer server;
    std::optional<ScopedEnv> displayEnv_;
    std::optional<ScopedEnv> driverEnv_;
    std::string xid_;
    bool leaksIgnored_ = false;
};

TEST_F(WindowXvfbTest, InjectedKeysMouseAndResizeReachTheWindowProcedure) {
    ASSERT_NO_FATAL_FAILURE(OpenX11Window());
    if (IsSkipped()) return;
    EXPECT_EQ(HostWindow_Title(), kDefaultDisplayName);
    const std::string& xid = xid_;

    ASSERT_EQ(
        RunProgram({"xdotool", "mousemove", "--window", xid, "30", "40", "click", "1", "keydown", "Shift_L",
                    "key", "a", "keyup", "Shift_L", "keydown", "Control_R", "keyup", "Control_R"}),
        0);
    const std::string rctrl = std::to_string(VK_KEY_RCONTROL);
    EXPECT_TRUE(PumpUntil([&] { return Seen("up " + rctrl); }, std::chrono::seconds(3)));
    EXPECT_TRUE(Seen("bdown 1 30,40"));
    EXPECT_TRUE(Seen("bup 1 30,40"));
    EXPECT_TRUE(Seen("down 16 m1"));             // Shift
    EXPECT_TRUE(Seen("down 65 m1"));             // 'A' with Shift held
    EXPECT_TRUE(Seen("char 65"));                // the typed capital
    EXPECT_TRUE(Seen("down 17 m4"));             // right Control: the shared key ...
    EXPECT_TRUE(Seen("down " + rctrl + " m4"));  // ... and its side
    EXPECT_EQ(Window_State().mouseX, 30);
    EXPECT_EQ(Window_State().mouseY, 40);

    ASSERT_EQ(g_DisplayResetCountdown, 0);
    ASSERT_EQ(RunProgram({"xdotool", "windowsize", xid, "400", "300"}), 0);
    EXPECT_TRUE(
        PumpUntil([] { return g_DisplayResetCountdown == kDisplayResetFrames; }, std::chrono::seconds(3)));
    EXPECT_TRUE(Window_State().resized);
    EXPECT_EQ(Window_State().newWidth, 400);
    EXPECT_EQ(Window_State().newHeight, 300);
    for (const std::string& e : g_seen) RecordProperty("seen", e);
}

}  // namespace

namespace {

std::vector<uint8_t> g_icon;

TEST_F(WindowXvfbTest, IconCursorLimitsAndClipboardReachTheXServer) {
    WindowIconHooks icon;
    icon.load = [](std::vector<uint8_t>* pixels, int32_t* w, int32_t* h) {
        g_icon.assign(24 * 16 * 4, 0);
        for (size_t i = 0; i < g_icon.size(); i += 4) g_icon[i] = g_icon[i + 3] = 0xFF;  // opaque red
        *pixels = g_icon;
        *w = 24;
        *h = 16;
        return true;
    };
    Window_SetIconHooks(icon);
    ASSERT_NO_FATAL_FAILURE(OpenX11Window());
    if (IsSkipped()) return;

    // The window manager's view of the window: the icon and the size hints (read with
    // xprop, from the X utilities, when it is installed).
    const bool xprop = InPath("xprop");
    if (xprop) {
        EXPECT_NE(ProgramOutput({"xprop", "-id", xid_, "_NET_WM_ICON"}).find("Icon (24 x 16)"),
                  std::string::npos);
    }
    // Limits show in the hints of a window the user may resize (the header's resizable flag).
    SDL_SetWindowResizable(SDL_GetWindowFromID(HostWindow_Id()), SDL_TRUE);
    Window_SetMinWidth(400);
    Window_SetMinHeight(300);
    Window_SetMaxWidth(640);
    int32_t minW = 0, minH = 0, maxW = 0, maxH = 0;
    HostWindow_GetSizeLimits(&minW, &minH, &maxW, &maxH);
    EXPECT_EQ(minW, 400);
    EXPECT_EQ(minH, 300);
    EXPECT_EQ(maxW, 640);
    EXPECT_EQ(maxH, 0);
    if (xprop) {
        const std::string hints = ProgramOutput({"xprop", "-id", xid_, "WM_NORMAL_HINTS"});
        EXPECT_NE(hints.find("minimum size: 400 by 300"), std::string::npos) << hints;
        EXPECT_NE(hints.find("maximum size: 640 by"), std::string::npos) << hints;
    }

    // The cursor table exists on a real desktop; the kinds pick their system cursors.
    ASSERT_NE(HostCursor_Handle(3), nullptr);
    Window_SetCursor(-4);
    EXPECT_EQ(static_cast<const void*>(SDL_GetCursor()), HostCursor_Handle(3));
    Window_SetCursor(-1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    Window_SetCursor(-12);
    EXPECT_EQ(static_cast<const void*>(SDL_GetCursor()), HostCursor_Handle(10));
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);

    // The clipboard through the X selection.
    std::string error;
    const std::string text = "x11 \xE2\x82\xAC";
    ASSERT_TRUE(HostClipboard_SetText(text.data(), text.size(), &error)) << error;
    EXPECT_TRUE(HostClipboard_HasText());
    EXPECT_EQ(HostClipboard_GetText(&error), text);
}

}  // namespace

namespace {

// Pumps until the window's client area has the size.
bool SizeBecomes(int32_t w, int32_t h) {
    return PumpUntil([&] { return Window_GetWidth() == w && Window_GetHeight() == h; },
                     std::chrono::seconds(3));
}

TEST_F(WindowXvfbTest, MovingResizingFullScreenAndDisplaysOnTheXServer) {
    ASSERT_NO_FATAL_FAILURE(OpenX11Window());
    if (IsSkipped()) return;
    Window_ResetBackend();
    Display_ResetRequests();

    Window_SetSize(0, 100);  // refused: nothing pending, nothing started
    int32_t pw = 0, ph = 0;
    Window_GetPendingSize(&pw, &ph);
    EXPECT_EQ(pw, -1);
    Window_SetSize(400, 300);
    EXPECT_EQ(g_DisplayResetCountdown, 10);
    EXPECT_TRUE(Window_TakeUserResized());
    EXPECT_TRUE(SizeBecomes(400, 300));
    Window_SetPosition(50, 60);
    EXPECT_TRUE(
        PumpUntil([] { return Window_GetX() == 50 && Window_GetY() == 60; }, std::chrono::seconds(3)));

    // The one 800 x 600 screen of the server: a rectangle over its corner is cut to it.
    std::vector<MonitorRect> rects;
    ASSERT_EQ(Window_GetVisibleRects(-100, -100, 100, 100, &rects), 1);
    EXPECT_EQ(rects[0].right, 800.0);
    EXPECT_EQ(rects[0].bottom, 600.0);
    EXPECT_EQ(rects[0].visibleLeft, 0.0);
    EXPECT_EQ(rects[0].visibleRight, 100.0);
    Window_GetVisibleRects(900, 0, 1000, 50, &rects);
    EXPECT_EQ(rects[0].visibleRight, 0.0);

    // Off every display, the next resize brings it back to the nearest edge.
    Window_SetPosition(2000, 1500);
    ASSERT_TRUE(PumpUntil([] { return Window_GetX() == 2000; }, std::chrono::seconds(3)));
    Window_KeepOnScreen();
    EXPECT_TRUE(
        PumpUntil([] { return Window_GetX() == 400 && Window_GetY() == 300; }, std::chrono::seconds(3)))
        << Window_GetX() << "," << Window_GetY();

    // Full screen fills the screen; windowed again, the window has its size back.
    Window_ApplyFullscreen(true);
    EXPECT_TRUE(SizeBecomes(800, 600));
    Window_ApplyFullscreen(false);
    EXPECT_TRUE(SizeBecomes(400, 300));

    Window_SetCaption("Caption \xE2\x98\x83", false);
    EXPECT_EQ(HostWindow_Title(), "Caption \xE2\x98\x83");
    EXPECT_EQ(Window_GetCaption(), "Caption \xE2\x98\x83");
    Window_ResetBackend();
}

}  // namespace

namespace {

// A window built-in's handler called with real arguments; its result.
RValue CallWindowBuiltin(void (*handler)(RValue*, QBObjectBase*, QBObjectBase*, int, RValue*),
                         std::initializer_list<double> reals) {
    RValue args[4]{};
    int argc = 0;
    for (double r : reals) Value_SetReal(&args[argc++], r);
    RValue result{};
    Value_SetReal(&result, -99.0);
    handler(&result, nullptr, nullptr, argc, args);
    return result;
}

double RealOf(void (*handler)(RValue*, QBObjectBase*, QBObjectBase*, int, RValue*)) {
    RValue r = CallWindowBuiltin(handler, {});
    const double v = Value_AsReal(&r);
    Value_Destroy(&r);
    return v;
}

TEST_F(WindowXvfbTest, TheWindowPlacingBuiltinsMoveTheWindowAndTheMouse) {
    ASSERT_NO_FATAL_FAILURE(OpenX11Window());
    if (IsSkipped()) return;
    CallWindowBuiltin(F_WindowSetRectangle, {30, 40, 200, 150});
    EXPECT_TRUE(PumpUntil([] { return RealOf(F_WindowGetX) == 30 && RealOf(F_WindowGetY) == 40; },
                          std::chrono::seconds(3)))
        << RealOf(F_WindowGetX) << "," << RealOf(F_WindowGetY);
    EXPECT_TRUE(SizeBecomes(200, 150));
    CallWindowBuiltin(F_WindowCenter, {});
    EXPECT_TRUE(PumpUntil([] { return RealOf(F_WindowGetX) == 300 && RealOf(F_WindowGetY) == 225; },
                          std::chrono::seconds(3)))
        << RealOf(F_WindowGetX) << "," << RealOf(F_WindowGetY);

    // The desktop cursor, then the cursor in client coordinates.
    CallWindowBuiltin(F_DisplayMouseSet, {123, 45});
    EXPECT_TRUE(
        PumpUntil([] { return RealOf(F_DisplayMouseGetX) == 123 && RealOf(F_DisplayMouseGetY) == 45; },
                  std::chrono::seconds(3)));
    CallWindowBuiltin(F_WindowMouseSet, {10, 20});
    EXPECT_TRUE(
        PumpUntil([] { return RealOf(F_DisplayMouseGetX) == 310 && RealOf(F_DisplayMouseGetY) == 245; },
                  std::chrono::seconds(3)))
        << RealOf(F_DisplayMouseGetX) << "," << RealOf(F_DisplayMouseGetY);

    // Eight reals for the one display: its rectangle, then the visible part.
    RValue rects = CallWindowBuiltin(F_WindowGetVisibleRects, {-100, -100, 100, 100});
    ASSERT_EQ(Value_ArrayLength(&rects), 8);
    const double want[8] = {0, 0, 800, 600, 0, 0, 100, 100};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Value_AsReal(Array_GetElementPtr(rects.arr, i)), want[i]) << i;
    Value_Destroy(&rects);
    Window_ResetBackend();
}

}  // namespace
