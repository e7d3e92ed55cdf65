/*
 * Holds formatted messages and captured console text until a debugger reads them. Messages go
 * through AddV into a bounded queue, while console text is appended to one string; both live in
 * the single MessageState. Only the capture is guarded by the lock, so the queue functions must
 * stay on one thread.
 */
#include "debug/debug_messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "option/header.h"

namespace {

struct MessageState {
    std::vector<DebugMessage> queue;
    bool overflow = false;
    std::mutex captureLock;  // any thread may log while the main thread reads
    std::string capture;
    bool hasCapture = false;
};

MessageState& State() {
    static MessageState state;
    return state;
}

void AddV(int32_t type, const char* format, va_list args) {
    MessageState& s = State();
    // The limit is tested before formatting, so a full queue costs no formatting and keeps the
    // oldest 4096 messages. Cutting a long text does not set the flag.
    if (s.queue.size() >= static_cast<size_t>(DEBUG_MESSAGE_LIMIT)) {
        s.overflow = true;
        return;
    }
    char text[DEBUG_MESSAGE_TEXT_MAX + 1];
    std::vsnprintf(text, sizeof text, format != nullptr ? format : "", args);
    s.queue.push_back(DebugMessage{type, text});
}

}  // namespace

void Debug_AddMessage(int32_t type, const char* format, ...) {
    va_list args;
    va_start(args, format);
    AddV(type, format, args);
    va_end(args);
}

void Debug_PostMessage(int32_t type, const char* format, ...) {
    if (!Header_IsNewerRuntime() || Header_Get().debuggerOff != 0) return;
    va_list args;
    va_start(args, format);
    AddV(type, format, args);
    va_end(args);
}

const std::vector<DebugMessage>& Debug_GetMessages() {
    return State().queue;
}

bool Debug_MessagesOverflowed() {
    return State().overflow;
}

void Debug_ClearMessages() {
    State().queue.clear();
    State().overflow = false;
}

void Debug_CaptureConsoleText(const char* text) {
    if (text == nullptr) return;
    MessageState& s = State();
    std::lock_guard<std::mutex> lock(s.captureLock);
    if (!s.hasCapture) {
        s.capture.reserve(DEBUG_CAPTURE_SIZE);
        s.hasCapture = true;
    }
    const size_t length = std::strlen(text);
    // With 32760 characters held, a text of 6 still fits and one of 7 is dropped; a shorter text
    // that comes later can still get in.
    if (s.capture.size() + length > static_cast<size_t>(DEBUG_CAPTURE_MAX)) return;
    s.capture.append(text, length);
}

std::string Debug_TakeCapturedText() {
    MessageState& s = State();
    std::lock_guard<std::mutex> lock(s.captureLock);
    std::string text = std::move(s.capture);
    // A moved-from string has no specified content, so it is cleared, and its room is reserved
    // again because the move may have taken the buffer.
    s.capture.clear();
    if (s.hasCapture) s.capture.reserve(DEBUG_CAPTURE_SIZE);
    return text;
}

bool Debug_HasCapture() {
    MessageState& s = State();
    std::lock_guard<std::mutex> lock(s.captureLock);
    return s.hasCapture;
}

void Debug_ResetMessages() {
    MessageState& s = State();
    s.queue.clear();
    s.queue.shrink_to_fit();
    s.overflow = false;
    std::lock_guard<std::mutex> lock(s.captureLock);
    s.capture.clear();
    s.capture.shrink_to_fit();
    s.hasCapture = false;
}
