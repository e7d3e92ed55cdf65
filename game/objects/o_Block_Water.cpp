// o_Block_Water: a rectangle of swimmable water. It bobs, splashes when the player breaks its
// surface, releases bubbles from the part of it in view, hangs drips under a ceiling just
// above it and moves its level when a scripted event asks. The player's own collision puts
// the player into the water; the drawing and the contacts with enemies and debris live in
// o_Block_Water_draw.cpp and o_Block_Water_contacts.cpp.
#include <algorithm>
#include <cmath>
#include <string>

#include "game_assets.h"
#include "member_numbers.h"
#include "objects.h"
#include "objects/o_Block_Water.h"
#include "player_character.h"

using player_character::Greater;
using player_character::IsNoone;
using player_character::Truthy;

namespace {

constexpr double kSplashSound = game_asset::sound_snd_water_splash;
constexpr double kReflectionShader = 7;  // the water reflection shader ("Time", "Size")
constexpr double kInWater = 1;          // the player's main_state in water
constexpr double kCheckEvery = 3;       // steps between splash and bubble checks
constexpr double kDepthForeground = -505, kDepthBack = -45;

const int32_t kPlayer = static_cast<int32_t>(obj::parent_Player);

bool GreaterEq(double a, double b) {
    return !player_character::Less(a, b);
}

bool PlayerExists(CompiledFrame& f) {
    Local out;
    Builtin(f, bi::instance_exists, &out.v, obj::parent_Player);
    return out.Truthy();
}

double CallScript(CompiledFrame& f, CompiledFunction fn) {
    Local out;
    Script(f, fn, &out.v);
    return out.Real();
}

// Settings.VISUAL.ENVIRONMENT.<key>; a settings record without it counts as off.
bool EnvironmentSetting(const SlotRef& key) {
    Local node;
    Global_Get(gv::Settings, node.v);
    const SlotRef* path[] = {&mv::VISUAL, &mv::ENVIRONMENT, &key};
    for (const SlotRef* member : path) {
        QBObjectBase* record = Struct_Of(node.v);
        Local next;
        if (record == nullptr || !Object_GetVar(record, member->id, ARRAY_NO_INDEX, &next.v)) return false;
        node = next;
    }
    return node.Truthy();
}

void ReadSettings(QBObjectBase* me) {
    Local b;
    Member_Set(me, mv::water_texture, SetBool(b, EnvironmentSetting(mv::fancy_water)));
    Member_Set(me, mv::water_reflex, SetBool(b, EnvironmentSetting(mv::water_reflex)));
}

// The player touching the band of the top 4 pixels below the surface line splashes once per
// entry; a falling player is slowed by a quarter.
void PlayerSplash(CompiledFrame& f, QBObjectBase* me) {
    Local found, b;
    const double line = water::SurfaceLine(me);
    Builtin(f, bi::collision_rectangle, &found.v, MemberReal(me, mv::bbox_left), line, MemberReal(me, mv::bbox_right),
            line + 4, obj::parent_Player, false, true);
    if (IsNoone(found.v)) {
        Member_Set(me, mv::can_splash, SetBool(b, true));
        return;
    }
    if (!Truthy(me, mv::can_splash)) return;
    QBObjectBase* player = Instance_Of(f, found.v);
    if (player == nullptr) return;
    const double yspd = MemberReal(player, mv::yspd);
    if (Greater(yspd, 0)) MemberReal_Set(player, mv::yspd, yspd * 0.75);
    Member_Set(me, mv::can_splash, SetBool(b, false));
    water::Splash(f, MemberReal(player, mv::x), water::Scaled(f, water::IRand(f, 15, 25)), water::Scaled(f, 4), 0.55,
                  0.9 + water::Rand(f, -0.05, 0.05));
}

// Bubbles over the part of the pool in view (from the view's left edge and top down), twice
// as many while the player swims; the settings are read again at each burst.
void Bubbles(CompiledFrame& f, QBObjectBase* me) {
    const double count = MemberReal(me, mv::bubble_time) + 1;
    MemberReal_Set(me, mv::bubble_time, count);
    Local timespd;
    Global_Get(gv::TIMESPD, timespd);
    const double wait = player_character::RoomSpeed() * water::Rand(f, 0.45, 0.75) / timespd.Real();
    if (!GreaterEq(count, wait)) return;
    if (MemberReal(me, mv::part_system) == -1) {
        MemberReal_Set(me, mv::bubble_time, 0);
        ReadSettings(me);
        return;
    }
    const double x = MemberReal(me, mv::x), line = water::SurfaceLine(me);
    const double x1 = std::max(x, CallScript(f, qvl_Script_camera_get_x));
    const double x2 = std::min(x + MemberReal(me, mv::image_xscale) * 16, x1 + CallScript(f, qvl_Script_camera_get_width));
    const double y1 = std::max(line + 21, CallScript(f, qvl_Script_camera_get_y));
    const double y2 = line + 21 + (MemberReal(me, mv::image_yscale) - 1) * 16;
    double n = water::IRand(f, 4, 12);
    if (PlayerExists(f)) {
        Local state;
        Target_Get(kPlayer, mv::main_state, state);
        if (player_character::Same(state.Real(), kInWater)) n *= 2;
    }
    Local system, emitters, emitter, types, type;
    Member_Get(me, mv::part_system, system);
    Element_Get(*Member_Get(me, mv::part_emitter, emitters), 2, emitter);
    Element_Get(*Member_Get(me, mv::part_particle, types), 2, type);
    Builtin(f, bi::part_emitter_region, nullptr, system, emitter, x1, x2, y1, y2, 0.0, 0.0);
    Builtin(f, bi::part_emitter_burst, nullptr, system, emitter, type, water::Scaled(f, n));
    MemberReal_Set(me, mv::bubble_time, 0);
    ReadSettings(me);
}

// One ySpeed step toward yTo, the body reaching 16 pixels below the room's bottom; it stops
// (without snapping) within ySpeed of the target. A speed of 0 or less would never arrive or
// would run away, so such a change is dropped with a warning.
void LevelChange(CompiledFrame& f, QBObjectBase* me) {
    const double y = MemberReal(me, mv::y), to = MemberReal(me, mv::yTo), speed = MemberReal(me, mv::ySpeed);
    Local b;
    if (!Greater(speed, 0)) {
        const std::string message =
            "o_Block_Water: a level change with ySpeed " + std::to_string(speed) + " would never arrive; ignored";
        Local text;
        Value_InitString(&text.v, message.c_str());
        Script(f, qvl_Script_log_warning, nullptr, text);
        Member_Set(me, mv::in_move, SetBool(b, false));
        return;
    }
    Local near;
    Script(f, qvl_Script_near, &near.v, y, to, speed);
    if (near.Truthy()) {
        Member_Set(me, mv::in_move, SetBool(b, false));
        return;
    }
    const double next = y - speed * ((y > to) - (y < to));
    MemberReal_Set(me, mv::y, next);
    Local height;
    BuiltinGlobal_Get(mv::room_height, height);
    MemberReal_Set(me, mv::image_yscale, (height.Real() - next) / 16 + 1);
}

}  // namespace

namespace water {

double SurfaceLine(QBObjectBase* pool) {
    return MemberReal(pool, mv::y) + MemberReal(pool, mv::y_off);
}

double Scaled(CompiledFrame& f, double n) {
    Local out;
    Script(f, qvl_Script_particles_set_value, &out.v, n);
    return out.Real();
}
double IRand(CompiledFrame& f, double a, double b) {
    Local out;
    Script(f, qvl_Script_irand, &out.v, a, b);
    return out.Real();
}
double Rand(CompiledFrame& f, double a, double b) {
    Local out;
    Script(f, qvl_Script_rand, &out.v, a, b);
    return out.Real();
}

void Splash(CompiledFrame& f, double px, double droplets, double spray, double gain, double pitch) {
    QBObjectBase* me = f.self;
    const double line = SurfaceLine(me);
    Local system, emitters, types, e0, e1, t0, t1;
    Script(f, qvl_Script_sfx_play, nullptr, kSplashSound, gain, pitch);
    Member_Get(me, mv::part_system, system);
    if (system.Real() == -1) return;
    Member_Get(me, mv::part_emitter, emitters);
    Member_Get(me, mv::part_particle, types);
    Element_Get(emitters, 0, e0);
    Element_Get(emitters, 1, e1);
    Element_Get(types, 0, t0);
    Element_Get(types, 1, t1);
    Builtin(f, bi::part_emitter_region, nullptr, system, e0, px - 12, px + 12, line + 4, line + 6, 0.0, 1.0);
    Builtin(f, bi::part_emitter_burst, nullptr, system, e0, t0, droplets);
    Builtin(f, bi::part_emitter_region, nullptr, system, e1, px - 8, px + 8, line + 5, line + 5, 0.0, 0.0);
    Builtin(f, bi::part_emitter_burst, nullptr, system, e1, t1, spray);
}

}  // namespace water

RValue* qvl_Object_o_Block_Water_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Block_Water_PreCreate_0", self, other, result, argc, args, 0);
    Local b;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    Member_Set(f.self, mv::is_foreground, SetBool(b, false));
    Member_Set(f.self, mv::is_filler, SetBool(b, false));
    MemberReal_Set(f.self, mv::yTo, -1);
    MemberReal_Set(f.self, mv::ySpeed, 0.1);
    Member_Set(f.self, mv::in_move, SetBool(b, false));
    return result;
}

RValue* qvl_Object_o_Block_Water_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Block_Water_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local b, shader(kReflectionShader), handle, timeName("Time"), sizeName("Size"), system, emitters, types;
    const bool foreground = Truthy(me, mv::is_foreground);
    f.line(1);
    MemberReal_Set(me, mv::image_speed, 0);
    MemberReal_Set(me, mv::y, MemberReal(me, mv::ystart) + 2);
    MemberReal_Set(me, mv::depth, foreground ? kDepthForeground : kDepthBack);
    f.line(2);
    Member_Set(me, mv::can_splash, SetBool(b, true));
    Member_Set(me, mv::can_splash_enemy, SetBool(b, true));
    for (const SlotRef* v : {&mv::check_time, &mv::y_time, &mv::bubble_time, &mv::y_off, &mv::wave_t})
        MemberReal_Set(me, *v, 0);
    f.line(3);
    ReadSettings(me);
    f.line(4);
    MemberReal_Set(me, mv::water_surf, -1);
    MemberReal_Set(me, mv::water_tex_surf, -1);
    Builtin(f, bi::event_user, nullptr, 0.0);
    Builtin(f, bi::event_user, nullptr, 1.0);
    f.line(5);
    Builtin(f, bi::shader_get_uniform, &handle.v, shader, timeName);
    Member_Set(me, mv::u_Time_x, handle);
    Builtin(f, bi::shader_get_uniform, &handle.v, shader, sizeName);
    Member_Set(me, mv::u_Size, handle);
    f.line(6);
    // The particle systems are the main controller's; a world without it (a bare test room)
    // gets a pool that splashes and bubbles only in sound.
    Local controller;
    Builtin(f, bi::instance_exists, &controller.v, obj::o_Controller_main);
    if (!controller.Truthy()) {
        MemberReal_Set(me, mv::part_system, -1);
        player_character::SetAlarm(me, 0, 1);
        return result;
    }
    Script(f, qvl_Script_particles_get_system, &system.v, foreground ? -1.0 : 1.0);
    Member_Set(me, mv::part_system, system);
    Local e0, e1, e2;
    Builtin(f, bi::part_emitter_create, &e0.v, system);
    Builtin(f, bi::part_emitter_create, &e1.v, system);
    Builtin(f, bi::part_emitter_create, &e2.v, system);
    NewArray(f, &emitters.v, e0, e1, e2);
    Member_Set(me, mv::part_emitter, emitters);
    Local t0, t1, t2;
    Script(f, qvl_Script_particles_get_particle, &t0.v, 11.0);
    Script(f, qvl_Script_particles_get_particle, &t1.v, 10.0);
    Script(f, qvl_Script_particles_get_particle, &t2.v, 12.0);
    NewArray(f, &types.v, t0, t1, t2);
    Member_Set(me, mv::part_particle, types);
    f.line(7);
    player_character::SetAlarm(me, 0, 1);
    return result;
}

// Alarm 0: drips under the ceiling just above the pool. Columns (but the first and last)
// probe upward 24 to 136 pixels in 16-pixel steps; neighbouring columns whose ceiling is found
// share one drip object, widened a column at a time.
RValue* qvl_Object_o_Block_Water_Alarm_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Block_Water_Alarm_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    if (Truthy(me, mv::is_filler) || Truthy(me, mv::is_foreground)) return result;
    f.line(2);
    QBObjectBase* drip = nullptr;
    double lastColumn = 0, lastHeight = 0;
    const double x = MemberReal(me, mv::x), y = MemberReal(me, mv::y), columns = MemberReal(me, mv::image_xscale);
    f.line(3);
    for (double i = 1; i < columns - 1; i += 1) {
        double left = x + 16 * i;
        for (double j = 24; j <= 144; j += 16) {
            double height = y - 1 - j;
            Local hit;
            Builtin(f, bi::collision_point, &hit.v, left + 8, height, obj::o_Block, true, true);
            if (IsNoone(hit.v)) continue;
            if (drip != nullptr) {
                left = lastColumn + 16;
                height = lastHeight;
                MemberReal_Set(drip, mv::image_xscale, MemberReal(drip, mv::image_xscale) + 1);
            } else {
                Local made;
                Builtin(f, bi::instance_create_depth, &made.v, left, height, kDepthBack, static_cast<double>(game_asset::object_o_env_Waterdrops));
                drip = Instance_Of(f, made.v);
            }
            lastColumn = left;
            lastHeight = height;
            break;
        }
    }
    return result;
}

RValue* qvl_Object_o_Block_Water_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Block_Water_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    const double check = MemberReal(me, mv::check_time) + 1;
    MemberReal_Set(me, mv::check_time, check);
    MemberReal_Set(me, mv::wave_t, MemberReal(me, mv::wave_t) + 0.2);
    f.line(2);
    if (GreaterEq(check, kCheckEvery)) {
        if (!Truthy(me, mv::is_filler) && PlayerExists(f)) PlayerSplash(f, me);
        Bubbles(f, me);
        MemberReal_Set(me, mv::check_time, 0);
    }
    f.line(3);
    const double t = MemberReal(me, mv::y_time) + 1;
    MemberReal_Set(me, mv::y_time, t);
    Local s;
    Builtin(f, bi::dsin, &s.v, t / 2);
    MemberReal_Set(me, mv::y_off, 2 * s.Real());
    f.line(4);
    if (Truthy(me, mv::in_move)) LevelChange(f, me);
    return result;
}

RValue* qvl_Object_o_Block_Water_Destroy_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Block_Water_Destroy_0", self, other, result, argc, args, 0);
    Local system, emitters, e;
    f.line(1);
    Member_Get(f.self, mv::part_system, system);
    if (system.Real() == -1) return result;
    Member_Get(f.self, mv::part_emitter, emitters);
    for (int32_t i = 0; i < 3; ++i)
        Builtin(f, bi::part_emitter_destroy, nullptr, system, *Element_Get(emitters, i, e));
    return result;
}

RValue* qvl_Object_o_Block_Water_CleanUp_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Block_Water_CleanUp_0", self, other, result, argc, args, 0);
    Local surf;
    f.line(1);
    Builtin(f, bi::surface_free, nullptr, *Member_Get(f.self, mv::water_surf, surf));
    Builtin(f, bi::surface_free, nullptr, *Member_Get(f.self, mv::water_tex_surf, surf));
    return result;
}
