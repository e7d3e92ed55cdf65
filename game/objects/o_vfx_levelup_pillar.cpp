// o_vfx_levelup_pillar: the rainbow light pillar of the level-up burst. It widens over 20
// steps while it fades over 40, cycling its hue; its Draw stacks up to six additive copies of
// its sprite, each a tenth wider, fewer (and an earlier frame) as it fades.
#include <algorithm>

#include "member_numbers.h"
#include "qvl.h"

RValue* qvl_Object_o_vfx_levelup_pillar_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_levelup_pillar_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    MemberReal_Set(me, mv::image_speed, 0);
    MemberReal_Set(me, mv::image_xscale, 0);
    MemberReal_Set(me, mv::image_alpha, 1);
    MemberReal_Set(me, mv::HUE, 0);
    return result;
}

RValue* qvl_Object_o_vfx_levelup_pillar_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_levelup_pillar_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local alpha, none(0.0), undefined;
    f.line(1);
    MemberReal_Set(me, mv::image_xscale, std::clamp(MemberReal(me, mv::image_xscale) + 0.05, 0.0, 1.0));
    f.line(2);
    MemberReal_Set(me, mv::image_alpha, MemberReal(me, mv::image_alpha) - 0.025);
    f.line(3);
    const double hue = MemberReal(me, mv::HUE);
    MemberReal_Set(me, mv::HUE, hue < 255 ? hue + 1 : 0);
    f.line(4);
    // The runtime's tolerant comparison: 40 steps of 0.025 end the pillar despite rounding.
    if (Value_LessEqual(Member_Get(me, mv::image_alpha, alpha), &none.v))
        Script(f, qvl_Script_del, nullptr, undefined, undefined);
    return result;
}

RValue* qvl_Object_o_vfx_levelup_pillar_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_levelup_pillar_Draw_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local colour, sprite;
    f.line(1);
    Builtin(f, bi::make_colour_hsv, &colour.v, MemberReal(me, mv::HUE), 200.0, 200.0);
    f.line(2);
    Builtin(f, bi::gpu_set_blendmode, nullptr, 1.0);
    f.line(3);
    const double alpha = MemberReal(me, mv::image_alpha), xs = MemberReal(me, mv::image_xscale);
    Member_Get(me, mv::sprite_index, sprite);
    for (int i = 0; i < alpha * 6; ++i) {
        Builtin(f, bi::draw_sprite_ext, nullptr, sprite, alpha * 6, MemberReal(me, mv::x), MemberReal(me, mv::y),
                xs + i / 10.0, 13.5, 0.0, colour, 0.15);
    }
    f.line(4);
    Builtin(f, bi::gpu_set_blendmode, nullptr, 0.0);
    return result;
}
