// Path, time-line, layer and sequence variables. Reading a path or time-line variable
// never makes the instance's path-and-time-line record; writing one does.
#include <cstdint>

#include "object/instance_motion.h"
#include "room/layer.h"
#include "room/room_state.h"
#include "variable/instance_variables_internal.h"

// A 32-bit float of the path-and-time-line state (its defaults without a record).
template <float PathTimeLineState::*Field>
static bool GV_PathFloat(CInstance* self, int32_t, RValue* out) {
    CInstance* instance = InstVar_Self(self);
    if (instance == nullptr) return false;
    Variable_ReturnFloat(out, Instance_ReadPathTimeLine(instance).*Field);
    return true;
}

// A 32-bit integer of the path-and-time-line state (its defaults without a record).
template <int32_t PathTimeLineState::*Field>
static bool GV_PathInt(CInstance* self, int32_t, RValue* out) {
    CInstance* instance = InstVar_Self(self);
    if (instance == nullptr) return false;
    Variable_ReturnNumber(out, Instance_ReadPathTimeLine(instance).*Field);
    return true;
}

// Hands the number narrowed to single precision to a state setter.
template <void (*Setter)(CInstance*, float)>
static bool SV_PathFloat(CInstance* self, int32_t, RValue* value) {
    CInstance* instance = InstVar_Self(self);
    float f = 0.0f;
    if (instance == nullptr || !InstVar_Float(value, &f)) return false;
    Setter(instance, f);
    return true;
}

// Hands the number narrowed to single precision and rounded to a state setter.
template <void (*Setter)(CInstance*, int32_t)>
static bool SV_PathInt(CInstance* self, int32_t, RValue* value) {
    CInstance* instance = InstVar_Self(self);
    int32_t i = 0;
    if (instance == nullptr || !InstVar_FloatRounded(value, &i)) return false;
    Setter(instance, i);
    return true;
}

// The id of the layer the instance is on; -1 off layers, for a layer that no longer
// exists and for a layer the runner made to hold instances by depth.
static bool GV_Layer(CInstance* self, int32_t, RValue* out) {
    CInstance* instance = InstVar_Self(self);
    if (instance == nullptr) return false;
    int32_t id = -1;
    if ((instance->instanceFlags & INSTANCE_FLAG_ON_LAYER) != 0) {
        const CLayer* layer = Layer_GetFromID(g_CurrentRoom, instance->layerId);
        if (layer != nullptr && !layer->dynamic) id = layer->id;
    }
    Variable_ReturnNumber(out, id);
    return true;
}

// Moves the instance to the layer of that id in the current room; without such a layer
// it stays on none with the id recorded.
static bool SV_Layer(CInstance* self, int32_t, RValue* value) {
    CInstance* instance = InstVar_Self(self);
    double d = 0.0;
    if (instance == nullptr || !InstVar_Number(value, &d)) return false;
    Layer_RemoveInstance(g_CurrentRoom, instance);
    instance->layerId = Variable_TruncToInt32(d);
    CLayer* layer = Layer_GetFromID(g_CurrentRoom, instance->layerId);
    if (layer != nullptr) Layer_AddInstanceToLayer(g_CurrentRoom, layer, instance);
    return true;
}

// The sequence instance that made this instance for one of its tracks; undefined without.
static bool GV_SequenceInstance(CInstance* self, int32_t, RValue* out) {
    CInstance* instance = InstVar_Self(self);
    if (instance == nullptr) return false;
    if (instance->owner != nullptr) {
        out->obj = instance->owner;
        out->flags = 0;
        out->kind = VALUE_OBJECT;
    } else {
        out->i64 = 0;
        out->kind = VALUE_UNDEFINED;
    }
    return true;
}

static bool SV_DrawnBySequence(CInstance* self, int32_t, RValue* value) {
    CInstance* instance = InstVar_Self(self);
    bool drawn = false;
    if (instance == nullptr || !InstVar_BoolArg(value, &drawn)) return false;
    if (drawn)
        instance->instanceFlags |= INSTANCE_FLAG_CONSTRUCTED;
    else
        instance->instanceFlags &= ~static_cast<uint32_t>(INSTANCE_FLAG_CONSTRUCTED);
    return true;
}

static const InstanceVariableDef kPath[] = {
    {"path_index", GV_PathInt<&PathTimeLineState::pathIndex>, nullptr},
    {"path_position", GV_PathFloat<&PathTimeLineState::pathPosition>, SV_PathFloat<Instance_SetPathPosition>},
    {"path_positionprevious", GV_PathFloat<&PathTimeLineState::pathPositionPrevious>,
     SV_PathFloat<Instance_SetPathPositionPrevious>},
    {"path_speed", GV_PathFloat<&PathTimeLineState::pathSpeed>, SV_PathFloat<Instance_SetPathSpeed>},
    {"path_scale", GV_PathFloat<&PathTimeLineState::pathScale>, SV_PathFloat<Instance_SetPathScale>},
    {"path_orientation", GV_PathFloat<&PathTimeLineState::pathOrientation>,
     SV_PathFloat<Instance_SetPathOrientation>},
    {"path_endaction", GV_PathInt<&PathTimeLineState::pathEndAction>, SV_PathInt<Instance_SetPathEndAction>},
    {"timeline_index", GV_PathInt<&PathTimeLineState::timelineIndex>, SV_PathInt<Instance_SetTimeLineIndex>},
    {"timeline_position", GV_PathFloat<&PathTimeLineState::timelinePosition>,
     SV_PathFloat<Instance_SetTimeLinePosition>},
    {"timeline_speed", GV_PathFloat<&PathTimeLineState::timelineSpeed>,
     SV_PathFloat<Instance_SetTimeLineSpeed>},
    {"timeline_running", InstVar_GetFlag<INSTANCE_FLAG_TIMELINE_RUNNING>,
     InstVar_SetFlag<INSTANCE_FLAG_TIMELINE_RUNNING, Variable_FlagRuleR>},
    {"timeline_loop", InstVar_GetFlag<INSTANCE_FLAG_TIMELINE_LOOPS>,
     InstVar_SetFlag<INSTANCE_FLAG_TIMELINE_LOOPS, Variable_FlagRuleR>},
    {"layer", GV_Layer, SV_Layer},
    {"in_sequence", InstVar_GetFlag<INSTANCE_FLAG_OWNED_B>, nullptr},
    {"sequence_instance", GV_SequenceInstance, nullptr},
    // Drawn by its sequence: the flag every instance is constructed with.
    {"drawn_by_sequence", InstVar_GetFlag<INSTANCE_FLAG_CONSTRUCTED>, SV_DrawnBySequence},
};

std::span<const InstanceVariableDef> InstanceVariables_Path() {
    return kPath;
}
