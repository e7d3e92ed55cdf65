// o_enm_boss_Tutorial: the tutorial boss. It is not fought to the death: it runs through a fixed
// list of moves in an arena centred on x 192 and ends the battle itself when it has lost 40 %
// of its hit points, when the player is nearly dead or when its music is about to run out. It
// writes the result to event flags 2 and 3 of the act and hands over to scripted event 38. A
// later event starts its finale: three jumps on the spot whose landings hit the arena's fake
// wall and shake the room. The player's hits run only the base reaction and never interrupt
// a move; the attack object feeds the boss bar through HUD.
#include <algorithm>
#include <string>

#include "game_assets.h"
#include "objects/enm_boss_Tutorial.h"

using namespace enemy;

namespace boss_tutorial {

void FaceCentre(QBObjectBase* me) {
    const double side = TowardsCentre(Real(me, mv::x));
    SetReal(me, mv::xscale, side);
    SetReal(me, mv::image_xscale, side);
}

void Impact(CompiledFrame& f) {
    Local emitter;
    Member_Get(f.self, mv::aud_emit, emitter);
    Script(f, qvl_Script_audio_emit_play_sfx, nullptr, emitter, kImpactSound, 0.66, 1.1);
}

void DebrisPair(CompiledFrame& f, double x, double y, double dx, double dy, double bx, double by) {
    Script(f, qvl_Script_vfx_create_debris, nullptr, x, y, dx, dy);
    Script(f, qvl_Script_vfx_create_debris_back, nullptr, x, y, bx, by);
}

void StoneFromAbove(CompiledFrame& f, double fastest) {
    const double x = RandInt(f, 48, 336);
    Script(f, qvl_Script_vfx_create_debris_back, nullptr, x, -12.0, 0.0, RandReal(f, 1, fastest), false);
}

void Dust(CompiledFrame& f) {
    Script(f, qvl_Script_vfx_create_dust_bottom, nullptr, Real(f.self, mv::x), Real(f.self, mv::y), true, 8.0);
}

}  // namespace boss_tutorial

using namespace boss_tutorial;

namespace {

constexpr double kBossBar = game_asset::object_o_GUI_HUD_boss;
constexpr double kMusic = game_asset::sound_msc_boss_tutorial;
constexpr double kFallbackMusicSeconds = 60;
constexpr double kEndEvent = 38, kFinaleDoneEvent = 41;

// The body (green) and, on the side it faces, a weak point (yellow). The weak point runs from
// 3 pixels in front of the origin to 8 pixels inside the front edge; facing left those two
// come in the other order, so the rectangle is built from their smaller and larger values.
void RebuildBoxes(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    const double l = Real(me, mv::bbox_left), t = Real(me, mv::bbox_top);
    const double r = Real(me, mv::bbox_right), b = Real(me, mv::bbox_bottom);
    const double scale = Real(me, mv::image_xscale);
    const double inner = Real(me, mv::x) + 3 * scale, front = Greater(scale, 0) ? r - 8 : l + 8;
    Local body, weak, boxes, hit;
    Script(f, qvl_Script_hitbox_set, &body.v, l, t, r, b, kHurtColour);
    Script(f, qvl_Script_hitbox_set, &weak.v, std::min(inner, front), t + 12, std::max(inner, front), b - 20,
           kWeakColour);
    NewArray(f, &boxes.v, body, weak);
    Member_Set(me, mv::hurtbox, boxes);
    f.line(2);
    Script(f, qvl_Script_hitbox_set, &hit.v, l + 4, t + 8, r - 4, b, kHitColour);
    Member_Set(me, mv::hitbox, hit);
}

// The battle's length in steps: the boss music's length less 3 seconds. Music that is missing
// or not longer than 3 seconds would end the battle at once: it is logged and the battle runs
// as with the world's 60-second piece.
double BattleSteps(CompiledFrame& f) {
    Local length;
    Builtin(f, bi::audio_sound_length, &length.v, kMusic);
    double seconds = Value_Kind(&length.v) == VALUE_NUMBER ? length.Real() : -1;
    if (!Greater(seconds, 3)) {
        Local text;
        Value_SetString(&text.v, ("o_enm_boss_Tutorial: the boss music lasts " + std::to_string(seconds) +
                                  " s; the battle runs as with 60 s of music")
                                     .c_str());
        Script(f, qvl_Script_log_error, nullptr, text);
        seconds = kFallbackMusicSeconds;
    }
    return (seconds - 3) * RoomSpeed();
}

// The boss bar at the boss's depth, told whom it follows and what to show.
void MakeBossBar(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    Local bar, name, title, level, hp, id;
    Script(f, qvl_Script_instance_create, &bar.v, 0.0, 0.0, kBossBar);
    Member_Set(me, mv::HUD, bar);
    QBObjectBase* hud = Instance_Of(f, bar);
    if (hud == nullptr) return;
    Local data;
    Member_Get(me, mv::DATA, data);
    Member_Get(Struct_Of(data), mv::NAME, name);
    Member_Get(Struct_Of(data), mv::TITLE, title);
    Member_Get(Struct_Of(data), mv::LVL, level);
    Member_Get(Struct_Of(data), mv::HP, hp);
    Member_Get(me, mv::id, id);
    Member_Set(hud, mv::BOSS_ID, id);
    Member_Set(hud, mv::BOSS_NAME, name);
    Member_Set(hud, mv::BOSS_TITLE, title);
    Member_Set(hud, mv::BOSS_LVL, level);
    Member_Set(hud, mv::BOSS_HP_ACT, hp);
    Member_Set(hud, mv::BOSS_HP_ACT_N, hp);
    Member_Set(hud, mv::BOSS_HP_MAX, hp);
}

// The active player record's BASE.HP, or nothing when there is no record to read.
bool PlayerHp(CompiledFrame& f, double* hp) {
    Local list, which, record, base, v;
    Target_Get(static_cast<int32_t>(obj::o_Controller_main), mv::players_list, list);
    Global_Get(gv::Player_id, which);
    if (Value_Kind(&list.v) != VALUE_NUMBER) return false;
    Builtin(f, bi::ds_list_find_value, &record.v, list, which);
    if (Value_Kind(&record.v) != VALUE_OBJECT) return false;
    Member_Get(Struct_Of(record), mv::BASE, base);
    if (Value_Kind(&base.v) != VALUE_OBJECT) return false;
    Member_Get(Struct_Of(base), mv::HP, v);
    *hp = v.Real();
    return true;
}

// A script of another part of the game through the global its asset binds, or a warning
// naming it when that part is not built (out stays undefined).
void CallByName(CompiledFrame& f, const char* name, Local& out) {
    Local fn, global;
    Value_SetString(&global.v, name);
    Builtin(f, bi::variable_global_get, &fn.v, global);
    if (IsUndefined(fn.v)) {
        Local line;
        Value_SetString(&line.v, (std::string(name) + " is not built").c_str());
        Script(f, qvl_Script_log_warning, nullptr, line);
        return;
    }
    CallValue(f, fn, &out.v);
}

void EndBattle(CompiledFrame& f, bool beaten) {
    QBObjectBase* me = f.self;
    Local undefined, flagValue, channel;
    f.line(21);
    FaceCentre(me);
    f.line(22);
    Script(f, qvl_Script_event_set_alarm, nullptr, kEndEvent, RoomSpeed() * 1.33, beaten);
    f.line(23);
    Script(f, qvl_Script_song_get_current_channel, &channel.v);
    Script(f, qvl_Script_audio_set_volume, nullptr, channel, 0.0, 2500.0);
    f.line(24);
    SetState(me, kOver);
    f.line(25);
    Script(f, qvl_Script_flag_set, nullptr, undefined, 2.0, Local(Data(me, mv::HP)));
    f.line(26);
    Script(f, qvl_Script_flag_set, nullptr, undefined, 3.0, SetBool(flagValue, beaten));
}

// Idle: after 1.33 s the next listed move is charged; in every idle step, also that one, the
// battle may end.
void Idle(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    f.line(1);
    const double t = Real(me, mv::t_idle_to_charge) + 1;
    SetReal(me, mv::t_idle_to_charge, t);
    if (Greater(t, RoomSpeed() * 1.33)) {
        Local moves, move, length;
        SetReal(me, mv::t_idle_to_charge, 0);
        Member_Get(me, mv::moves_list, moves);
        const int32_t index = static_cast<int32_t>(Real(me, mv::moves_count));
        Builtin(f, bi::array_length, &length.v, moves);
        Element_Get(moves, index, move);
        Member_Set(me, mv::next_move, move);
        SetState(me, kCharge);
        SetReal(me, mv::moves_count, index + 1 < length.Real() ? index + 1 : 0);
    }
    f.line(2);
    double hp = 0;
    const bool outOfTime = !Greater(Real(me, mv::t_end_battle), 0);
    const bool playerDown = !outOfTime && PlayerHp(f, &hp) && Less(hp, 10);
    const bool beaten = !Greater(Data(me, mv::HP), Data(me, mv::HP_MAX) * 0.6);
    if (outOfTime || playerDown || beaten) EndBattle(f, beaten);
}

// The finale: jumps on the spot; from the second landing on each one hits the arena's fake
// wall, takes the player out of play and shakes the room harder.
void Finale(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    f.line(1);
    const double t = Real(me, mv::t_pogo_jumps) + 1;
    SetReal(me, mv::t_pogo_jumps, t);
    if (Greater(t, RoomSpeed() * 0.66)) {
        f.line(2);
        double yspd = Real(me, mv::yspd);
        const double grav = Real(me, mv::grav);
        yspd += Less(yspd, 0) ? grav / 2 : grav;
        SetReal(me, mv::yspd, yspd);
        const double x = Real(me, mv::x), feet = Real(me, mv::bbox_bottom) + yspd;
        Local met;
        Builtin(f, bi::collision_line, &met.v, x - 2, feet, x + 2, feet, static_cast<double>(obj::o_Block), true,
                true);
        if (player_character::IsNoone(met.v)) {
            SetReal(me, mv::y, Real(me, mv::y) + yspd);
        } else {
            SetReal(me, mv::yspd, -2.25);
            SetReal(me, mv::t_pogo_jumps, 0);
            const double count = Real(me, mv::pogo_jump_count) + 1;
            SetReal(me, mv::pogo_jump_count, count);
            const double y = Real(me, mv::ystart);
            SetReal(me, mv::y, y);
            if (Greater(count, 1)) {
                Local wall, figure;
                Builtin(f, bi::instance_find, &wall.v, static_cast<double>(game_asset::object_o_Block_Fake), 0.0);
                Script(f, qvl_Script_event_user_exec, nullptr, wall, 0.0);
                CallByName(f, "player_set_npc", figure);
                QBObjectBase* npc = IsUndefined(figure.v) ? nullptr : Instance_Of(f, figure);
                if (npc != nullptr) SetReal(npc, mv::state, 12);
                Script(f, qvl_Script_camera_set_shake, nullptr, count * 20);
                Impact(f);
                for (double i = 0, n = RandInt(f, 2, count * 2); i < n; ++i) {
                    const double cx = RandReal(f, x - 24, x + 24), dx = RandReal(f, -0.5, 0.5);
                    const double dy = RandReal(f, -2, -1);
                    DebrisPair(f, cx, y, dx, dy, dx * 1.25, dy * 0.85);
                    StoneFromAbove(f, 4);
                }
                Dust(f);
            }
        }
    }
    f.line(3);
    if (Greater(Real(me, mv::pogo_jump_count), 3)) {
        SetState(me, kOver);
        Script(f, qvl_Script_event_start, nullptr, kFinaleDoneEvent);
    }
}

}  // namespace

// Create: enemy 0's record with the boss's own numbers, its bar, its move list and its timers.
RValue* qvl_Object_o_enm_boss_Tutorial_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_enm_boss_Tutorial_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    Script(f, qvl_Script_enemy_init, nullptr, 0.0);
    f.line(2);
    SetState(me, kIdle);
    SetFlag(me, mv::is_boss, true);
    SetFlag(me, mv::is_floor_enemy, true);
    SetReal(me, mv::LIGHT_YOFF, -(Real(me, mv::sprite_height) / 2));
    f.line(3);
    SetData(me, mv::NAME, Local("Boss Name"));
    SetData(me, mv::TITLE, Local("the test boss."));
    SetData(me, mv::LVL, Local(10.0));
    SetData(me, mv::HP, Local(2500.0));
    SetData(me, mv::HP_MAX, Local(Data(me, mv::HP)));
    SetData(me, mv::ATK, Local(35.0));
    SetData(me, mv::DEF, Local(10.0));
    f.line(4);
    MakeBossBar(f);
    f.line(5);
    RebuildBoxes(f);
    f.line(6);
    Local moves;
    NewArray(f, &moves.v, 1.0, 1.0, 1.0, 0.0, 2.0, 2.0, 0.0, 1.0, 1.0, 1.0, 0.0);
    Member_Set(me, mv::moves_list, moves);
    SetReal(me, mv::moves_count, 0);
    SetReal(me, mv::next_move, -1);
    SetState(me, kIdle);
    f.line(7);
    SetReal(me, mv::t_idle_to_charge, 0);
    SetReal(me, mv::t_charge_to_attack, 0);
    SetReal(me, mv::t_attack_to_idle, 0);
    SetReal(me, mv::t_pogo_jumps, 0);
    SetReal(me, mv::t_end_battle, BattleSteps(f));
    SetReal(me, mv::pogo_jump_count, 0);
    f.line(8);
    SetReal(me, mv::yspd, 0);
    SetReal(me, mv::xspd, 0);
    SetReal(me, mv::grav, 0.125);
    const double ystart = Real(me, mv::ystart);
    SetReal(me, mv::yFrom, ystart);
    SetReal(me, mv::yTo, ystart - 216);
    SetReal(me, mv::xTo, Real(me, mv::xstart));
    SetReal(me, mv::xscale, 1);
    SetReal(me, mv::sfx_fall, -1);
    return result;
}

// Step: the boxes follow it, the battle's clock runs, the state's work, then the base Step.
RValue* qvl_Object_o_enm_boss_Tutorial_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_enm_boss_Tutorial_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    RebuildBoxes(f);
    f.line(3);
    SetReal(me, mv::t_end_battle, Real(me, mv::t_end_battle) - 1);
    f.line(4);
    const double state = State(me);
    if (Same(state, kIdle)) {
        Idle(f);
    } else if (Same(state, kCharge)) {
        Charge(f);
    } else if (Same(state, kLeap)) {
        Leap(f);
    } else if (Same(state, kSlam)) {
        Slam(f);
    } else if (Same(state, kDash)) {
        Dash(f);
    } else if (Same(state, kPogo)) {
        Pogo(f);
    } else if (Same(state, kFinale)) {
        Finale(f);
    }
    f.line(5);
    Inherited(f);
    return result;
}
