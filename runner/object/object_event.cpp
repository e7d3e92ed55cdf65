#include "object/object_event.h"

#include "code/value.h"
#include "object/instance.h"

bool g_ArgumentRelative = false;

namespace {
// Clears argument_relative for a handler's run and puts the old value back on any exit.
class ArgumentRelativeCleared {
public:
    ArgumentRelativeCleared() : saved_(g_ArgumentRelative) { g_ArgumentRelative = false; }
    ~ArgumentRelativeCleared() { g_ArgumentRelative = saved_; }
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
    ResultValue result;
    return Code_ExecuteChecked(self, other, code.get(), &result.value, 1);
}
