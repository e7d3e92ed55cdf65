// o_Block_Fake: a fake wall: a block painted into a layer of its own, tied to an event flag.
// Its breaking (user event 0) is not built yet.
#include "qvl.h"

// Pre-Create: the presets after the parent's; a room's creation code may override them.
RValue* qvl_Object_o_Block_Fake_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Block_Fake_PreCreate_0", self, other, result, argc, args, 0);
    Local b;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    Member_Set(f.self, mv::ACT_ID, Local(10.0));
    Member_Set(f.self, mv::FLAG_ID, Local(-1.0));
    Member_Set(f.self, mv::TOP, SetBool(b, false));
    Member_Set(f.self, mv::LEFT, SetBool(b, false));
    Member_Set(f.self, mv::RIGHT, SetBool(b, false));
    Member_Set(f.self, mv::BOTTOM, SetBool(b, false));
    return result;
}
