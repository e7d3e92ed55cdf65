// o_interact_water_propulsor: an underwater current. The player's own contact with it does the
// push (reading force and image_angle); the current only shows its flow, bursting bubbles that
// drift along its direction over its box every 2 to 10 steps.
#include "game_assets.h"
#include "member_numbers.h"
#include "objects/o_Block_Water.h"
#include "player_character.h"

namespace {

constexpr double kBubble = game_asset::sprite_spr_particle_bubble;
constexpr double kDeepBlue = 16744448, kPaleBlue = 16777088;

}  // namespace

RValue* qvl_Object_o_interact_water_propulsor_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_interact_water_propulsor_PreCreate_0", self, other, result, argc, args, 0);
    f.line(1);
    MemberReal_Set(f.self, mv::force, 2);
    return result;
}

// Create: the bubble type is fixed here from force and image_angle; later changes move the
// push but not the bubbles.
RValue* qvl_Object_o_interact_water_propulsor_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_interact_water_propulsor_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local system, emitter, type;
    const double force = MemberReal(me, mv::force), angle = MemberReal(me, mv::image_angle);
    f.line(1);
    Script(f, qvl_Script_particles_get_system, &system.v, 1.0);
    Member_Set(me, mv::bubbles_ps, system);
    f.line(2);
    Builtin(f, bi::part_emitter_create, &emitter.v, system);
    Member_Set(me, mv::bubbles_em, emitter);
    f.line(3);
    Builtin(f, bi::part_type_create, &type.v);
    Member_Set(me, mv::bubbles_p, type);
    Builtin(f, bi::part_type_sprite, nullptr, type, kBubble, true, true, true);
    Builtin(f, bi::part_type_size, nullptr, type, 1.0, 1.0, 0.0, 0.0);
    Builtin(f, bi::part_type_scale, nullptr, type, 1.0, 1.0);
    Builtin(f, bi::part_type_color2, nullptr, type, kDeepBlue, kPaleBlue);
    Builtin(f, bi::part_type_alpha3, nullptr, type, 0.25, 1.0, 0.0);
    Builtin(f, bi::part_type_blend, nullptr, type, true);
    Builtin(f, bi::part_type_life, nullptr, type, 30.0, 60.0);
    Builtin(f, bi::part_type_speed, nullptr, type, force / 4, force / 2, -0.002, 0.0);
    Builtin(f, bi::part_type_direction, nullptr, type, angle - 5, angle + 5, 0.0, 0.0);
    f.line(4);
    player_character::SetAlarm(me, 0, water::IRand(f, 1, 5));
    return result;
}

// Alarm 0: ceil(force x 2 x the particle setting) bubbles over the box, then again in 2 to 10.
RValue* qvl_Object_o_interact_water_propulsor_Alarm_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_interact_water_propulsor_Alarm_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local system, emitter, type, undefined;
    f.line(1);
    Member_Get(me, mv::bubbles_ps, system);
    Member_Get(me, mv::bubbles_em, emitter);
    Member_Get(me, mv::bubbles_p, type);
    Script(f, qvl_Script_particles_emitter_on_self, nullptr, system, emitter, type, MemberReal(me, mv::force) * 2,
           undefined);
    f.line(2);
    player_character::SetAlarm(me, 0, water::IRand(f, 2, 10));
    return result;
}

RValue* qvl_Object_o_interact_water_propulsor_Other_5(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_interact_water_propulsor_Other_5", self, other, result, argc, args, 0);
    Local type;
    f.line(1);
    Member_Get(f.self, mv::bubbles_p, type);
    Builtin(f, bi::part_type_clear, nullptr, type);
    Builtin(f, bi::part_type_destroy, nullptr, type);
    return result;
}

RValue* qvl_Object_o_interact_water_propulsor_CleanUp_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_interact_water_propulsor_CleanUp_0", self, other, result, argc, args, 0);
    Local type;
    f.line(1);
    Builtin(f, bi::part_type_destroy, nullptr, *Member_Get(f.self, mv::bubbles_p, type));
    return result;
}
