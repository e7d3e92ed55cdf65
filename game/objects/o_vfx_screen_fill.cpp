// o_vfx_screen_fill: a translucent tint over the whole view, stretched over the camera's
// 384 x 216 pixels each frame. The room's tile work puts a faint one between the deeper tile
// layers; it lasts as long as its room.
#include "member_numbers.h"
#include "qvl.h"

namespace {

constexpr double kFillSprite = 30;
constexpr double kNightViolet = 1967902;  // red 30, green 7, blue 30 (red in the low byte)
constexpr double kViewWidth = 384, kViewHeight = 216;

}  // namespace

RValue* qvl_Object_o_vfx_screen_fill_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_screen_fill_Create_0", self, other, result, argc, args, 0);
    f.line(1);
    MemberReal_Set(f.self, mv::color, kNightViolet);
    MemberReal_Set(f.self, mv::alpha, 0.125);
    return result;
}

RValue* qvl_Object_o_vfx_screen_fill_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_screen_fill_Draw_0", self, other, result, argc, args, 0);
    Local x, y, colour, alpha;
    f.line(1);
    Script(f, qvl_Script_camera_get_x, &x.v);
    Script(f, qvl_Script_camera_get_y, &y.v);
    Member_Get(f.self, mv::color, colour);
    Member_Get(f.self, mv::alpha, alpha);
    Builtin(f, bi::draw_sprite_stretched_ext, nullptr, kFillSprite, 0.0, x, y, kViewWidth, kViewHeight, colour,
            alpha);
    return result;
}
