#include "run/window_proc.h"

#include <algorithm>
#include <cstdio>

#include "code/console.h"
#include "code/gc.h"
#include "code/global_struct.h"
#include "code/object_table.h"
#include "host/clock.h"
#include "host/cursor.h"
#include "host/key_table.h"
#include "host/stop_signals.h"
#include "host/window_icon.h"
#include "io/input_state.h"
#include "option/header.h"
#include "option/options.h"
#include "platform/installed_services.h"
#include "run/command_line.h"
#include "run/frame_loop.h"
#include "support/load_save.h"

bool g_QuitRequested = false;

namespace {

WindowProcHooks g_hooks;

constexpr int32_t kDefaultWidth = 800;
constexpr int32_t kDefaultHeight = 480;

// The options let the game show system cursors; otherwise the window never shows one.
bool CursorDisplayOn() {
    return (Options_Get().flags & kOptionShowCursor) != 0;
}

void ApplySizeLimits() {
    const WindowState& s = Window_State();
    HostWindow_SetSizeLimits(s.minWidth, s.minHeight, s.maxWidth, s.maxHeight);
}

bool IsFullscreen() {
    return g_hooks.isFullscreen != nullptr && g_hooks.isFullscreen();
}

int32_t Modifiers() {
    const WindowState& s = Window_State();
    int32_t mask = 0;
    if (s.keyDown[VK_KEY_SHIFT]) mask |= kModifierShift;
    if (s.keyDown[VK_KEY_MENU]) mask |= kModifierAlt;
    if (s.keyDown[VK_KEY_CONTROL]) mask |= kModifierControl;
    return mask;
}

void SetKeyDown(int32_t key, bool down) {
    if (key >= 0 && key < 256) Window_State().keyDown[static_cast<size_t>(key)] = down;
}

// Alt and Control also report which of the pair it was; Shift reports only itself.
int32_t SidedKey(int32_t key, bool extended) {
    if (key == VK_KEY_MENU) return extended ? VK_KEY_RMENU : VK_KEY_LMENU;
    if (key == VK_KEY_CONTROL) return extended ? VK_KEY_RCONTROL : VK_KEY_LCONTROL;
    return 0;
}

void OnKeyDown(int32_t key, bool wasDown) {
    SetKeyDown(key, true);
    if (g_hooks.keyDown != nullptr) g_hooks.keyDown(key, Modifiers(), wasDown);
}

void OnKeyUp(int32_t key) {
    SetKeyDown(key, false);
    if (g_hooks.keyUp != nullptr) g_hooks.keyUp(key, Modifiers());
}

void StartDisplayReset(int32_t width, int32_t height) {
    WindowState& s = Window_State();
    s.resized = true;
    s.newWidth = width;
    s.newHeight = height;
    g_DisplayResetCountdown = kDisplayResetFrames;
}

// Alt+Enter: the system-menu key with Enter toggles full screen when the game allows it.
void OnSysKeyMenuEnter() {
    if ((Options_Get().flags & kOptionFullScreenSwitch) == 0) return;
    if (g_hooks.setFullscreen != nullptr) g_hooks.setFullscreen(!IsFullscreen());
}

void OnClose() {
    OutputConsole_Printf("###game_end###254\n");
    Window_PostQuit();
}

int32_t FindPointer(int64_t id) {
    const auto& slots = Window_State().pointers;
    for (int32_t i = 0; i < kPointerSlotCount; ++i) {
        if ((slots[static_cast<size_t>(i)].state & 0x80000000u) != 0 &&
            slots[static_cast<size_t>(i)].id == id) {
            return i;
        }
    }
    return -1;
}

int32_t FreePointer() {
    const auto& slots = Window_State().pointers;
    for (int32_t i = 0; i < kPointerSlotCount; ++i) {
        if ((slots[static_cast<size_t>(i)].state & 0x80000000u) == 0) return i;
    }
    return -1;
}

void Mirror(int32_t slot, int32_t x, int32_t y, bool down) {
    if (slot < kPointerMirroredSlots && g_hooks.pointerMirror != nullptr)
        g_hooks.pointerMirror(slot, x, y, down);
}

void OnPointer(int32_t phase, int64_t id, int32_t x, int32_t y) {
    const int32_t slot = phase == HOST_POINTER_DOWN ? FreePointer() : FindPointer(id);
    if (slot < 0) return;  // all slots taken, or a pointer never seen going down
    PointerSlot& p = Window_State().pointers[static_cast<size_t>(slot)];
    if (phase == HOST_POINTER_UP) {
        Mirror(slot, x, y, false);
        p = PointerSlot{0, x, y, p.reserved, 0};
        return;
    }
    p.x = x;
    p.y = y;
    p.id = id;
    p.state = phase == HOST_POINTER_DOWN ? kPointerJustPressed : kPointerMoved;
    Mirror(slot, x, y, true);
}

class Sink final : public HostEventSink {
public:
    void onKeyDown(int32_t key, bool extended, bool wasDown, bool system) override {
        // Alt+F4 takes the system's default way: it closes the window.
        if (system && key == VK_KEY_F4) return OnClose();
        OnKeyDown(key, wasDown);
        if (const int32_t sided = SidedKey(key, extended)) OnKeyDown(sided, wasDown);
        if (system && key == VK_KEY_RETURN && !wasDown) OnSysKeyMenuEnter();
    }
    void onKeyUp(int32_t key, bool extended, bool) override {
        OnKeyUp(key);
        if (const int32_t sided = SidedKey(key, extended)) OnKeyUp(sided);
    }
    void onChar(uint32_t codePoint) override {
        if (g_hooks.character != nullptr) g_hooks.character(codePoint);
    }
    void onMouseMove(int32_t x, int32_t y) override {
        Window_State().mouseX = x;
        Window_State().mouseY = y;
        IO_OnMouseMove(x, y);
    }
    void onMouseButton(int32_t button, bool down, int32_t x, int32_t y) override {
        if (down) return ButtonDown(button, x, y);
        ButtonUp(button, x, y);
    }
    void onMouseWheel(int32_t x, int32_t y, int32_t delta) override {
        if (delta != 0 && g_hooks.wheel != nullptr) g_hooks.wheel(x, y, Modifiers(), delta > 0 ? 1 : -1);
    }
    void onFocus(bool gained) override;
    void onSize(int32_t kind, int32_t width, int32_t height) override;
    void onClose() override { OnClose(); }
    void onPointer(int32_t phase, int64_t id, int32_t x, int32_t y) override { OnPointer(phase, id, x, y); }
    void onDeviceChange() override {
        if (g_hooks.deviceChange != nullptr) g_hooks.deviceChange();
    }

private:
    static void ButtonDown(int32_t button, int32_t x, int32_t y) {
        if (++Window_State().captureCount == 1) HostWindow_CaptureMouse(true);
        if (g_hooks.buttonDown != nullptr) g_hooks.buttonDown(button, x, y);
    }
    static void ButtonUp(int32_t button, int32_t x, int32_t y) {
        WindowState& s = Window_State();
        if (--s.captureCount <= 0) {
            s.captureCount = 0;
            HostWindow_CaptureMouse(false);
        }
        if (g_hooks.buttonUp != nullptr) g_hooks.buttonUp(button, x, y);
    }
};

// Gaining or losing the focus is also the application's activation: the keys held are
// forgotten (their releases go elsewhere), and losing it asks for the pause event.
void Sink::onFocus(bool gained) {
    WindowState& s = Window_State();
    s.keyDown = {};
    if (g_hooks.clearInputState != nullptr) g_hooks.clearInputState();
    s.focus = gained;
    if (!gained && g_hooks.pauseRequest != nullptr) g_hooks.pauseRequest();
    if (IsFullscreen()) HostWindow_Minimise(!gained);
    if (gained && g_hooks.fullscreenWanted != nullptr && g_hooks.fullscreenWanted() && !IsFullscreen()) {
        DebugConsole_Printf("Trying to reset display as we're not in fullscreen\n");
        g_DisplayResetCountdown = kDisplayResetFrames;
    }
}

// A size change restarts the display after the countdown. While a reset is already
// pending the newest size is still kept (a drag delivers many sizes; dropping the later
// ones would leave the display at a size the window no longer has), but the countdown
// is not started again.
void Sink::onSize(int32_t kind, int32_t width, int32_t height) {
    WindowState& s = Window_State();
    if (s.sizing || IsFullscreen()) return;
    if (kind != HOST_SIZE_RESTORED && kind != HOST_SIZE_MAXIMIZED) return;
    if (s.firstSizeMark) {
        s.firstSizeMark = false;
        return;
    }
    const bool empty = width <= 0 || height <= 0;
    if (g_DisplayResetCountdown > 0) {
        s.resized = true;
        s.newWidth = empty ? -1 : width;
        s.newHeight = empty ? -1 : height;
        return;
    }
    StartDisplayReset(empty ? -1 : width, empty ? -1 : height);
}

Sink& TheSink() {
    static Sink sink;
    return sink;
}

}  // namespace

void WindowProc_SetHooks(const WindowProcHooks& hooks) {
    InstalledServices_Note(__func__);
    g_hooks = hooks;
}

const WindowProcHooks& WindowProc_GetHooks() {
    return g_hooks;
}

WindowState& Window_State() {
    static WindowState state;
    return state;
}

void Window_ResetState() {
    Window_State() = WindowState{};
    g_QuitRequested = false;
}

void Window_SavePointerSlots() {
    WindowState& state = Window_State();
    state.previousPointers = state.pointers;
}

HostEventSink& WindowProc_Sink() {
    return TheSink();
}

void Window_PostQuit() {
    Window_State().quitPosted = true;
}

WindowFit Window_FitToScreen(int32_t width, int32_t height, uint32_t windowFlags, int32_t screenWidth,
                             int32_t screenHeight, int32_t frameHeight) {
    if (width < 1 || height < 1) {
        width = kDefaultWidth;
        height = kDefaultHeight;
    }
    const bool keepAspect = (windowFlags & kWindowFlagKeepAspect) != 0;
    if (screenWidth > 0 && width > screenWidth) {
        if (keepAspect) {
            const float scale = static_cast<float>(screenWidth) / static_cast<float>(width);
            height = static_cast<int32_t>(static_cast<float>(height) * scale);
        }
        width = screenWidth;
    }
    const int32_t frame = (windowFlags & kWindowFlagBorderless) != 0 ? 0 : frameHeight;
    const int32_t maxHeight = screenHeight - frame;
    if (screenHeight > 0 && maxHeight > 0 && height > maxHeight) {
        if (keepAspect) {
            const float scale = static_cast<float>(maxHeight) / static_cast<float>(height);
            width = static_cast<int32_t>(static_cast<float>(width) * scale);
        }
        height = maxHeight;
    }
    return {std::max(width, 1), std::max(height, 1)};
}

bool Window_Create(int32_t width, int32_t height) {
    const HostDisplayKind display = HostWindow_DisplayKind();
    // Said once, where a person starting the game looks: a game started from a shell with no
    // display runs on unseen, which is wanted on a server and a surprise everywhere else.
    if (display == HostDisplayKind::None && !g_CommandLineOptions.headless)
        std::fputs("No display (DISPLAY and WAYLAND_DISPLAY are not set): the game runs without a window.\n",
                   stderr);
    const GameHeader& header = Header_Get();
    uint32_t flags = header.windowFlags;
    int32_t screenW = 0;
    int32_t screenH = 0;
    const bool haveScreen = HostWindow_PrimaryDisplaySize(&screenW, &screenH);
    if (g_CommandLineOptions.wallpaper) {
        // There is no desktop layer behind the icons to attach to here; the nearest
        // thing is a borderless window covering the primary display.
        OutputConsole_Printf(
            "Wallpaper mode is not supported; opening a borderless window of the display's size\n");
        flags |= kWindowFlagBorderless;
        if (haveScreen) {
            width = screenW;
            height = screenH;
        }
    }
    const WindowFit fit =
        haveScreen ? Window_FitToScreen(width, height, flags, screenW, screenH, HostWindow_FrameHeight())
                   : Window_FitToScreen(width, height, flags, 0, 0, 0);
    WindowState& s = Window_State();
    s.windowedWidth = fit.width;
    s.windowedHeight = fit.height;
    HostWindowDesc desc;
    desc.title = header.displayName.c_str();
    desc.width = fit.width;
    desc.height = fit.height;
    desc.resizable = (flags & kWindowFlagResizable) != 0;
    desc.borderless = (flags & kWindowFlagBorderless) != 0;
    // A game that asks for full screen covers the display from its first frame; the size
    // above stays the one to come back to when the player leaves full screen.
    desc.fullscreen = (flags & kWindowFlagFullScreen) != 0 && !g_CommandLineOptions.wallpaper;
    if (g_CommandLineOptions.wallpaper) desc.x = desc.y = 0;
    std::string error;
    if (!HostWindow_Create(desc, &error)) {
        // The display asked for is not there (a wrong DISPLAY, a server that went away, an
        // SSH session without forwarding): a game running unseen would look like a hang.
        if (display == HostDisplayKind::Named && !g_CommandLineOptions.headless) {
            std::fprintf(stderr,
                         "Cannot open the game's window: the display \"%s\" cannot be reached (%s).\n",
                         HostWindow_DisplayName().c_str(), error.c_str());
            return false;
        }
        OutputConsole_Printf("Failed to create mainwindow\n");
        DebugConsole_Printf("%s\n", error.c_str());
        return true;
    }
    // The window's own first size report: it only clears the first-size mark.
    TheSink().onSize(HOST_SIZE_RESTORED, fit.width, fit.height);
    Window_LoadIcon();
    HostCursor_LoadTable();
    const bool cursor = (flags & kWindowFlagShowCursor) != 0 && CursorDisplayOn();
    s.cursorKind = cursor ? 0 : -1;
    HostCursor_Set(Window_CursorIndexForKind(s.cursorKind));
    ApplySizeLimits();
    // The gamepad records are set up by the gamepad code with the input services.
    return true;
}

void Window_Destroy() {
    HostWindow_Destroy();
}

void Window_ProcessMessages() {
    if (!HostWindow_IsMainThread()) return;
    // The dialogs are windows of another process (host/dialog.h): no event in this queue
    // belongs to a dialog, so every one goes to the window procedure.
    HostWindow_PumpEvents(TheSink());
    // A stop signal closes the game as the close button does. It waits while no game runs
    // (start-up, the game's end): the start of the game would clear a quit taken earlier.
    if (g_Running) {
        if (const int32_t signalNumber = HostStopSignals_Take(); signalNumber != 0) {
            DebugConsole_Printf("%s received: closing the game\n", HostStopSignals_Name(signalNumber));
            OnClose();
        }
    }
    WindowState& s = Window_State();
    if (s.quitPosted) {
        s.quitPosted = false;
        g_Running = false;
        g_QuitRequested = true;
    }
}

void Window_BringToFront() {
    HostWindow_BringToFront();
}

// ---- Cursor and size limits ----------------------------------------------------------------

// The cursor table entry of kinds 0, -1, -2, ... -22 (-20 selects none).
static constexpr int8_t kCursorOfKind[] = {0,  1,  0,  2,  3,  1,  4,  5,  6,  7,  8, 9,
                                           10, 11, 11, 11, 11, 11, 11, 12, -1, 10, 14};

int32_t Window_CursorIndexForKind(int32_t kind) {
    constexpr int32_t count = static_cast<int32_t>(sizeof kCursorOfKind);
    if (kind > 0 || kind <= -count) return -1;
    return kCursorOfKind[-kind];
}

void Window_SetCursor(int32_t kind) {
    Window_State().cursorKind = kind;
    const int32_t index = Window_CursorIndexForKind(kind);
    if (index >= 0 && CursorDisplayOn()) HostCursor_Set(index);
}

int32_t Window_GetCursor() {
    return Window_State().cursorKind;
}

void Window_SetColour(uint32_t colour) {
    Window_State().colour = colour | 0xFF000000u;
}

uint32_t Window_GetColour() {
    return Window_State().colour & 0xFFFFFFu;
}

uint32_t Window_GetClearColour() {
    return Window_State().colour;
}

void Window_SetMinWidth(int32_t value) {
    Window_State().minWidth = value;
    ApplySizeLimits();
}

void Window_SetMinHeight(int32_t value) {
    Window_State().minHeight = value;
    ApplySizeLimits();
}

void Window_SetMaxWidth(int32_t value) {
    Window_State().maxWidth = value;
    ApplySizeLimits();
}

void Window_SetMaxHeight(int32_t value) {
    Window_State().maxHeight = value;
    ApplySizeLimits();
}

// ---- The window icon -------------------------------------------------------------------------

static WindowIconHooks g_iconHooks;

void Window_SetIconHooks(const WindowIconHooks& hooks) {
    InstalledServices_Note(__func__);
    g_iconHooks = hooks;
}

const WindowIconHooks& Window_GetIconHooks() {
    return g_iconHooks;
}

bool Window_LoadIcon() {
    std::vector<uint8_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
    if (g_iconHooks.load == nullptr || !g_iconHooks.load(&pixels, &width, &height)) {
        OutputConsole_Printf("Unable to load icon\n");
        OutputConsole_Printf("Unable to load small icon\n");
        return false;
    }
    // The desktop scales one icon to every size it shows, so the small icon is the same image.
    std::string error;
    if (!HostWindow_SetIcon(HostIconImage{pixels.data(), pixels.size(), width, height}, &error)) {
        OutputConsole_Printf("Unable to load icon\n");
        DebugConsole_Printf("%s\n", error.c_str());
        return false;
    }
    return true;
}

// ---- Runner globals ------------------------------------------------------------------------

RunnerCaption g_Caption;

static void Caption_SetStart() {
    g_Caption = RunnerCaption{};
    g_Caption.scoreCaption = "Score: '";
    g_Caption.livesCaption = "Lives: ";
    g_Caption.healthCaption = "Health: ";
    g_Running = false;
    g_QuitRequested = false;
}

void Caption_Init() {
    Caption_SetStart();
}

void Caption_Free() {
    Caption_SetStart();
    // The paths of this run: a next pass finds its game and its folders afresh.
    g_CommandLineOptions.gamePath.reset();
    LoadSave_Reset();
    // The roots of this run's objects go, so the collection below frees them.
    if (QBObjectBase* global = GlobalStruct_Get()) GC_ForgetObject(global);
    GlobalStruct_Clear();
    GC_FullCollect();
    Object_DeleteParked();
}

// ---- Splash --------------------------------------------------------------------------------

static SplashHooks g_splashHooks;
static int32_t g_splashFrames = 0;
static bool g_splashLoaded = false;
static int32_t g_splashWidth = 0;
static int32_t g_splashHeight = 0;

constexpr int64_t kSplashHoldMicros = 500 * 1000;

SplashArea Splash_Fit(int32_t displayWidth, int32_t displayHeight, int32_t imageWidth, int32_t imageHeight) {
    SplashArea area;
    // A side of no size has no shape to keep: the whole display.
    if (displayWidth <= 0 || displayHeight <= 0 || imageWidth <= 0 || imageHeight <= 0) return area;
    const double r = static_cast<double>(displayWidth) / displayHeight;
    const double o = static_cast<double>(imageWidth) / imageHeight;
    if (r > o) {
        area.left = (1.0 - o / r) / 2.0;
        area.right = 1.0 - area.left;
    } else if (r < o) {
        area.top = (1.0 - r / o) / 2.0;
        area.bottom = 1.0 - area.top;
    }
    return area;
}

void Splash_SetHooks(const SplashHooks& hooks) {
    InstalledServices_Note(__func__);
    g_splashHooks = hooks;
}

const SplashHooks& Splash_GetHooks() {
    return g_splashHooks;
}

bool Splash_Draw(int32_t frame) {
    if (frame < 0) {
        if (g_splashLoaded && g_splashHooks.release != nullptr) g_splashHooks.release();
        g_splashLoaded = false;
        return false;
    }
    if (!g_splashLoaded) {
        g_splashLoaded = g_splashHooks.load != nullptr && g_splashHooks.load(&g_splashWidth, &g_splashHeight);
        if (!g_splashLoaded) return false;
    }
    int32_t dw = 0;
    int32_t dh = 0;
    if (g_splashHooks.displaySize != nullptr) g_splashHooks.displaySize(&dw, &dh);
    if (g_splashHooks.draw != nullptr)
        g_splashHooks.draw(dw, dh, Splash_Fit(dw, dh, g_splashWidth, g_splashHeight));
    if (++g_splashFrames >= 2) Host_WaitMicros(kSplashHoldMicros);
    return true;
}

int32_t Splash_FramesDrawn() {
    return g_splashFrames;
}
