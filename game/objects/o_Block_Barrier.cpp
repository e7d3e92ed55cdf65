// o_Block_Barrier: a solid block shown as a pulsing glow band, brightest along its centre line
// and fading to nothing at its left and right edges. It is added onto whatever lies behind.
#include "qvl.h"

namespace {

constexpr double kBarrierColour = 5046527;  // red 255, green 0, blue 77
constexpr double kBlack = 0;
constexpr double kBlendNormal = 0;
constexpr double kBlendAdd = 1;

double Real(QBObjectBase* object, const SlotRef& var) {
    Local v;
    Member_Get(object, var, v);
    return v.Real();
}

}  // namespace

// Create: replaces the block's own. stuck_check is false so the player's stuck push, which reads
// it on the block it stands on, stops at a barrier instead of failing on a missing variable.
RValue* qvl_Object_o_Block_Barrier_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Block_Barrier_Create_0", self, other, result, argc, args, 0);
    Local b;
    f.line(1);
    Member_Set(f.self, mv::depth, Local(-45.0));
    f.line(2);
    Member_Set(f.self, mv::barrier_col, Local(kBarrierColour));
    f.line(3);
    Member_Set(f.self, mv::alpha_t, Local(0.0));
    Member_Set(f.self, mv::stuck_check, SetBool(b, false));
    return result;
}

// Draw: the pulse runs from 0.33 to 0.99 and repeats every 180 draws; two half bands meet at the
// centre, each fading to black (which adds nothing) at its outer edge.
RValue* qvl_Object_o_Block_Barrier_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Block_Barrier_Draw_0", self, other, result, argc, args, 0);
    Local t, wave;
    f.line(1);
    Member_Get(f.self, mv::alpha_t, t);
    Add(t, t, Local(1.0));
    Member_Set(f.self, mv::alpha_t, t);
    f.line(2);
    Builtin(f, bi::dcos, &wave.v, t.Real() * 2);
    const double a = 0.66 + 0.33 * wave.Real();
    f.line(3);
    Builtin(f, bi::gpu_set_blendmode, nullptr, kBlendAdd);
    f.line(4);
    Builtin(f, bi::draw_set_alpha, nullptr, a);
    const double x = Real(f.self, mv::x), y = Real(f.self, mv::y);
    const double w = Real(f.self, mv::sprite_width), h = Real(f.self, mv::sprite_height);
    const double col = Real(f.self, mv::barrier_col);
    f.line(5);
    Builtin(f, bi::draw_rectangle_colour, nullptr, x, y, x + w / 2, y + h, kBlack, col, col, kBlack, false);
    f.line(6);
    Builtin(f, bi::draw_rectangle_colour, nullptr, x + w / 2, y, x + w, y + h, col, kBlack, kBlack, col, false);
    f.line(7);
    Builtin(f, bi::gpu_set_blendmode, nullptr, kBlendNormal);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    return result;
}
