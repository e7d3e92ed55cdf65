// o_item_drop_food: a piece of food the player threw. It pops up to full size over its first
// 20 steps while it flies and falls, then lies for ten seconds, blinking faster and faster in
// the second half, and heals the first player that touches it by its item's HEAL.HP.
#include <cmath>

#include "player_character.h"
#include "qvl.h"

namespace {

constexpr double kParentFloor = 121;
constexpr double kParentPlayer = 127;
constexpr int64_t kAppearing = 27, kLying = 3;
constexpr double kEpsilon = 0.00001;
// Seconds the food lies before it is gone.
constexpr double kLifeSeconds = 10;

using player_character::Real;
using player_character::SetInt;
using player_character::SetReal;
bool IsNoone(const RValue& v) { return Value_Kind(&v) != VALUE_OBJECT && Value_AsReal(&v) == -4; }

double RoomSpeed() {
    Local v;
    BuiltinGlobal_Get(mv::room_speed, v);
    return v.Real();
}

// hitbox := [cx - 4, y - 4, cx + 4, y + 4]: the 8 by 8 pick-up box around (cx, y).
void SetPickUpBox(CompiledFrame& f, double cx, double y) {
    Local box;
    NewArray(f, &box.v, cx - 4, y - 4, cx + 4, y + 4);
    Member_Set(f.self, mv::hitbox, box);
}

// Steps 1 to 3: the food falls under a gravity that grows while it is in the air and stops
// where its bottom edge would meet a floor.
void Fall(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    f.line(1);
    const double grav = Real(me, mv::grav);
    SetReal(me, mv::grav, grav <= 1 + kEpsilon ? grav + 0.005 : 1);
    f.line(2);
    const double xspd = Real(me, mv::xspd), yspd = Real(me, mv::yspd);
    const double bottom = Real(me, mv::bbox_bottom) + yspd;
    Local floor;
    Builtin(f, bi::collision_line, &floor.v, Real(me, mv::bbox_left) + xspd, bottom, Real(me, mv::bbox_right) + xspd,
            bottom, kParentFloor, true, true);
    f.line(3);
    if (!IsNoone(floor.v)) {
        SetReal(me, mv::y, Real(me, mv::y) + yspd);
        SetReal(me, mv::grav, 0);
        SetReal(me, mv::xspd, 0);
        SetReal(me, mv::yspd, 0);
        return;
    }
    SetReal(me, mv::x, Real(me, mv::x) + xspd);
    SetReal(me, mv::y, Real(me, mv::y) + yspd);
    SetReal(me, mv::yspd, yspd + Real(me, mv::grav));
}

void Appear(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    const double scale = Real(me, mv::scale) + 0.05;
    SetReal(me, mv::scale, scale);
    if (scale < 1 - kEpsilon) return;
    SetReal(me, mv::scale, 1);
    SetInt(me, mv::state, kLying);
    const double life = RoomSpeed() * kLifeSeconds;
    SetReal(me, mv::dis_time, life);
    SetReal(me, mv::blink_time, life / 2);
}

// Lying: the blink (each phase a share of the time left), the end of its time, and the pick-up.
void Lie(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    Local visible, undefined, exists, found, heal, path, hp;
    f.line(4);
    SetReal(me, mv::blink_time, Real(me, mv::blink_time) - 1);
    SetReal(me, mv::dis_time, Real(me, mv::dis_time) - 1);
    if (Real(me, mv::blink_time) <= kEpsilon) {
        Member_Get(me, mv::visible, visible);
        const bool shown = !visible.Truthy();
        Member_Set(me, mv::visible, SetBool(visible, shown));
        const double left = Real(me, mv::dis_time);
        SetReal(me, mv::blink_time, shown ? left / 2 : left / 10);
    }
    // Its time running out on this step does not keep a touching player from being healed;
    // the food is removed once either way.
    const bool expired = Real(me, mv::dis_time) <= kEpsilon;
    if (expired) Script(f, qvl_Script_del, nullptr, undefined, undefined);
    Builtin(f, bi::instance_exists, &exists.v, kParentPlayer);
    if (!exists.Truthy()) return;
    const double cx = Real(me, mv::image_xscale) < 0 ? Real(me, mv::x) - 16 : Real(me, mv::x);
    SetPickUpBox(f, cx, Real(me, mv::y));
    Script(f, qvl_Script_hitbox_get_object, &found.v, kParentPlayer, *Member_Get(me, mv::hitbox, heal));
    if (IsNoone(found.v)) return;
    Local item;
    NewArray(f, &path.v, Local("HEAL"), Local("HP"));
    Script(f, qvl_Script_item_get_stat, &hp.v, *Member_Get(me, mv::ITEM_ID, item), path);
    Script(f, qvl_Script_player_get_heal, nullptr, hp, found);
    if (!expired) Script(f, qvl_Script_del, nullptr, undefined, undefined);
}

}  // namespace

RValue* qvl_Object_o_item_drop_food_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_item_drop_food_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    SetReal(me, mv::depth, -20);
    SetReal(me, mv::image_speed, 0);
    SetReal(me, mv::image_xscale, 1);
    SetReal(me, mv::xspd, 0);
    SetReal(me, mv::yspd, 0);
    SetReal(me, mv::grav, 0.01);
    SetReal(me, mv::scale, 0);
    SetReal(me, mv::ITEM_ID, 0);
    SetInt(me, mv::state, kAppearing);
    SetReal(me, mv::blink_time, 0);
    SetReal(me, mv::dis_time, 0);
    SetPickUpBox(f, Real(me, mv::x) + 8, Real(me, mv::y));
    return result;
}

RValue* qvl_Object_o_item_drop_food_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_item_drop_food_Step_0", self, other, result, argc, args, 0);
    Fall(f);
    f.line(4);
    const double state = Real(f.self, mv::state);
    if (std::abs(state - kAppearing) <= kEpsilon) Appear(f);
    else if (std::abs(state - kLying) <= kEpsilon) Lie(f);
    return result;
}

// The item's icon with its corner at (x - 8, ceil(y - 8)), mirrored with the throw and scaled
// by the pop-up.
RValue* qvl_Object_o_item_drop_food_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_item_drop_food_Draw_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local item, top, scale, alpha;
    f.line(1);
    const double s = Real(me, mv::scale);
    Builtin(f, bi::ceil, &top.v, Real(me, mv::y) - 8);
    NewArray(f, &scale.v, Real(me, mv::image_xscale) * s, s);
    Script(f, qvl_Script_draw_item_sprite, nullptr, *Member_Get(me, mv::ITEM_ID, item), Real(me, mv::x) - 8, top, scale,
           *Member_Get(me, mv::image_alpha, alpha));
    return result;
}
