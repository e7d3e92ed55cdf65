// parent_Player: the base of the player character (o_Player_Rora, and the room-transition
// figure o_Player_transitions). This file holds its life cycle: the Create event with every
// value the player's events start from, and the Destroy and Clean Up events that give back
// its particle emitter. Its Step is in parent_Player_step.cpp; its End Step, alarms and Room
// Start in parent_Player_events.cpp.
#include "objects/parent_Player_step.h"

namespace {

using player::kObj::o_Controller_main;
using player::kObj::o_GUI_HUD;

constexpr double kDepth = -10;
constexpr double kImageSpeed = 0.35;
constexpr double kFallBase = 4;
constexpr double kGravity = 0.33;
constexpr int64_t kOnLand = 0;
constexpr int64_t kStanding = 3;
constexpr double kCoyoteSteps = 6;
constexpr double kLightRadius = 76.8;
constexpr double kHudDepth = -1000;
// The particle types of the main controller's list: a hit, and two of a heal.
constexpr double kParticleTypes[3] = {20, 21, 23};
// The emitter's region: an ellipse with centre-weighted spread.
constexpr double kEllipse = 1;
constexpr double kGaussian = 1;
// The audio emitter's falloff: full volume within 24 pixels, silent past 80.
constexpr double kAudioReference = 24;
constexpr double kAudioMaximum = 80;
// No emitter: the Destroy event has given it back.
constexpr double kNoEmitter = -1;

using player::SetFlag;
using player::SetInt;
using player::SetReal;

// Steps 1 to 3: the movement, jump, timer, combat, stamina, safe-position and light values.
void StartValues(CompiledFrame& f) {
    QBObjectBase* self = f.self;
    Local speed, record;
    BuiltinGlobal_Get(mv::room_speed, speed);
    const double roomSpeed = speed.Real();
    f.line(1);
    SetReal(self, mv::depth, kDepth);
    SetReal(self, mv::image_index, 0);
    SetReal(self, mv::image_speed, kImageSpeed);
    f.line(2);
    SetReal(self, mv::xspd, 0);
    player::PlayerRecord(f, record);
    SetReal(self, mv::xspd_max, 2 * player::RecordStat(record, mv::TOTAL, mv::SPD) / 100);
    f.line(3);
    SetReal(self, mv::yspd, 0);
    SetReal(self, mv::yspd_max, kFallBase);
    SetReal(self, mv::grav, kGravity);
    SetInt(self, mv::main_state, kOnLand);
    SetInt(self, mv::state, kStanding);
    SetFlag(self, mv::_col_slope, false);
    SetReal(self, mv::is_running, 0);
    SetFlag(self, mv::in_transititon_to_left, true);
    SetFlag(self, mv::can_jump, false);
    SetFlag(self, mv::can_djump, false);
    SetFlag(self, mv::is_pogo_jump, false);
    SetReal(self, mv::coyote_time, kCoyoteSteps * player::SettingReal(mv::DEBUG, mv::GAMEPLAY, mv::coyote_time));
    SetReal(self, mv::buffer_jump, 0);
    SetReal(self, mv::buffer_atk, 0);
    SetReal(self, mv::unable_t, 0);
    SetReal(self, mv::iframes, roomSpeed);
    SetReal(self, mv::varcheck_t, roomSpeed / 3);
    SetReal(self, mv::keycheck_t, 2);
    SetReal(self, mv::colstuckcheck_t, roomSpeed / 2);
    SetReal(self, mv::stuckcheck_t, 6);
    SetFlag(self, mv::can_atk, true);
    SetFlag(self, mv::can_die, true);
    SetReal(self, mv::combo_t, 0);
    SetReal(self, mv::combo_count, 0);
    SetFlag(self, mv::is_level_up, false);
    Member_Set(self, mv::TYPE, Local("NORMAL"));
    SetFlag(self, mv::auto_move, false);
    SetFlag(self, mv::can_charge_stamina, true);
    SetReal(self, mv::show_outline_t, 0);
    SetReal(self, mv::last_x, player::Real(self, mv::xstart));
    SetReal(self, mv::last_y, player::Real(self, mv::ystart));
    SetReal(self, mv::last_camera, 0);
    SetReal(self, mv::light_rad, kLightRadius);
    SetReal(self, mv::light_rad_mult, 1);
}

// Steps 4 to 6: the player's own emitter on the shared middle system, over its box.
void Particles(CompiledFrame& f) {
    Local system, emitter, types, type, left, right, top, bottom;
    f.line(4);
    Script(f, qvl_Script_particles_get_system, &system.v, 0.0);
    Member_Set(f.self, mv::player_p_system, system);
    Builtin(f, bi::part_emitter_create, &emitter.v, system);
    Member_Set(f.self, mv::player_emitter, emitter);
    f.line(5);
    Local found[3];
    for (int i = 0; i < 3; ++i) Script(f, qvl_Script_particles_get_particle, &found[i].v, kParticleTypes[i]);
    NewArray(f, &types.v, found[0], found[1], found[2]);
    Member_Set(f.self, mv::player_particles, types);
    f.line(6);
    Member_Get(f.self, mv::bbox_left, left);
    Member_Get(f.self, mv::bbox_right, right);
    Member_Get(f.self, mv::bbox_top, top);
    Member_Get(f.self, mv::bbox_bottom, bottom);
    Builtin(f, bi::part_emitter_region, nullptr, system, emitter, left, right, top, bottom, kEllipse, kGaussian);
}

// The player's emitter freed on the shared system, and marked as given back.
void GiveBackEmitter(CompiledFrame& f) {
    Local system, emitter;
    Member_Get(f.self, mv::player_p_system, system);
    Member_Get(f.self, mv::player_emitter, emitter);
    Builtin(f, bi::part_emitter_destroy, nullptr, system, emitter);
    SetReal(f.self, mv::player_emitter, kNoEmitter);
}

}  // namespace

RValue* qvl_Object_parent_Player_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Player_Create_0", self, other, result, argc, args, 0);
    Local recolor, emitter, x, y, undefined;
    StartValues(f);
    Particles(f);
    f.line(7);
    player::Setting(mv::VISUAL, mv::SHADERS, mv::recolor, recolor);
    Member_Set(f.self, mv::player_recolor, recolor);
    f.line(8);
    Member_Get(f.self, mv::x, x);
    Member_Get(f.self, mv::y, y);
    Script(f, qvl_Script_audio_emit_create, &emitter.v, x, y, kAudioReference, kAudioMaximum);
    Member_Set(f.self, mv::player_audio_emitter, emitter);
    f.line(9);
    Script(f, qvl_Script_instance_create_unique, nullptr, 0.0, 0.0, o_GUI_HUD, kHudDepth, undefined);
    return result;
}

// Destroy: the player's own emitter goes back to the shared system, which stays.
RValue* qvl_Object_parent_Player_Destroy_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Player_Destroy_0", self, other, result, argc, args, 0);
    f.line(1);
    GiveBackEmitter(f);
    return result;
}

// Clean Up: runs whenever the player is removed, also without its Destroy event; an emitter
// the Destroy event has not given back goes back here. The particle types of
// player_particles belong to the main controller and stay, and so do the live particles of
// the shared system: a type's index is no system, and clearing "its" system would wipe the
// particles of whichever system happens to have that index.
RValue* qvl_Object_parent_Player_CleanUp_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Player_CleanUp_0", self, other, result, argc, args, 0);
    f.line(1);
    if (player::Real(f.self, mv::player_emitter) != kNoEmitter) GiveBackEmitter(f);
    return result;
}
