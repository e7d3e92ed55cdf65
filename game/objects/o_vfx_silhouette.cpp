// o_vfx_silhouette: a still after-image, a tinted copy of some instance's frame left where it
// was made. vfx_create_silhouette gives it the source's sprite, frame, angle and scales and
// its colour, growth and fade right after the Create event; from then on it only grows about
// its sprite's origin and fades, and removes itself once its opacity is down to 0.01 (40 steps
// with the default fade 0.9). It never follows its source and owns nothing.
#include "member_numbers.h"
#include "qvl.h"

namespace {

constexpr double kWhite = 0xFFFFFF;
constexpr double kGone = 0.01;

}  // namespace

RValue* qvl_Object_o_vfx_silhouette_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_silhouette_Create_0", self, other, result, argc, args, 0);
    f.line(1);
    MemberReal_Set(f.self, mv::image_speed, 0);
    MemberReal_Set(f.self, mv::image_index, 0);
    MemberReal_Set(f.self, mv::depth, -5);
    MemberReal_Set(f.self, mv::scale, 1);
    MemberReal_Set(f.self, mv::alpha, 0.66);
    MemberReal_Set(f.self, mv::scale_grow, 1.001);
    MemberReal_Set(f.self, mv::alpha_decay, 0.9);
    MemberReal_Set(f.self, mv::color, kWhite);
    return result;
}

// Growth and fade through the runtime's operators, so factors that are not numbers fail as
// the script would; the removal test uses the runtime's tolerant comparison.
RValue* qvl_Object_o_vfx_silhouette_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_silhouette_Step_0", self, other, result, argc, args, 0);
    Local a, b, gone(kGone), undefined;
    f.line(1);
    Mul(a, *Member_Get(f.self, mv::scale, a), *Member_Get(f.self, mv::scale_grow, b));
    Member_Set(f.self, mv::scale, a);
    f.line(2);
    Mul(a, *Member_Get(f.self, mv::alpha, a), *Member_Get(f.self, mv::alpha_decay, b));
    Member_Set(f.self, mv::alpha, a);
    f.line(3);
    if (Value_LessEqual(&a.v, &gone.v)) Script(f, qvl_Script_del, nullptr, undefined, undefined);
    return result;
}

RValue* qvl_Object_o_vfx_silhouette_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_silhouette_Draw_0", self, other, result, argc, args, 0);
    Local sprite, frame, angle, color, alpha;
    f.line(1);
    Member_Get(f.self, mv::sprite_index, sprite);
    Member_Get(f.self, mv::image_index, frame);
    Member_Get(f.self, mv::image_angle, angle);
    Member_Get(f.self, mv::color, color);
    Member_Get(f.self, mv::alpha, alpha);
    const double scale = MemberReal(f.self, mv::scale);
    Builtin(f, bi::draw_sprite_ext, nullptr, sprite, frame, MemberReal(f.self, mv::x), MemberReal(f.self, mv::y),
            MemberReal(f.self, mv::image_xscale) * scale, MemberReal(f.self, mv::image_yscale) * scale, angle,
            color, alpha);
    return result;
}
