// o_rm_generator_vegetation: a marker where the ground grows over. The room's tile work runs
// its User Event 0 right before the painter reads the alternative-tile grid: the generator
// raises (or sets) the alternative weight of every grid cell within `rad` cells of its own
// cell, then goes. A grid that is not there is logged, not fatal: the generator still goes.
#include <algorithm>
#include <cmath>

#include "scenery.h"

namespace {

constexpr double kCell = 16;

// clamp(v div 16, 0, extent / 16 - 1): v and the cell truncated toward zero, the upper bound
// a real division (a room whose size is no multiple of 16 has a fractional last cell).
double Cell(double v, double extent) {
    const double cell = std::trunc(std::trunc(v) / kCell);
    return std::clamp(cell, 0.0, std::max(0.0, extent / kCell - 1));
}

}  // namespace

RValue* qvl_Object_o_rm_generator_vegetation_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_rm_generator_vegetation_PreCreate_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local yes;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    Member_Set(me, mv::relative, SetBool(yes, true));
    MemberReal_Set(me, mv::rad, 6);
    MemberReal_Set(me, mv::value, 0.75);
    return result;
}

// User Event 0: the disk written into o_Controller_main.room_autotile.tilemap_alt_grid.
RValue* qvl_Object_o_rm_generator_vegetation_Other_10(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_rm_generator_vegetation_Other_10", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local roomW, roomH, state, grid, relative, rad, value, message;
    BuiltinGlobal_Get(mv::room_width, roomW.v);
    BuiltinGlobal_Get(mv::room_height, roomH.v);
    f.line(1);
    const double column = Cell(MemberReal(me, mv::x), roomW.Real());
    f.line(2);
    const double row = Cell(MemberReal(me, mv::y), roomH.Real());
    f.line(3);
    Target_Get(static_cast<int32_t>(obj::o_Controller_main), mv::room_autotile, state);
    Builtin(f, bi::variable_struct_get, &grid.v, state, "tilemap_alt_grid");
    try {
        ScriptTryScope scope;
        f.line(4);
        Member_Get(me, mv::relative, relative);
        Member_Get(me, mv::rad, rad);
        Member_Get(me, mv::value, value);
        Builtin(f, relative.Truthy() ? bi::ds_grid_add_disk : bi::ds_grid_set_disk, nullptr, grid, column,
                row, rad, value);
    } catch (QBQVLException& e) {
        f.line(5);
        Object_GetVar(e.value().obj, mv::longMessage.id, ARRAY_NO_INDEX, &message.v);
        Script(f, qvl_Script_log_error, nullptr, message);
    }
    f.line(6);
    scenery::Del(f);
    return result;
}
