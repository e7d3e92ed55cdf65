// An event handler of an object: the code record it runs and the object that defines it.
// The defining object's record owns the handler; objects that inherit it, or that get it
// through the collision expansion, point at the same handler.
#pragma once

#include <cstdint>
#include <memory>

#include "code/code.h"

class CInstance;

class CEvent {
public:
    // A handler defined by object index owner, with no code yet.
    explicit CEvent(int32_t owner);
    ~CEvent();
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    // Makes the handler's code record for codeIndex (the handler owns it); -1 leaves none.
    void Load(int32_t codeIndex);
    // Runs the code with argument_relative cleared (restored on every exit, an exception
    // included); a failed run raises its pending error. True when the run succeeded.
    bool Execute(CInstance* self, CInstance* other);

    std::unique_ptr<CCode> code;  // null: no code
    int32_t owner;                // the object index that defines the handler
};

// The argument_relative flag of the built-in variable (handlers run with it cleared).
inline bool Event_GetArgumentRelative();
inline void Event_SetArgumentRelative(bool relative);

// ---- Inline details ------------------------------------------------------------------------

// The flag is one of the run flags (code/code_run_flags.h): dispatch passes clear it with
// the others before every handler's run.
inline bool Event_GetArgumentRelative() {
    return g_CodeRunFlags.argumentRelative;
}
inline void Event_SetArgumentRelative(bool relative) {
    g_CodeRunFlags.argumentRelative = relative;
}
