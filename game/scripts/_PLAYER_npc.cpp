// Script asset _PLAYER, the player as a figure of a scripted scene and the player's colour:
// player_set_npc puts the non-player figure of the player in its place (one figure at most),
// player_get_color_array gives the chosen colour scaled, component by component.
#include "player.h"

namespace {

constexpr double kPlayerFigure = 164;  // o_NPC_Vaviv
constexpr double kParentPlayer = 127;
constexpr double kNoone = -4;

bool NamesInstance(const RValue& v) {
    if (Value_Kind(&v) == VALUE_OBJECT || Value_Kind(&v) == VALUE_REF) return true;
    return Value_AsReal(&v) != kNoone;
}

}  // namespace

// player_set_npc(state = 3, x_to = -4, y_to = -4, keep_speed = false): the figure that already
// stands in for the player, else a new one in the player's place with its look, light, facing
// and mask (and its speeds when asked), the player destroyed; undefined without either.
RValue* qvl_Script_player_set_npc(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_player_set_npc", self, other, result, argc, args, 4);
    Default(f, 0, Local(3.0));
    Default(f, 1, Local(kNoone));
    Default(f, 2, Local(kNoone));
    Default(f, 3, false);
    Local exists, found, made, v, undefined;
    f.line(1);
    Builtin(f, bi::instance_exists, &exists.v, kPlayerFigure);
    if (exists.Truthy()) return Builtin(f, bi::instance_find, result, kPlayerFigure, 0.0);
    f.line(2);
    Builtin(f, bi::instance_find, &found.v, kParentPlayer, 0.0);
    if (!NamesInstance(found.v)) return result;
    QBObjectBase* player = Instance_Of(f, found.v);
    f.line(3);
    Local x, y, depth;
    Member_Get(player, mv::x, x);
    Member_Get(player, mv::y, y);
    Member_Get(player, mv::depth, depth);
    Builtin(f, bi::instance_create_depth, &made.v, x, y, depth, kPlayerFigure);
    QBObjectBase* figure = Instance_Of(f, made.v);
    f.line(4);
    Member_Set(figure, mv::r, *Member_Get(player, mv::light_rad, v));
    Member_Set(figure, mv::is_player, SetBool(v, true));
    Member_Set(figure, mv::image_xscale, *Member_Get(player, mv::image_xscale, v));
    Member_Set(figure, mv::mask_index, *Member_Get(player, mv::mask_index, v));
    Member_Set(figure, mv::xTo, f.arg(1));
    Member_Set(figure, mv::yTo, f.arg(2));
    Member_Set(figure, mv::state, f.arg(0));
    f.line(5);
    if (Value_AsBool(&f.arg(3))) {
        Member_Set(figure, mv::xspd, *Member_Get(player, mv::xspd, v));
        Member_Set(figure, mv::yspd, *Member_Get(player, mv::yspd, v));
    }
    f.line(6);
    Script(f, qvl_Script_del, nullptr, found, undefined);
    f.line(7);
    return Return(f, made.v);
}

// player_get_color_array(factor = 1): [red, green, blue] of PLAYER_COLOR, each times factor,
// unrounded.
RValue* qvl_Script_player_get_color_array(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_player_get_color_array", self, other, result, argc, args, 1);
    Default(f, 0, Local(1.0));
    Local colour, c[3];
    f.line(1);
    Global_Get(gv::PLAYER_COLOR, colour);
    for (int32_t k = 0; k < 3; ++k) {
        Element_Get(colour, k, c[k].v);
        Mul(c[k], c[k].v, f.arg(0));
    }
    return NewArray(f, result, c[0], c[1], c[2]);
}
