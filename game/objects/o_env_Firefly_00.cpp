// o_env_Firefly_00: a firefly, a light point that hovers on a looping path around where it
// was placed (a vertical swing of move_amp and a horizontal one of move_amp / 1.5 at another
// frequency), flickers in colour and radius every frame and fades its alpha smoothly. Its
// Step and Draw replace the light point's.
#include "scenery.h"

RValue* qvl_Object_o_env_Firefly_00_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_Firefly_00_PreCreate_0", self, other, result, argc, args, 0);
    Local colour;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    Value_SetInt64(&colour.v, 3036708863);
    Member_Set(f.self, mv::light_col, colour);
    MemberReal_Set(f.self, mv::light_rad, 40);
    return result;
}

RValue* qvl_Object_o_env_Firefly_00_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_Firefly_00_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    MemberReal_Set(me, mv::image_speed, 0);
    MemberReal_Set(me, mv::image_index, scenery::IRand(f, 2));
    MemberReal_Set(me, mv::image_angle, scenery::IRand(f, 360));
    MemberReal_Set(me, mv::move_t, scenery::IRand(f, 90));
    MemberReal_Set(me, mv::move_spd, scenery::Rand(f, 1.5, 2.5) * scenery::Choose(f, -1, 1));
    MemberReal_Set(me, mv::move_amp, scenery::Rand(f, 8, 16));
    return result;
}

RValue* qvl_Object_o_env_Firefly_00_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_Firefly_00_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    MemberReal_Set(me, mv::light_rad, 40 + scenery::IRand(f, -4, 4));
    f.line(2);
    const double t = MemberReal(me, mv::move_t) + MemberReal(me, mv::move_spd);
    MemberReal_Set(me, mv::move_t, t);
    f.line(3);
    Local blend;
    Builtin(f, bi::choose, &blend.v, 16777215.0, 65535.0, 4235519.0);
    Member_Set(me, mv::image_blend, blend);
    f.line(4);
    MemberReal_Set(me, mv::image_angle, t);
    f.line(5);
    MemberReal_Set(me, mv::image_alpha, 0.85 + 0.15 * scenery::Trig(f, bi::dsin, t * 2));
    f.line(6);
    const double amp = MemberReal(me, mv::move_amp);
    MemberReal_Set(me, mv::x, MemberReal(me, mv::xstart) + amp / 1.5 * scenery::Trig(f, bi::dcos, t * 1.33));
    f.line(7);
    MemberReal_Set(me, mv::y, MemberReal(me, mv::ystart) + amp * scenery::Trig(f, bi::dsin, t));
    return result;
}

RValue* qvl_Object_o_env_Firefly_00_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_Firefly_00_Draw_0", self, other, result, argc, args, 0);
    f.line(1);
    Builtin(f, bi::draw_self, nullptr);
    return result;
}
