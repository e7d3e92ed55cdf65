// o_env_Waterfall_back and o_env_Waterfall_front: columns of falling water that scroll down
// and shift against the camera. A back column picks a distance factor (its horizontal scale)
// that sets its width, transparency, tint, depth and parallax and draws itself; a front column
// keeps its scroll and pulse for the main controller, which adds it onto the picture.
#include <algorithm>
#include <cmath>

#include "player_character.h"
#include "scenery.h"

namespace {

constexpr double kTeal = 8421376;  // red 0, green 128, blue 128

double RoomHeight() {
    Local h;
    BuiltinGlobal_Get(mv::room_height, h.v);
    return h.Real();
}

double CameraX(CompiledFrame& f) {
    Local out;
    Script(f, qvl_Script_camera_get_x, &out.v);
    return out.Real();
}

}  // namespace

RValue* qvl_Object_o_env_Waterfall_back_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_Waterfall_back_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    const double k = scenery::Rand(f, 0.33, 1);
    MemberReal_Set(me, mv::image_xscale, k);
    f.line(2);
    const double placed = MemberReal(me, mv::image_yscale);
    MemberReal_Set(me, mv::image_yscale, player_character::Greater(placed, 1) ? placed : RoomHeight() / 16 + 1);
    f.line(3);
    MemberReal_Set(me, mv::image_alpha, std::clamp(k, 0.45, 1.0));
    MemberReal_Set(me, mv::depth, 72 + k * 15);
    MemberReal_Set(me, mv::xoff, k * -0.03);
    MemberReal_Set(me, mv::yoff, scenery::IRand(f, 16));
    f.line(4);
    Local colour;
    Builtin(f, bi::merge_colour, &colour.v, kTeal, scenery::kWhite, k);
    Member_Set(me, mv::color, colour);
    return result;
}

RValue* qvl_Object_o_env_Waterfall_back_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_Waterfall_back_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    MemberReal_Set(me, mv::yoff, std::fmod(MemberReal(me, mv::yoff) + 1, 16.0));
    f.line(2);
    MemberReal_Set(me, mv::x, MemberReal(me, mv::xstart) + MemberReal(me, mv::xoff) * CameraX(f));
    return result;
}

// Draw: the column from 32 pixels above the origin, slid down by the scroll; its width is the
// scaled sprite width scaled once more.
RValue* qvl_Object_o_env_Waterfall_back_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_Waterfall_back_Draw_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local sprite, colour;
    f.line(1);
    Builtin(f, bi::draw_sprite_stretched_ext, nullptr, *Member_Get(me, mv::sprite_index, sprite), 0.0,
            MemberReal(me, mv::x), MemberReal(me, mv::y) - 32 + MemberReal(me, mv::yoff),
            MemberReal(me, mv::sprite_width) * MemberReal(me, mv::image_xscale), MemberReal(me, mv::sprite_height) + 32,
            *Member_Get(me, mv::color, colour), MemberReal(me, mv::image_alpha));
    return result;
}

RValue* qvl_Object_o_env_Waterfall_front_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_Waterfall_front_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    MemberReal_Set(me, mv::xoff, -scenery::Rand(f, 0.1, 0.2));
    MemberReal_Set(me, mv::yoff, -scenery::IRand(f, 32));
    f.line(2);
    const double placed = MemberReal(me, mv::image_yscale);
    const double length = player_character::Greater(placed, 1) ? placed : RoomHeight() / 32 + 1;
    MemberReal_Set(me, mv::yscale, length);
    MemberReal_Set(me, mv::t, scenery::IRand(f, 360));
    MemberReal_Set(me, mv::depth, -490);
    MemberReal_Set(me, mv::image_yscale, length);
    return result;
}

RValue* qvl_Object_o_env_Waterfall_front_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_Waterfall_front_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    MemberReal_Set(me, mv::yoff, std::fmod(MemberReal(me, mv::yoff) + 2, 32.0));
    f.line(2);
    MemberReal_Set(me, mv::t, MemberReal(me, mv::t) + 1);
    f.line(3);
    MemberReal_Set(me, mv::x, MemberReal(me, mv::xstart) + MemberReal(me, mv::xoff) * CameraX(f));
    return result;
}
