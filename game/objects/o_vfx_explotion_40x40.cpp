// o_vfx_explotion_40x40: a member of the explosion family (parent o_vfx_explotion_13x13, whose
// Create, End Step and Clean Up it keeps): sound asset 23 at gain 0.85, pitch 0.95 to 1.0,
// animated at 0.65 times the game's time speed.
#include "explosion.h"
#include "qvl.h"

namespace {

constexpr explosion::Member kMember{23, 0.85, 0.95, 1.0, 0.65};

}  // namespace

RValue* qvl_Object_o_vfx_explotion_40x40_Alarm_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_explotion_40x40_Alarm_0", self, other, result, argc, args, 0);
    explosion::Alarm0(f, kMember);
    return result;
}

RValue* qvl_Object_o_vfx_explotion_40x40_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_explotion_40x40_Step_0", self, other, result, argc, args, 0);
    explosion::Step(f, kMember);
    return result;
}
