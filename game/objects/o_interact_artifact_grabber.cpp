// o_interact_artifact_grabber: an artifact waiting to be picked up, its image bobbing in the
// air with a trail of particles that run from white through the artifact's colour to black.
// Used, it raises the letterbox bars and a scripted event zooms onto the player; the artifact
// rises, then narrows, stretches and turns from white to its colour, and when it has vanished
// it is owned in the save data and two further events open its information pop-up. An
// artifact already owned is never seen.
//   state: 3 idle, 29 used and waiting, 28 rising, 22 absorbed
#include <cmath>

#include "game_assets.h"
#include "player_character.h"

using player_character::Real;
using player_character::SetReal;
using player_character::Same;

namespace {

constexpr int64_t kIdle = 3, kWaiting = 29, kRising = 28, kAbsorbing = 22;
constexpr double kInteracting = 11;  // the player's state while it uses something
constexpr double kGreen = 65280, kWhite = 16777215, kBlack = 0;
constexpr double kRiseTo = -16;  // pixels above the start the artifact rises to

void SetState(QBObjectBase* self, int64_t state) {
    player_character::SetInt(self, mv::state, state);
}

QBObjectBase* Player(CompiledFrame& f) {
    return Instance_GetFirst(f.self, f.other, static_cast<int32_t>(game_asset::object_parent_Player));
}

// The player stays in its interaction state while the artifact rises and is absorbed.
void HoldPlayer(CompiledFrame& f) {
    if (QBObjectBase* player = Player(f)) player_character::SetInt(player, mv::state, kInteracting);
}

// The ownership entry of the artifact in the save data.
double Owned(const RValue& artifact) {
    Local all, entry;
    Global_Get(gv::Artifact, all);
    Element_Get(all, Value_AsInt32(&artifact), entry);
    return entry.Real();
}

// Rising: 3.3 % of the way to 16 pixels up a step, absorbed once within a tenth of a pixel.
void Rise(QBObjectBase* me) {
    const double yoff = Real(me, mv::yoff);
    const double next = yoff + (kRiseTo - yoff) * 0.033;
    SetReal(me, mv::yoff, next);
    if (!player_character::Greater(std::abs(next - kRiseTo), 0.1)) SetState(me, kAbsorbing);
}

// Absorbing: no particles; it climbs a pixel a step, a tenth narrower and taller each step,
// white at full width and the artifact's colour at none. At zero width it is owned, its sound
// plays, event 11 follows in 0.66 seconds and the pickup goes.
void Absorb(CompiledFrame& f, QBObjectBase* me) {
    Local blend, colour, artifact, undefined;
    SetReal(me, mv::p_time, 0);
    SetReal(me, mv::yoff, Real(me, mv::yoff) - 1);
    const double xscale = Real(me, mv::image_xscale) - 0.1;
    SetReal(me, mv::image_xscale, xscale);
    SetReal(me, mv::image_yscale, 1 + (1 - xscale));
    Builtin(f, bi::merge_colour, &blend.v, *Member_Get(me, mv::artifact_col, colour), kWhite, xscale);
    Member_Set(me, mv::image_blend, blend);
    if (player_character::Greater(xscale, 0)) return;
    Script(f, qvl_Script_sfx_play, nullptr, static_cast<double>(game_asset::sound_snd_artifact_pickup), 0.8, 0.75);
    Member_Get(me, mv::ARTIFACT_ID, artifact);
    Local all;
    Global_Get(gv::Artifact, all);
    Element_Set(all, Value_AsInt32(&artifact.v), Local(1.0));
    Global_Set(gv::Artifact, all);
    Script(f, qvl_Script_event_set_alarm, nullptr, 11.0, player_character::RoomSpeed() * 0.66, artifact);
    Script(f, qvl_Script_del, nullptr, undefined, undefined);
}

// Idle or waiting: a bob of 6 pixels up and down, one round in 180 steps.
void Bob(CompiledFrame& f, QBObjectBase* me) {
    Local wave;
    const double t = Real(me, mv::yoff_t);
    Builtin(f, bi::dsin, &wave.v, 2 * t);
    SetReal(me, mv::yoff, 6 * wave.Real());
    SetReal(me, mv::yoff_t, t + 1);
}

}  // namespace

// Pre-Create: the parent's presets, then artifact 0, drawn by the parent.
RValue* qvl_Object_o_interact_artifact_grabber_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_interact_artifact_grabber_PreCreate_0", self, other, result, argc, args, 0);
    Local yes;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    SetReal(f.self, mv::ARTIFACT_ID, 0);
    Member_Set(f.self, mv::DRAW_SELF, SetBool(yes, true));
    return result;
}

// Create: the parent's, then idle on the artifact's own frame at a random bob phase, the
// trail's emitter in the back particle band with its type coloured for this artifact (the
// type is shared: later users see these colours too); gone at once when already owned. The
// back band is run on for 0.66 seconds either way, so a trail is already there.
RValue* qvl_Object_o_interact_artifact_grabber_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_interact_artifact_grabber_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local artifact, phase, system, emitter, type, colour, undefined;
    Builtin(f, bi::event_inherited, nullptr);
    f.line(1);
    SetState(me, kIdle);
    Member_Get(me, mv::ARTIFACT_ID, artifact);
    Member_Set(me, mv::image_index, artifact);
    SetReal(me, mv::depth, -9);
    SetReal(me, mv::image_speed, 0);
    SetReal(me, mv::artifact_col, kGreen);
    SetReal(me, mv::yoff, 0);
    Script(f, qvl_Script_rand, &phase.v, 360.0);
    Member_Set(me, mv::yoff_t, phase);
    f.line(2);
    Script(f, qvl_Script_particles_get_system, &system.v, 1.0);
    Member_Set(me, mv::p_system, system);
    Builtin(f, bi::part_emitter_create, &emitter.v, system);
    Member_Set(me, mv::p_emitter, emitter);
    Script(f, qvl_Script_particles_get_particle, &type.v, 24.0);
    Member_Set(me, mv::p_part, type);
    SetReal(me, mv::p_time, 0);
    f.line(3);
    Builtin(f, bi::part_type_color3, nullptr, type, kWhite, *Member_Get(me, mv::artifact_col, colour), kBlack);
    f.line(4);
    if (player_character::Greater(Owned(artifact.v), -1)) Script(f, qvl_Script_del, nullptr, undefined, undefined);
    f.line(5);
    const int runs = static_cast<int>(player_character::RoomSpeed() * 0.66);
    for (int i = 0; i < runs; ++i) Builtin(f, bi::part_system_update, nullptr, system);
    return result;
}

// Step: the parent's availability rule; the artifact placed at its offset of the step before;
// rising, absorbing or bobbing by state; a puff of its trail every 0.16 seconds.
RValue* qvl_Object_o_interact_artifact_grabber_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_interact_artifact_grabber_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Builtin(f, bi::event_inherited, nullptr);
    f.line(1);
    SetReal(me, mv::p_time, Real(me, mv::p_time) + 1);
    f.line(2);
    SetReal(me, mv::y, Real(me, mv::ystart) + Real(me, mv::yoff));
    f.line(3);
    const double state = Real(me, mv::state);
    if (Same(state, kRising)) {
        Rise(me);
        HoldPlayer(f);
    } else if (Same(state, kAbsorbing)) {
        Absorb(f, me);
        HoldPlayer(f);
    } else {
        Bob(f, me);
    }
    f.line(4);
    if (!player_character::Greater(Real(me, mv::p_time), player_character::RoomSpeed() * 0.16)) return result;
    Local system, emitter, type, extra, count;
    Member_Get(me, mv::p_system, system);
    Member_Get(me, mv::p_emitter, emitter);
    Member_Get(me, mv::p_part, type);
    const double x = Real(me, mv::x), y = Real(me, mv::y);
    Builtin(f, bi::part_emitter_region, nullptr, system, emitter, x - 4, x + 4, y - 8, y + 8, 1.0, 1.0);
    Script(f, qvl_Script_irand, &count.v, 2.0, 4.0);
    Script(f, qvl_Script_particles_set_value, &extra.v, 12.0);
    Add(count, count, extra);
    Builtin(f, bi::part_emitter_burst, nullptr, system, emitter, type, count);
    SetReal(me, mv::p_time, 0);
    return result;
}

// User Event 0, used by the player: only when idle. It waits for event 9 (in 0.33 seconds,
// handed this pickup) to zoom in and start the rise, with the letterbox bars coming in.
RValue* qvl_Object_o_interact_artifact_grabber_Other_10(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_interact_artifact_grabber_Other_10", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local id, data, undefined;
    f.line(1);
    if (!Same(Real(me, mv::state), kIdle)) return result;
    SetState(me, kWaiting);
    f.line(2);
    NewArray(f, &data.v, *Member_Get(me, mv::id, id));
    Script(f, qvl_Script_event_set_alarm, nullptr, 9.0, player_character::RoomSpeed() * 0.33, data);
    f.line(3);
    Script(f, qvl_Script_cutscene_set_borders, nullptr, undefined, undefined);
    return result;
}

// Draw End: the interaction icon, under the parent's conditions, above the player's head
// rather than above the floating artifact.
RValue* qvl_Object_o_interact_artifact_grabber_Draw_73(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_interact_artifact_grabber_Draw_73", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local frame;
    f.line(1);
    QBObjectBase* player = Player(f);
    if (player == nullptr || !player_character::Truthy(me, mv::can_interact)) return result;
    if (Same(Real(player, mv::main_state), 2) || player_character::Truthy(me, mv::is_interact)) return result;
    f.line(2);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    f.line(3);
    Member_Get(me, mv::icon_index, frame);
    Builtin(f, bi::draw_sprite, nullptr, static_cast<double>(game_asset::sprite_spr_interact_icons), frame,
            Real(player, mv::x), Real(player, mv::bbox_top) - 4);
    return result;
}
