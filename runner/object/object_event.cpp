/*
 * Makes a handler's code record from a code index and runs it: Execute forwards to the inline Run,
 * which comes back to RunRecord here only when the record has no direct compiled function.
 */
#include "object/object_event.h"

#include "code/value.h"
#include "object/instance.h"

namespace {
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

bool object_event_detail::RunRecord(CCode* code, QBObjectBase* self, QBObjectBase* other) {
    ResultValue result;
    return Code_ExecuteChecked(self, other, code, &result.value, 1);
}

CEvent::CEvent(int32_t ownerIndex) : owner(ownerIndex) {}

CEvent::~CEvent() = default;

void CEvent::Load(int32_t codeIndex) {
    // Dropped before the test, so that -1 also empties a handler loaded earlier.
    code.reset();
    if (codeIndex == -1) return;
    code = std::make_unique<CCode>(static_cast<uint32_t>(codeIndex), 0);
}

bool CEvent::Execute(CInstance* self, CInstance* other) {
    return Run(self, other);
}
