// The game window's procedure: what key, mouse, touch, focus, size and close events do to
// the runner (input events, the pending display reset, the quit request), the window's
// creation with its fit to the screen, and the message pump used outside the main loop.
//
// The input code and the display code are reached through WindowProcHooks, so the
// procedure runs (and is tested) before those systems exist; a null hook does nothing.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/window.h"

// Modifier mask handed with key events.
constexpr int32_t kModifierShift = 1;
constexpr int32_t kModifierAlt = 2;
constexpr int32_t kModifierControl = 4;

// Frames the display waits after a size change before it resets.
constexpr int32_t kDisplayResetFrames = 10;

// Pointer slot states (any state with the top bit set is in use).
constexpr uint32_t kPointerJustPressed = 0x80000003u;
constexpr uint32_t kPointerMoved = 0x80000002u;
constexpr int32_t kPointerSlotCount = 128;
constexpr int32_t kPointerMirroredSlots = 10;  // slots copied into the per-device mouse tables

struct PointerSlot {
    uint32_t state = 0;  // 0 free
    int32_t x = 0;
    int32_t y = 0;
    int32_t reserved = 0;
    int64_t id = 0;
};

// The systems the procedure calls. The input code (keys, characters, buttons, wheel, the
// per-device mouse tables, the pause request) and the display code (full screen, swap
// chain) install theirs at start-up.
struct WindowProcHooks {
    void (*keyDown)(int32_t key, int32_t modifiers, bool wasDown) = nullptr;
    void (*keyUp)(int32_t key, int32_t modifiers) = nullptr;
    void (*character)(uint32_t codePoint) = nullptr;
    void (*buttonDown)(int32_t button, int32_t x, int32_t y) = nullptr;
    void (*buttonUp)(int32_t button, int32_t x, int32_t y) = nullptr;
    // True when the input code handled the wheel event.
    bool (*wheel)(int32_t x, int32_t y, int32_t modifiers, int32_t direction) = nullptr;
    void (*clearInputState)() = nullptr;  // keyboard state and mouse device 0
    void (*pauseRequest)() = nullptr;     // the window lost activation
    void (*pointerMirror)(int32_t slot, int32_t x, int32_t y, bool down) = nullptr;
    void (*deviceChange)() = nullptr;  // re-read joysticks and gamepads
    bool (*isFullscreen)() = nullptr;
    bool (*fullscreenWanted)() = nullptr;  // the display is meant to be full screen
    void (*setFullscreen)(bool on) = nullptr;
};

// The window's state as the procedure keeps it.
struct WindowState {
    bool focus = false;
    bool sizing = false;
    bool firstSizeMark = true;  // the first size message only clears it
    bool resized = false;       // a new client size waits for the display code
    int32_t newWidth = 0;       // at least 1, or -1 when the client area has no size
    int32_t newHeight = 0;
    int32_t captureCount = 0;
    int32_t mouseX = 0;
    int32_t mouseY = 0;
    int32_t windowedWidth = 0;  // the size to come back to from full screen
    int32_t windowedHeight = 0;
    bool quitPosted = false;
    int32_t cursorKind = 0;         // the kind last given to Window_SetCursor
    uint32_t colour = 0xFF000000u;  // what shows around the picture; red in bits 0-7, alpha 0xFF
    int32_t minWidth = -1;          // client size limits; 0 or less: none
    int32_t minHeight = -1;
    int32_t maxWidth = -1;
    int32_t maxHeight = -1;
    std::array<bool, 256> keyDown{};
    std::array<PointerSlot, kPointerSlotCount> pointers{};
    std::array<PointerSlot, kPointerSlotCount> previousPointers{};  // as the last frame began
};

// Set when the pump took the quit request (the main loop ends; nothing restarts).
extern bool g_QuitRequested;

// Installs the hooks (a copy is kept).
void WindowProc_SetHooks(const WindowProcHooks& hooks);
// The hooks installed now.
const WindowProcHooks& WindowProc_GetHooks();
// The procedure's state.
WindowState& Window_State();
// Back to the state before any window (start-up of each run, tests).
void Window_ResetState();
// The sink the host pump hands events to.
HostEventSink& WindowProc_Sink();
// Asks the pump to end the main loop (the close button, fatal errors).
void Window_PostQuit();
// Keeps the pointer slots as they stand in their previous-frame copy (the main loop, before
// each frame).
void Window_SavePointerSlots();

// The size a requested window gets on a screen: wider than the screen becomes the screen's
// width, taller than the screen less the frame becomes that height (borderless windows have
// no frame); with keep-aspect the other side scales by the same factor.
struct WindowFit {
    int32_t width = 0;
    int32_t height = 0;
};
WindowFit Window_FitToScreen(int32_t width, int32_t height, uint32_t windowFlags, int32_t screenWidth,
                             int32_t screenHeight, int32_t frameHeight);

// Makes the game window for the header's flags and the command line. Without any display
// it says so on the standard error (unless "-headless") and the game runs unseen. False
// when the game cannot go on: the display the environment names cannot be reached (one
// line on the standard error; "-headless" runs on without a window instead). Any other
// failure leaves the window absent, says so on the output console and returns true.
bool Window_Create(int32_t width, int32_t height);
// Destroys the game window.
void Window_Destroy();
// Drains the waiting events through the procedure; a quit request stops the main loop.
// Does nothing on other threads.
void Window_ProcessMessages();
// Shows the window, raises it and gives it the focus.
void Window_BringToFront();

// ---- Cursor, colour and size limits --------------------------------------------------------
// The cursor table entry (0 to 15) a cursor kind of the window built-ins selects, or -1
// for a kind that selects none (-20, positive kinds, ...).
int32_t Window_CursorIndexForKind(int32_t kind);
// Stores the kind; when it selects a table entry and the options let the game show system
// cursors, that cursor becomes the window's.
void Window_SetCursor(int32_t kind);
// The kind last stored.
int32_t Window_GetCursor();
// The window's colour: what the draw pass clears the window to, so it shows in the bars
// around a letterboxed picture and wherever the room leaves the window undrawn. Stored
// with an opaque alpha byte whatever the top byte given.
void Window_SetColour(uint32_t colour);
// The colour without its alpha byte (what scripts read back).
uint32_t Window_GetColour();
// The colour as the window is cleared to: alpha 0xFF.
uint32_t Window_GetClearColour();
// The window's client size limits (0 or less: none), applied to the window at once.
void Window_SetMinWidth(int32_t value);
void Window_SetMinHeight(int32_t value);
void Window_SetMaxWidth(int32_t value);
void Window_SetMaxHeight(int32_t value);

// ---- The window icon ---------------------------------------------------------------------
// Where the executable's icon comes from: load fills pixels (RGBA, rows top to bottom)
// and the size, false when there is no icon. Without a loader there is none.
struct WindowIconHooks {
    bool (*load)(std::vector<uint8_t>* pixels, int32_t* width, int32_t* height) = nullptr;
};
void Window_SetIconHooks(const WindowIconHooks& hooks);
const WindowIconHooks& Window_GetIconHooks();
// Loads the icon and gives it to the window (Window_Create does this). A missing icon
// writes "Unable to load icon\n" and "Unable to load small icon\n" on the output console;
// an image of a bad size or byte count writes "Unable to load icon\n" and the reason on the
// debug console. True when the window took an icon.
bool Window_LoadIcon();

// ---- Runner globals of each run: the caption texts and the legacy score, lives, health ----
struct RunnerCaption {
    std::string scoreCaption;
    std::string livesCaption;
    std::string healthCaption;
    int32_t score = 0;
    int32_t lives = -1;
    double health = 100.0;
    bool showScore = false;
    bool showLives = false;
    bool showHealth = true;
    bool captionSwitchA = false;  // set once show_score is assigned
    bool captionSwitchB = true;   // the second further caption switch
    int32_t gameId = 0;
    int32_t baseWidth = -1;  // the game's base size
    int32_t baseHeight = -1;
};
extern RunnerCaption g_Caption;

// Starts the runner globals of a run (also the running and quit flags).
void Caption_Init();
// Ends a run: the globals back to their starting values; the game path, the game and
// save directories and the sandbox switch forgotten; the global struct and the object
// container let go; then a full collection and the deletion of every parked object.
void Caption_Free();

// ---- The start-up splash -----------------------------------------------------------------
// The part of the display the splash covers, in fractions of the display (0..1).
struct SplashArea {
    double left = 0.0;
    double top = 0.0;
    double right = 1.0;
    double bottom = 1.0;
};
// Fits an image of iw x ih into a display of dw x dh keeping the image's shape: a band
// centred across the width or the height, or the whole display.
SplashArea Splash_Fit(int32_t displayWidth, int32_t displayHeight, int32_t imageWidth, int32_t imageHeight);

// What the splash needs from the file and graphics code.
struct SplashHooks {
    // Reads and decodes "splash.png" into a texture; its size, or false when there is none.
    bool (*load)(int32_t* width, int32_t* height) = nullptr;
    void (*displaySize)(int32_t* width, int32_t* height) = nullptr;
    // Sets the orthographic projection of the display and draws the texture over area.
    void (*draw)(int32_t displayWidth, int32_t displayHeight, const SplashArea& area) = nullptr;
    void (*release)() = nullptr;  // frees the image bytes and the texture
};
void Splash_SetHooks(const SplashHooks& hooks);
const SplashHooks& Splash_GetHooks();
// Draws splash frame `frame` (0 and up; from the second frame drawn in the process on it
// holds the display 500 ms); -1 releases the splash. False when there is no splash.
bool Splash_Draw(int32_t frame);
// Splash frames drawn so far in the process.
int32_t Splash_FramesDrawn();
