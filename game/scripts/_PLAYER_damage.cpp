// Script asset _PLAYER, what one hit or one heal does to the player: the hit rolls its
// critical, has the combat rules take the damage off, throws the player back and kicks the
// screen in proportion to the share of health lost, and kills the player when the damage
// reaches the health it had; death waits while the tutorial boss lives; a heal is halved by
// status 4, doubled by a critical, and never lifts health past the maximum.
#include "game_assets.h"
#include "player.h"
#include "player_character.h"
#include "qvl.h"

namespace {

constexpr double kPlayer = game_asset::object_parent_Player;
constexpr double kOverlay = game_asset::object_o_PostProcess_Overlay;
constexpr double kNumbers = game_asset::object_o_vfx_attack_numbers;
// While the tutorial boss lives the player cannot die: its fight ends in a scripted defeat.
constexpr double kTutorialBoss = game_asset::object_o_enm_boss_Tutorial;
constexpr double kHurtSound = game_asset::sound_snd_player_hit;
constexpr double kHealSound = game_asset::sound_snd_heal;
constexpr double kHealHalvingStatus = 4;
// The scripted event that turns the player into its figure watching the tutorial boss win.
constexpr double kDefeatEvent = 37;
// The delayed event that calls a method, and how long after a hit the radial blur lets go.
constexpr double kCallEvent = 0;
constexpr double kBlurRelease = 20;

// A radial-blur pulse on every overlay, centred on the first player in view coordinates.
void BlurPulse(CompiledFrame& f) {
    Local on, time(15.0), strong, zoom, ratio(0.055), exists, player, px, py, cx, cy, centre;
    SetBool(on, true);
    for (WithScope w(f, Local(kOverlay)); w.Next();) {
        Member_Set(f.self, mv::RB_active, on);
        Member_Set(f.self, mv::RB_time, time);
        Member_Set(f.self, mv::RB_strong, *NewArray(f, &strong.v, 0.1, 0.0));
        Member_Set(f.self, mv::RB_zoom, *NewArray(f, &zoom.v, 0.75, 1.0));
        Member_Set(f.self, mv::RB_lerp_ratio, ratio);
        Builtin(f, bi::instance_exists, &exists.v, kPlayer);
        if (!exists.Truthy()) continue;
        QBObjectBase* p = Instance_Of(f, Local(kPlayer));
        Member_Get(p, mv::x, px);
        Member_Get(p, mv::y, py);
        Script(f, qvl_Script_camera_get_x, &cx.v);
        Script(f, qvl_Script_camera_get_y, &cy.v);
        Member_Set(f.self, mv::RB_pos_final, *NewArray(f, &centre.v, Sub(px, px, cx), Sub(py, py, cy)));
    }
}

}  // namespace

// player_get_hit(attack, player, attacker, ignore_def = false): one hit on the player.
RValue* qvl_Script_player_get_hit(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_player_get_hit", self, other, result, argc, args, 4);
    Local crit, record, before, yes, dealt, damage, total, ratio, method, data, undefined;
    f.line(1);
    Default(f, 3, false);
    f.line(2);
    Script(f, qvl_Script_attack_set_crit, &crit.v);
    f.line(3);
    player::ActiveRecord(f, record);
    Member_Get(player::Part(record, mv::BASE), mv::HP, before);
    f.line(4);
    Script(f, qvl_Script_attack_set_damage, &dealt.v, f.arg(0), f.arg(2), f.arg(1), crit, SetBool(yes, true),
           f.arg(3));
    Element_Get(dealt, 0, damage);
    f.line(5);
    Script(f, qvl_Script_player_set_pushback, nullptr, f.arg(1));
    f.line(6);
    Script(f, qvl_Script_sfx_play, nullptr, kHurtSound);
    f.line(7);
    Member_Get(player::Part(record, mv::TOTAL), mv::HP, total);
    Div(ratio, damage, total);
    f.line(8);
    if (Value_GreaterInt(&ratio.v, 0)) {
        Script(f, qvl_Script_shaders_chroma_set_distance, nullptr, Local(8 * ratio.Real()));
        Script(f, qvl_Script_camera_set_shake, nullptr, Local(100 * ratio.Real()));
        Local shaders;
        Script(f, qvl_Script_game_get_settings, &shaders.v, "VISUAL", "SHADERS", "enable");
        if (shaders.Truthy()) BlurPulse(f);
        // The release is scheduled also with the shaders off, where it then does nothing.
        MakeMethod(&method.v, qvl_Script_anon_player_get_hit_qvl_GlobalScript__PLAYER_47362_player_get_hit_qvl_GlobalScript__PLAYER,
                   f.self);
        Script(f, qvl_Script_event_set_alarm, nullptr, kCallEvent, kBlurRelease, *NewArray(f, &data.v, method));
    }
    f.line(9);
    if (Value_GreaterInt(&damage.v, 0) && Value_GreaterEqual(&damage.v, &before.v))
        Script(f, qvl_Script_player_die, nullptr, undefined);
    return result;
}

// The method a hit schedules: the radial blur lets go.
RValue* qvl_Script_anon_player_get_hit_qvl_GlobalScript__PLAYER_47362_player_get_hit_qvl_GlobalScript__PLAYER(
    QVL_PARAMS) {
    CompiledFrame f("qvl_Script_anon_player_get_hit_qvl_GlobalScript__PLAYER_47362_player_get_hit_qvl_GlobalScript__PLAYER",
                    self, other, result, argc, args, 0);
    f.line(1);
    Script(f, qvl_Script_shaders_radial_deactivate, nullptr);
    return result;
}

// player_get_can_die(): false while the tutorial boss lives, which leaves the player at 1
// health and starts its scripted defeat instead; true otherwise.
RValue* qvl_Script_player_get_can_die(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_player_get_can_die", self, other, result, argc, args, 0);
    Local exists, record, undefined;
    f.line(1);
    bool can = true;
    f.line(2);
    Builtin(f, bi::instance_exists, &exists.v, kTutorialBoss);
    if (exists.Truthy()) {
        player::ActiveRecord(f, record);
        Member_Set(player::Part(record, mv::BASE), mv::HP, Local(1.0));
        Script(f, qvl_Script_event_start, nullptr, kDefeatEvent, undefined);
        can = false;
    }
    f.line(3);
    return ReturnBool(f, can);
}

// player_die(player = the first player): removes it, with its Destroy event, when it may die.
RValue* qvl_Script_player_die(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_player_die", self, other, result, argc, args, 1);
    Local player, can, undefined;
    f.line(1);
    if (IsUndefined(f.arg(0)))
        Builtin(f, bi::instance_find, &player.v, kPlayer, 0.0);
    else
        player = f.arg(0);
    f.line(2);
    Script(f, qvl_Script_player_get_can_die, &can.v);
    if (can.Truthy()) Script(f, qvl_Script_del, nullptr, player, undefined);
    return result;
}

// player_get_heal(amount, player): heals the player record, showing the amount at the
// calling instance (the player, or the food picked up) with the heal particles there.
RValue* qvl_Script_player_get_heal(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_player_get_heal", self, other, result, argc, args, 2);
    Local record, status, crit, amount, made, yes, shown, hp, maxHp, sum, jitter;
    Local system, emitter, types, type, count;
    f.line(1);
    player::ActiveRecord(f, record);
    Member_Get(player::Part(record, mv::OTHER), mv::STATUS, status);
    f.line(2);
    Script(f, qvl_Script_attack_set_crit, &crit.v);
    f.line(3);
    const double halving = Value_EqualsInt(&status.v, static_cast<int32_t>(kHealHalvingStatus)) ? 0.5 : 1;
    Mul(amount, f.arg(0), Local(halving));
    Builtin(f, bi::round, &amount.v, amount);
    f.line(4);
    Mul(amount, amount, Local(crit.Truthy() ? 2.0 : 1.0));
    f.line(5);
    const double x = player::Real(f.self, mv::x), y = player::Real(f.self, mv::y);
    Builtin(f, bi::instance_create_depth, &made.v, x, y - 2, -15.0, kNumbers);
    QBObjectBase* number = Instance_Of(f, made);
    Member_Set(number, mv::TO_PLAYER, SetBool(yes, true));
    Member_Set(number, mv::DMG, Local(-amount.Real()));
    Member_Set(number, mv::CRIT, crit);
    f.line(6);
    QBObjectBase* base = player::Part(record, mv::BASE);
    Member_Get(base, mv::HP, hp);
    Member_Get(player::Part(record, mv::TOTAL), mv::HP, maxHp);
    Builtin(f, bi::clamp, &sum.v, Add(sum, hp, amount), 0.0, maxHp);
    Member_Set(base, mv::HP, sum);
    f.line(7);
    Script(f, qvl_Script_rand, &jitter.v, -0.15, 0.15);
    Script(f, qvl_Script_sfx_play, nullptr, kHealSound, 0.9, Local(1 - jitter.Real()));
    f.line(8);
    QBObjectBase* p = Instance_Of(f, f.arg(1));
    Member_Set(p, mv::iframes, Local(player_character::RoomSpeed() * 0.33));
    f.line(9);
    Member_Get(p, mv::player_p_system, system);
    Member_Get(p, mv::player_emitter, emitter);
    Member_Get(p, mv::player_particles, types);
    Builtin(f, bi::part_emitter_region, nullptr, system, emitter, x, x, y, y, 0.0, 1.0);
    Builtin(f, bi::part_emitter_burst, nullptr, system, emitter, *Element_Get(types, 1, type), 1.0);
    Builtin(f, bi::part_emitter_region, nullptr, system, emitter, x - 6, x + 6, y - 2, y + 2, 2.0, 1.0);
    Script(f, qvl_Script_particles_set_value, &count.v, 16.0);
    Builtin(f, bi::part_emitter_burst, nullptr, system, emitter, *Element_Get(types, 2, type), count);
    Builtin(f, bi::part_system_depth, nullptr, system, -5.0);
    return result;
}
