// Fatal contract checks of the rollback layer: a broken check is logged, shown in a
// message box when a display can show one, and ends the process.
#pragma once

// Reports the failed check (its text, file and line) and ends the process with code 1.
[[noreturn]] void Rollback_AssertFailed(const char* check, const char* file, int line);

#define ROLLBACK_ASSERT(condition) \
    ((condition) ? static_cast<void>(0) : Rollback_AssertFailed(#condition, __FILE__, __LINE__))
