// o_Water_Fall: a narrow column of falling water stretched to its height. It glows (its own
// animated sprite and a translucent two-colour wedge, both added onto the scene), bobs gently,
// and weighs on a player moving through it: a jumping or falling player gains 0.2 pixels per
// step of downward speed while inside, a standing one is left alone.
#include "player_character.h"
#include "scenery.h"

namespace {

constexpr double kBlendNormal = 0, kBlendAdd = 1;
constexpr double kTriangleStrip = 5;
constexpr double kTeal = 8421376, kBlue = 16711680;  // the ends; where the wedge meets the body
constexpr double kWedgeAlpha = 0.33;
constexpr double kPush = 0.2;

}  // namespace

RValue* qvl_Object_o_Water_Fall_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Water_Fall_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local colours;
    f.line(1);
    MemberReal_Set(me, mv::depth, -45);
    f.line(2);
    MemberReal_Set(me, mv::y_off, 0);
    MemberReal_Set(me, mv::y_time, 0);
    f.line(3);
    NewArray(f, &colours.v, kTeal, kBlue);
    Member_Set(me, mv::colors, colours);
    return result;
}

// Step: the bob, then the push on a player inside the column less its outer pixel columns
// and its 16-pixel ends.
RValue* qvl_Object_o_Water_Fall_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Water_Fall_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    const double time = MemberReal(me, mv::y_time) + 1;
    MemberReal_Set(me, mv::y_time, time);
    f.line(2);
    MemberReal_Set(me, mv::y_off, 2 * scenery::Trig(f, bi::dsin, time / 2));
    f.line(3);
    Local found;
    Builtin(f, bi::collision_rectangle, &found.v, MemberReal(me, mv::bbox_left) + 1, MemberReal(me, mv::bbox_top) + 16,
            MemberReal(me, mv::bbox_right) - 1, MemberReal(me, mv::bbox_bottom) - 16, scenery::kPlayer, false, true);
    f.line(4);
    if (player_character::IsNoone(found.v)) return result;
    QBObjectBase* player = Instance_Of(f, found.v);
    if (player == nullptr) return result;
    const double speed = MemberReal(player, mv::yspd);
    if (!player_character::Same(speed, 0)) MemberReal_Set(player, mv::yspd, speed + kPush);
    return result;
}

// Draw: the water sprite, always 16 pixels wide, its lower end moving twice as far as its top
// with the bob; over it a strip of three triangles (a wedge sloping from 4 pixels below the
// top on the left to 16 below it on the right, then the body), widened by image_xscale.
RValue* qvl_Object_o_Water_Fall_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Water_Fall_Draw_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local sprite, frame, colours, ends, middle;
    f.line(1);
    Builtin(f, bi::gpu_set_blendmode, nullptr, kBlendAdd);
    f.line(2);
    const double x = MemberReal(me, mv::x), bob = MemberReal(me, mv::y_off);
    const double height = MemberReal(me, mv::sprite_height);
    const double top = MemberReal(me, mv::y) + bob + 2;
    const double bottom = MemberReal(me, mv::y) + height + bob + 4;
    f.line(3);
    Member_Get(me, mv::sprite_index, sprite);
    Member_Get(me, mv::image_index, frame);
    Builtin(f, bi::draw_sprite_stretched_ext, nullptr, sprite, frame, x, top, 16.0, height + bob + 5, scenery::kWhite,
            0.75);
    f.line(4);
    Member_Get(me, mv::colors, colours);
    Element_Get(colours, 0, ends);
    Element_Get(colours, 1, middle);
    const double right = x + 16 * MemberReal(me, mv::image_xscale) - 1;
    Builtin(f, bi::draw_primitive_begin, nullptr, kTriangleStrip);
    Builtin(f, bi::draw_vertex_colour, nullptr, x, top + 4, ends, kWedgeAlpha);
    Builtin(f, bi::draw_vertex_colour, nullptr, right, top + 16, middle, kWedgeAlpha);
    Builtin(f, bi::draw_vertex_colour, nullptr, x, top + 16, middle, kWedgeAlpha);
    Builtin(f, bi::draw_vertex_colour, nullptr, right, bottom, ends, kWedgeAlpha);
    Builtin(f, bi::draw_vertex_colour, nullptr, x + 1, bottom, ends, kWedgeAlpha);
    Builtin(f, bi::draw_primitive_end, nullptr);
    f.line(5);
    Builtin(f, bi::gpu_set_blendmode, nullptr, kBlendNormal);
    return result;
}
