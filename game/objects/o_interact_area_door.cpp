// o_interact_area_door: a door to another room, used with the interact action. It leaves
// through the sliding zone transition on the side its room chose, handing over the target
// room, the player's place there (none unless both coordinates are given) and the camera
// flag. While usable it eases up to full size and shows a white outline.
#include <cstring>

#include "player_character.h"

using player_character::Real;
using player_character::SetReal;

namespace {

constexpr double kWhite = 16777215;
constexpr double kAway = 0.85;  // the share of full size the door shrinks to while unusable

// The zone transition of a side word (compared exactly), or null for any other value.
const char* TransitionOf(const RValue& side) {
    if (Value_Kind(&side) != VALUE_STRING) return nullptr;
    static constexpr const char* kSides[][2] = {
        {"RIGHT", "DRIGHT"}, {"TOP", "DTOP"}, {"LEFT", "DLEFT"}, {"BOTTOM", "DBOTTOM"}};
    for (const auto& s : kSides)
        if (std::strcmp(side.str->text, s[0]) == 0) return s[1];
    return nullptr;
}

}  // namespace

// Pre-Create: the parent's presets, then room 0 with no position, to the right, camera 0.
RValue* qvl_Object_o_interact_area_door_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_interact_area_door_PreCreate_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    SetReal(me, mv::ROOM_TO, 0);
    SetReal(me, mv::X_TO, -1);
    SetReal(me, mv::Y_TO, -1);
    Member_Set(me, mv::TRANSITION, Local("RIGHT"));
    SetReal(me, mv::FIRST_CAMERA, 0);
    return result;
}

// Create: the parent's, then behind the player, starting at 85 % of the placed height scale.
RValue* qvl_Object_o_interact_area_door_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_interact_area_door_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    SetReal(me, mv::depth, 5);
    f.line(3);
    const double full = Real(me, mv::image_yscale);
    SetReal(me, mv::max_scale, full);
    SetReal(me, mv::scale, full * kAway);
    return result;
}

// Step: the parent's availability test, then a tenth of the way towards full size while
// usable, towards 85 % of it otherwise.
RValue* qvl_Object_o_interact_area_door_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_interact_area_door_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local eased;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    const double target = Real(me, mv::max_scale) * (player_character::Truthy(me, mv::can_interact) ? 1 : kAway);
    Builtin(f, bi::lerp, &eased.v, Real(me, mv::scale), target, 0.1);
    Member_Set(me, mv::scale, eased);
    return result;
}

// User Event 0, used by the player: the room change. A side word the door does not know
// names no transition, which the room-change script logs and ignores; the door stays usable.
RValue* qvl_Object_o_interact_area_door_Other_10(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_interact_area_door_Other_10", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local side, kind, target, x, y, camera, undefined;
    f.line(1);
    if (const char* name = TransitionOf(*Member_Get(me, mv::TRANSITION, side))) Value_SetString(&kind.v, name);
    f.line(2);
    Member_Get(me, mv::ROOM_TO, target);
    Member_Get(me, mv::X_TO, x);
    Member_Get(me, mv::Y_TO, y);
    Member_Get(me, mv::FIRST_CAMERA, camera);
    Script(f, qvl_Script_room_goto_ext, nullptr, kind, target, x, y, undefined, undefined, camera);
    return result;
}

// Draw: the door at its eased scale both ways (its own scales are not used), outlined in
// white while usable.
RValue* qvl_Object_o_interact_area_door_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_interact_area_door_Draw_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    const double scale = Real(me, mv::scale);
    const double outline = player_character::Truthy(me, mv::can_interact) ? 0.75 : 0;
    Script(f, qvl_Script_draw_sprite_outline, nullptr, Real(me, mv::sprite_index), Real(me, mv::image_index),
           Real(me, mv::x), Real(me, mv::y), scale, scale, kWhite, Real(me, mv::image_alpha), outline);
    return result;
}
