// What the overlay's own files share: the timing state's frame hooks, the debug font, and
// the flag word's home.
#pragma once

#include <cstdint>

struct DeviceTexture;

void DebugTiming_Reset();
// Closes the innermost open section; false when none was open.
bool DebugTiming_CloseTop();
// Timing of this frame ends (the next Begin starts a new frame).
void DebugTiming_FinishFrame();
int32_t DebugTiming_OpenDepth();
float DebugTiming_FrameLength();
// This frame's texture binds and draw calls so far.
void DebugTiming_ReadCounters(int32_t* textureBinds, int32_t* drawCalls);

// The debug font: a 256 x 128 page and {x, y, width, height} per character 32..136.
constexpr int32_t DEBUG_FONT_FIRST = 32;
constexpr int32_t DEBUG_FONT_LAST = 136;
struct DebugGlyph {
    uint8_t x, y, width, height;
};
// The entry of a character, or null outside 32..136.
const DebugGlyph* DebugFont_Glyph(int32_t character);
// Makes the font texture unless it exists (at its first use, so start-up takes no texture).
void DebugFont_Init();
void DebugFont_Shutdown();
const DeviceTexture* DebugFont_Texture();
