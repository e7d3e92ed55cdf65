// Shared pieces of the instance variables' getters and setters: the check that self is an
// instance, the conversions of incoming values that tell a setter when they raised an
// error (so a trapped error stores nothing), templates for the many variables that are
// one field or one flag, and the lists of each group's variables.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <span>

#include "code/object.h"
#include "object/instance.h"
#include "variable/builtin_variable.h"

// One variable of the instance group: its name, getter and setter (null: read-only).
struct InstanceVariableDef {
    const char* name;
    BuiltinGetter getter;
    BuiltinSetter setter;
};

// The variables of each group, in no particular order (the registrar orders them).
// Position, motion, alarms, the flag variables, id, object_index and depth.
std::span<const InstanceVariableDef> InstanceVariables_Motion();
// Bounding box, sprite, image and mask.
std::span<const InstanceVariableDef> InstanceVariables_Image();
// Path, time line, layer and sequence.
std::span<const InstanceVariableDef> InstanceVariables_Path();
// The names of the group that describe the game rather than the instance: async_load,
// delta_time, webgl_enabled (self is ignored).
std::span<const InstanceVariableDef> InstanceVariables_Game();
// The physics body's variables (the names that begin with phy_).
std::span<const InstanceVariableDef> InstanceVariables_Physics();

// self when it is an instance, else null (none, a struct or another managed object).
inline CInstance* InstVar_Self(CInstance* self);
// The object self really is (self may be any managed object passed as an instance).
inline QBObjectBase* InstVar_Object(CInstance* self);

// The incoming value as a number (a real directly, other kinds through Value_GetReal);
// false when the conversion raised an error that returned (errors trapped).
bool InstVar_Number(const RValue* value, double* out);
// InstVar_Number narrowed to single precision.
bool InstVar_Float(const RValue* value, float* out);
// InstVar_Number narrowed to single precision, then rounded to a 32-bit integer.
bool InstVar_FloatRounded(const RValue* value, int32_t* out);
// The value through Value_GetInt32, Arg_GetUInt32 or Arg_GetBool; false as above.
bool InstVar_Int32(const RValue* value, int32_t* out);
bool InstVar_UInt32Arg(const RValue* value, uint32_t* out);
bool InstVar_BoolArg(const RValue* value, bool* out);

// ---- One field, one flag --------------------------------------------------------------

// A 32-bit float field, read back widened.
template <float CInstance::*Field>
bool InstVar_GetFloat(CInstance* self, int32_t, RValue* out) {
    CInstance* instance = InstVar_Self(self);
    if (instance == nullptr) return false;
    Variable_ReturnFloat(out, instance->*Field);
    return true;
}

// Stores the number narrowed to single precision; nothing else.
template <float CInstance::*Field>
bool InstVar_SetFloat(CInstance* self, int32_t, RValue* value) {
    CInstance* instance = InstVar_Self(self);
    float f = 0.0f;
    if (instance == nullptr || !InstVar_Float(value, &f)) return false;
    instance->*Field = f;
    return true;
}

// Hands the number narrowed to single precision to the instance's own setter, which keeps
// what depends on the field consistent.
template <void (CInstance::*Setter)(float)>
bool InstVar_SetThrough(CInstance* self, int32_t, RValue* value) {
    CInstance* instance = InstVar_Self(self);
    float f = 0.0f;
    if (instance == nullptr || !InstVar_Float(value, &f)) return false;
    (instance->*Setter)(f);
    return true;
}

// 1 when the flag is set, else 0.
template <uint32_t Flag>
bool InstVar_GetFlag(CInstance* self, int32_t, RValue* out) {
    CInstance* instance = InstVar_Self(self);
    if (instance == nullptr) return false;
    Variable_ReturnNumber(out, (instance->instanceFlags & Flag) != 0 ? 1.0 : 0.0);
    return true;
}

// Sets or clears the flag by a flag rule (Variable_FlagRuleR, S or H).
template <uint32_t Flag, bool (*Rule)(double)>
bool InstVar_SetFlag(CInstance* self, int32_t, RValue* value) {
    CInstance* instance = InstVar_Self(self);
    double d = 0.0;
    if (instance == nullptr || !InstVar_Number(value, &d)) return false;
    if (Rule(d))
        instance->instanceFlags |= Flag;
    else
        instance->instanceFlags &= ~Flag;
    return true;
}

// ---- Inline definitions ---------------------------------------------------------------

inline QBObjectBase* InstVar_Object(CInstance* self) {
    // Callers pass whatever self is as an instance; the base sits at offset 0, and this
    // cast never claims the object is an instance before its kind says so.
    return reinterpret_cast<QBObjectBase*>(self);
}

inline CInstance* InstVar_Self(CInstance* self) {
    const QBObjectBase* object = InstVar_Object(self);
    return object != nullptr && object->objectKind == OBJECT_KIND_INSTANCE ? self : nullptr;
}
