// o_Controller_trail: the one trail controller; trail_add makes it and registers trails in its
// trails_list. Its End Step, which spawns the trails' pieces, and its Room End are not built.
#include "qvl.h"

// o_Controller_trail's Create: no trails yet, the step count at 0.
RValue* qvl_Object_o_Controller_trail_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Controller_trail_Create_0", self, other, result, argc, args, 0);
    Local empty;
    f.line(1);
    NewArray(f, &empty.v);
    Member_Set(f.self, mv::trails_list, empty);
    Member_Set(f.self, mv::trails_t, Local(0.0));
    return result;
}
