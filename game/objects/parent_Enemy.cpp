// parent_Enemy: what every enemy shares: the set-up call, the periodic death checks (hit points,
// water, spikes), the death with its souls and rewards, the reaction to the player's hits, the
// hit flash, the push out of floors and the release of its emitters. Enemy objects add their
// own movement and states; state 22 means dying for all of them.
//
// The death sound is played at the enemy's position without its emitter: the enemy's Clean Up
// frees that emitter in the same step, which would cut the sound off as it starts.
#include <algorithm>
#include <cmath>

#include "game_assets.h"
#include "objects.h"
#include "qvl.h"

namespace {

constexpr int64_t kDying = 22;
constexpr double kNone = -4;
constexpr double kNoFlash = 16777215;
constexpr double kSfxPriority = 75;
constexpr int32_t kColourShader = 11;  // recolours a sprite: u_newColour, f_newColour_alpha
constexpr double kBlendNormal = 0;
constexpr double kBlendAdd = 1;

double Real(QBObjectBase* o, const SlotRef& var) {
    Local v;
    Member_Get(o, var, v);
    return v.Real();
}
bool Flag(QBObjectBase* o, const SlotRef& var) {
    Local v;
    Member_Get(o, var, v);
    return v.Truthy();
}
// out := DATA.member of the enemy.
RValue* Data(QBObjectBase* o, const SlotRef& member, Local& out) {
    Local data;
    Member_Get(o, mv::DATA, data);
    return Member_Get(Struct_Of(data), member, out);
}
double RoomSpeed() {
    Local speed;
    BuiltinGlobal_Get(mv::room_speed, speed);
    return speed.Real();
}
double Rand(CompiledFrame& f, double a, double b) {
    Local v;
    Script(f, qvl_Script_rand, &v.v, a, b);
    return v.Real();
}
// The active player record, or undefined.
void PlayerRecord(CompiledFrame& f, Local& out) {
    Local list, id;
    Target_Get(static_cast<int32_t>(obj::o_Controller_main), mv::players_list, list);
    Global_Get(gv::Player_id, id);
    Builtin(f, bi::ds_list_find_value, &out.v, list, id);
}
// Settings.section.group.name as a truth value.
bool Setting(CompiledFrame& f, const char* section, const char* group, const char* name) {
    Local v, a, b, c;
    Value_SetString(&a.v, section);
    Value_SetString(&b.v, group);
    Value_SetString(&c.v, name);
    Script(f, qvl_Script_game_get_settings, &v.v, a, b, c);
    return !IsUndefined(v.v) && v.Truthy();
}
// Whether the enemy's hitbox meets an instance of the object.
bool Touches(CompiledFrame& f, int32_t object) {
    Local box, found;
    Member_Get(f.self, mv::hitbox, box);
    Script(f, qvl_Script_hitbox_get_object, &found.v, static_cast<double>(object), box);
    return found.Real() != kNone;
}
// Counter := counter - 1 while above 0, else the reload value.
void Count(QBObjectBase* o, const SlotRef& counter, double reload) {
    const double v = Real(o, counter);
    Member_Set(o, counter, Local(v > 0 ? v - 1 : reload));
}
void UserEvent(CompiledFrame& f, int32_t n) { Builtin(f, bi::event_user, nullptr, n); }

// The death: souls, rewards, the small explosion, then removal with the death sound (or state
// 22 for an enemy that finishes its own death).
void Die(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    const double x = Real(me, mv::x), y = Real(me, mv::y);
    Local n, undefined, soul, score, share;
    f.line(10);
    Script(f, qvl_Script_irand, &n.v, 2.0, 6.0);
    Data(me, mv::SCR, score);
    Div(share, score, n);
    Builtin(f, bi::round, &share.v, share);
    f.line(11);
    for (int32_t i = 0; i < n.Real(); ++i) {
        Script(f, qvl_Script_vfx_create, &soul.v, x, y, static_cast<double>(game_asset::object_o_vfx_soul_stamina),
               undefined);
        QBObjectBase* s = Instance_Of(f, soul);
        Member_Set(s, mv::col, Local(Real(me, mv::soul_col)));
        Member_Set(s, mv::soul_val, share);
    }
    f.line(12);
    UserEvent(f, 0);
    f.line(13);
    Script(f, qvl_Script_vfx_create, nullptr, x - 2, y - 4,
           static_cast<double>(game_asset::object_o_vfx_explotion_13x13), undefined);
    f.line(14);
    if (Flag(me, mv::insta_die)) {
        Local settings, game, level, sound;
        Global_Get(gv::Settings, settings);
        Member_Get(Struct_Of(settings), mv::GAME, game);
        Member_Get(Struct_Of(game), mv::sfx_vol, level);
        Member_Get(me, mv::DIE_SOUND, sound);
        Builtin(f, bi::audio_play_sound_at, nullptr, sound, x, y, 0.0, 192.0, 384.0, 1.0, false, kSfxPriority,
                0.75 * level.Real(), 0.0, 1 + Rand(f, -0.1, 0.1));
        Script(f, qvl_Script_del, nullptr);
    } else {
        Local dying;
        Value_SetInt64(&dying.v, kDying);
        Member_Set(me, mv::state, dying);
    }
}

}  // namespace

// Create: an enemy without a Create of its own is enemy 0.
RValue* qvl_Object_parent_Enemy_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Enemy_Create_0", self, other, result, argc, args, 0);
    f.line(1);
    Script(f, qvl_Script_enemy_init, nullptr, 0.0);
    return result;
}

// Alarm 0: the enemy can be hurt again.
RValue* qvl_Object_parent_Enemy_Alarm_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Enemy_Alarm_0", self, other, result, argc, args, 0);
    Local b;
    f.line(1);
    Member_Set(f.self, mv::can_die, SetBool(b, true));
    return result;
}

// Alarm 1: the hit flash ends.
RValue* qvl_Object_parent_Enemy_Alarm_1(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Enemy_Alarm_1", self, other, result, argc, args, 0);
    f.line(1);
    if (Real(f.self, mv::hit_colour) != kNoFlash) Member_Set(f.self, mv::hit_colour, Local(kNoFlash));
    return result;
}

// Step: the emitter follows; the death checks run whenever var_check_time has run down (at 0
// or below: at a room speed that is not a multiple of 4 the counter steps over 0); then the
// three counters.
RValue* qvl_Object_parent_Enemy_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Enemy_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local emitter, state, hp;
    f.line(1);
    Member_Get(me, mv::aud_emit, emitter);
    Builtin(f, bi::audio_emitter_position, nullptr, emitter, Local(Real(me, mv::x)), Local(Real(me, mv::y)), 0.0);
    f.line(2);
    if (Real(me, mv::var_check_time) <= 0) {
        const bool water = Flag(me, mv::can_die_by_water) && Touches(f, game_asset::object_o_Block_Water);
        const bool spikes = Flag(me, mv::can_die_by_spikes) && Touches(f, game_asset::object_o_haz_spikes);
        Data(me, mv::HP, hp);
        Member_Get(me, mv::state, state);
        if ((hp.Real() <= 0 || water || spikes) && !Value_EqualsInt(&state.v, static_cast<int32_t>(kDying))) Die(f);
    }
    const double speed = RoomSpeed();
    f.line(3);
    Count(me, mv::atk_check_time, 5);
    f.line(4);
    Count(me, mv::col_check_time, speed / 30);
    f.line(5);
    Count(me, mv::var_check_time, speed / 4);
    return result;
}

// User event 0, the rewards of a kill: the item roll, experience, the held weapon's experience,
// a camera shake, a chromatic-aberration kick and the kill count.
RValue* qvl_Object_parent_Enemy_Other_10(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Enemy_Other_10", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local record, held, drops, level, xp, worth, isWeapon, others, kills;
    PlayerRecord(f, record);
    Global_Get(gv::item_in_hand, held);
    f.line(1);
    Data(me, mv::DROPS, drops);
    Script(f, qvl_Script_enemy_drop_item, nullptr, drops);
    f.line(2);
    Member_Get(Struct_Of(record), mv::OTHER, others);
    Member_Get(Struct_Of(others), mv::LVL, level);
    Data(me, mv::LVL, worth);
    Data(me, mv::XP, xp);
    const double amount = std::ceil(std::clamp(worth.Real() / level.Real() * xp.Real(), 1.0, xp.Real() * 5));
    Script(f, qvl_Script_player_add_xp, nullptr, amount);
    f.line(3);
    Script(f, qvl_Script_item_get_kind_group, &isWeapon.v, 13.0, held);
    if (isWeapon.Truthy()) Script(f, qvl_Script_item_add_xp, nullptr, held, 1.0);
    f.line(4);
    Script(f, qvl_Script_camera_set_shake, nullptr, 10.0);
    f.line(5);
    Local kick;
    Script(f, qvl_Script_irand, &kick.v, -8.0, 8.0);
    Script(f, qvl_Script_shaders_chroma_set_distance, nullptr, kick);
    f.line(6);
    Member_Get(Struct_Of(others), mv::KILLS, kills);
    Member_Set(Struct_Of(others), mv::KILLS, Local(kills.Real() + 1));
    return result;
}

// User event 1, the reaction to one hit of the player's attack: burst, hit sound, a death
// check in the next Step and a tenth of a second of hit flash.
RValue* qvl_Object_parent_Enemy_Other_11(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Enemy_Other_11", self, other, result, argc, args, 0);
    Local emitter;
    f.line(1);
    UserEvent(f, 2);
    f.line(2);
    Member_Get(f.self, mv::aud_emit, emitter);
    Script(f, qvl_Script_audio_emit_play_sfx, nullptr, emitter, static_cast<double>(game_asset::sound_snd_player_hit),
           0.85, 1 + Rand(f, -0.1, 0.1));
    f.line(3);
    Member_Set(f.self, mv::var_check_time, Local(0.0));
    f.line(4);
    MemberElement_Set(f.self, mv::alarm, 1, Local(RoomSpeed() * 0.1));
    return result;
}

// User event 2, the hit-stop (the whole game stands still for 16 ms) and the particle burst
// over the enemy's current box.
RValue* qvl_Object_parent_Enemy_Other_12(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Enemy_Other_12", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local system, emitter, particle, n, count;
    f.line(1);
    Script(f, qvl_Script_sleep, nullptr, 16.0);
    f.line(2);
    Member_Get(me, mv::enm_p_system, system);
    Member_Get(me, mv::enm_emitter, emitter);
    Builtin(f, bi::part_emitter_region, nullptr, system, emitter, Local(Real(me, mv::bbox_left)),
            Local(Real(me, mv::bbox_right)), Local(Real(me, mv::bbox_top)), Local(Real(me, mv::bbox_bottom)), 1.0,
            1.0);
    f.line(3);
    Member_Get(me, mv::enm_particle, particle);
    Script(f, qvl_Script_irand, &n.v, 20.0, 30.0);
    Script(f, qvl_Script_particles_set_value, &count.v, n);
    Builtin(f, bi::part_emitter_burst, nullptr, system, emitter, particle, count);
    return result;
}

// Collision with a floor: a floor enemy sunk into it rises a pixel a step while the place a
// pixel higher is free.
RValue* qvl_Object_parent_Enemy_Collision_parent_Floor(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Enemy_Collision_parent_Floor", self, other, result, argc, args, 0);
    Local above;
    f.line(1);
    if (!Flag(f.self, mv::is_floor_enemy)) return result;
    const double x = Real(f.self, mv::x), y = Real(f.self, mv::y);
    Builtin(f, bi::place_meeting, &above.v, x, y - 1, static_cast<double>(game_asset::object_parent_Floor));
    if (!above.Truthy()) Member_Set(f.self, mv::y, Local(y - 1));
    return result;
}

// Draw: the sprite; a red copy when the enemy debug overlay is on; an added tint while a hit
// flash of another colour than white runs, fading with alarm 1.
RValue* qvl_Object_parent_Enemy_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Enemy_Draw_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    Builtin(f, bi::draw_self, nullptr);
    const auto tint = [&](double r, double g, double b, double alpha) {
        Local shader(static_cast<double>(kColourShader)), u;
        Builtin(f, bi::shader_set, nullptr, shader);
        Builtin(f, bi::shader_get_uniform, &u.v, shader, "u_newColour");
        Builtin(f, bi::shader_set_uniform_f, nullptr, u, r, g, b);
        Builtin(f, bi::shader_get_uniform, &u.v, shader, "f_newColour_alpha");
        Builtin(f, bi::shader_set_uniform_f, nullptr, u, alpha);
    };
    f.line(2);
    if (Setting(f, "DEBUG", "SHOW", "col_enemies")) {
        tint(1, 0, 0, 1);
        Local sprite, frame;
        Member_Get(me, mv::sprite_index, sprite);
        Member_Get(me, mv::image_index, frame);
        Builtin(f, bi::draw_sprite_ext, nullptr, sprite, frame, Local(Real(me, mv::x)), Local(Real(me, mv::y)),
                Local(Real(me, mv::image_xscale)), Local(Real(me, mv::image_yscale)), Local(Real(me, mv::image_angle)),
                255.0, 0.66);
        Builtin(f, bi::shader_reset, nullptr);
    }
    f.line(3);
    const double colour = Real(me, mv::hit_colour);
    if (colour != kNoFlash) {
        Local alarm;
        Object_GetVar(me, mv::alarm.id, 1, &alarm.v);
        const int64_t c = static_cast<int64_t>(colour);
        tint((c & 255) / 255.0, ((c >> 8) & 255) / 255.0, ((c >> 16) & 255) / 255.0,
             std::clamp(alarm.Real() / (RoomSpeed() * 0.1), 0.0, 0.8));
        Builtin(f, bi::gpu_set_blendmode, nullptr, kBlendAdd);
        Builtin(f, bi::draw_self, nullptr);
        Builtin(f, bi::gpu_set_blendmode, nullptr, kBlendNormal);
        Builtin(f, bi::shader_reset, nullptr);
    }
    return result;
}

// Clean Up: the emitters and the record go with the enemy.
RValue* qvl_Object_parent_Enemy_CleanUp_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Enemy_CleanUp_0", self, other, result, argc, args, 0);
    Local system, emitter, undefined;
    f.line(1);
    Member_Get(f.self, mv::enm_p_system, system);
    Member_Get(f.self, mv::enm_emitter, emitter);
    Builtin(f, bi::part_emitter_destroy, nullptr, system, emitter);
    Member_Get(f.self, mv::aud_emit, emitter);
    Builtin(f, bi::audio_emitter_free, nullptr, emitter);
    Member_Set(f.self, mv::DATA, undefined);
    return result;
}
