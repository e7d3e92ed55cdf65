// parent_Player, the events that correct and reset the player around its Step: the End Step
// fix-ups of the position the Step left (out of solid blocks, back from closed doors, down
// onto the ground under a slope after a backdash), the alarms other code starts (the end of
// a door's lock, of the grounded action pose, the stamina-full cue, the end of an attack's
// recoil) and the Room Start that clears what must not survive a room change.
#include <cmath>
#include <cstring>

#include "game_assets.h"
#include "objects.h"
#include "qvl.h"

namespace {

constexpr double kNoone = -4;
constexpr int32_t kStateStanding = 3;
constexpr int32_t kStateBackdashGround = 13;
constexpr int32_t kStateLocked = 11;  // alarm 5 leaves it alone
constexpr double kDoorReach = 4;      // pixels ahead of the leading edge a door is looked for
constexpr double kSlopeReach = 15;    // pixels below the feet a slope is looked for
// The backdash snap lowers the player one pixel a pass until its feet meet a solid block. A
// slope with no ground under it would let that run without end, so one End Step lowers the
// player at most this far; the next one goes on from there.
constexpr int kMaxSnapPixels = 32;

double Real(QBObjectBase* self, const SlotRef& var) {
    Local v;
    Member_Get(self, var, v.v);
    return v.Real();
}
void SetReal(QBObjectBase* self, const SlotRef& var, double value) {
    Member_Set(self, var, Local(value));
}
// The movement and situation states are whole numbers of the runtime's integer kind.
void SetInteger(QBObjectBase* self, const SlotRef& var, int64_t value) {
    Local v;
    Value_SetInt64(&v.v, value);
    Member_Set(self, var, v);
}
void SetBoolMember(QBObjectBase* self, const SlotRef& var, bool value) {
    Local v;
    Member_Set(self, var, SetBool(v, value));
}

// True when collision_line (precise masks) finds an instance of the object, which goes to
// found; noone is the engine's answer for none.
bool LineMeets(CompiledFrame& f, double x1, double y1, double x2, double y2, double object, bool notme,
               Local& found) {
    Local precise, exclude;
    Builtin(f, bi::collision_line, &found.v, x1, y1, x2, y2, object, SetBool(precise, true), SetBool(exclude, notme));
    return !Value_EqualsInt(&found.v, static_cast<int32_t>(kNoone));
}
bool LineMeets(CompiledFrame& f, double x1, double y1, double x2, double y2, double object, bool notme) {
    Local found;
    return LineMeets(f, x1, y1, x2, y2, object, notme, found);
}

// 1. While the player overlaps a solid block it rises a pixel, onto a whole pixel.
void PushOutOfBlocks(CompiledFrame& f) {
    Local meets, x, y;
    for (;;) {
        Member_Get(f.self, mv::x, x.v);
        Member_Get(f.self, mv::y, y.v);
        Builtin(f, bi::place_meeting, &meets.v, x, y, obj::o_Block);
        if (!meets.Truthy()) return;
        SetReal(f.self, mv::y, std::floor(y.Real() - 1));
    }
}

// A door counts as closed unless it is open and not locked. A door whose flags were never
// set (no Create of its own has run) is closed: the player never walks through a door that
// cannot say it is open.
bool Flag(QBObjectBase* door, const SlotRef& var) {
    Local v;
    Object_GetVar(door, var.id, ARRAY_NO_INDEX, &v.v);
    return !IsUndefined(v.v) && Value_AsBool(&v.v);
}
bool DoorIsClosed(QBObjectBase* door) {
    if (door == nullptr) return false;
    return !Flag(door, mv::open) || Flag(door, mv::is_locked);
}

// 2. A closed or locked door on the line from the origin to the leading edge plus the move
// undoes this frame's horizontal move, onto a whole pixel.
void StopAtClosedDoors(CompiledFrame& f) {
    const bool right = Real(f.self, mv::image_xscale) > 0;
    const double lead = right ? Real(f.self, mv::bbox_right) + kDoorReach : Real(f.self, mv::bbox_left) - kDoorReach;
    const double x = Real(f.self, mv::x);
    const double y = Real(f.self, mv::y);
    Local door, back;
    if (!LineMeets(f, x, y, lead + Real(f.self, mv::xspd), y, obj::o_interact_transition_door, true, door)) return;
    if (!DoorIsClosed(Instance_Of(f, door))) return;
    Member_Get(f.self, mv::xprevious, back.v);
    Builtin(f, bi::round, &back.v, back);
    Member_Set(f.self, mv::x, back);
}

// 3. A ground backdash (state 13) over a slope within reach below the origin: the player is
// lowered until its bottom edge rests on a solid block (at most kMaxSnapPixels this step).
void SnapBackdashOntoSlope(CompiledFrame& f) {
    Local state;
    Member_Get(f.self, mv::state, state.v);
    if (!Value_EqualsInt(&state.v, kStateBackdashGround)) return;
    const double x = Real(f.self, mv::x);
    const double bottom = Real(f.self, mv::bbox_bottom);
    if (!LineMeets(f, x, bottom, x, bottom + kSlopeReach, obj::parent_Slope, false)) return;
    for (int pass = 0; pass < kMaxSnapPixels; ++pass) {
        const double feet = Real(f.self, mv::bbox_bottom);
        if (LineMeets(f, Real(f.self, mv::bbox_left), feet, Real(f.self, mv::bbox_right), feet, obj::o_Block, false))
            return;
        SetReal(f.self, mv::y, std::ceil(Real(f.self, mv::y) + 1));
    }
}

double RoomSpeed() {
    Local speed;
    BuiltinGlobal_Get(mv::room_speed, speed.v);
    return speed.Real();
}

}  // namespace

// End Step: the three fix-ups, each on the position the one before left.
RValue* qvl_Object_parent_Player_Step_2(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Player_Step_2", self, other, result, argc, args, 0);
    f.line(1);
    PushOutOfBlocks(f);
    f.line(2);
    StopAtClosedDoors(f);
    f.line(3);
    SnapBackdashOntoSlope(f);
    return result;
}

// Alarm 2, a door's lock ends: free again, in water or on land.
RValue* qvl_Object_parent_Player_Alarm_2(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Player_Alarm_2", self, other, result, argc, args, 0);
    Local x, y, water;
    f.line(1);
    Member_Get(f.self, mv::x, x.v);
    Member_Get(f.self, mv::y, y.v);
    Builtin(f, bi::place_meeting, &water.v, x, y, obj::o_Block_Water);
    SetInteger(f.self, mv::main_state, water.Truthy() ? 1 : 0);
    return result;
}

// Alarm 5, the grounded action pose ends: standing, unless back-dashing or in state 11.
RValue* qvl_Object_parent_Player_Alarm_5(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Player_Alarm_5", self, other, result, argc, args, 0);
    Local id, group, state;
    f.line(1);
    Member_Get(f.self, mv::id, id.v);
    Script(f, qvl_Script_player_get_sub_state, &group.v, id);
    Member_Get(f.self, mv::state, state.v);
    const bool backdash = Value_Kind(&group.v) == VALUE_STRING && std::strcmp(group.v.str->text, "backdash") == 0;
    if (!backdash && !Value_EqualsInt(&state.v, kStateLocked)) SetInteger(f.self, mv::state, kStateStanding);
    return result;
}

// Alarm 6, re-armed by the HUD every step while stamina is full: the outline and the sound
// come once per refill, because the flag is only set again while stamina is below full.
RValue* qvl_Object_parent_Player_Alarm_6(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Player_Alarm_6", self, other, result, argc, args, 0);
    Local armed;
    f.line(1);
    Member_Get(f.self, mv::can_charge_stamina, armed.v);
    if (!armed.Truthy()) return result;
    f.line(2);
    SetReal(f.self, mv::show_outline_t, RoomSpeed() * 2);
    SetBoolMember(f.self, mv::can_charge_stamina, false);
    f.line(3);
    Script(f, qvl_Script_sfx_play, nullptr, static_cast<double>(game_asset::sound_snd_stamina_full), 1.1);
    return result;
}

// Alarm 9, the attack's recoil ends.
RValue* qvl_Object_parent_Player_Alarm_9(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Player_Alarm_9", self, other, result, argc, args, 0);
    f.line(1);
    SetBoolMember(f.self, mv::can_atk, true);
    return result;
}

// Room Start, for a player carried into the room: free of any lock, in water when the point
// 4 pixels below the top of its box is, standing with no fall or combo carried over; the
// entry point is the first safe position. xspd is kept: the player enters at its speed.
RValue* qvl_Object_parent_Player_Other_4(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Player_Other_4", self, other, result, argc, args, 0);
    Local water, precise, notme;
    f.line(1);
    Builtin(f, bi::collision_point, &water.v, Real(f.self, mv::x), Real(f.self, mv::bbox_top) + 4,
            obj::o_Block_Water, SetBool(precise, true), SetBool(notme, true));
    SetInteger(f.self, mv::main_state, Value_EqualsInt(&water.v, static_cast<int32_t>(kNoone)) ? 0 : 1);
    f.line(2);
    SetInteger(f.self, mv::state, kStateStanding);
    f.line(3);
    SetReal(f.self, mv::yspd, 0);
    f.line(4);
    SetBoolMember(f.self, mv::auto_move, false);
    f.line(5);
    SetReal(f.self, mv::light_rad_mult, 1);
    f.line(6);
    SetReal(f.self, mv::combo_t, 0);
    SetReal(f.self, mv::combo_count, 0);
    f.line(7);
    SetReal(f.self, mv::last_x, Real(f.self, mv::x));
    SetReal(f.self, mv::last_y, Real(f.self, mv::y));
    f.line(8);
    SetReal(f.self, mv::depth, -10);
    f.line(9);
    Script(f, qvl_Script_HUD_update_items, nullptr);
    Script(f, qvl_Script_HUD_update_equip, nullptr);
    f.line(10);
    Script(f, qvl_Script_player_update_stats, nullptr);
    return result;
}
