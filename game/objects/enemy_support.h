// Small helpers shared by the enemies' own events (the bat, the flowers and their vines, the
// Rodezere, the Lightneer): numbers and states of an instance, the first player, and the
// boxes rebuilt from the current bounding box.
#pragma once

#include "objects.h"
#include "player_character.h"
#include "qvl.h"

namespace enemy {

using player_character::Greater;
using player_character::Less;
using player_character::Real;
using player_character::RoomSpeed;
using player_character::Same;
using player_character::SetReal;
using player_character::Truthy;

constexpr double kHurtColour = 65280;  // green: a normal hurt area
constexpr double kWeakColour = 65535;  // yellow: a weak point, double damage
constexpr double kHitColour = 255;     // red: a box that deals damage
constexpr double kHitTint = 14185438;  // the knocked-back tint, 0xD873DE
constexpr double kWhite = 16777215;    // untinted

// States are whole numbers held as 64-bit integers, as the enemy set-up stores them.
inline double State(QBObjectBase* me) { return Real(me, mv::state); }
inline void SetState(QBObjectBase* me, int64_t state) {
    Local v;
    Value_SetInt64(&v.v, state);
    Member_Set(me, mv::state, v);
}
inline void SetFlag(QBObjectBase* me, const SlotRef& var, bool value) {
    Local b;
    Member_Set(me, var, SetBool(b, value));
}

// The first player instance (object 127 and its children), or null.
inline QBObjectBase* FindPlayer(CompiledFrame& f) {
    Local exists;
    Builtin(f, bi::instance_exists, &exists.v, obj::parent_Player);
    if (!exists.Truthy()) return nullptr;
    return Instance_GetFirst(f.self, f.other, static_cast<int32_t>(obj::parent_Player));
}

// The sign of a number as the side it names, with 0 (level with it) counted as the right:
// a facing or flight direction of 0 would leave an enemy without width or sideways motion.
inline double SideOf(double d) { return Less(d, 0) ? -1 : 1; }

// DATA.member := value on the caller's record.
inline void SetData(QBObjectBase* me, const SlotRef& member, const RValue& value) {
    Local data;
    Member_Get(me, mv::DATA, data);
    Member_Set(Struct_Of(data), member, value);
}
inline double Data(QBObjectBase* me, const SlotRef& member) {
    Local data, v;
    Member_Get(me, mv::DATA, data);
    Member_Get(Struct_Of(data), member, v);
    return v.Real();
}

// var := hitbox_set(left, top, right, bottom, colour).
inline void SetBox(CompiledFrame& f, const SlotRef& var, double left, double top, double right, double bottom,
                   double colour) {
    Local box;
    Script(f, qvl_Script_hitbox_set, &box.v, left, top, right, bottom, colour);
    Member_Set(f.self, var, box);
}
// var := hitbox_update(var, margin): the current bounding box grown by margin, same colour.
inline void UpdateBox(CompiledFrame& f, const SlotRef& var, double margin = 0) {
    Local box, next;
    Member_Get(f.self, var, box);
    Script(f, qvl_Script_hitbox_update, &next.v, box, margin);
    Member_Set(f.self, var, next);
}
// The bounding box shrunk by inset on every side, in colour.
inline void SetBoxInside(CompiledFrame& f, const SlotRef& var, double inset, double colour) {
    QBObjectBase* me = f.self;
    SetBox(f, var, Real(me, mv::bbox_left) + inset, Real(me, mv::bbox_top) + inset, Real(me, mv::bbox_right) - inset,
           Real(me, mv::bbox_bottom) - inset, colour);
}

// Whether an instance of the object lies at the point (collision_point, not precise, never
// the caller).
inline bool SolidAt(CompiledFrame& f, double x, double y, double object = obj::o_Block) {
    Local found;
    Builtin(f, bi::collision_point, &found.v, x, y, object, false, true);
    return !player_character::IsNoone(found.v);
}

inline double RandReal(CompiledFrame& f, double a, double b) {
    Local v;
    Script(f, qvl_Script_rand, &v.v, a, b);
    return v.Real();
}
inline double RandInt(CompiledFrame& f, double a, double b) {
    Local v;
    Script(f, qvl_Script_irand, &v.v, a, b);
    return v.Real();
}

inline void Inherited(CompiledFrame& f) { Builtin(f, bi::event_inherited, nullptr); }

}  // namespace enemy
