// o_vfx_smoke_00: a puff of smoke beside the player when it runs into a wall, or where a fake
// wall is struck. Its animation follows the game's time speed (so slow motion slows it) and
// it removes itself when the animation ends, so that no puff outlives its picture.
#include "qvl.h"

namespace {

void FollowTimeSpeed(QBObjectBase* me, double rate) {
    Local timespd;
    Global_Get(gv::TIMESPD, timespd);
    Member_Set(me, mv::image_speed, Local(rate * timespd.Real()));
}

}  // namespace

RValue* qvl_Object_o_vfx_smoke_00_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_smoke_00_Create_0", self, other, result, argc, args, 0);
    f.line(1);
    FollowTimeSpeed(f.self, 0.33);
    return result;
}

RValue* qvl_Object_o_vfx_smoke_00_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_smoke_00_Step_0", self, other, result, argc, args, 0);
    f.line(1);
    FollowTimeSpeed(f.self, 0.5);
    return result;
}

RValue* qvl_Object_o_vfx_smoke_00_Other_7(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_smoke_00_Other_7", self, other, result, argc, args, 0);
    Local undefined;
    f.line(1);
    Script(f, qvl_Script_del, nullptr, undefined, undefined);
    return result;
}
