// Small helpers shared by the visible character's objects (o_Player_Rora, its Draw, the
// transition figure and the start object): instance variables read and written as numbers,
// the runtime's number comparisons, alarms, and the drawing set-up the Create runs.
#pragma once

#include "qvl.h"

namespace player_character {

// The collision masks (sprite assets) used standing and ducked.
constexpr double kMaskNormal = 93;
constexpr double kMaskDuck = 94;

inline double Real(QBObjectBase* object, const SlotRef& var) {
    Local v;
    Member_Get(object, var, v);
    return v.Real();
}
inline void SetReal(QBObjectBase* object, const SlotRef& var, double value) {
    Member_Set(object, var, Local(value));
}
// A whole-number member (states and counters read back as integers).
inline void SetInt(QBObjectBase* object, const SlotRef& var, int64_t value) {
    Local v;
    Value_SetInt64(&v.v, value);
    Member_Set(object, var, v);
}
inline bool Truthy(QBObjectBase* object, const SlotRef& var) {
    Local v;
    Member_Get(object, var, v);
    return v.Truthy();
}

// a == b, a < b and a > b by the runtime's rule (values within the math epsilon are equal).
inline bool Same(double a, double b) {
    Local l(a), r(b);
    return Value_Equals(&l.v, &r.v);
}
inline bool Less(double a, double b) {
    Local l(a), r(b);
    return Value_Less(&l.v, &r.v);
}
inline bool Greater(double a, double b) {
    Local l(a), r(b);
    return Value_Greater(&l.v, &r.v);
}

// True for the no-instance answer (-4) of a collision query.
inline bool IsNoone(const RValue& v) {
    return Value_Kind(&v) == VALUE_NUMBER && Value_EqualsInt(&v, -4);
}

inline double Alarm(QBObjectBase* object, int32_t index) {
    Local v;
    Object_GetVar(object, mv::alarm.id, index, &v.v);
    return v.Real();
}
inline void SetAlarm(QBObjectBase* object, int32_t index, double frames) {
    MemberElement_Set(object, mv::alarm, index, Local(frames));
}

inline double RoomSpeed() {
    Local v;
    BuiltinGlobal_Get(mv::room_speed, v);
    return v.Real();
}

// image_index := image_loop_index(first, last, step).
inline void LoopFrames(CompiledFrame& f, double first, double last, double step) {
    Local next;
    Script(f, qvl_Script_image_loop_index, &next.v, first, last, step);
    Member_Set(f.self, mv::image_index, next);
}

// The level-up and cloak shader resources of o_Player_Rora (its Draw uses them).
void SetUpDrawing(CompiledFrame& f);

}  // namespace player_character
