// The game's one top-level window, over SDL, and the event pump that turns SDL's events
// into the calls the window procedure acts on (HostEventSink). Without a display (no
// DISPLAY or WAYLAND_DISPLAY and no SDL_VIDEODRIVER chosen) the window is made on SDL's
// "offscreen" driver, so start-up and tests run the same path headless; a display that is
// named but cannot be reached gets no stand-in (HostWindow_Create fails).
//
// Main thread only: the thread that creates the window is the one that pumps it.
#pragma once

#include <cstdint>
#include <string>

// What the pump hands on, one call per event the window procedure acts on.
struct HostEventSink {
    virtual ~HostEventSink() = default;
    // A key went down: virtual key, extended bit, whether it was already down (auto
    // repeat), and whether Alt was held (the system-key form of the message).
    virtual void onKeyDown(int32_t key, bool extended, bool wasDown, bool system) = 0;
    // A key went up.
    virtual void onKeyUp(int32_t key, bool extended, bool system) = 0;
    // A typed character (one Unicode code point).
    virtual void onChar(uint32_t codePoint) = 0;
    // The mouse moved to (x, y) in client coordinates.
    virtual void onMouseMove(int32_t x, int32_t y) = 0;
    // Button 1 left, 2 right, 3 middle, 4 and 5 the extra buttons, at (x, y).
    virtual void onMouseButton(int32_t button, bool down, int32_t x, int32_t y) = 0;
    // The wheel turned: positive up, negative down, with the mouse at (x, y).
    virtual void onMouseWheel(int32_t x, int32_t y, int32_t delta) = 0;
    // The window gained or lost the keyboard focus (the application's activation too).
    virtual void onFocus(bool gained) = 0;
    // The client area changed size: minimised, restored or maximised.
    virtual void onSize(int32_t kind, int32_t width, int32_t height) = 0;
    // The user asked to close the window.
    virtual void onClose() = 0;
    // A touch pointer: down, moved or up, with its id and client position.
    virtual void onPointer(int32_t phase, int64_t id, int32_t x, int32_t y) = 0;
    // Input devices were added or removed.
    virtual void onDeviceChange() = 0;
};

// onSize kinds.
constexpr int32_t HOST_SIZE_RESTORED = 0;
constexpr int32_t HOST_SIZE_MINIMIZED = 1;
constexpr int32_t HOST_SIZE_MAXIMIZED = 2;
// onPointer phases.
constexpr int32_t HOST_POINTER_DOWN = 0;
constexpr int32_t HOST_POINTER_UPDATE = 1;
constexpr int32_t HOST_POINTER_UP = 2;

// How to make the window. Position -1, -1 centres it on the primary display.
struct HostWindowDesc {
    const char* title = "";
    int32_t x = -1;
    int32_t y = -1;
    int32_t width = 800;  // client size
    int32_t height = 480;
    bool resizable = false;
    bool borderless = false;
    bool fullscreen = false;  // desktop-sized full screen
    bool hidden = false;
};

// Where the window goes, as the environment says before video starts.
enum class HostDisplayKind {
    Chosen,  // SDL_VIDEODRIVER names a driver: that one, as it was asked
    Named,   // DISPLAY or WAYLAND_DISPLAY names a display: on it, or no window at all
    None,    // nothing names a display: SDL's "offscreen" driver, no window shown
};
HostDisplayKind HostWindow_DisplayKind();
// The display the environment names (DISPLAY, else WAYLAND_DISPLAY); "" for none.
std::string HostWindow_DisplayName();

// Makes the window (one at a time). False with *error when SDL cannot. A named display
// that does not answer is tried again for about a second before the creation fails.
bool HostWindow_Create(const HostWindowDesc& desc, std::string* error);
// Test seam: a function called once video has started and just before the window is made
// (null: none). Only tests set it, to take the display away at that very moment, which a
// timed kill of the display server hits only now and then.
void HostWindow_SetBeforeCreateHookForTest(void (*hook)());
// Destroys the window (nothing when there is none).
void HostWindow_Destroy();
// True while the window exists.
bool HostWindow_Exists();
// The SDL window id (0 without a window), for matching events.
uint32_t HostWindow_Id();
// The name of the video driver in use ("x11", "offscreen", ...), "" before creation.
std::string HostWindow_VideoDriver();

// Size of the primary display, or false when no display can be queried. When SDL's video is
// not running it is started and kept for the next HostWindow_Create (HostWindow_Destroy
// stops it when no window was made).
bool HostWindow_PrimaryDisplaySize(int32_t* width, int32_t* height);
// Height the window decorations add above and below the client area (caption plus two
// sizing frames); the fit to the screen keeps room for it.
int32_t HostWindow_FrameHeight();

// Drains the waiting events into sink; returns how many were handed on. Does nothing
// (0) on a thread other than the one that made the window.
int32_t HostWindow_PumpEvents(HostEventSink& sink);
// True on the thread that made the window.
bool HostWindow_IsMainThread();

// The current client size (0, 0 without a window).
void HostWindow_ClientSize(int32_t* width, int32_t* height);
// Sets the caption.
void HostWindow_SetTitle(const char* title);
// The current caption ("" without a window).
std::string HostWindow_Title();
// Shows the window, raises it above the others and gives it the input focus.
void HostWindow_BringToFront();
// Minimises or restores the window.
void HostWindow_Minimise(bool minimise);
// Grabs the mouse so that its events keep coming while a button is held outside.
void HostWindow_CaptureMouse(bool capture);
// Shows or hides the mouse cursor over the window.
void HostWindow_ShowCursor(bool show);

// Limits the client size the window can be given (by the user or the program); a value of
// 0 or less is no limit on that side. A maximum below its minimum is taken as the minimum.
// A window outside the new limits is brought inside them at once.
void HostWindow_SetSizeLimits(int32_t minWidth, int32_t minHeight, int32_t maxWidth, int32_t maxHeight);
// The limits in force, 0 for no limit (all 0 without a window).
void HostWindow_GetSizeLimits(int32_t* minWidth, int32_t* minHeight, int32_t* maxWidth, int32_t* maxHeight);
// The window as the platform layer knows it (the SDL window), null without one: what
// native extensions are handed as the window handle.
void* HostWindow_NativeHandle();

// ---- Geometry (all client-area based: SDL places and sizes the client area, the window
// manager adds its decorations outside) ----------------------------------------------------
// The client area's top-left on the desktop; false without a window.
bool HostWindow_Position(int32_t* x, int32_t* y);
// Moves the client area's top-left to (x, y).
void HostWindow_SetPosition(int32_t x, int32_t y);
// Resizes the client area (nothing for a side of 0 or less).
void HostWindow_SetClientSize(int32_t width, int32_t height);
// The decorations' sizes around the client area; all 0 and false when the video driver
// cannot say (no window manager, or the offscreen driver).
bool HostWindow_BorderSizes(int32_t* top, int32_t* left, int32_t* bottom, int32_t* right);
// Desktop-sized full screen on or off; false when the driver refuses.
bool HostWindow_SetFullscreen(bool on);
bool HostWindow_IsFullscreen();
// Moves the mouse pointer to (x, y) in client coordinates.
void HostWindow_WarpMouse(int32_t x, int32_t y);
// The mouse on the desktop (false when the host cannot tell), and moving it there.
bool HostWindow_DesktopMouse(int32_t* x, int32_t* y);
void HostWindow_WarpMouseDesktop(int32_t x, int32_t y);
