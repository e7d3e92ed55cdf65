#include "host/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "host/cursor.h"
#include "host/display_lost.h"
#include "host/gl_driver_preload.h"
#include "host/gpu_frame_skip.h"
#include "host/key_table.h"

namespace {

struct WindowState {
    SDL_Window* window = nullptr;
    bool videoOwned = false;
    // A video start made to read the display's size and kept for the window that follows:
    // stopping and starting SDL's video again costs a second display connection.
    bool videoHeld = false;
    std::thread::id mainThread;
};

// Gives back a video start held for a window that was not made.
void ReleaseHeldVideo(WindowState& s) {
    if (!s.videoHeld) return;
    s.videoHeld = false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

WindowState& State() {
    static WindowState state;
    return state;
}

// SDL cannot take "no limit" back once a maximum is set: the largest size a desktop
// window can have stands for it.
constexpr int kNoMaximum = 32767;

// Caption plus two sizing frames of a usual desktop theme. SDL sizes the client area and
// the window manager adds its decorations outside, so this is an allowance, not a reading.
constexpr int32_t kCaptionHeight = 23;
constexpr int32_t kSizingFrameHeight = 4;

// Tries to reach a named display this often, this far apart: a display server started
// together with the game (a session coming up, xvfb-run) may not accept connections yet.
constexpr int kDisplayAttempts = 10;
constexpr Uint32 kDisplayRetryMillis = 100;

const char* EnvText(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// The drivers for the displays the environment names, X11 first as SDL itself prefers
// ("" for none). Only these are tried: SDL's other drivers (a console's KMS, say) would
// open something the person did not ask for when their display cannot be reached.
std::string NamedDisplayDrivers() {
    std::string drivers;
    if (EnvText("DISPLAY") != nullptr) drivers = "x11";
    if (EnvText("WAYLAND_DISPLAY") != nullptr) drivers += drivers.empty() ? "wayland" : ",wayland";
    return drivers;
}

// Over SDL_VIDEODRIVER set but empty, which SDL would read as "try every driver".
void SetVideoDrivers(const char* drivers) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers, SDL_HINT_OVERRIDE);
}

// Whether the video start about to be made tries X11 first (as SDL_VIDEODRIVER, else the
// named displays, list it).
bool TriesX11() {
    const char* chosen = EnvText("SDL_VIDEODRIVER");
    const std::string drivers = chosen != nullptr ? chosen : NamedDisplayDrivers();
    return drivers.compare(0, 3, "x11") == 0;
}

// Starts SDL's video (counted by SDL): the chosen driver, else the named display (tried for
// about a second), else the offscreen driver when nothing could show a window.
bool StartVideo(std::string* error) {
    // The runner takes the stop signals itself (host/stop_signals.h); SDL must not turn
    // SIGINT into a quit event of its own.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    int attempts = 1;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        // Decided afresh each time video starts: a display may have come or gone since.
        switch (HostWindow_DisplayKind()) {
            case HostDisplayKind::Chosen:
                SDL_ResetHint(SDL_HINT_VIDEODRIVER);
                break;
            case HostDisplayKind::Named:
                SetVideoDrivers(NamedDisplayDrivers().c_str());
                attempts = kDisplayAttempts;
                // The display can go while SDL is still setting up its connection: the
                // handler must already be there, or Xlib ends the process its own way.
                if (EnvText("DISPLAY") != nullptr) HostDisplay_EndWhenLost(true);
                break;
            case HostDisplayKind::None:
                SetVideoDrivers("offscreen");
                break;
        }
    }
    // Started on its own first (video would start it too), the event subsystem is what opens
    // a library, the desktop bus's; the video start that follows opens none, so the GL
    // libraries of a window on X are loaded beside it (gl_driver_preload.h). Video then holds
    // the event subsystem itself.
    const bool events = SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
    if (events && TriesX11()) HostGL_StartDriverPreload();
    bool started = false;
    for (int attempt = 1;; ++attempt) {
        started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (started || attempt >= attempts) break;
        SDL_Delay(kDisplayRetryMillis);
    }
    if (events) SDL_QuitSubSystem(SDL_INIT_EVENTS);
    if (!started) {
        if (error != nullptr) *error = SDL_GetError();
        return false;
    }
    // A lost X display ends the game at once, the same way whenever it is lost: while the
    // window and its GL context are being made as much as later (Xlib's own end would run
    // static destructors, and the GL driver can crash on a connection gone mid-call).
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::strcmp(driver, "x11") == 0) HostDisplay_EndWhenLost(false);
    return true;
}

Uint32 WindowFlags(const HostWindowDesc& desc) {
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
    if (desc.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (desc.borderless) flags |= SDL_WINDOW_BORDERLESS;
    if (desc.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    flags |= desc.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    // A window on a real display carries the GL context the graphics device draws with;
    // offscreen, the device makes a context of its own (gpu_gl_context.cpp).
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::string(driver) != "offscreen") {
        flags |= SDL_WINDOW_OPENGL;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        // The device draws only into textures of its own (their depth and stencil buffers
        // made where a draw needs them) and copies colour alone into the window: a depth
        // buffer of the window would be made, cleared and kept for nothing.
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    }
    return flags;
}

bool IsOurs(Uint32 windowId) {
    return State().window != nullptr && windowId == SDL_GetWindowID(State().window);
}

// SDL numbers the buttons left, middle, right; the input code wants left, right, middle.
int32_t ButtonNumber(Uint8 sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return 1;
        case SDL_BUTTON_RIGHT:
            return 2;
        case SDL_BUTTON_MIDDLE:
            return 3;
        case SDL_BUTTON_X1:
            return 4;
        case SDL_BUTTON_X2:
            return 5;
        default:
            return 0;
    }
}

// Decodes UTF-8 text into code points (malformed bytes are skipped, never read past).
template <typename Emit>
void ForEachCodePoint(const char* text, Emit emit) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        int extra = 0;
        uint32_t cp = *p;
        if (cp >= 0xF0 && cp < 0xF8) {
            extra = 3, cp &= 0x07;
        } else if (cp >= 0xE0) {
            extra = 2, cp &= 0x0F;
        } else if (cp >= 0xC0) {
            extra = 1, cp &= 0x1F;
        } else if (cp >= 0x80) {
            ++p;  // a stray continuation byte
            continue;
        }
        ++p;
        bool ok = cp < 0xF8;
        for (int i = 0; i < extra && ok; ++i, ++p) {
            ok = (*p & 0xC0) == 0x80;
            if (ok) cp = (cp << 6) | (*p & 0x3F);
        }
        if (ok) emit(cp);
    }
}

void PumpKey(const SDL_KeyboardEvent& e, HostEventSink& sink) {
    const VirtualKey vk = KeyTable_FromScancode(e.keysym.scancode);
    if (vk.key == 0) return;
    const bool system = (e.keysym.mod & KMOD_ALT) != 0 || vk.key == VK_KEY_MENU;
    if (e.type == SDL_KEYDOWN) {
        sink.onKeyDown(vk.key, vk.extended, e.repeat != 0, system);
    } else {
        sink.onKeyUp(vk.key, vk.extended, system);
    }
}

// Events after which the window may show nothing, or an old picture, until a frame is
// presented again.
bool LosesPicture(uint8_t event) {
    switch (event) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            return true;
        default:
            return false;
    }
}

bool PumpWindowEvent(const SDL_WindowEvent& e, HostEventSink& sink) {
    if (LosesPicture(e.event)) GpuFrameSkip_PictureLost();
    switch (e.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            sink.onFocus(true);
            return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            sink.onFocus(false);
            return true;
        case SDL_WINDOWEVENT_CLOSE:
            sink.onClose();
            return true;
        case SDL_WINDOWEVENT_MINIMIZED:
            sink.onSize(HOST_SIZE_MINIMIZED, 0, 0);
            return true;
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            const bool maximised = (SDL_GetWindowFlags(State().window) & SDL_WINDOW_MAXIMIZED) != 0;
            sink.onSize(maximised ? HOST_SIZE_MAXIMIZED : HOST_SIZE_RESTORED, e.data1, e.data2);
            return true;
        }
        default:
            return false;
    }
}

void PumpFinger(const SDL_TouchFingerEvent& e, HostEventSink& sink) {
    int32_t w = 0;
    int32_t h = 0;
    HostWindow_ClientSize(&w, &h);
    const auto x = static_cast<int32_t>(e.x * static_cast<float>(w));
    const auto y = static_cast<int32_t>(e.y * static_cast<float>(h));
    const int32_t phase = e.type == SDL_FINGERDOWN ? HOST_POINTER_DOWN
                          : e.type == SDL_FINGERUP ? HOST_POINTER_UP
                                                   : HOST_POINTER_UPDATE;
    sink.onPointer(phase, static_cast<int64_t>(e.fingerId), x, y);
}

// Hands one event on; false when the window procedure has nothing to do with it.
bool Dispatch(const SDL_Event& e, HostEventSink& sink) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (!IsOurs(e.key.windowID)) return false;
            PumpKey(e.key, sink);
            return true;
        case SDL_TEXTINPUT:
            if (!IsOurs(e.text.windowID)) return false;
            ForEachCodePoint(e.text.text, [&](uint32_t cp) { sink.onChar(cp); });
            return true;
        case SDL_MOUSEMOTION:
            if (!IsOurs(e.motion.windowID)) return false;
            sink.onMouseMove(e.motion.x, e.motion.y);
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const int32_t button = ButtonNumber(e.button.button);
            if (!IsOurs(e.button.windowID) || button == 0) return false;
            sink.onMouseButton(button, e.type == SDL_MOUSEBUTTONDOWN, e.button.x, e.button.y);
            return true;
        }
        case SDL_MOUSEWHEEL: {
            if (!IsOurs(e.wheel.windowID) || e.wheel.y == 0) return false;
            int x = 0;
            int y = 0;
            SDL_GetMouseState(&x, &y);
            const int32_t dy = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            sink.onMouseWheel(x, y, dy);
            return true;
        }
        case SDL_WINDOWEVENT:
            return IsOurs(e.window.windowID) && PumpWindowEvent(e.window, sink);
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION:
            PumpFinger(e.tfinger, sink);
            return true;
        case SDL_JOYDEVICEADDED:
        case SDL_JOYDEVICEREMOVED:
            sink.onDeviceChange();
            return true;
        default:
            return false;
    }
}

}  // namespace

HostDisplayKind HostWindow_DisplayKind() {
    if (EnvText("SDL_VIDEODRIVER") != nullptr) return HostDisplayKind::Chosen;
    return NamedDisplayDrivers().empty() ? HostDisplayKind::None : HostDisplayKind::Named;
}

std::string HostWindow_DisplayName() {
    if (const char* x11 = EnvText("DISPLAY")) return x11;
    if (const char* wayland = EnvText("WAYLAND_DISPLAY")) return wayland;
    return "";
}

static void (*g_BeforeCreateForTest)() = nullptr;

void HostWindow_SetBeforeCreateHookForTest(void (*hook)()) {
    g_BeforeCreateForTest = hook;
}

bool HostWindow_Create(const HostWindowDesc& desc, std::string* error) {
    WindowState& s = State();
    if (s.window != nullptr) {
        if (error != nullptr) *error = "the window already exists";
        return false;
    }
    // The window takes over a start held since the display's size was read.
    const bool held = s.videoHeld;
    s.videoHeld = false;
    if (!held && !StartVideo(error)) return false;
    if (g_BeforeCreateForTest != nullptr) g_BeforeCreateForTest();
    const int x = desc.x < 0 ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : desc.x;
    const int y = desc.y < 0 ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : desc.y;
    const int w = desc.width > 0 ? desc.width : 1;
    const int h = desc.height > 0 ? desc.height : 1;
    const Uint32 flags = WindowFlags(desc);
    const HostDisplayCrashGuard guard;
    s.window = SDL_CreateWindow(desc.title != nullptr ? desc.title : "", x, y, w, h, flags);
    if (s.window == nullptr && (flags & SDL_WINDOW_OPENGL) != 0) {
        // No GL for this display: the window still opens, and the device goes offscreen.
        s.window =
            SDL_CreateWindow(desc.title != nullptr ? desc.title : "", x, y, w, h, flags & ~SDL_WINDOW_OPENGL);
    }
    if (s.window == nullptr) {
        if (error != nullptr) *error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    s.videoOwned = true;
    s.mainThread = std::this_thread::get_id();
    SDL_StartTextInput();
    return true;
}

void HostWindow_Destroy() {
    WindowState& s = State();
    ReleaseHeldVideo(s);
    if (s.window == nullptr) return;
    HostCursor_FreeTable();  // the cursors belong to the video subsystem stopped below
    SDL_DestroyWindow(s.window);
    s.window = nullptr;
    if (s.videoOwned) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    s.videoOwned = false;
}

bool HostWindow_Exists() {
    return State().window != nullptr;
}

uint32_t HostWindow_Id() {
    return State().window != nullptr ? SDL_GetWindowID(State().window) : 0;
}

std::string HostWindow_VideoDriver() {
    const char* name = SDL_WasInit(SDL_INIT_VIDEO) != 0 ? SDL_GetCurrentVideoDriver() : nullptr;
    return name != nullptr ? name : "";
}

bool HostWindow_PrimaryDisplaySize(int32_t* width, int32_t* height) {
    WindowState& s = State();
    // Video that is running already (a window, or a start held from an earlier call) is
    // asked as it is; otherwise it is started, and the start is held for the window that is
    // made next (HostWindow_Destroy gives it back when none is).
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        std::string error;
        if (!StartVideo(&error)) return false;
        s.videoHeld = true;
    }
    SDL_Rect r{};
    const bool ok = SDL_GetDisplayBounds(0, &r) == 0;
    if (ok) {
        *width = r.w;
        *height = r.h;
    }
    return ok;
}

int32_t HostWindow_FrameHeight() {
    return kCaptionHeight + 2 * kSizingFrameHeight;
}

int32_t HostWindow_PumpEvents(HostEventSink& sink) {
    if (State().window == nullptr || !HostWindow_IsMainThread()) return 0;
    int32_t handed = 0;
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        if (Dispatch(e, sink)) ++handed;
    }
    return handed;
}

// Before any window there is no main thread to tell apart: every caller counts.
bool HostWindow_IsMainThread() {
    const std::thread::id main = State().mainThread;
    return main == std::thread::id{} || main == std::this_thread::get_id();
}

void HostWindow_ClientSize(int32_t* width, int32_t* height) {
    int w = 0;
    int h = 0;
    if (State().window != nullptr) SDL_GetWindowSize(State().window, &w, &h);
    *width = w;
    *height = h;
}

void HostWindow_SetTitle(const char* title) {
    if (State().window != nullptr) SDL_SetWindowTitle(State().window, title != nullptr ? title : "");
}

std::string HostWindow_Title() {
    return State().window != nullptr ? SDL_GetWindowTitle(State().window) : "";
}

void HostWindow_BringToFront() {
    SDL_Window* w = State().window;
    if (w == nullptr) return;
    SDL_ShowWindow(w);
    SDL_RestoreWindow(w);
    SDL_RaiseWindow(w);
}

void HostWindow_Minimise(bool minimise) {
    SDL_Window* w = State().window;
    if (w == nullptr) return;
    if (minimise) {
        SDL_MinimizeWindow(w);
    } else {
        SDL_RestoreWindow(w);
    }
}

void HostWindow_CaptureMouse(bool capture) {
    if (State().window != nullptr) SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
}

void HostWindow_ShowCursor(bool show) {
    if (State().window != nullptr) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void HostWindow_SetSizeLimits(int32_t minWidth, int32_t minHeight, int32_t maxWidth, int32_t maxHeight) {
    SDL_Window* w = State().window;
    if (w == nullptr) return;
    const int minW = minWidth > 0 ? minWidth : 1;
    const int minH = minHeight > 0 ? minHeight : 1;
    const int maxW = maxWidth > 0 ? std::max(maxWidth, minW) : kNoMaximum;
    const int maxH = maxHeight > 0 ? std::max(maxHeight, minH) : kNoMaximum;
    // SDL refuses a minimum above the maximum in force and the reverse: open the maximum
    // first, then set the minimum, then the real maximum.
    SDL_SetWindowMaximumSize(w, kNoMaximum, kNoMaximum);
    SDL_SetWindowMinimumSize(w, minW, minH);
    SDL_SetWindowMaximumSize(w, maxW, maxH);
}

void HostWindow_GetSizeLimits(int32_t* minWidth, int32_t* minHeight, int32_t* maxWidth, int32_t* maxHeight) {
    int minW = 0;
    int minH = 0;
    int maxW = 0;
    int maxH = 0;
    if (SDL_Window* w = State().window) {
        SDL_GetWindowMinimumSize(w, &minW, &minH);
        SDL_GetWindowMaximumSize(w, &maxW, &maxH);
    }
    *minWidth = minW > 1 ? minW : 0;
    *minHeight = minH > 1 ? minH : 0;
    *maxWidth = maxW > 0 && maxW < kNoMaximum ? maxW : 0;
    *maxHeight = maxH > 0 && maxH < kNoMaximum ? maxH : 0;
}

void* HostWindow_NativeHandle() {
    return State().window;
}

// ---- Geometry ------------------------------------------------------------------------------

bool HostWindow_Position(int32_t* x, int32_t* y) {
    int px = 0;
    int py = 0;
    if (State().window == nullptr) return false;
    SDL_GetWindowPosition(State().window, &px, &py);
    *x = px;
    *y = py;
    return true;
}

void HostWindow_SetPosition(int32_t x, int32_t y) {
    if (State().window != nullptr) SDL_SetWindowPosition(State().window, x, y);
}

void HostWindow_SetClientSize(int32_t width, int32_t height) {
    if (State().window != nullptr && width > 0 && height > 0)
        SDL_SetWindowSize(State().window, width, height);
}

bool HostWindow_BorderSizes(int32_t* top, int32_t* left, int32_t* bottom, int32_t* right) {
    int t = 0;
    int l = 0;
    int b = 0;
    int r = 0;
    const bool known =
        State().window != nullptr && SDL_GetWindowBordersSize(State().window, &t, &l, &b, &r) == 0;
    *top = known ? t : 0;
    *left = known ? l : 0;
    *bottom = known ? b : 0;
    *right = known ? r : 0;
    return known;
}

bool HostWindow_SetFullscreen(bool on) {
    if (State().window == nullptr) return false;
    return SDL_SetWindowFullscreen(State().window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
}

bool HostWindow_IsFullscreen() {
    return State().window != nullptr && (SDL_GetWindowFlags(State().window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void HostWindow_WarpMouse(int32_t x, int32_t y) {
    if (State().window != nullptr) SDL_WarpMouseInWindow(State().window, x, y);
}

bool HostWindow_DesktopMouse(int32_t* x, int32_t* y) {
    *x = *y = 0;
    if (State().window == nullptr) return false;
    int gx = 0, gy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    *x = gx;
    *y = gy;
    return true;
}

void HostWindow_WarpMouseDesktop(int32_t x, int32_t y) {
    if (State().window != nullptr) SDL_WarpMouseGlobal(x, y);
}
