// parent_NPC: the base of the story's non-player figures. A figure has no input of its own:
// events, text-box follow-ups and room set-up steer it by writing its state, walk target,
// the thing to face on arrival and its speeds. One branch of the state machine runs per
// step and shows the pose's sprite from the figure's state-sprite record.
#include <cmath>

#include "game_assets.h"
#include "objects.h"
#include "player_character.h"

using player_character::Real;
using player_character::SetReal;
using player_character::Truthy;

namespace {

// The figures use the player's numbers for the same poses.
constexpr double kDuck = 4, kIdle = 3, kWalk = 5, kFall = 10, kRecoil = 12, kTurn = 18, kHitted = 19;
constexpr double kNoone = -4;
constexpr double kParentFloor = 121;

void SetInteger(QBObjectBase* object, const SlotRef& var, int64_t value) {
    Local v;
    Value_SetInt64(&v.v, value);
    Member_Set(object, var, v);
}

// The sprite that the record gives the pose; a member that is missing or not a number shows
// no sprite (-1) rather than stopping the game on a record a child did not fill.
double PoseSprite(QBObjectBase* me, const SlotRef& pose) {
    Local sheet, sprite;
    Member_Get(me, mv::SPRITESHEET, sheet);
    QBObjectBase* record = Value_Kind(&sheet.v) == VALUE_OBJECT ? Struct_Of(sheet.v) : nullptr;
    if (record == nullptr || !Object_GetVar(record, pose.id, ARRAY_NO_INDEX, &sprite.v)) return -1;
    const auto kind = Value_Kind(&sprite.v);
    return kind == VALUE_NUMBER || kind == VALUE_INT32 || kind == VALUE_INT64 ? Value_AsReal(&sprite.v) : -1;
}

void Show(QBObjectBase* me, const SlotRef& pose) {
    SetReal(me, mv::sprite_index, PoseSprite(me, pose));
}

bool Near(CompiledFrame& f, const RValue& x, const RValue& to) {
    Local near;
    Script(f, qvl_Script_near, &near.v, x, to, 2.0);
    return near.Truthy();
}

double Sign(double v) {
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

// The current animation frame steps past the sprite's last one this step.
bool AnimationEnds(QBObjectBase* me) {
    return player_character::Greater(Real(me, mv::image_index) + Real(me, mv::image_speed),
                                     Real(me, mv::image_number)) ||
           player_character::Same(Real(me, mv::image_index) + Real(me, mv::image_speed),
                                  Real(me, mv::image_number));
}

void Standing(CompiledFrame& f, QBObjectBase* me) {
    Local x, xTo, yTo;
    f.line(1);
    Show(me, mv::IDLE);
    SetReal(me, mv::image_speed, 0);
    SetReal(me, mv::xspd, 0);
    f.line(2);
    Member_Get(me, mv::x, x);
    Member_Get(me, mv::xTo, xTo);
    Member_Get(me, mv::yTo, yTo);
    const bool hasTarget = !player_character::IsNoone(xTo) && !player_character::IsNoone(yTo);
    if (hasTarget && !Near(f, x, xTo)) SetInteger(me, mv::state, kWalk);
}

// The water-splash of a figure walking at x, run as the water body.
void Splash(CompiledFrame& f, QBObjectBase* water, double x) {
    Local pitch, system, emitters, particles, emitter, particle, wy, offset, count, amount;
    f.line(61);
    Script(f, qvl_Script_rand, &pitch.v, -0.05, 0.05);
    Script(f, qvl_Script_sfx_play, nullptr, static_cast<double>(game_asset::sound_snd_water_splash), 0.55,
           0.9 + pitch.Real());
    Member_Get(water, mv::part_system, system);
    Member_Get(water, mv::part_emitter, emitters);
    Member_Get(water, mv::part_particle, particles);
    const double surface = Real(water, mv::y) + Real(water, mv::y_off);
    f.line(62);
    Element_Get(emitters, 0, emitter);
    Element_Get(particles, 0, particle);
    Builtin(f, bi::part_emitter_region, nullptr, system, emitter, x - 12, x + 12, surface + 4, surface + 6, 0.0, 1.0);
    Script(f, qvl_Script_irand, &amount.v, 15.0, 25.0);
    Script(f, qvl_Script_particles_set_value, &count.v, amount);
    Builtin(f, bi::part_emitter_burst, nullptr, system, emitter, particle, count);
    f.line(63);
    Element_Get(emitters, 1, emitter);
    Element_Get(particles, 1, particle);
    Builtin(f, bi::part_emitter_region, nullptr, system, emitter, x - 8, x + 8, surface + 5, surface + 5, 0.0, 0.0);
    Script(f, qvl_Script_particles_set_value, &count.v, 4.0);
    Builtin(f, bi::part_emitter_burst, nullptr, system, emitter, particle, count);
}

void WadeThroughWater(CompiledFrame& f, QBObjectBase* me) {
    Local water, x, bottom;
    f.line(6);
    Member_Get(me, mv::x, x);
    Member_Get(me, mv::bbox_bottom, bottom);
    Builtin(f, bi::collision_point, &water.v, x, bottom, obj::o_Block_Water, false, true);
    if (player_character::IsNoone(water)) return;
    const double t = Real(me, mv::t_water_splash) + 1;
    SetReal(me, mv::t_water_splash, t);
    if (player_character::Less(t, player_character::RoomSpeed() * 0.16)) return;
    Splash(f, Instance_Of(f, water), x.Real());
    SetReal(me, mv::t_water_splash, 0);
}

// On arrival the figure faces what it was told to watch, turning once if needed.
void FaceWatched(CompiledFrame& f, QBObjectBase* me) {
    Local watched;
    Member_Get(me, mv::object_to_watch, watched);
    if (player_character::IsNoone(watched)) return;
    QBObjectBase* target = Instance_Of(f, watched);
    if (target == nullptr) return;  // gone before the figure arrived: nothing to face
    const double d = Sign(Real(target, mv::x) - Real(me, mv::x));
    if (d != 0 && !player_character::Same(d, Real(me, mv::image_xscale))) {
        SetInteger(me, mv::state, kTurn);
        Member_Set(me, mv::object_to_watch, Local(kNoone));
    }
}

void Walking(CompiledFrame& f, QBObjectBase* me) {
    Local xTo, x, top, bottom, edge, wall;
    f.line(1);
    Member_Get(me, mv::xTo, xTo);
    const double d = Sign(xTo.Real() - Real(me, mv::x));
    if (d != 0 && !player_character::Same(d, Real(me, mv::image_xscale))) {
        SetReal(me, mv::image_index, 0);
        SetInteger(me, mv::state, kTurn);
    }
    f.line(2);
    Show(me, mv::MOVE);
    SetReal(me, mv::image_speed, 0.66);
    f.line(3);
    const double scale = Real(me, mv::image_xscale);
    double xspd = Real(me, mv::xspd);
    xspd += (Real(me, mv::max_xspd) * scale - xspd) * 0.2;
    SetReal(me, mv::xspd, xspd);
    f.line(4);
    const double lead = Real(me, player_character::Same(scale, -1) ? mv::bbox_left : mv::bbox_right) + xspd;
    f.line(5);
    Member_Get(me, mv::bbox_top, top);
    Member_Get(me, mv::bbox_bottom, bottom);
    Builtin(f, bi::collision_line, &wall.v, lead, top, lead, bottom.Real() - 4, obj::o_Block, true, true);
    const bool blocked = !player_character::IsNoone(wall);
    if (!blocked || Truthy(me, mv::ignore_walls)) SetReal(me, mv::x, Real(me, mv::x) + xspd);
    WadeThroughWater(f, me);
    f.line(7);
    Member_Get(me, mv::x, x);
    if (!Near(f, x, xTo)) return;
    SetInteger(me, mv::state, kRecoil);
    FaceWatched(f, me);
}

void Turning(CompiledFrame& f, QBObjectBase* me) {
    f.line(1);
    Show(me, mv::TURN);
    SetReal(me, mv::image_speed, 1);
    f.line(2);
    if (!AnimationEnds(me)) return;
    SetInteger(me, mv::state, kWalk);
    SetReal(me, mv::image_xscale, Real(me, mv::image_xscale) * -1);
}

void Stopping(CompiledFrame& f, QBObjectBase* me) {
    f.line(1);
    Show(me, mv::RECOIL);
    SetReal(me, mv::image_speed, 0.8);
    SetReal(me, mv::xspd, 0);
    f.line(2);
    if (AnimationEnds(me)) SetInteger(me, mv::state, kIdle);
}

double Clamp(double v, double limit) {
    return v < -limit ? -limit : (v > limit ? limit : v);
}

void KnockedBack(CompiledFrame& f, QBObjectBase* me) {
    Local left, right, top, bottom, wall, floor, touching;
    f.line(1);
    Show(me, mv::HITTED);
    SetReal(me, mv::image_speed, 0);
    player_character::LoopFrames(f, 0, 6, 0.25);
    f.line(2);
    f.line(3);
    const double xspd = Clamp(Real(me, mv::xspd) * 0.99, Real(me, mv::max_xspd));
    const double yspd = Clamp(Real(me, mv::yspd) + 0.33 * 0.66, Real(me, mv::max_yspd));
    SetReal(me, mv::xspd, xspd);
    SetReal(me, mv::yspd, yspd);
    f.line(4);
    Member_Get(me, mv::bbox_left, left);
    Member_Get(me, mv::bbox_right, right);
    Member_Get(me, mv::bbox_top, top);
    Member_Get(me, mv::bbox_bottom, bottom);
    Builtin(f, bi::collision_rectangle, &wall.v, left, top, right, bottom.Real() - 2, obj::o_Block, true, true);
    Builtin(f, bi::collision_line, &floor.v, left.Real() + 1, bottom, right.Real() - 1, bottom, kParentFloor,
            true, true);
    f.line(5);
    if (player_character::IsNoone(wall)) SetReal(me, mv::x, Real(me, mv::x) + xspd);
    f.line(6);
    if (player_character::IsNoone(floor)) {
        SetReal(me, mv::y, Real(me, mv::y) + yspd);
        return;
    }
    for (;;) {
        Builtin(f, bi::place_meeting, &touching.v, Local(Real(me, mv::x)), Local(Real(me, mv::y)), floor);
        if (!touching.Truthy()) break;
        SetReal(me, mv::y, std::round(Real(me, mv::y) - 1));
    }
    SetReal(me, mv::xspd, 0);
    SetReal(me, mv::yspd, 0);
    SetInteger(me, mv::state, kRecoil);
}

void Ducking(CompiledFrame& f, QBObjectBase* me) {
    f.line(1);
    Show(me, mv::DUCK);
    if (Truthy(me, mv::duck_to_idle)) {
        f.line(2);
        SetReal(me, mv::image_speed, -1);
        const double next = Real(me, mv::image_index) - 1;
        if (next > 0 && !player_character::Same(next, 0)) return;
        Local no;
        SetReal(me, mv::image_index, 0);
        SetReal(me, mv::image_speed, 0);
        SetInteger(me, mv::state, kIdle);
        Member_Set(me, mv::duck_to_idle, SetBool(no, false));
        return;
    }
    f.line(3);
    SetReal(me, mv::image_speed, 1);
    if (!AnimationEnds(me)) return;
    SetReal(me, mv::image_index, Real(me, mv::image_number) - 1);
    SetReal(me, mv::image_speed, 0);
}

void Falling(CompiledFrame& f, QBObjectBase* me) {
    f.line(1);
    Show(me, mv::FALL);
    f.line(2);
    double yspd = Real(me, mv::yspd) + Real(me, mv::grav);
    const double limit = Real(me, mv::max_yspd);
    yspd = yspd < 0 ? 0 : (yspd > limit ? limit : yspd);
    SetReal(me, mv::yspd, yspd);
    SetReal(me, mv::y, Real(me, mv::y) + yspd);
    f.line(3);
    const double frame = Real(me, mv::image_index);
    if (player_character::Less(frame, 5))
        SetReal(me, mv::image_index, frame + 0.2);
    else
        player_character::LoopFrames(f, 5, Real(me, mv::image_number) - 1, 0.2);
}

}  // namespace

// NpcStateSprites(IDLE, MOVE, TURN, JUMP, FALL, HITTED, DUCK): a figure's sprite per pose; an
// argument not passed leaves its member undefined.
RValue* qvl_Script____struct___90_qvl_Object_parent_NPC_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Script____struct___90_qvl_Object_parent_NPC_Create_0", self, other, result, argc, args, 7,
                    sr::qvl_Script____struct___90_qvl_Object_parent_NPC_Create_0.id);
    f.line(1);
    Member_Set(f.self, mv::IDLE, f.arg(0));
    Member_Set(f.self, mv::MOVE, f.arg(1));
    Member_Set(f.self, mv::TURN, f.arg(2));
    Member_Set(f.self, mv::JUMP, f.arg(3));
    Member_Set(f.self, mv::FALL, f.arg(4));
    Member_Set(f.self, mv::HITTED, f.arg(5));
    Member_Set(f.self, mv::DUCK, f.arg(6));
    return result;
}

// Pre-Create: the presets that room code may change before Create: standing, not the player.
RValue* qvl_Object_parent_NPC_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_NPC_PreCreate_0", self, other, result, argc, args, 0);
    Local no;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    SetInteger(f.self, mv::START_STATE, kIdle);
    Member_Set(f.self, mv::IS_PLAYER, SetBool(no, false));
    return result;
}

// Create: still, in front of the scenery, in its preset state, with a bigger light when it
// stands in for the player, and no sprite for any pose until a child fills the record.
RValue* qvl_Object_parent_NPC_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_NPC_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local isPlayer, start, no, sheet, none(-1.0);
    f.line(1);
    SetReal(me, mv::image_speed, 0);
    SetReal(me, mv::depth, -10);
    Member_Set(me, mv::is_player, *Member_Get(me, mv::IS_PLAYER, isPlayer));
    Member_Set(me, mv::state, *Member_Get(me, mv::START_STATE, start));
    SetReal(me, mv::grav, 0.33);
    SetReal(me, mv::max_xspd, 2);
    SetReal(me, mv::max_yspd, 4);
    SetReal(me, mv::xspd, 0);
    SetReal(me, mv::yspd, 0);
    SetReal(me, mv::xTo, kNoone);
    SetReal(me, mv::yTo, kNoone);
    SetReal(me, mv::object_to_watch, kNoone);
    Member_Set(me, mv::duck_to_idle, SetBool(no, false));
    Member_Set(me, mv::ignore_walls, no);
    SetReal(me, mv::col, 16777215);
    SetReal(me, mv::r, isPlayer.Truthy() ? 76.8 : 32);
    NewStruct(f, &sheet.v, sr::qvl_Script____struct___90_qvl_Object_parent_NPC_Create_0, none, none, none, none, none,
              none, none);
    Member_Set(me, mv::SPRITESHEET, sheet);
    SetReal(me, mv::t_water_splash, 0);
    return result;
}

// Step: the branch of the current state; any other state leaves the figure as it is.
RValue* qvl_Object_parent_NPC_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_NPC_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local state;
    Member_Get(me, mv::state, state);
    const auto kind = Value_Kind(&state.v);
    if (kind != VALUE_NUMBER && kind != VALUE_INT32 && kind != VALUE_INT64) return result;
    const double s = Value_AsReal(&state.v);
    if (s == kIdle) Standing(f, me);
    else if (s == kWalk) Walking(f, me);
    else if (s == kTurn) Turning(f, me);
    else if (s == kRecoil) Stopping(f, me);
    else if (s == kHitted) KnockedBack(f, me);
    else if (s == kDuck) Ducking(f, me);
    else if (s == kFall) Falling(f, me);
    return result;
}

// End Step: lifted out of any slope it sinks into, a pixel at a time.
RValue* qvl_Object_parent_NPC_Step_2(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_NPC_Step_2", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local touching;
    f.line(1);
    for (;;) {
        Builtin(f, bi::place_meeting, &touching.v, Local(Real(me, mv::x)), Local(Real(me, mv::y)),
                obj::parent_Slope);
        if (!touching.Truthy()) break;
        SetReal(me, mv::y, std::round(Real(me, mv::y) - 1));
    }
    return result;
}

// Clean Up: the record goes with the figure.
RValue* qvl_Object_parent_NPC_CleanUp_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_NPC_CleanUp_0", self, other, result, argc, args, 0);
    Local undefined;
    f.line(1);
    Member_Set(f.self, mv::SPRITESHEET, undefined);
    return result;
}
