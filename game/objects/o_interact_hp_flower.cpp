// o_interact_hp_flower: a flower that heals the player standing in it. After 1.33 seconds of
// contact while hurt it gives back one hit point at a time, at the rate that would refill the
// player's full health in ten seconds, with a small puff of particles each time, until it has
// given HEAL_MAX points. Both counters only grow or fall: the delay is paid once per flower,
// and a spent flower stays spent. It works by contact alone and is drawn as placed, frame 0.
#include "player.h"
#include "player_character.h"

using player_character::Real;
using player_character::SetReal;

namespace {

constexpr double kFirstDelay = 1.33;  // seconds of healing contact before the first point

}  // namespace

// Pre-Create: as good as endless until a room's preset lowers it.
RValue* qvl_Object_o_interact_hp_flower_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_interact_hp_flower_PreCreate_0", self, other, result, argc, args, 0);
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    SetReal(f.self, mv::HEAL_MAX, 99999999);
    return result;
}

// Create: still on frame 0 just in front of the scenery, nothing counted, the rate taken from
// the player's maximum health now, and an emitter of the middle particle band for the puffs.
RValue* qvl_Object_o_interact_hp_flower_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_interact_hp_flower_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local record, system, type, emitter;
    f.line(1);
    SetReal(me, mv::image_index, 0);
    SetReal(me, mv::image_speed, 0);
    SetReal(me, mv::depth, -1);
    f.line(2);
    SetReal(me, mv::hp_t, 0);
    SetReal(me, mv::heal_t, 0);
    f.line(3);
    player::ActiveRecord(f, record);
    SetReal(me, mv::heal_per_sec, Real(player::Part(record, mv::TOTAL), mv::HP) / 10);
    f.line(4);
    Script(f, qvl_Script_particles_get_system, &system.v, 2.0);
    Member_Set(me, mv::heal_ps, system);
    Script(f, qvl_Script_particles_get_particle, &type.v, 15.0);
    Member_Set(me, mv::heal_p, type);
    Builtin(f, bi::part_emitter_create, &emitter.v, system);
    Member_Set(me, mv::heal_em, emitter);
    return result;
}

// Collision with the player character, every step of contact: while points are left and the
// player is hurt, both counters advance; past the first delay a point comes each time the
// step counter reaches a second's share of the rate.
RValue* qvl_Object_o_interact_hp_flower_Collision_o_Player_Rora(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_interact_hp_flower_Collision_o_Player_Rora", self, other, result, argc, args,
                    0);
    QBObjectBase* me = f.self;
    Local record, system, emitter, type, count;
    f.line(1);
    if (!player_character::Greater(Real(me, mv::HEAL_MAX), 0)) return result;
    f.line(2);
    player::ActiveRecord(f, record);
    QBObjectBase* base = player::Part(record, mv::BASE);
    const double hp = Real(base, mv::HP);
    if (!player_character::Less(hp, Real(player::Part(record, mv::TOTAL), mv::HP))) return result;
    f.line(3);
    const double contact = Real(me, mv::hp_t) + 1, since = Real(me, mv::heal_t) + 1;
    SetReal(me, mv::hp_t, contact);
    SetReal(me, mv::heal_t, since);
    f.line(4);
    const double speed = player_character::RoomSpeed();
    if (!player_character::Greater(contact, speed * kFirstDelay) ||
        player_character::Less(since, speed / Real(me, mv::heal_per_sec)))
        return result;
    SetReal(base, mv::HP, hp + 1);
    SetReal(me, mv::HEAL_MAX, Real(me, mv::HEAL_MAX) - 1);
    Script(f, qvl_Script_irand, &count.v, 1.0, 3.0);
    Script(f, qvl_Script_particles_emitter_on_self, nullptr, *Member_Get(me, mv::heal_ps, system),
           *Member_Get(me, mv::heal_em, emitter), *Member_Get(me, mv::heal_p, type), count);
    SetReal(me, mv::heal_t, 0);
    return result;
}
