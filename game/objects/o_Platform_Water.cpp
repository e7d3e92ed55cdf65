// o_Platform_Water: a platform floating on a water surface. It bobs on a slow wave, dips along
// the "soft" platform curve when the player lands on it, settles back, and keeps a player
// standing on it exactly on its moving top. It replaces the platform's Create, Step and Alarm
// 1, so it cannot be dropped through. It draws itself from the platform tile sheet through the
// tile palette shader, once the room's tile recolouring has handed it its shader settings.
#include <cmath>

#include "game_assets.h"
#include "member_numbers.h"
#include "objects.h"
#include "objects/o_Platform.h"
#include "player_character.h"

using player_character::Greater;
using player_character::IsNoone;
using player_character::Less;
using player_character::Same;
using player_character::Truthy;

namespace {

constexpr double kBobbing = 3, kBounce = 5, kSettling = 12;
constexpr double kCurve = game_asset::curve_ac_platform;
constexpr double kPaletteShader = 19;  // sh_palette, the tile recolouring's shader
constexpr double kDip = 8;           // pixels down at the bounce curve's full value
constexpr int kMaxRiderPixels = 16;  // the most the rider is moved by either loop in one step

double At(RValue& array, int32_t i) {
    Local v;
    Element_Get(array, i, v);
    return v.Real();
}

double Soft(CompiledFrame& f, double t) {
    Local curve, channel, name("soft"), value;
    Builtin(f, bi::animcurve_get, &curve.v, kCurve);
    Builtin(f, bi::animcurve_get_channel, &channel.v, curve, name);
    Builtin(f, bi::animcurve_channel_evaluate, &value.v, channel, t);
    return value.Real();
}

bool Meets(CompiledFrame& f, QBObjectBase* me, double dy, const RValue& rider) {
    Local hit;
    Builtin(f, bi::place_meeting, &hit.v, MemberReal(me, mv::x), MemberReal(me, mv::y) + dy, rider);
    return hit.Truthy();
}

// The new offset from the rest height for this step.
void Float(CompiledFrame& f, QBObjectBase* me) {
    const double state = MemberReal(me, mv::state);
    if (Same(state, kBounce)) {
        const double v = Soft(f, MemberReal(me, mv::t));
        if (!Same(v, 0))
            MemberReal_Set(me, mv::offset_y, -kDip * v);
        else
            MemberReal_Set(me, mv::state, kSettling);
        MemberReal_Set(me, mv::t, MemberReal(me, mv::t) + 0.02);
    } else if (Same(state, kSettling)) {
        Local eased, close;
        Builtin(f, bi::lerp, &eased.v, MemberReal(me, mv::offset_y), 0.0, 0.25);
        Member_Set(me, mv::offset_y, eased);
        Script(f, qvl_Script_near, &close.v, eased, 0.0, 0.05);
        if (close.Truthy()) {
            MemberReal_Set(me, mv::offset_t, 0);
            MemberReal_Set(me, mv::state, kBobbing);
        }
    } else {
        Local wave;
        Builtin(f, bi::dsin, &wave.v, MemberReal(me, mv::offset_t) / 2);
        MemberReal_Set(me, mv::offset_y, wave.Real() * 2);
    }
}

// The rider follows the top down until the platform, raised a pixel, would touch it, then up
// until the platform, lowered a pixel, would not: it ends standing exactly on the top. Each
// loop is bounded, so a rider whose mask never meets the platform's cannot hold the step.
void KeepRider(CompiledFrame& f, QBObjectBase* me, const RValue& found, QBObjectBase* p) {
    for (int i = 0; i < kMaxRiderPixels && !Meets(f, me, -1, found); ++i)
        MemberReal_Set(p, mv::y, MemberReal(p, mv::y) + 1);
    for (int i = 0; i < kMaxRiderPixels && Meets(f, me, 1, found); ++i)
        MemberReal_Set(p, mv::y, std::ceil(MemberReal(p, mv::y) - 1));
}

}  // namespace

// Pre-Create: the presets after the parent's; a room's creation code may override them.
RValue* qvl_Object_o_Platform_Water_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Platform_Water_PreCreate_0", self, other, result, argc, args, 0);
    Local b;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    Member_Set(f.self, mv::create_tile, SetBool(b, false));
    Member_Set(f.self, mv::DRAW_TILE, SetBool(b, false));
    // It carries the player itself: the unsticking check leaves a head inside it alone.
    Member_Set(f.self, mv::stuck_check, SetBool(b, false));
    return result;
}

// Create (in place of the platform's): a rest height spread a little from where it was placed,
// so that neighbouring platforms do not bob in one line; invisible until alarm 1.
RValue* qvl_Object_o_Platform_Water_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Platform_Water_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local spread, no, look;
    f.line(1);
    MemberReal_Set(me, mv::depth, -35);
    f.line(2);
    Script(f, qvl_Script_rand, &spread.v, -1.0, 3.0);
    MemberReal_Set(me, mv::ystart, MemberReal(me, mv::ystart) + spread.Real());
    f.line(3);
    Member_Set(me, mv::create_tile, SetBool(no, false));
    Member_Set(me, mv::stuck_check, no);
    MemberReal_Set(me, mv::state, kBobbing);
    MemberReal_Set(me, mv::offset_y, 0);
    MemberReal_Set(me, mv::offset_t, 0);
    MemberReal_Set(me, mv::t, 0);
    f.line(4);
    NewArray(f, &look.v, 0.0, 0.0);
    Member_Set(me, mv::room_tileset_offset, look);
    Member_Set(me, mv::DRAW, no);
    return result;
}

RValue* qvl_Object_o_Platform_Water_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Platform_Water_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    MemberReal_Set(me, mv::offset_t, MemberReal(me, mv::offset_t) + 1);
    f.line(2);
    Local found;
    const double top = MemberReal(me, mv::bbox_top);
    Builtin(f, bi::collision_rectangle, &found.v, MemberReal(me, mv::bbox_left), top - 2,
            MemberReal(me, mv::bbox_right), top + 2, obj::parent_Player, false, true);
    QBObjectBase* p = IsNoone(found.v) ? nullptr : Instance_Of(f, found.v);
    f.line(3);
    if (p != nullptr && Same(MemberReal(me, mv::state), kBobbing) && Greater(MemberReal(p, mv::yspd), 0) &&
        !Greater(MemberReal(p, mv::y), top + 2)) {
        MemberReal_Set(me, mv::state, kBounce);
        MemberReal_Set(me, mv::t, 0);
    }
    f.line(4);
    Float(f, me);
    f.line(5);
    MemberReal_Set(me, mv::y, MemberReal(me, mv::ystart) + MemberReal(me, mv::offset_y));
    f.line(6);
    if (p != nullptr && !Less(MemberReal(p, mv::yspd), 0) &&
        !Greater(MemberReal(p, mv::bbox_bottom), MemberReal(me, mv::bbox_top) + 3))
        KeepRider(f, me, found.v, p);
    return result;
}

// Alarm 0: the dip is over; settle back to the rest height.
RValue* qvl_Object_o_Platform_Water_Alarm_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Platform_Water_Alarm_0", self, other, result, argc, args, 0);
    f.line(1);
    MemberReal_Set(f.self, mv::state, kSettling);
    return result;
}

// Alarm 1 (armed by the tile recolouring once it has handed over its shader settings): the
// tile look of the room's terrain, and the platform shows.
RValue* qvl_Object_o_Platform_Water_Alarm_1(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Platform_Water_Alarm_1", self, other, result, argc, args, 0);
    Local look, yes;
    f.line(1);
    if (Platform_TileLook(f, look)) Member_Set(f.self, mv::room_tileset_offset, look);
    f.line(2);
    Member_Set(f.self, mv::DRAW, SetBool(yes, true));
    return result;
}

// Draw: the platform's tiles in the recoloured look of the terrain.
RValue* qvl_Object_o_Platform_Water_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Platform_Water_Draw_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    if (!Truthy(me, mv::DRAW)) return result;
    Local sampler, texture, handle, value, look;
    f.line(1);
    Builtin(f, bi::shader_set, nullptr, kPaletteShader);
    Builtin(f, bi::texture_set_stage, nullptr, *Member_Get(me, mv::SAMPLER, sampler), *Member_Get(me, mv::TEX, texture));
    Builtin(f, bi::shader_set_uniform_f, nullptr, *Member_Get(me, mv::u_offset, handle),
            *Member_Get(me, mv::u_normal, value));
    Builtin(f, bi::shader_set_uniform_f_array, nullptr, *Member_Get(me, mv::u_color, handle),
            *Member_Get(me, mv::color, value));
    Builtin(f, bi::shader_set_uniform_f, nullptr, *Member_Get(me, mv::u_blend, handle),
            *Member_Get(me, mv::blend, value));
    f.line(2);
    Member_Get(me, mv::room_tileset_offset, look);
    Platform_DrawTiles(f, At(look.v, 0), At(look.v, 1));
    f.line(3);
    Builtin(f, bi::shader_reset, nullptr);
    return result;
}
