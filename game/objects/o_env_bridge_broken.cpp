// o_env_bridge_broken: the planks of a broken bridge, drawn by the runner from its sprite one
// step in front of the cord.
#include "member_numbers.h"

RValue* qvl_Object_o_env_bridge_broken_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_bridge_broken_Create_0", self, other, result, argc, args, 0);
    f.line(1);
    MemberReal_Set(f.self, mv::depth, -100);
    return result;
}
