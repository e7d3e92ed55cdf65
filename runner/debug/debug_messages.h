// What the runner keeps for a remote debugger between its requests: the message queue
// (script messages, game flow and graphics events) and the captured console text. Both are
// emptied only when the debugger reads them. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Message types.
constexpr int32_t DEBUG_MESSAGE_SCRIPT = 1;
constexpr int32_t DEBUG_MESSAGE_GAME_FLOW = 2;
constexpr int32_t DEBUG_MESSAGE_GRAPHICS = 4;
// Most messages kept; later ones are dropped (and the overflow flag set) until a read.
constexpr int32_t DEBUG_MESSAGE_LIMIT = 4096;
// Longest message text kept (longer texts are cut).
constexpr int32_t DEBUG_MESSAGE_TEXT_MAX = 511;
// Size of the console capture; a text that would take it past DEBUG_CAPTURE_MAX characters
// is dropped whole.
constexpr int32_t DEBUG_CAPTURE_SIZE = 0x8000;
constexpr int32_t DEBUG_CAPTURE_MAX = 32766;

struct DebugMessage {
    int32_t type = 0;
    std::string text;
};

// Formats and queues a message (printf rules; see the limits above).
[[gnu::format(printf, 2, 3)]] void Debug_AddMessage(int32_t type, const char* format, ...);
// Queues a message the way the runner's callers do: only with the newer runtime.
[[gnu::format(printf, 2, 3)]] void Debug_PostMessage(int32_t type, const char* format, ...);
// The waiting messages, and whether any was dropped since the last take.
const std::vector<DebugMessage>& Debug_GetMessages();
bool Debug_MessagesOverflowed();
// Empties the queue and clears the overflow flag.
void Debug_ClearMessages();

// Appends console text to the capture (any thread).
void Debug_CaptureConsoleText(const char* text);
// The captured text, the capture emptied (it stays allocated); true while a capture exists
// (it is made by the first text).
std::string Debug_TakeCapturedText();
bool Debug_HasCapture();
// Frees the queue and the capture (shutdown and tests).
void Debug_ResetMessages();
