// o_Block_Limit: an invisible wall at a room's edge: a solid block the autotiler never paints.
#include "qvl.h"

// Pre-Create: the presets after the parent's; a room's creation code may override them.
RValue* qvl_Object_o_Block_Limit_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Block_Limit_PreCreate_0", self, other, result, argc, args, 0);
    Local b;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    Member_Set(f.self, mv::DRAW_TILE, SetBool(b, false));
    return result;
}

// Create: its own, so the block's does not run: the limit keeps its object's depth. stuck_check
// is false so the player's stuck push, which reads it on the block it stands on, stops here
// instead of failing on a missing variable.
RValue* qvl_Object_o_Block_Limit_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Block_Limit_Create_0", self, other, result, argc, args, 0);
    Local b;
    f.line(1);
    Member_Set(f.self, mv::stuck_check, SetBool(b, false));
    return result;
}
