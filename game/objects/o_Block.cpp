// o_Block: the solid block rooms are built of. It is never drawn: the player sees the tiles the
// autotiler paints around it, so its Draw event draws nothing, whatever its visible flag.
#include "qvl.h"

// Create: blocks stand in front of the scenery; the player's stuck push may move through them.
RValue* qvl_Object_o_Block_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Block_Create_0", self, other, result, argc, args, 0);
    Local b;
    f.line(1);
    Member_Set(f.self, mv::depth, Local(-50.0));
    f.line(2);
    Member_Set(f.self, mv::stuck_check, SetBool(b, true));
    return result;
}

// Draw: nothing (an own Draw event keeps the runner from drawing the block's sprite).
RValue* qvl_Object_o_Block_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Block_Draw_0", self, other, result, argc, args, 0);
    return result;
}
