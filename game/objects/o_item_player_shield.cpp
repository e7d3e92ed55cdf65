// o_item_player_shield: the shield the player raises in front of itself. It fades in while its
// raise animation plays (27), stays up while "attack" is held and the player may attack,
// tested every quarter second (3), then plays back and fades out (28); a player pushed back
// while it is up knocks it away, flying and fading (22). It goes with its player.
#include <cmath>

#include "player_character.h"
#include "qvl.h"

namespace {

constexpr int64_t kRaised = 3, kKnockedAway = 22, kRaising = 27, kLowering = 28;
constexpr double kPushedBack = 19;
constexpr double kAttackInput = 5;
constexpr double kMagenta = 16711935;
constexpr double kEpsilon = 0.00001;
// The sheet of shield pictures and the size of one picture.
constexpr double kShieldSheet = 137;
constexpr double kCell = 16;

using player_character::Real;
using player_character::SetInt;
using player_character::SetReal;
bool Is(double a, double b) { return std::abs(a - b) <= kEpsilon; }

double QuarterSecond() {
    Local v;
    BuiltinGlobal_Get(mv::room_speed, v);
    return v.Real() / 4;
}

void SetBox(CompiledFrame& f, double l, double t, double r, double b) {
    Local box;
    NewArray(f, &box.v, l, t, r, b, kMagenta);
    Member_Set(f.self, mv::hitbox, box);
}
// The raised box: 12 by 16, centred 8 pixels in front of the shield.
void RaisedBox(CompiledFrame& f) {
    const double bx = Real(f.self, mv::x) + 8 * Real(f.self, mv::image_xscale), y = Real(f.self, mv::y);
    SetBox(f, bx - 6, y - 8, bx + 6, y + 8);
}
void ClearedBox(CompiledFrame& f) { SetBox(f, -1, -1, -1, -1); }

void Remove(CompiledFrame& f) {
    Local undefined;
    Script(f, qvl_Script_del, nullptr, undefined, undefined);
}

void Raising(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    SetReal(me, mv::image_alpha, Real(me, mv::image_alpha) + 0.05);
    const double next = Real(me, mv::image_index) + 0.33;
    if (next < 3 - kEpsilon) {
        SetReal(me, mv::image_index, next);
        return;
    }
    RaisedBox(f);
    if (Real(me, mv::image_alpha) >= 1 - kEpsilon) SetInt(me, mv::state, kRaised);
}

void Raised(CompiledFrame& f, QBObjectBase* player) {
    QBObjectBase* me = f.self;
    RaisedBox(f);
    if (Real(me, mv::varcheck_t) <= kEpsilon) {
        Local held, can;
        Script(f, qvl_Script_key_get_hold, &held.v, kAttackInput);
        const bool keep = held.Truthy() && Member_Get(player, mv::can_atk, can)->kind != VALUE_UNSET && can.Truthy();
        if (!keep) SetInt(me, mv::state, kLowering);
        SetReal(me, mv::varcheck_t, QuarterSecond());
    }
    if (!Is(Real(player, mv::state), kPushedBack)) return;
    Local r;
    SetInt(me, mv::state, kKnockedAway);
    Script(f, qvl_Script_rand, &r.v, 1.0, 1.5);
    SetReal(me, mv::xspd, Real(me, mv::image_xscale) * r.Real());
    Script(f, qvl_Script_rand, &r.v, 1.0, 2.0);
    SetReal(me, mv::yspd, -r.Real());
}

void Lowering(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    ClearedBox(f);
    const double previous = Real(me, mv::image_index) - 0.25;
    if (previous > kEpsilon) {
        SetReal(me, mv::image_index, previous);
        return;
    }
    SetReal(me, mv::image_alpha, Real(me, mv::image_alpha) - 0.1);
    if (Real(me, mv::image_alpha) <= kEpsilon) Remove(f);
}

void KnockedAway(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    ClearedBox(f);
    SetReal(me, mv::x, Real(me, mv::x) + Real(me, mv::xspd));
    SetReal(me, mv::y, Real(me, mv::y) + Real(me, mv::yspd));
    SetReal(me, mv::yspd, Real(me, mv::yspd) + 0.2);
    SetReal(me, mv::image_alpha, Real(me, mv::image_alpha) - 0.05);
    if (Real(me, mv::image_alpha) <= kEpsilon) Remove(f);
}

// True when the shield's pictures lie inside the shield sheet: a whole index from 0 whose
// cell the sheet holds.
bool OnSheet(CompiledFrame& f, const RValue& shield, const RValue& frame) {
    const double id = Value_AsReal(&shield);
    if (Value_Kind(&shield) == VALUE_STRING || !(id >= 0) || id != std::floor(id)) return false;
    Local origin, top, height;
    Script(f, qvl_Script_item_shield_get_origin, &origin.v, shield, frame);
    Element_Get(origin, 1, top);
    Builtin(f, bi::sprite_get_height, &height.v, kShieldSheet);
    return top.Real() + kCell <= height.Real() + kEpsilon;
}

}  // namespace

RValue* qvl_Object_o_item_player_shield_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_item_player_shield_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local text;
    f.line(1);
    SetReal(me, mv::image_speed, 0);
    SetReal(me, mv::depth, -20);
    SetReal(me, mv::image_alpha, 0);
    SetInt(me, mv::state, kRaising);
    SetReal(me, mv::varcheck_t, QuarterSecond());
    SetReal(me, mv::player_id, -1);
    SetReal(me, mv::shield_id, -1);
    Value_SetString(&text.v, "NORMAL");
    Member_Set(me, mv::shield_type, text);
    Value_SetString(&text.v, "NONE");
    Member_Set(me, mv::shield_special, text);
    SetReal(me, mv::xspd, 0);
    SetReal(me, mv::yspd, 0);
    ClearedBox(f);
    return result;
}

RValue* qvl_Object_o_item_player_shield_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_item_player_shield_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local owner, exists;
    f.line(1);
    Member_Get(me, mv::player_id, owner);
    Builtin(f, bi::instance_exists, &exists.v, owner);
    if (!exists.Truthy()) {
        Remove(f);
        return result;
    }
    QBObjectBase* player = Instance_Of(f, owner);
    const double state = Real(me, mv::state);
    if (!Is(state, kKnockedAway)) {
        const double facing = Real(player, mv::image_xscale);
        SetReal(me, mv::image_xscale, facing);
        SetReal(me, mv::x, Real(player, mv::x) + 2 * facing);
        SetReal(me, mv::y, Real(player, mv::y));
    }
    f.line(2);
    SetReal(me, mv::varcheck_t, Real(me, mv::varcheck_t) - 1);
    f.line(3);
    if (Is(state, kRaising)) Raising(f);
    else if (Is(state, kRaised)) Raised(f, player);
    else if (Is(state, kLowering)) Lowering(f);
    else if (Is(state, kKnockedAway)) KnockedAway(f);
    return result;
}

// The shield's picture for its frame, corner at (x, y - 8), mirrored with its facing; a shield
// whose pictures the sheet does not hold draws nothing.
RValue* qvl_Object_o_item_player_shield_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_item_player_shield_Draw_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local shield, frame, scale, alpha;
    f.line(1);
    Member_Get(me, mv::shield_id, shield);
    Member_Get(me, mv::image_index, frame);
    if (!OnSheet(f, shield, frame)) return result;
    NewArray(f, &scale.v, Real(me, mv::image_xscale), 1.0);
    Script(f, qvl_Script_draw_item_shield, nullptr, shield, frame, Real(me, mv::x), Real(me, mv::y) - 8, scale,
           *Member_Get(me, mv::image_alpha, alpha));
    return result;
}

// The shield's current box in the debug hitbox display.
RValue* qvl_Object_o_item_player_shield_Draw_75(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_item_player_shield_Draw_75", self, other, result, argc, args, 0);
    Local settings, debug, show, on, box;
    f.line(1);
    Global_Get(gv::Settings, settings);
    Member_Get(Struct_Of(settings), mv::DEBUG, debug);
    Member_Get(Struct_Of(debug), mv::SHOW, show);
    Member_Get(Struct_Of(show), mv::hitbox, on);
    if (on.Truthy()) Script(f, qvl_Script_draw_hitbox, nullptr, *Member_Get(f.self, mv::hitbox, box));
    return result;
}
