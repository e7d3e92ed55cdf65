// The runner's own diagnostic overlay, drawn on top of every frame before it is flushed:
// a timing bar of named, coloured sections of the frame, a frames-per-second line, a
// banner with the versions, a small menu, and the debug views of other subsystems (audio,
// synchronised audio, texture groups) drawn through the overlay's text and rectangle
// services. It also keeps the frame's timing sections, the real frame rate and a frame
// counter that caches stamp their entries with. Main thread only.
#pragma once

#include <cstdint>

struct DeviceTexture;

// Flag bits of the overlay word (DebugDisplay_GetFlags).
constexpr uint32_t DEBUG_OVERLAY_BANNER = 0x1;
constexpr uint32_t DEBUG_OVERLAY_FPS = 0x2;
constexpr uint32_t DEBUG_OVERLAY_MENU = 0x8;
constexpr uint32_t DEBUG_OVERLAY_AUDIO = 0x10;
constexpr uint32_t DEBUG_OVERLAY_AUDIO_SYNC = 0x20;

constexpr int32_t DEBUG_TIMING_MAX_SECTIONS = 1024;
constexpr int32_t DEBUG_TIMING_MAX_DEPTH = 620;

struct TimingSection {
    int64_t start = 0;
    int64_t end = 0;
    uint32_t colour = 0;          // alpha in the top byte
    const char* label = nullptr;  // not copied
};

// ---- Timing ---------------------------------------------------------------------------------
// Frame length := 1/15 s, the open stack emptied, not started; the line height set.
void DebugOverlay_Init();
// Graphics shutdown: the font texture goes with the device.
void DebugOverlay_Shutdown();
// Discards the previous frame's sections, resets the frame counters and opens "Total".
void DebugTiming_StartFrame();
// Opens a section (dropped when 1,024 exist or 620 are open at once).
void DebugTiming_Begin(uint32_t colour, const char* label);
// Closes the innermost open section (nothing when none is open).
void DebugTiming_End();
// Opens a section for the life of the scope.
class DebugTimingScope {
public:
    DebugTimingScope(uint32_t colour, const char* label) { DebugTiming_Begin(colour, label); }
    ~DebugTimingScope() { DebugTiming_End(); }
    DebugTimingScope(const DebugTimingScope&) = delete;
    DebugTimingScope& operator=(const DebugTimingScope&) = delete;
};
// The sections of this frame in the order opened.
int32_t DebugTiming_SectionCount();
const TimingSection* DebugTiming_Sections();
int64_t DebugTiming_FrameStart();
bool DebugTiming_Started();

// The frame counter (one per DebugOverlay_Draw).
int32_t DebugOverlay_FrameCounter();
// 1,000,000 over the duration of the last frame's first section.
float DebugOverlay_RealFrameRate();
// The height the debug views step their lines by.
float DebugOverlay_LineHeight();

// ---- Drawing --------------------------------------------------------------------------------
// Every frame, before the batch is flushed and presented.
void DebugOverlay_Draw();

// What the overlay's clicks see: the mouse in overlay pixels, the window size, and whether
// the left button was released this frame.
struct DebugOverlayInput {
    int32_t mouseX = 0, mouseY = 0;
    int32_t width = 0, height = 0;
    bool leftReleased = false;
};
// Applies one frame's click to the flags word and returns the new word.
uint32_t DebugOverlay_HandleClick(uint32_t flags, const DebugOverlayInput& input);
// A step of a tap sequence: a cell of the 10 x 10 grid and a tolerance in cells.
struct DebugTapStep {
    int32_t column, row, tolerance;
};
// Feeds one tap to a sequence with a shared progress counter; true when it completed.
bool DebugOverlay_MatchTap(const DebugTapStep* steps, int32_t length, int32_t* progress,
                           const DebugOverlayInput& input);

// ---- Drawing services for debug views -------------------------------------------------------
void Debug_DrawRect(float x, float y, float width, float height, uint32_t colour);
int32_t Debug_DrawText(float x, float y, float xscale, float yscale, uint32_t colour, const char* text,
                       int32_t n);
int32_t Debug_DrawTextf(float x, float y, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int32_t Debug_DrawTextShadowed(float x, float y, uint32_t shadow, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
int32_t Debug_DrawTextCentred(float y, int32_t width, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int32_t Debug_TextWidth(const char* text, int32_t n);
// The debug font's page (made at its first use; null without a device).
const DeviceTexture* Debug_FontTexture();
