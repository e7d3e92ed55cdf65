// o_vfx_smoke_01: the second kind of smoke puff made beside the player when it runs into a
// wall, or where a fake wall is struck. It animates at a third of a frame a step times the
// game's time speed and removes itself when the animation ends.
#include "qvl.h"

RValue* qvl_Object_o_vfx_smoke_01_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_smoke_01_Step_0", self, other, result, argc, args, 0);
    Local timespd;
    f.line(1);
    Global_Get(gv::TIMESPD, timespd);
    Member_Set(f.self, mv::image_speed, Local(0.33 * timespd.Real()));
    return result;
}

RValue* qvl_Object_o_vfx_smoke_01_Other_7(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_smoke_01_Other_7", self, other, result, argc, args, 0);
    Local undefined;
    f.line(1);
    Script(f, qvl_Script_del, nullptr, undefined, undefined);
    return result;
}
