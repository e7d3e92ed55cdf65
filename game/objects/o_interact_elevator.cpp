// o_interact_elevator: a lift hanging on a chain in a shaft. The player stands on its top as on
// a one-way platform; while it rests, "up" or "down" (where the lift may leave that way) locks
// the player and rides it at `spd` pixels a step, rattling, until the lift's top reaches an
// armed stop marker (o_interact_elevator_gizmo). There it halts, bounces along the "soft"
// platform curve by up to `spd` pixels and gives the player back. The marker says which ways
// the lift may leave from there and stays disarmed until the lift has left it.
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
using player_character::SetInt;
using player_character::Truthy;

namespace {

constexpr double kResting = 3, kRiding = 5, kBouncing = 12;
constexpr int64_t kPlayerStanding = 3, kPlayerHit = 12;
constexpr double kUpAction = 3, kDownAction = 4;
constexpr double kCurve = game_asset::curve_ac_platform;
constexpr double kChain = game_asset::sprite_spr_chain_link;
constexpr double kMarker = game_asset::object_o_interact_elevator_gizmo;
constexpr double kStartSound = game_asset::sound_snd_event_start;
constexpr double kRideSoundA = game_asset::sound_snd_squeak_00, kRideSoundB = game_asset::sound_snd_squeak_01;
constexpr double kCabinHeight = 53;  // the chain and the sounds start this far above the origin
constexpr double kChainLink = 16;
constexpr double kHitSpeed = 4;     // a halt at this speed or more knocks the rider down
constexpr int kMaxSnapPasses = 400;  // 40 pixels of 0.1-pixel nudges
// A player at rest stands with its feet anywhere up to a pixel above the top it stands on
// (its floor probe looks a pixel below its feet), and boxes must overlap by half a pixel to
// meet: the bands that look for a rider reach this far above the top.
constexpr double kRiderReach = 2;

double Sign(double v) {
    return (v > 0) - (v < 0);
}

double At(RValue& array, int32_t i) {
    Local v;
    Element_Get(array, i, v);
    return v.Real();
}

bool AtBool(RValue& array, int32_t i) {
    Local v;
    Element_Get(array, i, v);
    return v.Truthy();
}

QBObjectBase* Found(CompiledFrame& f, const RValue& v) {
    return IsNoone(v) ? nullptr : Instance_Of(f, v);
}

bool Pressed(CompiledFrame& f, double action) {
    Local out;
    Script(f, qvl_Script_key_get_pressed, &out.v, action);
    return out.Truthy();
}

void SetCanGo(CompiledFrame& f, QBObjectBase* me, bool up, bool down) {
    Local pair, a, b;
    NewArray(f, &pair.v, SetBool(a, up), SetBool(b, down));
    Member_Set(me, mv::can_go, pair);
}

void PlayAt(CompiledFrame& f, QBObjectBase* me, double sound, double fade, double gain, double pitch) {
    Script(f, qvl_Script_sfx_play_at, nullptr, sound, MemberReal(me, mv::x),
           MemberReal(me, mv::y) - kCabinHeight, 64.0, fade, gain, pitch);
}

// The "soft" channel of the platform curve at position t.
double Soft(CompiledFrame& f, double t) {
    Local curve, channel, name("soft"), value;
    Builtin(f, bi::animcurve_get, &curve.v, kCurve);
    Builtin(f, bi::animcurve_get_channel, &channel.v, curve, name);
    Builtin(f, bi::animcurve_channel_evaluate, &value.v, channel, t);
    return value.Real();
}

// A player standing still on the top, 9 pixels in from either end, pressing exactly one
// direction the lift may leave in: locked and carried.
void Rest(CompiledFrame& f, QBObjectBase* me) {
    f.line(1);
    const bool up = Pressed(f, kUpAction), down = Pressed(f, kDownAction);
    f.line(2);
    Local ways;
    Member_Get(me, mv::can_go, ways);
    const bool mayUp = AtBool(ways.v, 0), mayDown = AtBool(ways.v, 1);
    if (!mayUp && !mayDown) return;
    f.line(3);
    Local found;
    const double top = MemberReal(me, mv::bbox_top);
    Builtin(f, bi::collision_rectangle, &found.v, MemberReal(me, mv::bbox_left) + 9, top - kRiderReach,
            MemberReal(me, mv::bbox_right) - 9, top + 1, obj::parent_Player, false, false);
    f.line(4);
    const bool u = up && mayUp, d = down && mayDown;
    QBObjectBase* p = Found(f, found.v);
    if (u == d || p == nullptr || Greater(MemberReal(p, mv::bbox_bottom), top) ||
        !Same(std::fabs(MemberReal(p, mv::yspd)), 0))
        return;
    MemberReal_Set(p, mv::xspd, 0);
    SetInt(p, mv::state, kPlayerStanding);
    Script(f, qvl_Script_player_set_can_move, nullptr, false);
    Local b;
    MemberReal_Set(me, mv::state, kRiding);
    Member_Set(me, mv::go_up, SetBool(b, u));
    MemberReal_Set(me, mv::image_index, 1);
    PlayAt(f, me, kStartSound, 400, 0.95, 0.85);
}

// The lift halts where it stands: the bounce is measured from here, and the stop's ways
// replace the lift's.
void Halt(CompiledFrame& f, QBObjectBase* me, QBObjectBase* rider, bool up, bool down) {
    Local stop;
    MemberReal_Set(me, mv::state, kBouncing);
    NewArray(f, &stop.v, MemberReal(me, mv::x), MemberReal(me, mv::y));
    Member_Set(me, mv::last_stop, stop);
    SetCanGo(f, me, up, down);
    if (!Less(MemberReal(me, mv::spd), kHitSpeed) && rider != nullptr &&
        !Same(MemberReal(rider, mv::state), kPlayerHit))
        SetInt(rider, mv::state, kPlayerHit);
    PlayAt(f, me, kStartSound, 432, 0.95, 0.8);
}

// Past the room's edge with no marker to stop it, a lift would carry a locked player out of
// the room: it is set back on the edge and halts there, free to leave either way.
bool HaltAtRoomEdge(CompiledFrame& f, QBObjectBase* me, QBObjectBase* rider, bool goingUp) {
    Local height;
    BuiltinGlobal_Get(mv::room_height, height);
    const double over = goingUp ? -MemberReal(me, mv::bbox_top) : MemberReal(me, mv::bbox_bottom) - height.Real();
    if (Less(over, 0)) return false;
    const double back = goingUp ? over : -over;
    MemberReal_Set(me, mv::y, MemberReal(me, mv::y) + back);
    if (rider != nullptr) MemberReal_Set(rider, mv::y, MemberReal(rider, mv::y) + back);
    Local text;
    Value_SetString(&text.v, goingUp ? "o_interact_elevator: no stop marker before the room's top; the lift halts there."
                                     : "o_interact_elevator: no stop marker before the room's bottom; the lift halts there.");
    Script(f, qvl_Script_log_warning, nullptr, text);
    Halt(f, me, rider, true, true);
    return true;
}

void Ride(CompiledFrame& f, QBObjectBase* me) {
    f.line(1);
    const double sounded = MemberReal(me, mv::varcheck_sound_t) + 1;
    MemberReal_Set(me, mv::varcheck_sound_t, sounded);
    f.line(2);
    const bool goingUp = Truthy(me, mv::go_up);
    const double dy = MemberReal(me, mv::spd) * (goingUp ? -1 : 1);
    MemberReal_Set(me, mv::y, MemberReal(me, mv::y) + dy);
    f.line(3);
    Local found;
    Builtin(f, bi::collision_rectangle, &found.v, MemberReal(me, mv::bbox_left),
            MemberReal(me, mv::bbox_top) - kRiderReach - std::fabs(dy), MemberReal(me, mv::bbox_right),
            MemberReal(me, mv::bbox_top) + 1, obj::parent_Player, true, true);
    QBObjectBase* p = Found(f, found.v);
    if (p != nullptr) MemberReal_Set(p, mv::y, MemberReal(p, mv::y) + dy);
    f.line(4);
    Local marked;
    const double top = MemberReal(me, mv::bbox_top);
    Builtin(f, bi::collision_rectangle, &marked.v, MemberReal(me, mv::bbox_left), top - 1,
            MemberReal(me, mv::bbox_right), top + 1, kMarker, false, false);
    QBObjectBase* m = Found(f, marked.v);
    if (m != nullptr && Truthy(m, mv::active)) {
        Local no;
        Member_Set(m, mv::active, SetBool(no, false));
        Halt(f, me, p, Truthy(m, mv::go_up), Truthy(m, mv::go_down));
    } else {
        HaltAtRoomEdge(f, me, p, goingUp);
    }
    f.line(5);
    if (Less(sounded, 3)) return;
    Local sound;
    Builtin(f, bi::choose, &sound.v, kRideSoundA, kRideSoundB);
    PlayAt(f, me, sound.Real(), 432, 0.85, goingUp ? 0.5 : 1.5);
    MemberReal_Set(me, mv::varcheck_sound_t, 0);
}

// The rider is nudged by tenths of a pixel onto the lift's top. A box at a fractional
// position never lines up exactly, so the nudging also ends once the feet are within a nudge
// of the top (more passes would only rock them about it), and never runs past the cap.
void SnapOntoTop(QBObjectBase* me, QBObjectBase* p) {
    const double top = MemberReal(me, mv::bbox_top);
    for (int pass = 0; pass < kMaxSnapPasses; ++pass) {
        const double feet = MemberReal(p, mv::bbox_bottom);
        if (Same(feet, top) || std::fabs(top - feet) < 0.1) break;
        MemberReal_Set(p, mv::y, MemberReal(p, mv::y) + Sign(top - feet) * 0.1);
    }
    MemberReal_Set(p, mv::y, std::floor(MemberReal(p, mv::y)));
}

void Bounce(CompiledFrame& f, QBObjectBase* me) {
    f.line(1);
    const double v = Soft(f, MemberReal(me, mv::recoil_t));
    f.line(2);
    if (!Same(v, 0)) {
        Local stop;
        Member_Get(me, mv::last_stop, stop);
        const double spd = MemberReal(me, mv::spd);
        MemberReal_Set(me, mv::y, At(stop.v, 1) + spd * v);
        Local found;
        Builtin(f, bi::collision_rectangle, &found.v, MemberReal(me, mv::bbox_left),
                MemberReal(me, mv::bbox_top) - 1 - spd, MemberReal(me, mv::bbox_right),
                MemberReal(me, mv::bbox_top) + 1, obj::parent_Player, true, true);
        if (QBObjectBase* p = Found(f, found.v)) SnapOntoTop(me, p);
    } else {
        f.line(3);
        MemberReal_Set(me, mv::state, kResting);
        MemberReal_Set(me, mv::recoil_t, 0);
        MemberReal_Set(me, mv::image_index, 0);
        Script(f, qvl_Script_player_set_can_move, nullptr, true);
        MemberReal_Set(me, mv::y, std::round(MemberReal(me, mv::y)));
    }
    f.line(4);
    MemberReal_Set(me, mv::recoil_t, MemberReal(me, mv::recoil_t) + 0.02);
}

}  // namespace

// Pre-Create: the presets after the platform family's; a room's creation code may override them.
RValue* qvl_Object_o_interact_elevator_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_interact_elevator_PreCreate_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local no;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    MemberReal_Set(me, mv::elevator_id, -1);
    MemberReal_Set(me, mv::spd, 0);
    Member_Set(me, mv::can_go_up, SetBool(no, false));
    Member_Set(me, mv::can_go_down, no);
    MemberReal_Set(me, mv::chain_top_y, -16);
    return result;
}

// Create (none of the platform's): at rest where placed, free to leave the ways its presets
// allow. It carries the player itself, so the floors' unsticking leaves a rider alone.
RValue* qvl_Object_o_interact_elevator_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_interact_elevator_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local no, stop;
    f.line(1);
    MemberReal_Set(me, mv::depth, -45);
    MemberReal_Set(me, mv::image_speed, 0);
    MemberReal_Set(me, mv::image_index, 0);
    f.line(2);
    Member_Set(me, mv::create_tile, SetBool(no, false));
    Member_Set(me, mv::stuck_check, no);
    f.line(3);
    NewArray(f, &stop.v, MemberReal(me, mv::xstart), MemberReal(me, mv::ystart));
    Member_Set(me, mv::last_stop, stop);
    MemberReal_Set(me, mv::state, kResting);
    MemberReal_Set(me, mv::recoil_t, 0);
    f.line(4);
    SetCanGo(f, me, Truthy(me, mv::can_go_up), Truthy(me, mv::can_go_down));
    MemberReal_Set(me, mv::varcheck_sound_t, 0);
    return result;
}

RValue* qvl_Object_o_interact_elevator_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_interact_elevator_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    const double state = MemberReal(me, mv::state);
    if (Same(state, kRiding)) {
        Ride(f, me);
    } else if (Same(state, kBouncing)) {
        Bounce(f, me);
    } else {
        Rest(f, me);
    }
    return result;
}

// Draw: the chain from the cabin's roof up to `chain_top_y`, then the lift over it.
RValue* qvl_Object_o_interact_elevator_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_interact_elevator_Draw_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    const double x = MemberReal(me, mv::x), top = MemberReal(me, mv::chain_top_y);
    for (double c = MemberReal(me, mv::y) - kCabinHeight; !Less(c, top); c -= kChainLink)
        Builtin(f, bi::draw_sprite, nullptr, kChain, 0.0, x, c);
    f.line(2);
    Builtin(f, bi::draw_self, nullptr);
    return result;
}

// The stop marker's presets: armed, no way out until the room's code opens one.
RValue* qvl_Object_o_interact_elevator_gizmo_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_interact_elevator_gizmo_PreCreate_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local b;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    Member_Set(me, mv::go_up, SetBool(b, false));
    Member_Set(me, mv::go_down, b);
    Member_Set(me, mv::active, SetBool(b, true));
    return result;
}

RValue* qvl_Object_o_interact_elevator_gizmo_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_interact_elevator_gizmo_Create_0", self, other, result, argc, args, 0);
    f.line(1);
    MemberReal_Set(f.self, mv::image_speed, 0);
    MemberReal_Set(f.self, mv::active_check_t, 0);
    return result;
}

RValue* qvl_Object_o_interact_elevator_gizmo_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_interact_elevator_gizmo_Step_0", self, other, result, argc, args, 0);
    return Platform_ReArmMarker(f, result, obj::o_interact_elevator);
}
