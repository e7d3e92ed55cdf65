// o_Platform_Moving: a one-way platform that travels in a straight line, stops with a springy
// recoil at an armed stop marker, pauses and travels back; it carries the player standing on
// it and lets the player fall through rather than press it into a solid block. It may wait
// for a rider before its first move, and draws itself from the platform tile sheet in the
// look of the room's terrain (so the autotiler paints nothing for it).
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

constexpr double kTravel = 5, kRecoil = 12, kPause = 3, kWaitRider = 23;
constexpr double kOffMask = game_asset::sprite_spr_mask_off;
constexpr double kTiles = game_asset::sprite_spr_platform_tiles;
constexpr double kCurve = game_asset::curve_ac_platform;
constexpr double kRecoilSpan = 4;  // pixels past the stop at the curve's full value
// A player at rest stands with its feet anywhere up to a pixel above the top it stands on
// (its floor probe looks a pixel below its feet), and boxes must overlap by half a pixel to
// meet: the bands that look for a rider reach this far above the top, or a rider resting in
// the upper half of that pixel would be left behind.
constexpr double kRiderReach = 2;

const int32_t kController = static_cast<int32_t>(obj::o_Controller_main);

double Sign(double v) {
    return (v > 0) - (v < 0);
}

double At(RValue& array, int32_t i) {
    Local v;
    Element_Get(array, i, v);
    return v.Real();
}

// The instance a collision query found, or null.
QBObjectBase* Found(CompiledFrame& f, const RValue& v) {
    return IsNoone(v) ? nullptr : Instance_Of(f, v);
}

// The "hard" channel of the platform curve at position t.
double Hard(CompiledFrame& f, double t) {
    Local curve, channel, name("hard"), value;
    Builtin(f, bi::animcurve_get, &curve.v, kCurve);
    Builtin(f, bi::animcurve_get_channel, &channel.v, curve, name);
    Builtin(f, bi::animcurve_channel_evaluate, &value.v, channel, t);
    return value.Real();
}

void StartMoving(QBObjectBase* me) {
    MemberReal_Set(me, mv::state, kTravel);
    MemberReal_Set(me, mv::xspd, MemberReal(me, mv::xspd_max));
    MemberReal_Set(me, mv::yspd, MemberReal(me, mv::yspd_max));
    MemberReal_Set(me, mv::wait_t, 0);
}

// The rider moves with the platform, unless that move would press it into a solid block: then
// the platform lets it fall through (mask off, restored by alarm 1 once it has left).
void Carry(CompiledFrame& f, QBObjectBase* me, double xspd, double yspd) {
    Local found, wall;
    const double reach = std::fabs(std::ceil(2 * yspd));
    Builtin(f, bi::collision_rectangle, &found.v, MemberReal(me, mv::bbox_left), MemberReal(me, mv::bbox_top) - kRiderReach - reach,
            MemberReal(me, mv::bbox_right), MemberReal(me, mv::bbox_top) + 1, obj::parent_Player, true, true);
    QBObjectBase* p = Found(f, found.v);
    if (p == nullptr) return;
    Builtin(f, bi::collision_rectangle, &wall.v, MemberReal(p, mv::bbox_left) + xspd,
            MemberReal(p, mv::bbox_top) - 1 + yspd, MemberReal(p, mv::bbox_right) + xspd,
            MemberReal(p, mv::bbox_bottom) + yspd, obj::o_Block, true, true);
    if (!IsNoone(wall.v)) {
        MemberReal_Set(me, mv::mask_index, kOffMask);
        player_character::SetAlarm(me, 1, 6);
        return;
    }
    MemberReal_Set(p, mv::y, MemberReal(p, mv::y) + yspd);
    if (!Greater(MemberReal(p, mv::bbox_bottom), MemberReal(me, mv::bbox_top)))
        MemberReal_Set(p, mv::x, MemberReal(p, mv::x) + xspd);
}

void Travel(CompiledFrame& f, QBObjectBase* me) {
    const double xspd = MemberReal(me, mv::xspd), yspd = MemberReal(me, mv::yspd);
    f.line(1);
    MemberReal_Set(me, mv::x, MemberReal(me, mv::x) + xspd);
    MemberReal_Set(me, mv::y, MemberReal(me, mv::y) + yspd);
    f.line(2);
    const double x = MemberReal(me, mv::x), y = MemberReal(me, mv::y);
    Local found, b, stop;
    Builtin(f, bi::collision_point, &found.v, x + 8 * MemberReal(me, mv::image_xscale), y,
            static_cast<double>(game_asset::object_o_Platform_Moving_Gizmos), false, true);
    if (QBObjectBase* m = Found(f, found.v); m != nullptr && Truthy(m, mv::active)) {
        MemberReal_Set(me, mv::state, kRecoil);
        NewArray(f, &stop.v, x, y);
        Member_Set(me, mv::last_stop, stop);
        Member_Set(m, mv::active, SetBool(b, false));
    }
    f.line(3);
    Carry(f, me, xspd, yspd);
}

// The swing about the stop point along the direction of travel; the curve reaching 0 ends it.
void Recoil(CompiledFrame& f, QBObjectBase* me) {
    const double t = MemberReal(me, mv::recoil_t);
    f.line(1);
    const double v = Hard(f, t);
    f.line(2);
    if (!Same(v, 0)) {
        Local stop;
        Member_Get(me, mv::last_stop, stop);
        const double xmax = MemberReal(me, mv::xspd_max), ymax = MemberReal(me, mv::yspd_max);
        if (Greater(std::fabs(xmax), 0))
            MemberReal_Set(me, mv::x, At(stop, 0) + Sign(xmax) * kRecoilSpan * v);
        if (Greater(std::fabs(ymax), 0))
            MemberReal_Set(me, mv::y, At(stop, 1) + Sign(ymax) * kRecoilSpan * v);
    } else {
        f.line(3);
        MemberReal_Set(me, mv::state, kPause);
        MemberReal_Set(me, mv::recoil_t, 0);
    }
    f.line(4);
    MemberReal_Set(me, mv::recoil_t, MemberReal(me, mv::recoil_t) + 0.02);
}

// Waiting for a rider: the player's feet must stay on its top for a third of a second.
void WaitRider(CompiledFrame& f, QBObjectBase* me) {
    Local found;
    f.line(1);
    Builtin(f, bi::collision_rectangle, &found.v, MemberReal(me, mv::bbox_left), MemberReal(me, mv::bbox_top) - kRiderReach,
            MemberReal(me, mv::bbox_right), MemberReal(me, mv::bbox_top), obj::parent_Player, false, false);
    QBObjectBase* p = Found(f, found.v);
    if (p == nullptr) {
        f.line(2);
        MemberReal_Set(me, mv::wait_t, 0);
        return;
    }
    if (Greater(MemberReal(p, mv::bbox_bottom), MemberReal(me, mv::bbox_top))) return;
    f.line(3);
    const double waited = MemberReal(me, mv::wait_t) + 1;
    MemberReal_Set(me, mv::wait_t, waited);
    if (!Less(waited, player_character::RoomSpeed() * 0.33)) StartMoving(me);
}

void Pause(QBObjectBase* me) {
    const double waited = MemberReal(me, mv::wait_t) + 1;
    MemberReal_Set(me, mv::wait_t, waited);
    if (Less(waited, player_character::RoomSpeed() * 0.75)) return;
    MemberReal_Set(me, mv::xspd_max, -MemberReal(me, mv::xspd_max));
    MemberReal_Set(me, mv::yspd_max, -MemberReal(me, mv::yspd_max));
    StartMoving(me);
}

}  // namespace

// Pre-Create: the presets after the parent's; a room's creation code may override them.
RValue* qvl_Object_o_Platform_Moving_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Platform_Moving_PreCreate_0", self, other, result, argc, args, 0);
    Local b;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    MemberReal_Set(f.self, mv::xspd_max, 0);
    MemberReal_Set(f.self, mv::yspd_max, 0);
    Member_Set(f.self, mv::start_on_ride, SetBool(b, false));
    Member_Set(f.self, mv::create_tile, SetBool(b, false));
    Member_Set(f.self, mv::DRAW_TILE, SetBool(b, false));
    return result;
}

// Create (in place of the platform's): it carries the player itself, so the unsticking check
// leaves a head inside it alone.
RValue* qvl_Object_o_Platform_Moving_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Platform_Moving_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local b, pair;
    f.line(1);
    MemberReal_Set(me, mv::depth, -40);
    Member_Set(me, mv::stuck_check, SetBool(b, false));
    MemberReal_Set(me, mv::image_speed, 0);
    f.line(2);
    MemberReal_Set(me, mv::state, Truthy(me, mv::start_on_ride) ? kWaitRider : kTravel);
    MemberReal_Set(me, mv::xspd, MemberReal(me, mv::xspd_max));
    MemberReal_Set(me, mv::yspd, MemberReal(me, mv::yspd_max));
    MemberReal_Set(me, mv::wait_t, 0);
    MemberReal_Set(me, mv::recoil_t, 0);
    f.line(3);
    NewArray(f, &pair.v, MemberReal(me, mv::xstart), MemberReal(me, mv::ystart));
    Member_Set(me, mv::last_stop, pair);
    NewArray(f, &pair.v, -1.0, -1.0);
    Member_Set(me, mv::room_tileset_offset, pair);
    f.line(4);
    player_character::SetAlarm(me, 0, 1);
    return result;
}

// Alarm 0: the tile look of the room's terrain, [column 0 or 4, row].
RValue* qvl_Object_o_Platform_Moving_Alarm_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Platform_Moving_Alarm_0", self, other, result, argc, args, 0);
    Local pair;
    f.line(1);
    if (Platform_TileLook(f, pair)) Member_Set(f.self, mv::room_tileset_offset, pair);
    return result;
}

RValue* qvl_Object_o_Platform_Moving_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Platform_Moving_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    const double state = MemberReal(me, mv::state);
    if (state == kTravel) {
        Travel(f, me);
    } else if (state == kRecoil) {
        Recoil(f, me);
    } else if (state == kWaitRider) {
        WaitRider(f, me);
    } else {
        Pause(me);
    }
    return result;
}

// Draw: one cell for a single tile, else a left end, middles and a right end; nothing until
// alarm 0 has chosen the look.
RValue* qvl_Object_o_Platform_Moving_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Platform_Moving_Draw_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local pair;
    f.line(1);
    Member_Get(me, mv::room_tileset_offset, pair);
    const double c = At(pair, 0);
    if (Same(c, -1)) return result;
    f.line(2);
    Platform_DrawTiles(f, c, At(pair, 1));
    return result;
}

bool Platform_TileLook(CompiledFrame& f, Local& out) {
    Local state, layers, tilemaps, tileset;
    Target_Get(kController, mv::room_autotile, state.v);
    QBObjectBase* autotile = Struct_Of(state.v);
    if (autotile == nullptr) return false;
    Member_Get(autotile, mv::layers, layers.v);
    Member_Get(Struct_Of(layers.v), mv::tilemap, tilemaps.v);
    Element_Get(tilemaps.v, 0, tileset.v);
    Script(f, qvl_Script_autotile_layer_get_tilemap_sprite, &out.v, tileset);
    return true;
}

void Platform_DrawTiles(CompiledFrame& f, double c, double r) {
    QBObjectBase* me = f.self;
    const double x = MemberReal(me, mv::x), y = MemberReal(me, mv::y), scale = MemberReal(me, mv::image_xscale);
    if (Same(scale, 1)) {
        Builtin(f, bi::draw_sprite_part, nullptr, kTiles, 0.0, c * 16, r * 16, 16.0, 16.0, x, y);
        return;
    }
    const double n = std::fabs(scale);
    for (double i = 0; i < n; i += 1) {
        const double column = i == 0 ? c + 1 : (Same(i, scale - 1) ? c + 3 : c + 2);
        Builtin(f, bi::draw_sprite_part, nullptr, kTiles, 0.0, column * 16, r * 16, 16.0, 16.0, x + 16 * i, y);
    }
}

RValue* qvl_Object_o_Platform_Moving_Gizmos_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Platform_Moving_Gizmos_Create_0", self, other, result, argc, args, 0);
    Local b;
    f.line(1);
    MemberReal_Set(f.self, mv::image_speed, 0);
    Member_Set(f.self, mv::active, SetBool(b, true));
    MemberReal_Set(f.self, mv::active_check_t, 0);
    return result;
}

RValue* qvl_Object_o_Platform_Moving_Gizmos_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Platform_Moving_Gizmos_Step_0", self, other, result, argc, args, 0);
    return Platform_ReArmMarker(f, result, static_cast<double>(game_asset::object_o_Platform_Moving));
}
