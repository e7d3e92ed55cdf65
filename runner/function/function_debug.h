// The collector and debug-output built-ins of the "Misc.." group: the gc controls and
// statistics, show_debug_message(_ext) and the switch of the debug overlay. Main thread only.
#pragma once

#include <cstdint>

struct QBObjectBase;
struct RValue;

// The debug-display flag word: the bit that shows the debug overlay.
constexpr uint32_t DEBUG_DISPLAY_OVERLAY = 0x2;
// The debug-display flags (0 at start); the draw pass reads them.
uint32_t DebugDisplay_GetFlags();
void DebugDisplay_SetFlags(uint32_t flags);

// Prints one value as a line on the output console: a string's text, any other value's
// text form; texts over 1,024 bytes go out in pieces of 1,023 bytes, the line break after
// the last piece. The text is never read as a format.
void Debug_PrintValue(const RValue* value);

// ---- Built-in handlers (the misc registrar adds them in its order) ------------------------
void F_ShowDebugMessage(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_ShowDebugMessageExt(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_ShowDebugOverlay(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_GcCollect(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_GcEnable(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_GcIsEnabled(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_GcGetStats(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_GcTargetFrameTime(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_GcGetTargetFrameTime(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
