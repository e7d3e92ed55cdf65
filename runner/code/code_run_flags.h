// The flags every code run starts with cleared. They share one word so that a dispatch pass,
// which runs one handler on many instances, clears them all with a single store.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <cstring>

// A plain aggregate (the global starts all clear), so that it can be cleared as one word.
struct CodeRunFlags {
    bool failed;            // the run reported a failure (Code_SetPendingError)
    bool errorRaised;       // an error was raised, also a trapped one
    bool argumentRelative;  // the argument_relative built-in variable
    bool unused;
};
static_assert(sizeof(CodeRunFlags) == sizeof(uint32_t));

extern CodeRunFlags g_CodeRunFlags;

// Clears the three flags at once, as a handler's run of a dispatch pass starts.
inline void CodeRun_ClearFlags() {
    const uint32_t cleared = 0;
    std::memcpy(&g_CodeRunFlags, &cleared, sizeof cleared);
}
