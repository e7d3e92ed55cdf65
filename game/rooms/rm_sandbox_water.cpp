// Room rm_sandbox: the pre-create code of the water and furniture corner on the room's right:
// a platform running along between two stop markers and a lamp hanging from a ceiling block.
#include "qvl.h"

// o_Platform_Moving: three tiles wide, one pixel a step to the right at first.
RValue* qvl_RoomCC_rm_sandbox_platform_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_rm_sandbox_platform_PreCreate", self, other, result, argc, args, 0);
    f.line(1);
    Member_Set(f.self, mv::xspd_max, Local(1.0));
    return result;
}

// o_env_break_lamp: it hangs on a chain from the ceiling block 60 pixels above it.
RValue* qvl_RoomCC_rm_sandbox_lamp_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_rm_sandbox_lamp_PreCreate", self, other, result, argc, args, 0);
    Local yes;
    f.line(1);
    Member_Set(f.self, mv::is_hanging, SetBool(yes, true));
    return result;
}
