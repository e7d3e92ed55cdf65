// Rollback protection: while a rollback game checks its managed objects, writes to the
// variables of managed instances are refused during the phases in which those instances
// must stay as the saved state left them (read-only phases may nest), and managed
// instances may not be given references to unmanaged ones.
//
// Main thread only.
#pragma once

#include <cstdint>

// Turns the checks of managed objects on or off (off at start).
void Rollback_SetProtection(bool on);
// True while the checks of managed objects are on. Inline: every member write of compiled
// code asks.
inline bool Rollback_IsProtectionOn();
// Enters a read-only phase (phases nest: the counter grows by one).
void Rollback_EnterReadOnly();
// Leaves a read-only phase (the counter never goes below 0).
void Rollback_LeaveReadOnly();
// The read-only counter: positive during a read-only phase.
int32_t Rollback_GetReadOnlyCount();
// True while the checks are on and a read-only phase is running.
bool Rollback_IsReadOnly();
// The text of the last rollback error, shown with a refused write ("No error" at start).
const char* Rollback_GetErrorText();
// Replaces the text of the last rollback error (null: "No error").
void Rollback_SetErrorText(const char* text);
// Returns the protection to its start state: off, counter 0, "No error".
void Rollback_ResetProtection();

// The switch itself; written only through Rollback_SetProtection and the reset.
extern bool g_RollbackProtectionOn;

inline bool Rollback_IsProtectionOn() {
    return g_RollbackProtectionOn;
}

// A read-only phase for one scope, left also when a script error passes through.
class RollbackReadOnlyScope {
public:
    RollbackReadOnlyScope() { Rollback_EnterReadOnly(); }
    ~RollbackReadOnlyScope() { Rollback_LeaveReadOnly(); }
    RollbackReadOnlyScope(const RollbackReadOnlyScope&) = delete;
    RollbackReadOnlyScope& operator=(const RollbackReadOnlyScope&) = delete;
};
