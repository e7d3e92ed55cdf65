#include "object/object_event.h"

#include "code/value.h"
#include "object/instance.h"

namespace {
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

// The handler's result value, released on any exit.
class ResultValue {
public:
    ResultValue() { Value_InitUnset(&value); }
    ~ResultValue() { Value_Free(&value); }
    ResultValue(const ResultValue&) = delete;
    ResultValue& operator=(const ResultValue&) = delete;
    RValue value;
};
}  // namespace

CEvent::CEvent(int32_t ownerIndex) : owner(ownerIndex) {}

CEvent::~CEvent() = default;

void CEvent::Load(int32_t codeIndex) {
    code.reset();
    if (codeIndex == -1) return;
    code = std::make_unique<CCode>(static_cast<uint32_t>(codeIndex), 0);
}

bool CEvent::Execute(CInstance* self, CInstance* other) {
    ArgumentRelativeCleared cleared;
    // A compiled handler (nearly every one) is called as a dispatch pass calls it, without
    // the result value and the record's run that a script or constant record needs.
    if (CompiledFunction direct = Code_DirectFunction(code.get())) [[likely]]
        return Code_ExecuteDirect(direct, self, other);
    ResultValue result;
    return Code_ExecuteChecked(self, other, code.get(), &result.value, 1);
}
