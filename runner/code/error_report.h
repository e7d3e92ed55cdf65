// Error reports: what was running when an error was raised (the event and object, the
// room creation code, the timeline moment or the shader) and the script call stack,
// composed into one text; thrown as the exception struct, or shown (dialog, last-error
// text, "ERROR!!! :: %s" on the output console) and, when aborting, ending the game.
// The end of an exception that nothing caught is in code/exception_unhandled.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "code/value.h"

// Event types that reports tell apart; any other type is an object event.
constexpr int32_t EVENT_TYPE_ROOM_CREATION = -2;
constexpr int32_t EVENT_TYPE_SHADER = -1;
constexpr int32_t EVENT_TYPE_TIMELINE = 100000;

// What is running, written by whoever runs code and read by reports (and by the
// built-in variables event_type, event_number, event_object and event_action).
struct EventContext {
    int32_t type = -1;
    int32_t subtype = -1;      // the time step for a timeline moment
    int32_t objectIndex = -1;  // the timeline's index for a timeline moment
    int32_t actionIndex = 0;
    int32_t roomIndex = 0;
    int32_t shaderStage = 0;  // shader failures: 0 vertex, otherwise fragment
    const char* shaderName = nullptr;
};
// The process-wide event context (main thread).
EventContext& Event_Context();

// Services of other subsystems that reports use. A null entry gets the default: names
// "<undefined>", nothing done, and the process ended with std::_Exit after a flush.
struct ErrorReportServices {
    const char* (*roomName)(int32_t index) = nullptr;
    const char* (*objectName)(int32_t index) = nullptr;
    const char* (*timelineName)(int32_t index) = nullptr;
    void (*clearKeyboard)() = nullptr;              // forget keys held while the dialog was up
    void (*setRoomChange)(int32_t code) = nullptr;  // the pending room change (-400: end after an error)
    void (*postQuit)() = nullptr;                   // the quit message to the main window
    void (*pumpMessages)() = nullptr;               // window messages before the dialog shows
    void (*setExitCode)(int32_t code) = nullptr;    // the game's exit code
    void (*exitProcess)(int32_t code) = nullptr;    // ends the process (tests may throw instead)
};
// Replaces the services (entries left null get their defaults).
void ErrorReport_SetServices(const ErrorReportServices& services);
// The services as set (null entries are null here; their users apply the defaults).
const ErrorReportServices& ErrorReport_Services();

// The room-change code that ends the game after an error.
constexpr int32_t ROOM_CHANGE_ERROR_END = -400;

// A report as composed from a message and the running state.
struct ErrorReport {
    std::string longText;                 // header, "\n"
    std::optional<std::string> codeName;  // the innermost frame's trace name
    int32_t line = 0;                     // source line (interpreted code only), else 0
    std::vector<std::string> frameTexts;  // "%s (line %d)" per frame, innermost first
};
// Composes the report for message (null reads as "") from the event context and the
// stack-trace frames.
ErrorReport ErrorReport_Compose(const char* message);

// Composes the report for a finished message, then throws it (once the variable names
// are loaded and noThrow is false) or shows it with abort.
void Console_Error(const char* message, bool abort, bool noThrow);

// The exception struct as an object value: "message", "longMessage", "script", "line"
// and "stacktrace" (the frame texts, innermost first), over its own prototype
// "[[QBQVLException]]" whose "toString" prints the struct.
RValue Exception_CreateStruct(const char* message, const char* longMessage, const char* script, int32_t line,
                              std::vector<std::string> frameTexts);

// Shows a finished text: the dialog (unless headless or "-noerrors"), the last-error
// text, "ERROR!!! :: %s" on the output console, and with abort the end of the game.
void Error_ShowText(const char* text, bool abort);
