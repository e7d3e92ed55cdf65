// Script asset _ATTACKS: every hit of the game turned into hit points. attack_set_crit rolls
// a critical hit from the active player's luck (and logs the roll); attack_set_damage takes
// the attack strength, the critical bonus and the defence, shows the damage number, lowers
// the player's hit points when the player is hit and bounces the player when a straight up
// or down attack lands. attack_get_type_particle gives an element's particle number.
// Elements play no part in the damage.
#include <iterator>

#include "qvl.h"

RValue* qvl_GlobalScript__ATTACKS(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript__ATTACKS", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::attack_get_type_particle, qvl_Script_attack_get_type_particle);
    BindMethod(gv::attack_set_damage, qvl_Script_attack_set_damage);
    BindMethod(gv::attack_set_crit, qvl_Script_attack_set_crit);
    return result;
}

namespace {

constexpr double kMainController = 34;  // o_Controller_main
constexpr double kPlayer = 127;         // parent_Player
constexpr double kHud = 37;             // o_GUI_HUD
constexpr double kNumbers = 88;         // o_vfx_attack_numbers
constexpr double kNoone = -4;
constexpr double kPogoState = 9;

// The elements after "NORMAL" (0), numbered from 1 in this order.
constexpr const char* kElements[] = {"HOLY", "DARK", "FIRE", "ICE", "AQUA", "EARTH", "MECHA"};

// out := member name of the active player record's part (TOTAL, BASE...); the record itself
// is players_list[Player_id] of the main controller.
QBObjectBase* PlayerRecordPart(CompiledFrame& f, const RValue& id, const SlotRef& part) {
    Local players, record, out;
    Target_Get(static_cast<int32_t>(kMainController), mv::players_list, players);
    Builtin(f, bi::ds_list_find_value, &record.v, players, id);
    Member_Get(Struct_Of(record), part, out);
    return Struct_Of(out);
}

}  // namespace

// attack_get_type_particle(type): 10 + the element's number; a text that names no element
// (lower case included) counts as "NORMAL".
RValue* qvl_Script_attack_get_type_particle(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_attack_get_type_particle", self, other, result, argc, args, 1);
    f.line(1);
    double particle = 10;
    for (size_t i = 0; i < std::size(kElements); ++i) {
        Local name(0.0);
        Value_SetString(&name.v, kElements[i]);
        if (Value_Equals(&f.arg(0), &name.v)) {
            particle += static_cast<double>(i + 1);
            break;
        }
    }
    Value_SetReal(result, particle);
    return result;
}

// attack_set_crit(): a critical hit when a roll from 0 to 1 is not above a chance of a random
// part up to 0.1 plus 0.09 per 100 luck of the active player (also for hits on the player).
// Every roll writes one "Crit calculations:" line to the log.
RValue* qvl_Script_attack_set_crit(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_attack_set_crit", self, other, result, argc, args, 0);
    Local roll, chance, id, lck, crit;
    f.line(1);
    Script(f, qvl_Script_rand, &roll.v, 1.0);
    f.line(2);
    Global_Get(gv::Player_id, id);
    Member_Get(PlayerRecordPart(f, id, mv::TOTAL), mv::LCK, lck);
    Script(f, qvl_Script_rand, &chance.v, 0.1);
    chance = chance.Real() + 0.9 * (lck.Real() / 1000);
    f.line(3);
    SetBool(crit, Value_LessEqual(&roll.v, &chance.v));
    f.line(4);
    Script(f, qvl_Script_log_write, nullptr, "Crit calculations:", roll, "<=", chance, "=", crit);
    f.line(5);
    return Return(f, crit);
}

// attack_set_damage(atk, attacker, target, crit, to_player, ignore_def = false): the damage
// of one hit and the number shown for it, as [damage, number id]. A critical hit by an
// attacker (not -4) deals floor(atk x 1.5); the defence (the player's total when the player
// is hit, else the target's record) takes off half its value, rounded, never below 0;
// ignore_def skips it unrounded. An enemy's hit points are left to the caller.
RValue* qvl_Script_attack_set_damage(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_attack_set_damage", self, other, result, argc, args, 6);
    Default(f, 5, false);
    Local id, dmg, def, data, tx, ty, num, alpha, base, hp, angle, ninety(90.0), zero(0.0), exists, yes,
        speed, out;
    Value_SetBool(&yes.v, true);
    f.line(1);
    Global_Get(gv::Player_id, id);
    const bool toPlayer = Value_AsBool(&f.arg(4));
    f.line(2);
    dmg = f.arg(0);
    f.line(3);
    if (!Value_EqualsInt(&f.arg(1), static_cast<int32_t>(kNoone)) && Value_AsBool(&f.arg(3))) {
        Builtin(f, bi::floor, &dmg.v, dmg.Real() * 1.5);
    }
    f.line(4);
    if (!Value_AsBool(&f.arg(5))) {
        if (toPlayer) {
            Member_Get(PlayerRecordPart(f, id, mv::TOTAL), mv::DEF, def);
        } else {
            Member_Get(Instance_Of(f, f.arg(2)), mv::DATA, data);
            Member_Get(Struct_Of(data), mv::DEF, def);
        }
        Local reduced;
        Sub(reduced, dmg, Local(def.Real() / 2));
        Builtin(f, bi::round, &reduced.v, reduced);
        Builtin(f, bi::max, &dmg.v, reduced, 0.0);
    }
    f.line(5);
    QBObjectBase* target = Instance_Of(f, f.arg(2));
    Member_Get(target, mv::x, tx);
    Member_Get(target, mv::y, ty);
    Builtin(f, bi::instance_create_depth, &num.v, tx, ty, -995.0, kNumbers);
    f.line(6);
    QBObjectBase* number = Instance_Of(f, num);
    Member_Set(number, mv::DMG, dmg);
    Member_Set(number, mv::CRIT, f.arg(3));
    Member_Set(number, mv::TO_PLAYER, f.arg(4));
    alpha = toPlayer && Value_Greater(&dmg.v, &zero.v) ? 0.5 : 0.0;
    Member_Set(number, mv::screen_alpha, alpha);
    f.line(7);
    if (toPlayer) {
        QBObjectBase* record = PlayerRecordPart(f, id, mv::BASE);
        Member_Get(record, mv::HP, hp);
        Member_Set(record, mv::HP, Sub(hp, hp, dmg));
    } else {
        // A straight up or down attack throws the player upward (pogo); with no player in
        // the room there is nobody to bounce.
        Member_Get(Instance_Of(f, f.arg(1)), mv::image_angle, angle);
        Builtin(f, bi::abs, &angle.v, angle);
        Builtin(f, bi::instance_exists, &exists.v, kPlayer);
        if (Value_Equals(&angle.v, &ninety.v) && exists.Truthy()) {
            QBObjectBase* player = Instance_Of(f, Local(kPlayer));
            Member_Get(player, mv::yspd_max, speed);
            Member_Set(player, mv::yspd, Local(-speed.Real()));
            Member_Set(player, mv::state, Local(kPogoState));
            Member_Set(player, mv::is_pogo_jump, yes);
        }
    }
    f.line(8);
    if (toPlayer) {
        Local flash;
        BuiltinGlobal_Get(mv::room_speed, flash);
        flash = flash.Real() * 0.75;
        Local huds(kHud);
        for (WithScope w(f, huds); w.Next();) Member_Set(f.self, mv::HP_white_t, flash);
    }
    f.line(9);
    Member_Get(number, mv::id, num);
    return NewArray(f, result, dmg, num);
}
