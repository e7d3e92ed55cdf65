// o_vfx_trail: one fading copy of a trail (Trail.spawn gives it the frame, colours, opacities
// and decay of its trail). It has no Step: its Draw fades it by its decay, keeps the opacity
// between the end and start values, shifts its tint from the start colour to the end colour
// as it fades, and removes itself once within 0.01 of the end opacity, after one last draw.
#include "code/member_run.h"
#include "math_near.h"
#include "member_numbers.h"
#include "qvl.h"

RValue* qvl_Object_o_vfx_trail_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_trail_Create_0", self, other, result, argc, args, 0);
    Local yes;
    f.line(1);
    MemberReal_Set(f.self, mv::image_speed, 0);
    // A copy is made every frame for every moving trail: its own members are written as one
    // run, which a fresh copy takes in one pass.
    const Local one(1.0), zero(0.0), none(-1.0), decay(0.95);
    Member_SetRun(f.self, {{mv::alpha_init, one},
                           {mv::alpha_end, zero},
                           {mv::color_init, none},
                           {mv::color_end, none},
                           {mv::blend, SetBool(yes, true)},
                           {mv::decay, decay}});
    return result;
}

// Every copy alive runs this every frame. Its frame takes the event form: nothing it calls
// reads the current arguments (the scripts it calls have frames of their own), so it keeps
// the caller's instead of switching to an empty list of its own.
RValue* qvl_Object_o_vfx_trail_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_trail_Draw_0", self, other);
    static_cast<void>(argc), static_cast<void>(args);  // the event form reads neither
    Local alpha, decay, lo, hi, near, gone(0.01), ratio, c0, c1, blend;
    QBObjectBase* me = f.self;
    f.line(1);
    Mul(alpha, *Member_Get(me, mv::image_alpha, alpha), *Member_Get(me, mv::decay, decay));
    f.line(2);
    Member_Get(me, mv::alpha_end, lo);
    Member_Get(me, mv::alpha_init, hi);
    BuiltinFast(f, bi::clamp, &alpha.v, alpha, lo, hi);
    Member_Set(me, mv::image_alpha, alpha);
    f.line(3);
    Near(f, &near.v, alpha, lo, gone);
    if (near.Truthy()) {
        Local undefined;
        Script(f, qvl_Script_del, nullptr, undefined, undefined);
    }
    f.line(4);
    Div(ratio, alpha, hi);
    Member_Get(me, mv::color_init, c0);
    Member_Get(me, mv::color_end, c1);
    BuiltinFast(f, bi::merge_colour, &blend.v, c1, c0, ratio);
    Member_Set(me, mv::image_blend, blend);
    f.line(5);
    Member_Get(me, mv::blend, blend);
    if (blend.Truthy()) {
        BuiltinFast(f, bi::gpu_set_blendmode, nullptr, 1.0);
        BuiltinFast(f, bi::draw_self, nullptr);
        BuiltinFast(f, bi::gpu_set_blendmode, nullptr, 0.0);
    } else {
        BuiltinFast(f, bi::draw_self, nullptr);
    }
    return result;
}
