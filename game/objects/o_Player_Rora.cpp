// o_Player_Rora: the playable character, a child of parent_Player, which holds the behaviour.
// This object adds how the player looks and sounds: the pose and frame of each state, the
// collision mask, footsteps and wading splashes, the trail, and a per-room reset. Its Create,
// Step, Room Start and Clean Up run parent_Player's handler first; its Draw is in
// o_Player_Rora_Draw.cpp.
#include <algorithm>
#include <cmath>

#include "objects.h"
#include "player_character.h"
#include "qvl.h"

namespace {

using namespace player_character;

// The poses (sprite assets) shown by state.
constexpr double kDuck = 165;
constexpr double kWalk = 174;
constexpr double kStill = 176;
constexpr double kRise = 172;
constexpr double kFall = 166;
constexpr double kHurt = 163;
constexpr double kLand = 162;
constexpr double kReach = 167;
constexpr double kSlide = 14;
constexpr double kKneel = 175;
constexpr double kTurn = 177;
constexpr double kGlow = 170;
constexpr double kIdle = 171;

constexpr double kParentFloor = 121;
constexpr double kTrailInterval = 6;  // frames between trail copies at the full particle amount

// The trail the player leaves: the GUI colour at shades 3 then 2, a quarter opacity fading to
// none. Its interval is 6 frames divided by the particle-amount setting; with that setting at 0
// (or below) the player leaves no copies, so no trail is registered at all rather than one
// whose interval is a division by zero.
void AddTrail(CompiledFrame& f) {
    Local settings, visual, amount, shade3, shade2, colours, alphas, interval, id, undefined;
    Global_Get(gv::Settings, settings);
    Member_Get(Struct_Of(settings), mv::VISUAL, visual);
    Member_Get(Struct_Of(visual), mv::particles, amount);
    if (!Value_GreaterInt(&amount.v, 0)) return;
    Script(f, qvl_Script_GUI_get_bg_colour, &shade3.v, 3.0);
    Script(f, qvl_Script_GUI_get_bg_colour, &shade2.v, 2.0);
    NewArray(f, &colours.v, shade3, shade2);
    NewArray(f, &alphas.v, 0.25, 0.0);
    Div(interval, Local(kTrailInterval), amount);
    Member_Get(f.self, mv::id, id);
    Script(f, qvl_Script_trail_add, nullptr, id, colours, alphas, 0.95, interval, undefined);
}

// image_index := image_index + step while that stays below the last frame, else the last frame.
void PlayToEnd(CompiledFrame& f, double step) {
    const double last = Real(f.self, mv::image_number) - 1;
    const double index = Real(f.self, mv::image_index);
    SetReal(f.self, mv::image_index, Less(index, last) ? index + step : last);
}

void UseMask(CompiledFrame& f, const SlotRef& which) {
    Local mask;
    Member_Set(f.self, mv::mask_index, *Member_Get(f.self, which, mask));
}

// State 4: the duck plays in while down is held (the ducked mask once fully down) and back
// out when it is released, standing up when it is back at its first frame.
void Duck(CompiledFrame& f) {
    if (!Same(Real(f.self, mv::sprite_index), kDuck) && !Same(Real(f.self, mv::image_index), 0))
        SetReal(f.self, mv::image_index, 0);
    SetReal(f.self, mv::sprite_index, kDuck);
    const double last = Real(f.self, mv::image_number) - 1;
    const double index = Real(f.self, mv::image_index);
    // dkey is one of the input flags the player's Step samples; before its first sampling (the
    // Step waits while the developer console is open) down counts as not held.
    Local down;
    const bool held = Object_GetVar(f.self, mv::dkey.id, ARRAY_NO_INDEX, &down.v) && !IsUndefined(down.v) &&
                      down.Truthy();
    if (held) {
        SetReal(f.self, mv::image_index, std::clamp(index + 0.4, 0.0, last));
        if (Same(Real(f.self, mv::image_index), last)) UseMask(f, mv::mask_duck);
    } else {
        SetReal(f.self, mv::image_index, std::clamp(index - 0.5, 0.0, last));
        if (Same(Real(f.self, mv::image_index), 0)) SetReal(f.self, mv::state, 3);
    }
}

// A small splash thrown at the surface of the water body under the player's feet.
void Splash(CompiledFrame& f, QBObjectBase* water, double playerX) {
    Local system, emitters, particles, emitter, particle, y, offset, surface, count;
    Member_Get(water, mv::part_system, system);
    Member_Get(water, mv::part_emitter, emitters);
    Member_Get(water, mv::part_particle, particles);
    Element_Get(emitters, 1, emitter);
    Element_Get(particles, 1, particle);
    Member_Get(water, mv::y, y);
    Member_Get(water, mv::y_off, offset);
    Add(surface, y, offset);
    Add(surface, surface, Local(5.0));
    Builtin(f, bi::part_emitter_region, nullptr, system, emitter, playerX - 4, playerX + 4, surface, surface, 0.0,
            0.0);
    Script(f, qvl_Script_particles_set_value, &count.v, 2.0);
    Builtin(f, bi::part_emitter_burst, nullptr, system, emitter, particle, count);
}

// A footstep lands: a sound for the floor kind under the feet, a splash when wading, a muffled
// nothing under water; silence (and a fresh count) over a gap.
void Footstep(CompiledFrame& f) {
    Local x, bottom, below, above, ground, water, name, kind, variant, pitch, sound, emitter, undefined;
    Member_Get(f.self, mv::x, x);
    Member_Get(f.self, mv::bbox_bottom, bottom);
    Add(below, bottom, Local(1.0));
    Builtin(f, bi::collision_point, &ground.v, x, below, kParentFloor, false, true);
    if (IsNoone(ground)) {
        SetReal(f.self, mv::footstep_t, 0);
        return;
    }
    Sub(above, bottom, Local(1.0));
    Builtin(f, bi::collision_point, &water.v, x, above, obj::o_Block_Water, false, true);
    const bool wading = !IsNoone(water);
    const bool running = Truthy(f.self, mv::is_running);
    if (wading && !Same(Real(f.self, mv::main_state), 1)) {
        name = Local("snd_water_splash");
        Splash(f, Instance_Of(f, water), x.Real());
        SetReal(f.self, mv::footstep_t, running ? 2 : 5);
    } else if (wading) {
        name = Local("snd_Null");
        SetReal(f.self, mv::footstep_t, 0);
    } else {
        Member_Get(Instance_Of(f, ground), mv::FOOTSTEP_SOUND, kind);
        Script(f, qvl_Script_irand, &variant.v, 1.0, 6.0);
        Builtin(f, bi::string, &variant.v, variant);
        Add(name, Local("snd_footsteps_"), kind);
        Add(name, name, Local("_0"));
        Add(name, name, variant);
        SetReal(f.self, mv::footstep_t, 0);
    }
    Script(f, qvl_Script_rand, &pitch.v, -0.1, 0.1);
    Add(pitch, Local(0.9), pitch);
    Builtin(f, bi::asset_get_index, &sound.v, name);
    Member_Get(f.self, mv::player_audio_emitter, emitter);
    Script(f, qvl_Script_audio_emit_play_sfx, nullptr, emitter, sound, 0.33, pitch, undefined);
}

// TOTAL.SPD of the active player record.
double SpeedStat(CompiledFrame& f) {
    Local list, id, record, total, speed;
    Target_Get(static_cast<int32_t>(obj::o_Controller_main), mv::players_list, list);
    Global_Get(gv::Player_id, id);
    Builtin(f, bi::ds_list_find_value, &record.v, list, id);
    Member_Get(Struct_Of(record), mv::TOTAL, total);
    Member_Get(Struct_Of(total), mv::SPD, speed);
    return speed.Real();
}

// States 5 to 7: the walk cycle while moving (faster with a higher speed stat) with a footstep
// on frames 1 and 5 once enough frames have passed; the still pose while not moving.
void Walk(CompiledFrame& f) {
    UseMask(f, mv::mask_normal);
    Local xspd, magnitude;
    Member_Get(f.self, mv::xspd, xspd);
    Builtin(f, bi::abs, &magnitude.v, xspd);
    if (!Less(magnitude.Real(), 0.05)) {
        SetReal(f.self, mv::footstep_t, Real(f.self, mv::footstep_t) + 1);
        SetReal(f.self, mv::sprite_index, kWalk);
        LoopFrames(f, 0, Real(f.self, mv::image_number), 0.1 * SpeedStat(f) / 100);
        const double frame = std::floor(Real(f.self, mv::image_index));
        const double due = Truthy(f.self, mv::is_running) ? 5 : 10;
        if ((Same(frame, 1) || Same(frame, 5)) && !Less(Real(f.self, mv::footstep_t), due)) Footstep(f);
        return;
    }
    SetReal(f.self, mv::footstep_t, 0);
    SetReal(f.self, mv::sprite_index, kStill);
    SetReal(f.self, mv::image_index, 0);
    const double next = std::floor(Real(f.self, mv::image_index) + Real(f.self, mv::image_speed));
    if (Same(Alarm(f.self, 5), -1) && !Less(next, Real(f.self, mv::image_number) - 1))
        SetAlarm(f.self, 5, RoomSpeed() * 0.2);
}

// States 9 and 10: the take-off frames once at rate, then a loop of the rest but the last.
void Air(CompiledFrame& f, double pose, double rate) {
    SetReal(f.self, mv::sprite_index, pose);
    UseMask(f, mv::mask_normal);
    const double index = Real(f.self, mv::image_index);
    if (Less(index, 5)) {
        SetReal(f.self, mv::image_index, index + rate);
        return;
    }
    LoopFrames(f, 5, Real(f.self, mv::image_number) - 1, 0.2);
}

// States 12 and 13: the landing pose; 13 plays in and loops from frame 3, 12 starts still on
// its first frame and ends through alarm 5.
void Land(CompiledFrame& f, int32_t state) {
    SetReal(f.self, mv::sprite_index, kLand);
    if (state == 13) {
        const double index = Real(f.self, mv::image_index);
        if (Less(index + 0.25, 3)) {
            SetReal(f.self, mv::image_index, index + 0.25);
        } else {
            LoopFrames(f, 3, Real(f.self, mv::image_number), 0.25);
        }
    }
    if (state == 12 && Same(Alarm(f.self, 5), -1)) {
        SetReal(f.self, mv::image_index, 0);
        SetReal(f.self, mv::xspd, 0);
        SetReal(f.self, mv::yspd, 0);
        UseMask(f, mv::mask_normal);
        SetAlarm(f.self, 5, RoomSpeed() * 0.45);
    }
}

// State 15: the slide plays in, loops slowly while fast, then plays out and holds.
void Slide(CompiledFrame& f) {
    UseMask(f, mv::mask_duck);
    SetReal(f.self, mv::sprite_index, kSlide);
    const double index = Real(f.self, mv::image_index);
    if (Less(index, 1)) {
        SetReal(f.self, mv::image_index, index + 0.25);
    } else if (Greater(Real(f.self, mv::xspd), 1.75)) {
        LoopFrames(f, 1, 4, 0.075);
    } else {
        PlayToEnd(f, 0.1);
    }
}

// State 18: the turn plays through and flips the facing on its last frame.
void Turn(CompiledFrame& f) {
    SetReal(f.self, mv::sprite_index, kTurn);
    const double last = Real(f.self, mv::image_number) - 1;
    SetReal(f.self, mv::image_index, std::clamp(Real(f.self, mv::image_index) + 0.33, 0.0, last));
    if (!Less(Real(f.self, mv::image_index), last))
        SetReal(f.self, mv::image_xscale, -Real(f.self, mv::image_xscale));
}

// Standing and every state without a pose of its own: a still stance, and after ten seconds
// of standing the idle animation once.
void Idle(CompiledFrame& f) {
    if (Less(Real(f.self, mv::unable_t), RoomSpeed() * 10)) {
        SetReal(f.self, mv::sprite_index, kIdle);
        SetReal(f.self, mv::image_index, 0);
    } else {
        PlayToEnd(f, 0.15);
        if (Same(Real(f.self, mv::image_index), Real(f.self, mv::image_number) - 1)) {
            SetReal(f.self, mv::unable_t, 0);
            SetReal(f.self, mv::image_index, 0);
        }
    }
    UseMask(f, mv::mask_normal);
}

}  // namespace

RValue* qvl_Object_o_Player_Rora_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Player_Rora_Create_0", self, other, result, argc, args, 0);
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    SetReal(f.self, mv::mask_normal, kMaskNormal);
    SetReal(f.self, mv::mask_duck, kMaskDuck);
    f.line(3);
    SetUpDrawing(f);
    f.line(4);
    AddTrail(f);
    f.line(5);
    SetReal(f.self, mv::footstep_t, 0);
    f.line(6);
    // A player made in the middle of a room gets the reset one entering a room gets.
    Builtin(f, bi::event_perform, nullptr, 7.0, 4.0);
    return result;
}

RValue* qvl_Object_o_Player_Rora_Other_4(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Player_Rora_Other_4", self, other, result, argc, args, 0);
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    SetReal(f.self, mv::unable_t, 0);
    SetReal(f.self, mv::image_angle, 0);
    f.line(3);
    // The trail controller forgets its trails with the room; a controller that still knows this
    // player refuses the second registration.
    AddTrail(f);
    return result;
}

RValue* qvl_Object_o_Player_Rora_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Player_Rora_Step_0", self, other, result, argc, args, 0);
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    // The speed stat is read where it is used, by the walk cycle.
    f.line(3);
    const int32_t state = static_cast<int32_t>(Real(f.self, mv::state));
    switch (state) {
        case 4:
            Duck(f);
            break;
        case 5:
        case 6:
        case 7:
            Walk(f);
            break;
        case 8:
            break;
        case 9:
            Air(f, kRise, 0.25);
            break;
        case 10:
            Air(f, kFall, 0.2);
            break;
        case 11:
            SetReal(f.self, mv::sprite_index, kHurt);
            UseMask(f, mv::mask_normal);
            SetReal(f.self, mv::image_index, 0);
            SetReal(f.self, mv::xspd, 0);
            break;
        case 12:
        case 13:
            Land(f, state);
            break;
        case 14:
            SetReal(f.self, mv::sprite_index, kReach);
            LoopFrames(f, 0, 6, 0.15);
            break;
        case 15:
            Slide(f);
            break;
        case 17:
        case 30:
            UseMask(f, mv::mask_normal);
            SetReal(f.self, mv::sprite_index, kKneel);
            break;
        case 18:
            Turn(f);
            break;
        case 19:
            SetReal(f.self, mv::sprite_index, kGlow);
            LoopFrames(f, 0, 6, 0.25);
            break;
        default:
            Idle(f);
            break;
    }
    return result;
}

RValue* qvl_Object_o_Player_Rora_CleanUp_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Player_Rora_CleanUp_0", self, other, result, argc, args, 0);
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    return result;
}
