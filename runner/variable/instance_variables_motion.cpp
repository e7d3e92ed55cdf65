// Position, motion, alarms, the instance's flag variables, id, object_index and depth.
#include <cstdint>

#include "code/value.h"
#include "variable/instance_variables_internal.h"

// The tag OR-ed into an instance id to make an instance reference.
static constexpr uint64_t kInstanceRefTag = 0x7FF8000000000000;

static bool SV_X(CInstance* self, int32_t, RValue* value) {
    CInstance* instance = InstVar_Self(self);
    float f = 0.0f;
    if (instance == nullptr || !InstVar_Float(value, &f)) return false;
    instance->SetPosition(f, instance->y);
    return true;
}

static bool SV_Y(CInstance* self, int32_t, RValue* value) {
    CInstance* instance = InstVar_Self(self);
    float f = 0.0f;
    if (instance == nullptr || !InstVar_Float(value, &f)) return false;
    instance->SetPosition(instance->x, f);
    return true;
}

static bool GV_ObjectIndex(CInstance* self, int32_t, RValue* out) {
    CInstance* instance = InstVar_Self(self);
    if (instance == nullptr) return false;
    Variable_ReturnNumber(out, instance->objectIndex);
    return true;
}

// An instance reference to self; -1 for anything that is not an instance (a struct
// included). The id fills the low 32 bits as they are, so the tag survives a negative id.
static bool GV_Id(CInstance* self, int32_t, RValue* out) {
    CInstance* instance = InstVar_Self(self);
    if (instance == nullptr) {
        Variable_ReturnNumber(out, -1.0);
        return true;
    }
    out->i64 = static_cast<int64_t>(kInstanceRefTag | static_cast<uint32_t>(instance->id));
    out->flags = 0;
    out->kind = VALUE_REF;
    return true;
}

// Alarm arrayIndex; an index outside the alarms (none given included) means alarm 0.
static bool GV_Alarm(CInstance* self, int32_t arrayIndex, RValue* out) {
    CInstance* instance = InstVar_Self(self);
    if (instance == nullptr) return false;
    Variable_ReturnNumber(out, instance->alarms[Variable_SlotIndex(arrayIndex, INSTANCE_ALARM_COUNT)]);
    return true;
}

static bool SV_Alarm(CInstance* self, int32_t arrayIndex, RValue* value) {
    CInstance* instance = InstVar_Self(self);
    double d = 0.0;
    if (instance == nullptr || !InstVar_Number(value, &d)) return false;
    instance->SetAlarm(Variable_SlotIndex(arrayIndex, INSTANCE_ALARM_COUNT), Variable_TruncToInt32(d));
    return true;
}

// A flag set by rule S through the instance's own setter (solid also keeps the collision
// tree in step).
template <void (CInstance::*Setter)(bool)>
static bool SV_FlagS(CInstance* self, int32_t, RValue* value) {
    CInstance* instance = InstVar_Self(self);
    double d = 0.0;
    if (instance == nullptr || !InstVar_Number(value, &d)) return false;
    (instance->*Setter)(Variable_FlagRuleS(d));
    return true;
}

static const InstanceVariableDef kMotion[] = {
    {"x", InstVar_GetFloat<&CInstance::x>, SV_X},
    {"y", InstVar_GetFloat<&CInstance::y>, SV_Y},
    {"xprevious", InstVar_GetFloat<&CInstance::xprevious>, InstVar_SetFloat<&CInstance::xprevious>},
    {"yprevious", InstVar_GetFloat<&CInstance::yprevious>, InstVar_SetFloat<&CInstance::yprevious>},
    {"xstart", InstVar_GetFloat<&CInstance::xstart>, InstVar_SetFloat<&CInstance::xstart>},
    {"ystart", InstVar_GetFloat<&CInstance::ystart>, InstVar_SetFloat<&CInstance::ystart>},
    {"hspeed", InstVar_GetFloat<&CInstance::hspeed>, InstVar_SetThrough<&CInstance::SetHSpeed>},
    {"vspeed", InstVar_GetFloat<&CInstance::vspeed>, InstVar_SetThrough<&CInstance::SetVSpeed>},
    {"direction", InstVar_GetFloat<&CInstance::direction>, InstVar_SetThrough<&CInstance::SetDirection>},
    {"speed", InstVar_GetFloat<&CInstance::speed>, InstVar_SetThrough<&CInstance::SetSpeed>},
    {"friction", InstVar_GetFloat<&CInstance::friction>, InstVar_SetFloat<&CInstance::friction>},
    {"gravity", InstVar_GetFloat<&CInstance::gravity>, InstVar_SetFloat<&CInstance::gravity>},
    {"gravity_direction", InstVar_GetFloat<&CInstance::gravityDirection>,
     InstVar_SetFloat<&CInstance::gravityDirection>},
    {"in_collision_tree", InstVar_GetFlag<INSTANCE_FLAG_IN_COLLISION_TREE>, nullptr},
    {"object_index", GV_ObjectIndex, nullptr},
    {"id", GV_Id, nullptr},
    {"alarm", GV_Alarm, SV_Alarm},
    {"solid", InstVar_GetFlag<INSTANCE_FLAG_SOLID>, SV_FlagS<&CInstance::SetSolid>},
    {"visible", InstVar_GetFlag<INSTANCE_FLAG_VISIBLE>, SV_FlagS<&CInstance::SetVisible>},
    {"managed", InstVar_GetFlag<INSTANCE_FLAG_MANAGED>, nullptr},
    {"persistent", InstVar_GetFlag<INSTANCE_FLAG_PERSISTENT>, SV_FlagS<&CInstance::SetPersistent>},
    {"depth", InstVar_GetFloat<&CInstance::depth>, InstVar_SetThrough<&CInstance::SetDepth>},
};

std::span<const InstanceVariableDef> InstanceVariables_Motion() {
    return kMotion;
}
