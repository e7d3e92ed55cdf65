// o_vfx_explotion_25x25: a member of the explosion family (parent o_vfx_explotion_13x13, whose
// Create, End Step and Clean Up it keeps): sound asset 24 at gain 0.9, pitch 0.85 to 0.95,
// animated at 0.65 times the game's time speed.
#include "explosion.h"
#include "qvl.h"

namespace {

constexpr explosion::Member kMember{24, 0.9, 0.85, 0.95, 0.65};

}  // namespace

RValue* qvl_Object_o_vfx_explotion_25x25_Alarm_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_explotion_25x25_Alarm_0", self, other, result, argc, args, 0);
    explosion::Alarm0(f, kMember);
    return result;
}

RValue* qvl_Object_o_vfx_explotion_25x25_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_explotion_25x25_Step_0", self, other, result, argc, args, 0);
    explosion::Step(f, kMember);
    return result;
}
