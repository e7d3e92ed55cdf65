// o_haz_deepwater: deep water over a pit. Sinking into it costs a tenth of the total health
// and puts the player back at its last safe position (the player's hazard contact does that
// from ATK and MOVE_BACK); the water itself splashes when the player falls through its
// surface, mirrors the scene above it and draws a bobbing, tinted body with a bright line.
#include <cmath>

#include "game_assets.h"
#include "member_numbers.h"
#include "objects.h"
#include "objects/o_Block_Water.h"
#include "player_character.h"

using player_character::Greater;
using player_character::IsNoone;
using player_character::Truthy;

namespace {

// Sets the surface as the drawing target; false when it cannot be targeted (no graphics
// device), when there is nothing to draw into and no target to reset.
bool Target(CompiledFrame& f, const RValue& surface) {
    Local ok;
    Builtin(f, bi::surface_set_target, &ok.v, surface);
    return ok.Truthy();
}

constexpr double kSplashSound = game_asset::sound_snd_water_splash;
constexpr double kWhite = 16777215, kTeal = 8421376, kBlue = 16711680;

double Dsin(CompiledFrame& f, double degrees) {
    Local out;
    Builtin(f, bi::dsin, &out.v, degrees);
    return out.Real();
}

// The drawn surface lies 4 + 4 x dsin(t / 2) below y.
double DrawOffset(CompiledFrame& f) {
    return 4 + 4 * Dsin(f, MemberReal(f.self, mv::t) / 2);
}

double Round(CompiledFrame& f, double v) {
    Local out;
    Builtin(f, bi::round, &out.v, v);
    return out.Real();
}

void Burst(CompiledFrame& f, int32_t slot, double x1, double x2, double y1, double y2, double distribution,
           double count) {
    Local system, emitters, types, e, t;
    Member_Get(f.self, mv::part_system, system);
    Element_Get(*Member_Get(f.self, mv::part_emitter, emitters), slot, e);
    Element_Get(*Member_Get(f.self, mv::part_particle, types), slot, t);
    Builtin(f, bi::part_emitter_region, nullptr, system, e, x1, x2, y1, y2, 0.0, distribution);
    Builtin(f, bi::part_emitter_burst, nullptr, system, e, t, count);
}

}  // namespace

RValue* qvl_Object_o_haz_deepwater_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_haz_deepwater_PreCreate_0", self, other, result, argc, args, 0);
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    MemberReal_Set(f.self, mv::ATK, 0.1);
    return result;
}

RValue* qvl_Object_o_haz_deepwater_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_haz_deepwater_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local b, system, e0, e1, t0, t1, pair;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    MemberReal_Set(me, mv::image_speed, 0);
    MemberReal_Set(me, mv::image_index, 1);
    MemberReal_Set(me, mv::depth, -500);
    f.line(3);
    Member_Set(me, mv::can_splash, SetBool(b, true));
    MemberReal_Set(me, mv::water_surf, -1);
    MemberReal_Set(me, mv::t, 0);
    f.line(4);
    Script(f, qvl_Script_particles_get_system, &system.v, 2.0);
    Member_Set(me, mv::part_system, system);
    Builtin(f, bi::part_emitter_create, &e0.v, system);
    Builtin(f, bi::part_emitter_create, &e1.v, system);
    NewArray(f, &pair.v, e0, e1);
    Member_Set(me, mv::part_emitter, pair);
    Script(f, qvl_Script_particles_get_particle, &t0.v, 11.0);
    Script(f, qvl_Script_particles_get_particle, &t1.v, 10.0);
    NewArray(f, &pair.v, t0, t1);
    Member_Set(me, mv::part_particle, pair);
    return result;
}

// Step: a player crossing the test line 3 pixels above the bobbing offset while falling plays
// the splash sound on every such step and bursts the droplets and spray once per fall.
RValue* qvl_Object_o_haz_deepwater_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_haz_deepwater_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local found, b;
    f.line(1);
    const double t = MemberReal(me, mv::t) + 1;
    MemberReal_Set(me, mv::t, t);
    f.line(2);
    const double w = 4 * Dsin(f, t / 2), x = MemberReal(me, mv::x), y = MemberReal(me, mv::y);
    f.line(3);
    Builtin(f, bi::collision_line, &found.v, x, y + w - 3, x + MemberReal(me, mv::sprite_width), y + w - 3,
            obj::parent_Player, false, true);
    f.line(4);
    if (IsNoone(found.v)) {
        Member_Set(me, mv::can_splash, SetBool(b, true));
        return result;
    }
    QBObjectBase* p = Instance_Of(f, found.v);
    f.line(5);
    if (p == nullptr || !Greater(MemberReal(p, mv::yspd), 0)) return result;
    Script(f, qvl_Script_sfx_play, nullptr, kSplashSound, 0.55, 0.9 + water::Rand(f, -0.05, 0.05));
    if (!Truthy(me, mv::can_splash)) return result;
    const double px = MemberReal(p, mv::x);
    Burst(f, 0, px - 12, px + 12, y + w + 4, y + w + 6, 1, water::Scaled(f, water::IRand(f, 15, 25)));
    Burst(f, 1, px - 8, px + 8, y + w + 5, y + w + 5, 0, water::Scaled(f, 4));
    Member_Set(me, mv::can_splash, SetBool(b, false));
    return result;
}

// User Event 0: the band of this frame's scene, as big as the water, right above its drawn
// surface line, copied into the reflection surface (made again when lost).
RValue* qvl_Object_o_haz_deepwater_Other_10(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_haz_deepwater_Other_10", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local surf, exists, app, cx, cy;
    const double w = MemberReal(me, mv::sprite_width), h = MemberReal(me, mv::sprite_height);
    f.line(1);
    Builtin(f, bi::surface_exists, &exists.v, *Member_Get(me, mv::water_surf, surf));
    if (!exists.Truthy()) {
        Builtin(f, bi::surface_create, &surf.v, w, h);
        Member_Set(me, mv::water_surf, surf);
        // Without a graphics device no surface can be made: there is nothing to copy into.
        Builtin(f, bi::surface_exists, &exists.v, surf);
        if (!exists.Truthy()) return result;
    }
    f.line(2);
    const double d = DrawOffset(f);
    f.line(3);
    if (!Target(f, surf)) return result;
    Builtin(f, bi::draw_clear_alpha, nullptr, kWhite, 0.0);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    f.line(4);
    Script(f, qvl_Script_camera_get_x, &cx.v);
    Script(f, qvl_Script_camera_get_y, &cy.v);
    BuiltinGlobal_Get(mv::application_surface, app);
    Builtin(f, bi::draw_surface_part, nullptr, app, MemberReal(me, mv::x) - cx.Real(),
            MemberReal(me, mv::y) - cy.Real() - h + d, w, h, 0.0, 0.0);
    f.line(5);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    Builtin(f, bi::surface_reset_target, nullptr);
    return result;
}

RValue* qvl_Object_o_haz_deepwater_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_haz_deepwater_Draw_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local surf;
    const double x = MemberReal(me, mv::x), y = MemberReal(me, mv::y);
    const double w = MemberReal(me, mv::sprite_width), h = MemberReal(me, mv::sprite_height);
    f.line(1);
    const double d = DrawOffset(f);
    f.line(2);
    Builtin(f, bi::event_user, nullptr, 0.0);
    f.line(3);
    Local exists;
    Builtin(f, bi::surface_exists, &exists.v, *Member_Get(me, mv::water_surf, surf));
    if (exists.Truthy())
        Builtin(f, bi::draw_surface_ext, nullptr, surf, x, Round(f, y + h + d), 1.0, -1.0, 0.0, kWhite, 1.0);
    f.line(4);
    Builtin(f, bi::draw_set_alpha, nullptr, 0.24 + 0.08 * Dsin(f, MemberReal(me, mv::t)));
    f.line(5);
    const double top = Round(f, y + d);
    Builtin(f, bi::draw_rectangle_colour, nullptr, x, top, x + w, Round(f, y + h + d), kTeal, kTeal, kBlue, kBlue, false);
    f.line(6);
    Builtin(f, bi::draw_set_colour, nullptr, kWhite);
    f.line(7);
    Builtin(f, bi::draw_line, nullptr, x, top, x + w, top);
    return result;
}

RValue* qvl_Object_o_haz_deepwater_CleanUp_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_haz_deepwater_CleanUp_0", self, other, result, argc, args, 0);
    Local surf;
    f.line(1);
    Builtin(f, bi::surface_free, nullptr, *Member_Get(f.self, mv::water_surf, surf));
    return result;
}
