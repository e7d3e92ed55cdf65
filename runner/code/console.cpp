#include "code/console.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string_view>

#include "run/command_line.h"

// The in-memory console starts with this much room.
static constexpr size_t kErrStreamCapacity = 102400;
// Growth beyond the piece being appended, so that a run of small pieces grows rarely.
static constexpr size_t kErrStreamSlack = 1024;

static std::atomic<bool> s_newerRuntime{true};

// Capture state and the lock that keeps lines whole; the collector and the job workers
// print too.
struct ConsoleState {
    std::mutex lock;
    bool capturing = false;
    std::string captured;
};

static ConsoleState& State() {
    static ConsoleState state;
    return state;
}

std::string Console_FormatV(const char* format, va_list args) {
    if (format == nullptr) return {};
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0) return {};
    std::string text(static_cast<size_t>(length), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

std::string Console_Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = Console_FormatV(format, args);
    va_end(args);
    return text;
}

// Appends the text unchanged to a log file, opened and closed for this line.
static void AppendToFile(const std::optional<std::string>& path, std::string_view text) {
    if (!path || path->empty()) return;
    FILE* file = std::fopen(path->c_str(), "a+");
    if (file == nullptr) return;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

// Every CR LF or LF CR pair becomes one line feed.
static std::string JoinLineBreakPairs(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool pair = (c == '\r' || c == '\n') && i + 1 < text.size() &&
                          (text[i + 1] == '\r' || text[i + 1] == '\n') && text[i + 1] != c;
        if (pair) {
            out += '\n';
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// Writes a finished text to standard output, or to the capture while one runs.
static void WriteStandardOutput(ConsoleState& state, std::string_view text) {
    if (state.capturing) {
        state.captured += text;
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void tagIConsole::Output(const char* format, ...) {
    va_list args;
    va_start(args, format);
    OutputV(format, args);
    va_end(args);
}

static std::atomic<ConsoleCaptureHook> s_captureHook{nullptr};

void Console_SetCaptureHook(ConsoleCaptureHook hook) {
    s_captureHook.store(hook);
}

void tagIConsole::OutputText(std::string_view text) {
    Output("%.*s", static_cast<int>(text.size()), text.data());
}

// The text as "%.*s" takes it: up to its first NUL.
static std::string_view UpToNul(std::string_view text) {
    return text.substr(0, std::min(text.find('\0'), text.size()));
}

void TConsole::OutputV(const char* format, va_list args) {
    if (format == nullptr) return;
    Write(Console_FormatV(format, args));
}

void TConsole::OutputText(std::string_view text) {
    Write(UpToNul(text));
}

void TConsole::Write(std::string_view text) {
    if (!isDebug_) {
        if (const ConsoleCaptureHook hook = s_captureHook.load()) hook(std::string(text).c_str());
    }
    ConsoleState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!s_newerRuntime.load()) {
        WriteStandardOutput(state, text);
        return;
    }
    if (g_CommandLineOptions.outputDebugString) {
        // The debugger output of this platform is the error stream.
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    }
    AppendToFile(isDebug_ ? g_CommandLineOptions.debugOutputFile : g_CommandLineOptions.outputFile, text);
    // Only a text with a carriage return can hold a pair to join; nearly every line has none.
    if (text.find('\r') == std::string_view::npos)
        WriteStandardOutput(state, text);
    else
        WriteStandardOutput(state, JoinLineBreakPairs(text));
}

TErrStreamConsole::TErrStreamConsole() {
    text_.reserve(kErrStreamCapacity);
}

void TErrStreamConsole::OutputV(const char* format, va_list args) {
    if (format == nullptr) return;
    Append(Console_FormatV(format, args).c_str());
}

void TErrStreamConsole::Append(const char* text) {
    if (text == nullptr) return;
    const std::string_view piece(text);
    if (text_.size() + piece.size() + 2 >= text_.capacity())
        text_.reserve(text_.capacity() + piece.size() + kErrStreamSlack);
    text_ += piece;
}

tagIConsole& Console_Output() {
    static TConsole console(false);
    return console;
}

tagIConsole& Console_Debug() {
    static TConsole console(true);
    return console;
}

tagIConsole& Console_Verbose() {
    static TConsole log(true);
    static DummyConsole discard;
    if (g_CommandLineOptions.verboseLog) return log;
    return discard;
}

void OutputConsole_Printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Console_Output().OutputV(format, args);
    va_end(args);
}

void OutputConsole_Line(std::string_view text) {
    std::string line(UpToNul(text));
    line += '\n';
    Console_Output().OutputText(line);
}

void DebugConsole_Printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Console_Debug().OutputV(format, args);
    va_end(args);
}

void Console_SetNewerRuntime(bool newer) {
    s_newerRuntime = newer;
}

bool Console_IsNewerRuntime() {
    return s_newerRuntime.load();
}

void Console_BeginCapture() {
    ConsoleState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.capturing = true;
    state.captured.clear();
}

std::string Console_EndCapture() {
    ConsoleState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.capturing = false;
    std::string text;
    text.swap(state.captured);
    return text;
}
