// Script asset _PARTICLES (the particle list's part): the list of the game's particle types
// by particle id, which the main controller keeps in `particles_list`.
//
// The type table behind particles_setup is in _PARTICLES_types.cpp, the shared systems,
// the list's look-up and the emitters in _PARTICLES_systems.cpp, the scaled counts in
// _PARTICLES_amount.cpp.
#include "qvl.h"

RValue* qvl_GlobalScript__PARTICLES(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript__PARTICLES", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::particles_setup, qvl_Script_particles_setup);
    BindMethod(gv::particles_set_list, qvl_Script_particles_set_list);
    BindMethod(gv::particles_get_system, qvl_Script_particles_get_system);
    BindMethod(gv::particles_get_particle, qvl_Script_particles_get_particle);
    BindMethod(gv::particles_set_value, qvl_Script_particles_set_value);
    BindMethod(gv::particles_emitter_on_screen, qvl_Script_particles_emitter_on_screen);
    BindMethod(gv::particles_emitter_on_self, qvl_Script_particles_emitter_on_self);
    return result;
}

// particles_set_list(): a new list of 31 positions: 0, 8 and 9 hold -4, 1 to 7, 10 to 15, 20
// to 24 and 30 the type of their own number, and the positions never written read 0.
RValue* qvl_Script_particles_set_list(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_particles_set_list", self, other, result, argc, args, 0);
    Local list, type, none(-4.0);
    f.line(1);
    Builtin(f, bi::ds_list_create, &list.v);
    f.line(2);
    Builtin(f, bi::ds_list_set, nullptr, list, 0, none);
    const auto setup = [&](int32_t first, int32_t last) {
        for (int32_t id = first; id <= last; ++id) {
            Script(f, qvl_Script_particles_setup, &type.v, id);
            Builtin(f, bi::ds_list_set, nullptr, list, id, type);
        }
    };
    setup(1, 7);
    Builtin(f, bi::ds_list_set, nullptr, list, 8, none);
    Builtin(f, bi::ds_list_set, nullptr, list, 9, none);
    setup(10, 15);
    setup(20, 24);
    setup(30, 30);
    f.line(3);
    return Return(f, list);
}
