// Game preparation's binding of the sequences' event functions and moment functions.
#include "code/value.h"
#include "function/function_registry.h"
#include "function/function_type_handlers.h"
#include "timeline/sequence.h"
#include "timeline/sequence_chunk.h"

// A method value of the function index with no bound instance (as the built-in method
// makes it); undefined when the index names no function.
static RValue MethodOf(int32_t functionIndex) {
    // Calls the script built-in directly: argument 0 stays undefined to mean no instance, and
    // argument 1 carries the index as a real.
    RValue args[2]{};
    args[0].kind = VALUE_UNDEFINED;
    args[1].kind = VALUE_NUMBER;
    args[1].real = functionIndex;
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    F_Method(&result, nullptr, nullptr, 2, args);
    return result;
}

static bool IsMethod(const RValue& value) {
    return Value_Kind(&value) == VALUE_OBJECT && value.obj != nullptr && value.obj->IsScriptRef();
}

static void BindEvents(CSequence& s) {
    for (const auto& [kind, functionIndex] : s.eventBindings) {
        // The loader stores whatever kind the file gives except -1, so a kind outside 0..6 is
        // dropped here before it can index past the member names.
        if (kind < 0 || kind >= SEQUENCE_EVENT_KIND_COUNT) continue;
        RValue method = MethodOf(functionIndex);
        // When no method comes back, the member keeps the value it had, -1 on a fresh sequence.
        if (IsMethod(method)) s.AddValue(kSequenceEventMembers[kind], &method, 0);
        Value_Free(&method);
    }
}

static void BindMoments(CSequence& s) {
    const CKeyFrameStore<CMomentEventKey>& store = *s.momentKeyframes;
    for (int32_t k = 0; k < store.GetKeyCount(); ++k) {
        // Only the first channel of a keyframe is bound.
        CMomentEventKey* key = store.TypedKey(k)->channels.First();
        if (key == nullptr || !key->eventName) continue;
        int32_t index = -1;
        if (Function_Find(key->eventName->c_str(), &index)) {
            key->AddReal("event", -1.0, 0);
            RValue method = MethodOf(index);
            key->AddValue("event", &method, 0);
            Value_Free(&method);
        }
        // Cleared even when the lookup failed, so a second run skips this key and leaves its event
        // as it is.
        key->eventName.reset();
    }
}

bool Sequence_BindEvents() {
    for (int32_t i = 0; i < Sequence_TableCapacity(); ++i) {
        CSequence* sequence = Sequence_Get(i);
        if (sequence == nullptr) continue;
        BindEvents(*sequence);
        BindMoments(*sequence);
    }
    return true;
}
