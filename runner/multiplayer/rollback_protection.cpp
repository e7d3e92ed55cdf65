/*
 * Keeps the protection switch, a nesting counter and the last error text as process-wide state
 * with plain setters and getters.
 */
#include "multiplayer/rollback_protection.h"

#include <string>

static const char* const kNoError = "No error";

bool g_RollbackProtectionOn = false;
static int32_t s_readOnlyCount = 0;

// Held as a string so a caller's buffer may be released after it is set.
static std::string& ErrorText() {
    static std::string text = kNoError;
    return text;
}

void Rollback_SetProtection(bool on) {
    g_RollbackProtectionOn = on;
}

void Rollback_EnterReadOnly() {
    ++s_readOnlyCount;
}

void Rollback_LeaveReadOnly() {
    // An unmatched leave is ignored; a count of -1 would make the next enter reach only 0 and go
    // unnoticed.
    if (s_readOnlyCount > 0) --s_readOnlyCount;
}

int32_t Rollback_GetReadOnlyCount() {
    return s_readOnlyCount;
}

bool Rollback_IsReadOnly() {
    // Phases are counted even while the switch is off, so turning it on inside one takes effect at
    // once.
    return g_RollbackProtectionOn && s_readOnlyCount > 0;
}

const char* Rollback_GetErrorText() {
    return ErrorText().c_str();
}

void Rollback_SetErrorText(const char* text) {
    ErrorText() = text != nullptr ? text : kNoError;
}

void Rollback_ResetProtection() {
    g_RollbackProtectionOn = false;
    s_readOnlyCount = 0;
    ErrorText() = kNoError;
}
