#include "code/script_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "code/error_report.h"

// Messages are cut to this many bytes, terminating zero included.
static constexpr size_t kMessageBytes = 1024;

// ---- The exception ------------------------------------------------------------------

QBQVLException::QBQVLException(const RValue& value, std::string message) : message_(std::move(message)) {
    Value_Copy(&value_, &value);
}

QBQVLException::QBQVLException(std::string message) : message_(std::move(message)) {
    value_.flags = 0;
    Value_InitString(&value_, message_.c_str());
}

QBQVLException::QBQVLException(const QBQVLException& other)
    : std::exception(other), message_(other.message_) {
    Value_Copy(&value_, &other.value_);
}

QBQVLException& QBQVLException::operator=(const QBQVLException& other) {
    if (this != &other) {
        Value_Assign(&value_, &other.value_);
        message_ = other.message_;
    }
    return *this;
}

QBQVLException::~QBQVLException() {
    Value_Destroy(&value_);
}

// ---- Error state --------------------------------------------------------------------

// Process-wide error state; main thread only.
struct ErrorState {
    bool trapped = false;
    bool occurred = false;
    bool aborting = false;
    bool abortOnError = false;
    bool breakOnError = false;
    bool namesLoaded = true;
    RValue lastText{};  // a string once the first report is shown
};

static ErrorState& State() {
    static ErrorState state;
    return state;
}

void Error_SetTrapped(bool trapped) {
    State().trapped = trapped;
}
bool Error_IsTrapped() {
    return State().trapped;
}

const char* Error_GetLastText() {
    const RValue& text = State().lastText;
    if (Value_Kind(&text) != VALUE_STRING || text.str == nullptr || text.str->text == nullptr) return "";
    return text.str->text;
}

void Error_SetLastText(const char* text) {
    // The old record is released through the value, under the string lock.
    Value_SetString(&State().lastText, text != nullptr ? text : "");
}

void Error_SetOccurred(bool occurred) {
    State().occurred = occurred;
}
bool Error_Occurred() {
    return State().occurred;
}
void Error_SetAborting() {
    State().aborting = true;
}
bool Error_IsAborting() {
    return State().aborting;
}
void Error_SetAbortOnError(bool on) {
    State().abortOnError = on;
}
bool Error_GetAbortOnError() {
    return State().abortOnError;
}
void Error_SetBreakOnError(bool on) {
    State().breakOnError = on;
}
bool Error_GetBreakOnError() {
    return State().breakOnError;
}
void Error_SetVariableNamesLoaded(bool loaded) {
    State().namesLoaded = loaded;
}
bool Error_AreVariableNamesLoaded() {
    return State().namesLoaded;
}

void Error_ResetStateForTest() {
    ErrorState& state = State();
    Value_Destroy(&state.lastText);
    state = ErrorState{};
    g_CodeRunFlags.errorRaised = false;
}

// ---- Raising ------------------------------------------------------------------------

// Raises a finished message (at most 1,023 bytes).
static void RaiseMessage(const char* message) {
    // Trapped while the message was made (a conversion inside the arguments): nothing more.
    if (Error_IsTrapped()) return;
    Console_Error(message, true, false);
}

void Runtime_Error(const char* format, ...) {
    Error_SetRaised(true);
    if (Error_IsTrapped()) return;
    char text[kMessageBytes] = {};
    if (format != nullptr) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
    }
    // From here on the formatted text travels as data; it is never used as a format.
    RaiseMessage(text);
}

void Runtime_ErrorText(const char* text) {
    Error_SetRaised(true);
    if (Error_IsTrapped()) return;
    char message[kMessageBytes] = {};
    if (text != nullptr) std::snprintf(message, sizeof message, "%s", text);
    RaiseMessage(message);
}
