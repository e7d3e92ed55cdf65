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
    // Execute for a caller that holds self and other as objects (the event dispatch, which
    // runs it once per instance of a pass): inline, so a compiled handler is called
    // straight from there.
    inline bool Run(QBObjectBase* self, QBObjectBase* other);

    std::unique_ptr<CCode> code;  // null: no code
    int32_t owner;                // the object index that defines the handler
};

// The argument_relative flag of the built-in variable (handlers run with it cleared).
inline bool Event_GetArgumentRelative();
inline void Event_SetArgumentRelative(bool relative);

// ---- Inline details ------------------------------------------------------------------------

namespace object_event_detail {

// Clears argument_relative for a handler's run and puts the old value back on any exit.
class ArgumentRelativeCleared {
public:
    ArgumentRelativeCleared() : saved_(g_CodeRunFlags.argumentRelative) {
        g_CodeRunFlags.argumentRelative = false;
    }
    ~ArgumentRelativeCleared() { g_CodeRunFlags.argumentRelative = saved_; }
    ArgumentRelativeCleared(const ArgumentRelativeCleared&) = delete;
    ArgumentRelativeCleared& operator=(const ArgumentRelativeCleared&) = delete;

private:
    bool saved_;
};

// The run of a record that is no compiled handler (a script or constant record), with the
// result value it needs; out of line.
bool RunRecord(CCode* code, QBObjectBase* self, QBObjectBase* other);

}  // namespace object_event_detail

inline bool CEvent::Run(QBObjectBase* self, QBObjectBase* other) {
    object_event_detail::ArgumentRelativeCleared cleared;
    // A compiled handler (nearly every one) is called as a dispatch pass calls it, without
    // the result value and the record's run that a script or constant record needs.
    if (CompiledFunction direct = Code_DirectFunction(code.get())) [[likely]]
        return Code_ExecuteDirect(direct, self, other);
    return object_event_detail::RunRecord(code.get(), self, other);
}

// The flag is one of the run flags (code/code_run_flags.h): dispatch passes clear it with
// the others before every handler's run.
inline bool Event_GetArgumentRelative() {
    return g_CodeRunFlags.argumentRelative;
}
inline void Event_SetArgumentRelative(bool relative) {
    g_CodeRunFlags.argumentRelative = relative;
}
