// o_vfx_explotion_7x7: a member of the explosion family (parent o_vfx_explotion_13x13, whose
// Create, End Step and Clean Up it keeps): sound asset 25 at gain 1.0, pitch 0.95 to 1.05,
// animated at 0.5 times the game's time speed.
#include "explosion.h"
#include "qvl.h"

namespace {

constexpr explosion::Member kMember{25, 1.0, 0.95, 1.05, 0.5};

}  // namespace

RValue* qvl_Object_o_vfx_explotion_7x7_Alarm_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_explotion_7x7_Alarm_0", self, other, result, argc, args, 0);
    explosion::Alarm0(f, kMember);
    return result;
}

RValue* qvl_Object_o_vfx_explotion_7x7_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_explotion_7x7_Step_0", self, other, result, argc, args, 0);
    explosion::Step(f, kMember);
    return result;
}
