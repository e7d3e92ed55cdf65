// Script asset _PLAYER, what acts on the player from outside its own events: taking control
// away and giving it back, the status effect, and the knock-back after a hit.
//
// The status indicator is not built: no object of the world shows the status, so setting
// one creates nothing, and the world clock's "status over" finds no indicator to send away.
#include "game_assets.h"
#include "player.h"
#include "qvl.h"

namespace {

constexpr double kNoone = -4;
constexpr double kPlayer = game_asset::object_parent_Player;
constexpr double kWater = game_asset::object_o_Block_Water;
constexpr int64_t kOnLand = 0, kInWater = 1, kLocked = 2;
constexpr int64_t kHitState = 19;

void SetInteger(QBObjectBase* o, const SlotRef& var, int64_t value) {
    Local v;
    Value_SetInt64(&v.v, value);
    Member_Set(o, var, v);
}
double Real(QBObjectBase* o, const SlotRef& var) {
    Local v;
    Member_Get(o, var, v);
    return v.Real();
}

}  // namespace

// player_set_can_move(flag): false locks the player (no movement or action input, no run);
// true frees it, swimming when the band 4 to 8 pixels below its top is in water, else on
// land. Without a player nothing changes. Returns the flag.
RValue* qvl_Script_player_set_can_move(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_player_set_can_move", self, other, result, argc, args, 1);
    Local player, water, precise, notme, no;
    f.line(1);
    Builtin(f, bi::instance_find, &player.v, kPlayer, 0.0);
    if (Value_EqualsInt(&player.v, static_cast<int32_t>(kNoone))) return Return(f, f.arg(0));
    QBObjectBase* p = Instance_Of(f, player);
    if (Value_AsBool(&f.arg(0))) {
        f.line(2);
        const double top = Real(p, mv::bbox_top);
        Builtin(f, bi::collision_rectangle, &water.v, Real(p, mv::bbox_left), top + 4, Real(p, mv::bbox_right), top + 8,
                kWater, SetBool(precise, true), SetBool(notme, true));
        SetInteger(p, mv::main_state, Value_EqualsInt(&water.v, static_cast<int32_t>(kNoone)) ? kOnLand : kInWater);
    } else {
        f.line(3);
        SetInteger(p, mv::main_state, kLocked);
        Member_Set(p, mv::is_running, SetBool(no, false));
    }
    f.line(4);
    return Return(f, f.arg(0));
}

// player_set_status(status, add, time): add extends a status of the same number by time, or
// replaces any other status with this one for time; without add a running status (not 0)
// stays and only a player without one takes the new status.
RValue* qvl_Script_player_set_status(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_player_set_status", self, other, result, argc, args, 3);
    Local record, others, current, remaining;
    const RValue& status = f.arg(0);
    const RValue& time = f.arg(2);
    player::ActiveRecord(f, record);
    Member_Get(Struct_Of(record), mv::OTHER, others);
    QBObjectBase* group = Struct_Of(others);
    Member_Get(group, mv::STATUS, current);
    if (Value_AsBool(&f.arg(1))) {
        f.line(1);
        if (Value_Equals(&current.v, &status)) {
            Member_Get(group, mv::STATUS_TIME, remaining);
            Member_Set(group, mv::STATUS_TIME, Add(remaining, remaining, time));
            return result;
        }
    } else {
        f.line(2);
        if (!Value_EqualsInt(&current.v, 0)) return result;
    }
    Member_Set(group, mv::STATUS, status);
    Member_Set(group, mv::STATUS_TIME, time);
    return result;
}

// player_set_pushback(target, multiplier = 1): the target enters the hit state, thrown back
// against its facing and upward, both scaled by the multiplier and the player's speed ratio
// (total over base).
RValue* qvl_Script_player_set_pushback(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_player_set_pushback", self, other, result, argc, args, 2);
    Local record, total, base, totalSpeed, baseSpeed, ratio, s;
    f.line(1);
    Local multiplier(1.0);
    if (argc >= 2) multiplier = f.arg(1);
    f.line(2);
    player::ActiveRecord(f, record);
    Member_Get(Struct_Of(record), mv::TOTAL, total);
    Member_Get(Struct_Of(total), mv::SPD, totalSpeed);
    Member_Get(Struct_Of(record), mv::BASE, base);
    Member_Get(Struct_Of(base), mv::SPD, baseSpeed);
    Mul(s, multiplier, Div(ratio, totalSpeed, baseSpeed));
    QBObjectBase* target = Instance_Of(f, f.arg(0));
    f.line(3);
    SetInteger(target, mv::state, kHitState);
    f.line(4);
    Member_Set(target, mv::xspd, Local(-2 * Real(target, mv::image_xscale) * s.Real()));
    f.line(5);
    Member_Set(target, mv::yspd, Local(-3 * s.Real()));
    return result;
}
