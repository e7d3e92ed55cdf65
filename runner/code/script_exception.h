// Script exceptions: the value of the last `throw`, the flags that say it is pending and
// that the search for a handler is under way, and that search itself over the chain of
// running code that can hold handlers ("runs").
//
// Two kinds of run hold handlers. An interpreter run keeps try records on its frames and
// resumes at a catch or finally position (the interpreter implements ExceptionRun).
// Compiled code writes a script `try` as a native try/catch (QBQVLException&) with a
// ScriptTryScope inside the try block: a throw that reaches the scope becomes the native
// exception carrying the thrown value, caught by that catch.
//
// Operations that may run script code answer a status; 2 means a script exception is
// unwinding, and every caller stops at once and passes 2 on unchanged. Main thread only.
#pragma once

#include <cstdint>

#include "code/object.h"

struct RValue;

// ---- Runs that can hold handlers ------------------------------------------------------

// A running piece of code that may hold exception handlers. Runs form a chain from the
// innermost (current) outward; a run enters the chain when made (Exception_PushRun) and
// leaves it when it ends.
class ExceptionRun {
public:
    virtual ~ExceptionRun() = default;
    // Keeps aside what a search changes in the run, so that a search that finds no
    // handler can put the current run back as it was.
    virtual void SaveContext() = 0;
    virtual void RestoreContext() = 0;
    // Leaves the run's call levels that hold no try record; then, when the innermost try
    // record left has a catch (else finally) position, makes the run resume there with
    // the pending value and answers true. False when the run holds no handler.
    virtual bool EnterHandler() = 0;
    // True for a handler that compiled code catches natively: the search then throws the
    // pending value as the native exception instead of returning. A run between the throw
    // and such a handler sees that exception pass through its native frames.
    virtual bool IsNative() const { return false; }
    // "@@try_hook@@": a try record with the two positions (-1 for none) and the run's self
    // and other becomes the innermost of the run's current frame; nothing without one.
    virtual void PushTryRecord(int32_t /*catchPosition*/, int32_t /*finallyPosition*/) {}
    // "@@try_unhook@@": the innermost try record of the current frame is removed and the
    // run's self and other are set back from it; nothing without one.
    virtual void PopTryRecord() {}

    // The run that encloses this one, or null for the outermost.
    ExceptionRun* Enclosing() const { return enclosing_; }

private:
    friend void Exception_PushRun(ExceptionRun* run);
    friend void Exception_PopRun(ExceptionRun* run);
    ExceptionRun* enclosing_ = nullptr;
};

// Makes run the current run (innermost).
void Exception_PushRun(ExceptionRun* run);
// Takes run out of the chain (normally the current run; an inner run left behind by a
// native exception is dropped with it). It stops being the handler run.
void Exception_PopRun(ExceptionRun* run);
// The innermost run, or null when no run can hold a handler.
ExceptionRun* Exception_GetCurrentRun();

// ---- The script-exception state ----------------------------------------------------------

// The unwinding flag: set while a throw searches for and transfers to a handler. Callers
// that see it (status 2) leave at once.
bool Exception_IsUnwinding();
// Cleared by the interpreter when the handler's run resumes.
void Exception_SetUnwinding(bool unwinding);
// The pending flag: set by a throw until the catch block ends.
bool Exception_IsPending();
// The pending value (the last thrown value; unset before the first throw).
const RValue* Exception_GetPending();
// The run holding the chosen handler, or null.
ExceptionRun* Exception_GetHandlerRun();
// Where the handler's run resumes, taken from its try record by the run.
struct ExceptionResume {
    uint8_t* stackTop = nullptr;  // byte address in the run's stack buffer
    int32_t argumentCount = 0;
    RValue* argumentBase = nullptr;
};
ExceptionResume& Exception_GetResume();
// End of a catch block: the pending flag cleared, the handler run forgotten.
void Exception_FinishCatch();
// Back to the state at process start: pending value released, flags cleared, no runs, no
// handler run (shutdown and tests).
void Exception_Reset();

// ---- Throwing ----------------------------------------------------------------------------

// `throw` value: the pending value becomes a copy of value, the pending flag is set, and
// Exception_Unwind runs.
void Exception_Throw(const RValue* value);
// Finds a handler for the pending value from the current run outward. Found in an
// interpreter run: that run resumes there (unwinding flag set until it does). Found in a
// ScriptTryScope: the native exception carrying the value is thrown. None: the flags are
// cleared and the value is raised once: a runtime error's struct rethrown as it is,
// anything else as "Unable to find a handler for exception %s\n".
void Exception_Unwind();
// Throws a new "ReferenceError" whose message is message.
void JS_ThrowReferenceError(const char* message);

// ---- Compiled code's try -----------------------------------------------------------------

// The handler of one script `try` in compiled code, declared first inside the C++ try
// block whose catch (QBQVLException&) is the script's catch:
//     try { ScriptTryScope scope; ...body... } catch (QBQVLException& e) { ...e.value()... }
// A throw inside the body (also from nested calls) reaches that catch exactly once,
// carrying the thrown value; the pending flag is then already cleared.
class ScriptTryScope final : public ExceptionRun {
public:
    ScriptTryScope();
    ~ScriptTryScope() override;
    ScriptTryScope(const ScriptTryScope&) = delete;
    ScriptTryScope& operator=(const ScriptTryScope&) = delete;

    void SaveContext() override {}
    void RestoreContext() override {}
    bool EnterHandler() override { return true; }
    bool IsNative() const override { return true; }
};

// ---- Instances -----------------------------------------------------------------------------

// The first instance that an object index or instance id selects with self and other, or
// null.
QBObjectBase* Instance_GetFirst(QBObjectBase* self, QBObjectBase* other, int32_t indexOrId);
