// o_env_break_lamp: a light point that scripted events switch singly by its lamp_id (-1
// answers every switch) and that the player's passing pushes into a swing; all of its
// Create, Step and Draw are the light point's.
#include "member_numbers.h"
#include "qvl.h"

RValue* qvl_Object_o_env_break_lamp_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_break_lamp_PreCreate_0", self, other, result, argc, args, 0);
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    MemberReal_Set(f.self, mv::lamp_id, -1);
    return result;
}
