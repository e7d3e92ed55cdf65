// Script errors: the native exception that carries a script error (or any thrown script
// value) out of compiled code, the raise that every built-in and conversion uses, and
// the process-wide error state that reports read and write.
//
// A raise composes the full report (code/error_report.h). While errors are trapped it
// only notes the error; before the game's variable names are loaded it shows the report
// and returns; otherwise it throws the report as a QBQVLException.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "code/code_run_flags.h"
#include "code/value.h"

// The native exception: carries the thrown value (for a runtime error the exception
// struct with "message", "longMessage", "script", "line" and "stacktrace"). Thrown by
// value and caught by reference; copies share the value as value copies do.
class QBQVLException : public std::exception {
public:
    // Carries a copy of value; message is the text that what() gives.
    QBQVLException(const RValue& value, std::string message);
    // Carries a string value holding message (errors that could not build a struct).
    explicit QBQVLException(std::string message);
    QBQVLException(const QBQVLException& other);
    QBQVLException& operator=(const QBQVLException& other);
    ~QBQVLException() override;

    // The message as raised (a runtime error's formatted text).
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const { return message_; }
    // The thrown value.
    const RValue& value() const { return value_; }

private:
    RValue value_;
    std::string message_;
};

// Raises a runtime error from a printf-style message (cut at 1,023 characters). Returns
// only when errors are trapped or when the report was shown without throwing.
[[gnu::format(printf, 1, 2)]] void Runtime_Error(const char* format, ...);
// Raises a runtime error whose message is text itself (never read as a format).
void Runtime_ErrorText(const char* text);

// ---- Error state (main thread) -----------------------------------------------------

// The error-trap flag: while set, raises only set the error-raised flag.
void Error_SetTrapped(bool trapped);
bool Error_IsTrapped();
// The error-raised flag: set by every raise, also a trapped one; cleared when a code
// record starts and by whoever trapped errors.
inline void Error_SetRaised(bool raised);
inline bool Error_WasRaised();
// The last-error text (the latest report shown); "" before the first.
const char* Error_GetLastText();
// Replaces the last-error text with a copy of text (null: "").
void Error_SetLastText(const char* text);
// The error-occurred flag: set by every shown report.
void Error_SetOccurred(bool occurred);
bool Error_Occurred();
// The aborting flag: set by the first report that ends the game; later reports show
// nothing more.
void Error_SetAborting();
bool Error_IsAborting();
// The abort-on-error option of the options chunk: every report ends the game.
void Error_SetAbortOnError(bool on);
bool Error_GetAbortOnError();
// Break-on-error (debug_event "BreakOnError"): the dialog first breaks into an attached
// native debugger.
void Error_SetBreakOnError(bool on);
bool Error_GetBreakOnError();
// Whether the game's variable names are loaded, which makes raises throw. Member names
// get their slot ids on demand from the start of the process, so this is on from the
// start; the start-up turns it off for the time before the data file is loaded.
void Error_SetVariableNamesLoaded(bool loaded);
bool Error_AreVariableNamesLoaded();
// Back to the state at process start (tests only: the aborting flag is never cleared in
// a run).
void Error_ResetStateForTest();

// ---- Inline details ------------------------------------------------------------------------

// The error-raised flag is one of the run flags rather than part of the error state: every
// code run clears it, and dispatch passes run code once per instance.
inline void Error_SetRaised(bool raised) {
    g_CodeRunFlags.errorRaised = raised;
}
inline bool Error_WasRaised() {
    return g_CodeRunFlags.errorRaised;
}
