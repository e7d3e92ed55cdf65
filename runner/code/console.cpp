#include "code/console.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

// The output console formats into this many bytes, the debug console's printf into 1,024.
static constexpr size_t kOutputBytes = 4096;
static constexpr size_t kDebugBytes = 1024;

// Capture state shared by both consoles; the collector and worker threads may print too.
struct CaptureState {
    std::mutex lock;
    bool capturing = false;
    std::string text;
};

static CaptureState& Capture() {
    static CaptureState state;
    return state;
}

// Writes a finished text (never a format) to the stream, or to the capture while one runs.
static void Console_Write(FILE* stream, const char* text) {
    CaptureState& capture = Capture();
    {
        std::lock_guard<std::mutex> guard(capture.lock);
        if (capture.capturing) {
            capture.text += text;
            return;
        }
    }
    std::fputs(text, stream);
    std::fflush(stream);
}

void OutputConsole_Printf(const char* format, ...) {
    if (format == nullptr) return;
    char text[kOutputBytes];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Console_Write(stdout, text);
}

void DebugConsole_Printf(const char* format, ...) {
    if (format == nullptr) return;
    char text[kDebugBytes];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Console_Write(stderr, text);
}

void Console_BeginCapture() {
    CaptureState& capture = Capture();
    std::lock_guard<std::mutex> guard(capture.lock);
    capture.capturing = true;
    capture.text.clear();
}

std::string Console_EndCapture() {
    CaptureState& capture = Capture();
    std::lock_guard<std::mutex> guard(capture.lock);
    capture.capturing = false;
    std::string text;
    text.swap(capture.text);
    return text;
}
