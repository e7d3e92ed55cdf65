// Compiled code's member reads and writes past the inline plain-cell copy (Member_Get and
// Member_Set): the built-in variables of an instance, which game code reads and writes all
// the time (positions, speeds, the tint and fade of what it draws), go straight to the
// built-in table instead of through the general member access, which would only find them
// there itself after its own checks.
#include "code/compiled_support.h"

#include <cfloat>
#include <cmath>

#include "code/member_names.h"
#include "code/variable_access.h"
#include "multiplayer/rollback_protection.h"
#include "variable/builtin_variable.h"

namespace {

// The instance whose built-in variable id names, else null (a struct's id is a member, and so
// is a global built-in's id on an instance).
CInstance* MemberBuiltinOwner(QBObjectBase* object, int32_t id) {
    if (object == nullptr || object->objectKind != OBJECT_KIND_INSTANCE || !Variable_IsInstanceBuiltin(id))
        return nullptr;
    return static_cast<CInstance*>(object);
}

}  // namespace

namespace {

// Member_GetOther past its hot built-ins: out reset as Object_GetVar resets it, then a built-in
// of an instance through its table, anything else through Object_GetVar. Out of line, so the
// hot read saves no register for these calls.
[[gnu::noinline]] void MemberGetRest(QBObjectBase* object, int32_t id, RValue& out) {
    Value_Destroy(&out);
    Value_InitUnset(&out);
    out.flags = 0;
    if (CInstance* instance = MemberBuiltinOwner(object, id)) {
        if (Variable_GetBuiltin(instance, id, ARRAY_NO_INDEX, &out)) return;
    } else if (object != nullptr && Object_GetVar(object, id, ARRAY_NO_INDEX, &out)) {
        return;
    }
    Variable_ReportUnableToGet(object, id, ARRAY_NO_INDEX);
}

}  // namespace

void Member_GetOther(QBObjectBase* object, int32_t id, RValue& out) {
    // A hot built-in (a position, the tint, the fade) read into a value that holds nothing
    // counted: the reset before the getter would only clear the flags, as the getter writes
    // the kind and the number itself.
    if (CInstance* instance = MemberBuiltinOwner(object, id);
        instance != nullptr && !Value_IsCountedKind(out.kind)) [[likely]] {
        out.flags = 0;
        if (Variable_GetHot(instance, id, &out)) return;
    }
    MemberGetRest(object, id, out);
}

namespace {

// Member_SetOther past its usual path (a number within the float range written to a hot
// built-in): the same, then the setter or Object_SetVar. Out of line, so the usual write
// saves no register for the narrowing of a number beyond the float range or these calls.
[[gnu::noinline]] void MemberSetRest(QBObjectBase* object, int32_t id, const RValue& value) {
    // Under rollback protection a write may be refused: Object_SetVar makes the checks.
    if (CInstance* instance = MemberBuiltinOwner(object, id);
        instance != nullptr && !Rollback_IsProtectionOn()) {
        if (Variable_SetHot(instance, id, &value)) return;
        // Object_SetVar's own path for a built-in with protection off: the setter (which only
        // reads the value; the table's signature predates const), else its read-only error.
        const BuiltinVariable* entry = Variable_GetBuiltinEntry(id);
        if (entry != nullptr && entry->canSet) {
            entry->setter(instance, ARRAY_NO_INDEX, const_cast<RValue*>(&value));
            return;
        }
    }
    Object_SetVar(object, id, ARRAY_NO_INDEX, &value);
}

}  // namespace

void Member_SetOther(QBObjectBase* object, int32_t id, const RValue& value) {
    if (CInstance* instance = MemberBuiltinOwner(object, id);
        instance != nullptr && !Rollback_IsProtectionOn() && Value_Kind(&value) == VALUE_NUMBER &&
        std::fabs(value.real) <= static_cast<double>(FLT_MAX)) [[likely]] {
        if (Variable_SetHot(instance, id, &value)) return;
    }
    MemberSetRest(object, id, value);
}
