// parent_Player, the contacts that hurt: an enemy or an enemy's attack whose hitbox the
// player's box meets, and a hazard its feet reach into. Each ends in player_get_hit and then
// makes the player invulnerable for a while; a hazard also sends the player back to its last
// safe position. The other instance's values are read as they are: an enemy, attack or
// hazard without them is the runtime's script error, never a guess.
#include <cmath>
#include <string>

#include "game_assets.h"
#include "objects/parent_Player_step.h"

namespace {

using player::Flag;
using player::IsInstance;
using player::kEpsilon;
using player::Real;
using player::SetReal;

constexpr double kLocked = 2;
constexpr double kDying = 22;
constexpr double kTransitions = game_asset::object_parent_Transitions;
constexpr double kHazardSound = 20;
// Enemies have no effect while time runs this slow or slower.
constexpr double kSlowTime = 0.75;
// How deep the feet must reach into a hazard before it hurts.
constexpr double kHazardDepth = 4;

double RoomSpeed() {
    Local speed;
    BuiltinGlobal_Get(mv::room_speed, speed);
    return speed.Real();
}

bool Untouchable() {
    Local on;
    player::Setting(mv::DEBUG, mv::CHEATS, mv::untouchable, on);
    return on.Truthy();
}

bool ConsoleShown(CompiledFrame& f) {
    Local console;
    Builtin(f, bi::instance_find, &console.v, player::kObj::EzConsole, 0.0);
    return IsInstance(console) && Flag(Instance_Of(f, console), mv::console_visible);
}

// The player is thrown, lying or dashing: enemies pass through it.
bool PassesThrough(CompiledFrame& f) {
    Local id, group;
    Member_Get(f.self, mv::id, id);
    Script(f, qvl_Script_player_get_sub_state, &group.v, id);
    if (Value_Kind(&group.v) != VALUE_STRING) return false;
    const std::string name = group.v.str->text;
    return name == "backdash" || name == "on-hit";
}

// Every test of an enemy contact, in order; the first that fails ends it.
// attack := the enemy's contact attack, read at its test.
bool EnemyCanHurt(CompiledFrame& f, Local& attack) {
    QBObjectBase* me = f.self;
    QBObjectBase* enemy = f.other;
    Local speed, id, box, overlap, data, state;
    f.line(1);
    if (ConsoleShown(f)) return false;
    f.line(2);
    if (Untouchable()) return false;
    f.line(3);
    if (Real(enemy, mv::col_check_time) > kEpsilon) return false;
    f.line(4);
    Global_Get(gv::TIMESPD, speed);
    if (speed.Real() <= kSlowTime + kEpsilon) return false;
    f.line(5);
    if (Real(me, mv::iframes) > kEpsilon) return false;
    f.line(6);
    if (PassesThrough(f)) return false;
    f.line(7);
    Member_Get(me, mv::id, id);
    Member_Get(enemy, mv::hitbox, box);
    Script(f, qvl_Script_hitbox_in_hitbox, &overlap.v, id, box);
    if (overlap.Real() <= kEpsilon) return false;
    f.line(8);
    if (std::abs(Real(me, mv::main_state) - kLocked) <= kEpsilon) return false;
    f.line(9);
    if (!Flag(me, mv::can_die)) return false;
    f.line(10);
    Member_Get(enemy, mv::DATA, data);
    Member_Get(Struct_Of(data), mv::ATK, attack);
    if (Value_EqualsInt(&attack.v, 0)) return false;
    f.line(11);
    if (!Flag(enemy, mv::can_hit_player)) return false;
    f.line(12);
    Member_Get(enemy, mv::state, state);
    return !Value_EqualsInt(&state.v, static_cast<int32_t>(kDying));
}

// A burst of the player's hit particles over its box, the count scaled by the particle
// amount setting, on the player's own emitter.
void HitParticles(CompiledFrame& f, double count) {
    Local system, emitter, types, type, scaled;
    Member_Get(f.self, mv::player_p_system, system);
    Member_Get(f.self, mv::player_emitter, emitter);
    Member_Get(f.self, mv::player_particles, types);
    Element_Get(types, 0, type);
    Builtin(f, bi::part_emitter_region, nullptr, system, emitter, Real(f.self, mv::bbox_left),
            Real(f.self, mv::bbox_right), Real(f.self, mv::bbox_top), Real(f.self, mv::bbox_bottom), 0.0, 0.0);
    Script(f, qvl_Script_particles_set_value, &scaled.v, count);
    Builtin(f, bi::part_emitter_burst, nullptr, system, emitter, type, scaled);
}

}  // namespace

// Collision with an enemy: its contact attack hurts the player, who is then invulnerable for
// 1.33 seconds (stretched by the invulnerability setting).
RValue* qvl_Object_parent_Player_Collision_parent_Enemy(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Player_Collision_parent_Enemy", self, other, result, argc, args, 0);
    Local attack, id, source, ignore, count;
    if (!EnemyCanHurt(f, attack)) return result;
    f.line(13);
    Member_Get(f.self, mv::id, id);
    Member_Get(f.other, mv::id, source);
    Member_Get(f.other, mv::IGNORE_DEF, ignore);
    Script(f, qvl_Script_player_get_hit, nullptr, attack, id, source, ignore);
    f.line(14);
    Script(f, qvl_Script_irand, &count.v, 8.0, 12.0);
    HitParticles(f, count.Real());
    f.line(15);
    SetReal(f.self, mv::iframes, RoomSpeed() * 1.33);
    return result;
}

// Collision with an enemy's attack object: the same contact as with an enemy, the attack
// object standing in for it.
RValue* qvl_Object_parent_Player_Collision_parent_Enemy_hitter(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Player_Collision_parent_Enemy_hitter", self, other, result, argc, args, 0);
    f.line(1);
    Builtin(f, bi::event_perform, nullptr, 4.0, static_cast<double>(game_asset::object_parent_Enemy));
    return result;
}

// Collision with a hazard: once the feet are 4 pixels in and no transition runs, it takes a
// share of the total health (ignoring defence, never critical), and sends the player back to
// its last safe position when the hazard says so, hurt or not.
RValue* qvl_Object_parent_Player_Collision_parent_Hazard(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Player_Collision_parent_Hazard", self, other, result, argc, args, 0);
    Local exists, record, share, damage, id, noone(-4.0), yes, back, camera;
    f.line(1);
    if (Untouchable()) return result;
    f.line(2);
    if (std::abs(Real(f.self, mv::iframes)) > kEpsilon) return result;
    f.line(3);
    if (Real(f.self, mv::bbox_bottom) < Real(f.other, mv::bbox_top) + kHazardDepth - kEpsilon) return result;
    f.line(4);
    Builtin(f, bi::instance_exists, &exists.v, kTransitions);
    if (exists.Truthy()) return result;
    f.line(5);
    SetReal(f.self, mv::iframes, RoomSpeed() * 0.66);
    f.line(6);
    player::PlayerRecord(f, record);
    Member_Get(f.other, mv::ATK, share);
    Builtin(f, bi::floor, &damage.v, Local(player::RecordStat(record, mv::TOTAL, mv::HP) * share.Real()));
    Member_Get(f.self, mv::id, id);
    f.line(7);
    if (Value_GreaterInt(&damage.v, 0)) {
        Script(f, qvl_Script_player_get_hit, nullptr, damage, id, noone, SetBool(yes, true));
        player::PlaySound(f, kHazardSound, 1, 1);
    }
    f.line(8);
    Member_Get(f.other, mv::MOVE_BACK, back);
    if (back.Truthy()) {
        Member_Get(f.self, mv::last_camera, camera);
        Script(f, qvl_Script_player_set_back_last_postion, nullptr, id, camera);
    }
    return result;
}
