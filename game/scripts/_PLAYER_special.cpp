// Script asset _PLAYER, the special skills: the dodge (a backdash, or a slide with a direction
// held), the start of a run, and a third skill that only spends stamina. Each checks its price
// against the stamina read once at the start, may need ground under the player and a given
// state, and restarts the HUD's skill timer when it fires.
#include <algorithm>
#include <string>

#include "objects/parent_Player_step.h"

namespace {

using namespace player;

constexpr double kDucking = 4, kWalking = 5, kRunning = 6, kBackdash = 13, kSlide = 15;
constexpr double kDodgeSound = 47;
constexpr double kDodgeStamina = 5;
constexpr double kDodgeSouls = 5;
constexpr double kRunCostPerSecond = 20;
// The HUD's skill icon shrinks to this when a skill fires.
constexpr double kSkillIconPulse = 16;

// A solid block or a one-way platform one pixel under the player's box.
bool GroundBelow(CompiledFrame& f, QBObjectBase* me) {
    const double left = Real(me, mv::bbox_left), right = Real(me, mv::bbox_right);
    const double below = Real(me, mv::bbox_bottom) + 1;
    Local found;
    for (double object : {kObj::o_Block, kObj::o_Platform}) {
        Builtin(f, bi::collision_line, &found.v, left, below, right, below, object, true, false);
        if (IsInstance(found)) return true;
    }
    return false;
}

bool Dodging(CompiledFrame& f, QBObjectBase* me) {
    Local id, group;
    Member_Get(me, mv::id, id);
    Script(f, qvl_Script_player_get_sub_state, &group.v, id);
    return Value_Kind(&group.v) == VALUE_STRING && std::string(group.v.str->text) == "backdash";
}

// The HUD waits `seconds` before the next special and pulses the skill icon.
void RestartSkillTimer(double roomSpeed, double seconds) {
    const auto hud = static_cast<int32_t>(kObj::o_GUI_HUD);
    Target_Set(hud, mv::skill_time, Local(roomSpeed * seconds));
    Target_Set(hud, mv::skill_len, Local(kSkillIconPulse));
}

// BASE.STA := BASE.STA - price, nothing with the infinite-stamina cheat.
void PayStamina(const RValue& record, double price) {
    Local base, cheat;
    Member_Get(Struct_Of(record), mv::BASE, base);
    Setting(mv::DEBUG, mv::CHEATS, mv::inf_sta, cheat);
    SetReal(Struct_Of(base), mv::STA, Real(Struct_Of(base), mv::STA) - price * (cheat.Truthy() ? 0 : 1));
}

// Skill 0: a slide with a direction held, else a backdash; 5 souls paid. The souls counter
// never goes below 0, so the HUD and the saves never hold negative souls.
void Dodge(CompiledFrame& f, QBObjectBase* me, const RValue& record, double roomSpeed) {
    const double x = Real(me, mv::x), feet = Real(me, mv::bbox_bottom), facing = Real(me, mv::image_xscale);
    const double xspdMax = Real(me, mv::xspd_max);
    f.line(2);
    SetReal(me, mv::iframes, roomSpeed * 0.5);
    SetReal(me, mv::image_index, 0);
    if (Flag(me, mv::lkey) || Flag(me, mv::rkey)) {
        SetReal(me, mv::state, kSlide);
        SetReal(me, mv::xspd, xspdMax * 2);
        Dust(f, kObj::o_vfx_smoke_land, x, feet, facing);
        Dust(f, kObj::o_vfx_smoke_land, x, feet, -facing);
        PlaySound(f, kDodgeSound, 0.5, 1.33);
    } else {
        SetReal(me, mv::state, kBackdash);
        SetReal(me, mv::xspd, xspdMax * 2.5);
        Dust(f, kObj::o_vfx_smoke_land, x, feet, facing);
        PlaySound(f, kDodgeSound, 0.55, 1);
    }
    Local other, cheat;
    Member_Get(Struct_Of(record), mv::OTHER, other);
    Setting(mv::DEBUG, mv::CHEATS, mv::inf_souls, cheat);
    const double souls = Real(Struct_Of(other), mv::SCORE_NEXT);
    SetReal(Struct_Of(other), mv::SCORE_NEXT, std::max(souls - kDodgeSouls * (cheat.Truthy() ? 0 : 1), 0.0));
    f.line(3);
    RestartSkillTimer(roomSpeed, 0.33);
}

// Skill 1: the run starts, its first step paid; the Step keeps it going.
void Run(CompiledFrame& f, QBObjectBase* me, const RValue& record, double roomSpeed, double price) {
    Local yes, trail;
    f.line(3);
    SetReal(me, mv::state, kRunning);
    Member_Set(me, mv::is_running, SetBool(yes, true));
    SetReal(me, mv::image_index, 0);
    SetReal(me, mv::xspd, Real(me, mv::xspd_max));
    // The after-image trail belongs to the visible character; a figure without one has none
    // to thicken.
    if (Object_GetVar(me, mv::trail_id.id, ARRAY_NO_INDEX, &trail.v) && Struct_Of(trail) != nullptr)
        SetReal(Struct_Of(trail), mv::interv, 2);
    Dust(f, kObj::o_vfx_smoke_land, Real(me, mv::x), Real(me, mv::bbox_bottom), -Real(me, mv::image_xscale));
    PayStamina(record, price);
    RestartSkillTimer(roomSpeed, 0.75);
}

}  // namespace

// player_do_special(player, skill): the special skill `skill` for the player, when it is
// affordable and allowed now; otherwise nothing at all.
RValue* qvl_Script_player_do_special(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_player_do_special", self, other, result, argc, args, 2);
    QBObjectBase* me = Instance_Of(f, f.arg(0));
    const double skill = Value_AsReal(&f.arg(1));
    Local record, speed;
    BuiltinGlobal_Get(mv::room_speed, speed);
    const double roomSpeed = speed.Real();
    f.line(1);
    PlayerRecord(f, record);
    const double stamina = RecordStat(record, mv::BASE, mv::STA);
    if (skill == 0) {
        if (stamina >= kDodgeStamina - kEpsilon && !Dodging(f, me) && Real(me, mv::state) != kDucking &&
            GroundBelow(f, me))
            Dodge(f, me, record, roomSpeed);
    } else if (skill == 1) {
        const double price = kRunCostPerSecond / roomSpeed;
        f.line(2);
        if (stamina >= price - kEpsilon && Real(me, mv::state) == kWalking && GroundBelow(f, me) &&
            (Flag(me, mv::lkey) || Flag(me, mv::rkey)))
            Run(f, me, record, roomSpeed, price);
    } else if (skill == 2) {
        const double price = RecordStat(record, mv::TOTAL, mv::STA) * 0.25;
        f.line(2);
        if (stamina >= price - kEpsilon) {
            PayStamina(record, price);
            RestartSkillTimer(roomSpeed, 1.33);
        }
    }
    return result;
}
