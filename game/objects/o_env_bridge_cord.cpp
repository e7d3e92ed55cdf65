// o_env_bridge_cord: the rope of a bridge, drawn by the runner from its sprite just behind the
// bridge's planks.
#include "member_numbers.h"

RValue* qvl_Object_o_env_bridge_cord_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_bridge_cord_Create_0", self, other, result, argc, args, 0);
    f.line(1);
    MemberReal_Set(f.self, mv::depth, -99);
    return result;
}
