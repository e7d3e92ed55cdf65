// parent_Player's Step: one frame of the player. It keeps the audio listener and the player's
// emitter on the player, stops everything else while the developer console is shown, runs
// the periodic upkeep, samples the input actions into the player's flags, measures floors,
// walls and slopes under and ahead of it, counts its timers down, caps the fall, frees it
// from inside floors and runs the handler of its movement state.
//
// Not built yet (their states do nothing here): the room-transition walk and surface swimming
// (7, 8, 30).
#include <algorithm>
#include <cmath>
#include <string>

#include "objects/parent_Player_actions.h"
#include "objects/parent_Player_step.h"

namespace player {

namespace {

constexpr int64_t kLocked = 2;
constexpr int64_t kInWater = 1;
constexpr double kStanding = 3;

// Input action numbers of the key mapping.
constexpr double kLeft = 1, kRight = 2, kDown = 4, kAttack = 5, kJump = 6, kSpecial = 7;
constexpr double kSwitchLeft = 9, kSwitchRight = 10, kUseItem = 13, kStart = 14, kSelect = 15;

bool Held(CompiledFrame& f, double action) {
    Local out;
    Script(f, qvl_Script_key_get_hold, &out.v, action);
    return out.Truthy();
}
bool Pressed(CompiledFrame& f, double action) {
    Local out;
    Script(f, qvl_Script_key_get_pressed, &out.v, action);
    return out.Truthy();
}

// Steps 1 to 4: the listener and emitter follow the player; true while the console is shown.
bool ConsoleShown(CompiledFrame& f) {
    Local console, undefined, emitter;
    f.line(1);
    Builtin(f, bi::instance_find, &console.v, kObj::EzConsole, 0.0);
    f.line(2);
    Script(f, qvl_Script_audio_list_update_pos, nullptr, undefined, undefined);
    f.line(3);
    Member_Get(f.self, mv::player_audio_emitter, emitter);
    Builtin(f, bi::audio_emitter_position, nullptr, emitter, Real(f.self, mv::x), Real(f.self, mv::y), 0.0);
    f.line(4);
    return IsInstance(console) && Flag(Instance_Of(f, console), mv::console_visible);
}

// Step 6: the held directions every third step, the presses every step; the HUD hidden reads
// as no press (and no down), while the jump release follows the real key.
void Input(Frame& s) {
    CompiledFrame& f = s.f;
    QBObjectBase* self = f.self;
    f.line(6);
    if (Real(self, mv::main_state) == kLocked) {
        for (const SlotRef* flag : {&mv::rkey, &mv::lkey, &mv::dkey, &mv::jkey, &mv::atkey, &mv::spkey})
            SetFlag(self, *flag, false);
        s.jumpReleased = false;
        return;
    }
    Local visible;
    Target_Get(static_cast<int32_t>(kObj::o_GUI_HUD), mv::hud_is_visible, visible);
    s.hudVisible = visible.Truthy();
    if (Real(self, mv::keycheck_t) >= 2 - kEpsilon) {
        SetFlag(self, mv::rkey, Held(f, kRight));
        SetFlag(self, mv::lkey, Held(f, kLeft));
        SetFlag(self, mv::dkey, Held(f, kDown) && s.hudVisible);
        SetReal(self, mv::keycheck_t, 0);
    } else {
        SetReal(self, mv::keycheck_t, Real(self, mv::keycheck_t) + 1);
    }
    const struct {
        const SlotRef& flag;
        double action;
    } presses[] = {{mv::atkey, kAttack},      {mv::jkey, kJump},       {mv::spkey, kSpecial},
                   {mv::swlkey, kSwitchLeft}, {mv::swrkey, kSwitchRight}, {mv::usekey, kUseItem},
                   {mv::pausekey, kStart},    {mv::selectkey, kSelect}};
    for (const auto& p : presses) SetFlag(self, p.flag, Pressed(f, p.action) && s.hudVisible);
    s.jumpReleased = !Held(f, kJump);
}

// Step 9: what lies under the feet and ahead of the player.
void Probes(Frame& s) {
    CompiledFrame& f = s.f;
    QBObjectBase* self = f.self;
    Local found;
    f.line(9);
    const double left = Real(self, mv::bbox_left), right = Real(self, mv::bbox_right);
    const double top = Real(self, mv::bbox_top), bottom = Real(self, mv::bbox_bottom);
    const double feet = bottom + 1 + s.absYspd;
    Builtin(f, bi::collision_line, &found.v, left, feet, right, feet, kObj::parent_Floor, true, true);
    s.onFloor = IsInstance(found);
    Builtin(f, bi::collision_line, &found.v, left, feet, right, feet, kObj::o_Platform, true, true);
    s.onPlatform = IsInstance(found);
    s.front = Real(self, mv::image_xscale) > 0 ? right : left;
    const double ahead = s.front + Real(self, mv::xspd);
    Builtin(f, bi::collision_line, &found.v, ahead, top, ahead, bottom, kObj::parent_Floor, true, true);
    s.wallAhead = IsInstance(found);
    Builtin(f, bi::collision_line, &found.v, ahead, top, ahead, bottom, kObj::parent_Slope, true, true);
    s.slopeAhead = IsInstance(found);
    Member_Get(self, mv::_col_floor, found);
    s.embedded = IsInstance(found) || Flag(self, mv::_col_slope);
    Local group, id;
    Member_Get(self, mv::id, id);
    Script(f, qvl_Script_player_get_sub_state, &group.v, id);
    s.backdash = Value_Kind(&group.v) == VALUE_STRING && std::string(group.v.str->text) == "backdash";
}

// Step 10: jump buffer, coyote time, invulnerability, combo and attack buffer.
void Timers(Frame& s) {
    CompiledFrame& f = s.f;
    QBObjectBase* self = f.self;
    f.line(10);
    SetReal(self, mv::buffer_jump, std::max(Real(self, mv::buffer_jump) - 1, 0.0));
    if (s.onFloor) {
        SetReal(self, mv::coyote_time, (s.roomSpeed / 10) / Real(self, mv::_DIFFICULTY) *
                                           SettingReal(mv::DEBUG, mv::GAMEPLAY, mv::coyote_time));
    } else {
        SetReal(self, mv::coyote_time, std::max(Real(self, mv::coyote_time) - 1, 0.0));
    }
    const double iframes = Real(self, mv::iframes);
    SetReal(self, mv::iframes,
            iframes > kEpsilon ? iframes - 1 / SettingReal(mv::DEBUG, mv::GAMEPLAY, mv::iframes) : 0.0);
    const double combo = Real(self, mv::combo_t);
    const double comboLeft = combo > kEpsilon ? combo - 1 : 0.0;
    SetReal(self, mv::combo_t, comboLeft);
    if (comboLeft <= kEpsilon || std::abs(Real(self, mv::yspd)) > kEpsilon) SetReal(self, mv::combo_count, 0);
    if (Flag(self, mv::atkey)) {
        SetReal(self, mv::buffer_atk,
                s.roomSpeed * 0.33 * SettingReal(mv::DEBUG, mv::GAMEPLAY, mv::attack_buffer));
    } else {
        SetReal(self, mv::buffer_atk, Real(self, mv::buffer_atk) - 1);
    }
}

// Steps 11 and 12: a knock-back along the ground never outruns the walking limit, and no fall
// outruns the cap (a little under the base on land, half of it in water).
void Limits(Frame& s) {
    QBObjectBase* self = s.f.self;
    s.f.line(11);
    const double xspd = Real(self, mv::xspd), xspdMax = Real(self, mv::xspd_max);
    if (!s.backdash && std::abs(xspd) >= std::abs(xspdMax) - kEpsilon && Real(self, mv::state) == 17)
        SetReal(self, mv::xspd, xspdMax * Real(self, mv::image_xscale));
    s.f.line(12);
    const double yspdMax = Real(self, mv::yspd_max);
    const double cap = Real(self, mv::main_state) != kInWater ? yspdMax - 1 : yspdMax / 2;
    if (Real(self, mv::yspd) > cap + kEpsilon) SetReal(self, mv::yspd, cap);
}

// The default branch: every state without a handler of its own.
void DefaultBranch(Frame& s) {
    QBObjectBase* self = s.f.self;
    s.f.line(14);
    if (!FacingAndWalking(s)) return;
    SwimUp(s);
    Jumps(s);
    RiseAndFall(s);
    LandOrFall(s);
    SpecialKey(s);
    Backdash(s);
    RunningStamina(s);
    AttackKey(s);
    SetReal(self, mv::y, Real(self, mv::y) + Real(self, mv::yspd));
}

}  // namespace

// ---- Shared readers and writers --------------------------------------------------------------

double Real(QBObjectBase* object, const SlotRef& var) {
    Local v;
    Member_Get(object, var, v);
    return v.Real();
}
bool Flag(QBObjectBase* object, const SlotRef& var) {
    Local v;
    Member_Get(object, var, v);
    return v.Truthy();
}
void SetReal(QBObjectBase* object, const SlotRef& var, double value) { Member_Set(object, var, Local(value)); }
void SetFlag(QBObjectBase* object, const SlotRef& var, bool value) {
    Local v;
    Member_Set(object, var, SetBool(v, value));
}
void SetInt(QBObjectBase* object, const SlotRef& var, int64_t value) {
    Local v;
    Value_SetInt64(&v.v, value);
    Member_Set(object, var, v);
}

bool Meets(CompiledFrame& f, double x, double y, double object) {
    Local out;
    Builtin(f, bi::place_meeting, &out.v, x, y, object);
    return out.Truthy();
}

bool IsInstance(const RValue& v) {
    const auto kind = Value_Kind(&v);
    if (kind == VALUE_REF || kind == VALUE_OBJECT) return true;
    return (kind == VALUE_NUMBER || kind == VALUE_INT32 || kind == VALUE_INT64) && Value_AsReal(&v) >= 0;
}

void Setting(const SlotRef& section, const SlotRef& group, const SlotRef& key, Local& out) {
    Local settings, a, b;
    Global_Get(gv::Settings, settings);
    Member_Get(Struct_Of(settings), section, a);
    Member_Get(Struct_Of(a), group, b);
    Member_Get(Struct_Of(b), key, out);
}
double SettingReal(const SlotRef& section, const SlotRef& group, const SlotRef& key) {
    Local v;
    Setting(section, group, key, v);
    return v.Real();
}

void PlayerRecord(CompiledFrame& f, Local& out) {
    Local list, id;
    Target_Get(static_cast<int32_t>(kObj::o_Controller_main), mv::players_list, list);
    Global_Get(gv::Player_id, id);
    Builtin(f, bi::ds_list_find_value, &out.v, list, id);
}
double RecordStat(const RValue& record, const SlotRef& group, const SlotRef& stat) {
    Local part;
    Member_Get(Struct_Of(record), group, part);
    return Real(Struct_Of(part), stat);
}

void PlaySound(CompiledFrame& f, double sound, double gain, double pitch) {
    Script(f, qvl_Script_sfx_play, nullptr, sound, gain, pitch);
}
double Random(CompiledFrame& f, double a, double b) {
    Local out;
    Script(f, qvl_Script_rand, &out.v, a, b);
    return out.Real();
}
void Dust(CompiledFrame& f, double object, double x, double y, double xscale) {
    Local made, undefined;
    Script(f, qvl_Script_vfx_create, &made.v, x, y, object, undefined);
    if (IsInstance(made)) SetReal(Instance_Of(f, made), mv::image_xscale, xscale);
}

}  // namespace player

RValue* qvl_Object_parent_Player_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Player_Step_0", self, other, result, argc, args, 0);
    using namespace player;
    if (ConsoleShown(f)) return result;
    Frame s{f};
    Local speed;
    BuiltinGlobal_Get(mv::room_speed, speed);
    s.roomSpeed = speed.Real();
    QBObjectBase* me = f.self;
    f.line(5);
    if (Real(me, mv::varcheck_t) >= s.roomSpeed / 3 - kEpsilon) {
        Upkeep(s);
        SetReal(me, mv::varcheck_t, 0);
    } else {
        SetReal(me, mv::varcheck_t, Real(me, mv::varcheck_t) + 1);
    }
    Input(s);
    f.line(7);
    s.absYspd = std::abs(Real(me, mv::yspd));
    f.line(8);
    SetReal(me, mv::colstuckcheck_t, Real(me, mv::colstuckcheck_t) + 1);
    if (Real(me, mv::colstuckcheck_t) > s.roomSpeed / 10 + kEpsilon) {
        ContactRefresh(s);
        SetReal(me, mv::colstuckcheck_t, 0);
    }
    Probes(s);
    Timers(s);
    Limits(s);
    f.line(13);
    if (Real(me, mv::stuckcheck_t) <= kEpsilon) {
        Unstick(s);
        SetReal(me, mv::stuckcheck_t, 6);
    } else {
        SetReal(me, mv::stuckcheck_t, Real(me, mv::stuckcheck_t) - 1);
    }
    if (!KnockBackAndTurn(s) && !WalkOutAndSwim(s)) DefaultBranch(s);
    if (Real(me, mv::main_state) != kLocked) ItemAndMenuKeys(s);
    f.line(16);
    SetReal(me, mv::unable_t, Real(me, mv::state) == kStanding ? Real(me, mv::unable_t) + 1 : 0);
    return result;
}
