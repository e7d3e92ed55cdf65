// o_env_Waterdrops: drips from a ceiling over water. It lets one drop fall from somewhere over
// its box every 0.25 to 1.25 seconds (the first within 0.5 to 1.5), as many as the particle
// setting allows; a pool widens it column by column through its image_xscale.
#include "member_numbers.h"
#include "objects/o_Block_Water.h"
#include "player_character.h"

namespace {

constexpr double kDropType = 14;  // the particle table's drop

void NextDrop(CompiledFrame& f, double low, double high) {
    MemberReal_Set(f.self, mv::drop_t, player_character::RoomSpeed() * water::Rand(f, low, high));
}

}  // namespace

RValue* qvl_Object_o_env_Waterdrops_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_Waterdrops_Create_0", self, other, result, argc, args, 0);
    Local system, emitter, type;
    f.line(1);
    NextDrop(f, 0.5, 1.5);
    f.line(2);
    Script(f, qvl_Script_particles_get_system, &system.v, 1.0);
    Member_Set(f.self, mv::part_system, system);
    Builtin(f, bi::part_emitter_create, &emitter.v, system);
    Member_Set(f.self, mv::part_emitter, emitter);
    Script(f, qvl_Script_particles_get_particle, &type.v, kDropType);
    Member_Set(f.self, mv::part_particle, type);
    return result;
}

RValue* qvl_Object_o_env_Waterdrops_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_Waterdrops_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    const double left = MemberReal(me, mv::drop_t) - 1;
    MemberReal_Set(me, mv::drop_t, left);
    if (player_character::Greater(left, 0)) return result;
    f.line(2);
    // One drop scaled by the particle setting (none at 0) over the spot's box.
    Local system, emitter, type;
    Member_Get(me, mv::part_system, system);
    Member_Get(me, mv::part_emitter, emitter);
    Member_Get(me, mv::part_particle, type);
    Script(f, qvl_Script_particles_emitter_on_self, nullptr, system, emitter, type, 1.0);
    f.line(3);
    NextDrop(f, 0.25, 1.25);
    return result;
}

RValue* qvl_Object_o_env_Waterdrops_CleanUp_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_Waterdrops_CleanUp_0", self, other, result, argc, args, 0);
    Local system, emitter;
    f.line(1);
    Builtin(f, bi::part_emitter_destroy, nullptr, *Member_Get(f.self, mv::part_system, system),
            *Member_Get(f.self, mv::part_emitter, emitter));
    return result;
}
