// Script asset _PARTICLES (the shared part): the main controller's three particle systems by
// band, and a particle type of its list by particle id. Everything that bursts particles
// takes its system and types from here instead of making its own.
#include "objects.h"
#include "qvl.h"

// particles_get_system(band): -1 the back system P_SYSTEM_BG, 1 the front system P_SYSTEM_FG,
// any other band the middle system P_SYSTEM.
RValue* qvl_Script_particles_get_system(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_particles_get_system", self, other, result, argc, args, 1);
    const RValue& band = f.arg(0);
    const SlotRef* system = &mv::P_SYSTEM;
    f.line(1);
    if (Value_EqualsInt(&band, -1))
        system = &mv::P_SYSTEM_BG;
    else if (Value_EqualsInt(&band, 1))
        system = &mv::P_SYSTEM_FG;
    Local out;
    Target_Get(static_cast<int32_t>(obj::o_Controller_main), *system, out);
    return Return(f, out);
}

// particles_get_particle(id): the type at position id of the main controller's particles_list
// (undefined outside the list).
RValue* qvl_Script_particles_get_particle(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_particles_get_particle", self, other, result, argc, args, 1);
    Local list;
    f.line(1);
    Target_Get(static_cast<int32_t>(obj::o_Controller_main), mv::particles_list, list);
    return Builtin(f, bi::ds_list_find_value, result, list, f.arg(0));
}
