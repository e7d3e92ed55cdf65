// What the pieces of the player's Step share: the values measured once per step (the input
// gate, the floor and wall probes, the backdash group) and small readers and writers of the
// player's numbers and flags. Each piece of the Step lives in its own file:
// parent_Player_step.cpp (the frame), parent_Player_upkeep.cpp (periodic upkeep, contact
// refresh, unsticking), parent_Player_walk.cpp (facing, walking, slopes, running stamina) and
// parent_Player_jump.cpp (jumps, rising and falling, landing and gravity) and
// parent_Player_knockback.cpp (the knock-back, recovery and turn states) and
// parent_Player_walkout.cpp (the transition walk and swimming at the surface).
#pragma once

#include <cstdint>

#include "qvl.h"

namespace player {

// The data file's indices of the objects the player tests against or creates.
namespace kObj {
constexpr double o_Block = 3;
constexpr double o_Block_Limit = 6;
constexpr double o_Controller_camera = 8;
constexpr double o_Controller_main = 34;
constexpr double o_GUI_HUD = 37;
constexpr double o_Mushroom = 41;
constexpr double o_Platform = 46;
constexpr double o_vfx_smoke_land = 110;
constexpr double o_vfx_smoke_roof = 112;
constexpr double parent_Floor = 121;
constexpr double parent_Hazard = 122;
constexpr double parent_Slope = 128;
constexpr double EzConsole = 137;
}  // namespace kObj

constexpr double kNoone = -4;
// The script runtime's tolerance for comparing reals.
constexpr double kEpsilon = 0.00001;
// The sound asset of the jump (take-off, second jump and head bump).
constexpr double kJumpSound = 45;
// The most a loop that pushes the player out of a floor or up a slope moves it in one call;
// past it the loop gives up until the next step, so a floor without a free position above or
// below never holds the step.
constexpr int32_t kMaxPush = 32;

// Values of one Step, measured once and read by the pieces that follow.
struct Frame {
    CompiledFrame& f;
    double roomSpeed = 60;
    bool hudVisible = false;
    bool jumpReleased = false;
    double absYspd = 0;
    bool onFloor = false;
    bool onPlatform = false;
    double front = 0;
    bool wallAhead = false;
    bool slopeAhead = false;
    bool embedded = false;
    bool backdash = false;
};

// A member of the player (or any instance) as a number, a truth value; writes of numbers,
// bools and 64-bit integers.
double Real(QBObjectBase* object, const SlotRef& var);
bool Flag(QBObjectBase* object, const SlotRef& var);
void SetReal(QBObjectBase* object, const SlotRef& var, double value);
void SetFlag(QBObjectBase* object, const SlotRef& var, bool value);
void SetInt(QBObjectBase* object, const SlotRef& var, int64_t value);

// place_meeting(x, y, object) for the player.
bool Meets(CompiledFrame& f, double x, double y, double object);
// True when a collision built-in's result names an instance (not -4).
bool IsInstance(const RValue& v);
// Settings.<section>.<group>.<key>.
void Setting(const SlotRef& section, const SlotRef& group, const SlotRef& key, Local& out);
double SettingReal(const SlotRef& section, const SlotRef& group, const SlotRef& key);
// The active player record: o_Controller_main.players_list[Player_id].
void PlayerRecord(CompiledFrame& f, Local& out);
// record.<group>.<stat> as a number.
double RecordStat(const RValue& record, const SlotRef& group, const SlotRef& stat);
// sfx_play(sound, gain, pitch).
void PlaySound(CompiledFrame& f, double sound, double gain, double pitch);
// rand(a, b): a random real between a and b.
double Random(CompiledFrame& f, double a, double b);
// A dust effect at (x, y) facing xscale.
void Dust(CompiledFrame& f, double object, double x, double y, double xscale);

// The pieces of the Step, in the files named above.
void Upkeep(Frame& s);
void ContactRefresh(Frame& s);
void Unstick(Frame& s);
// Default branch step 1 to 3; false when a turn starts, which ends the branch for this step.
bool FacingAndWalking(Frame& s);
void SwimUp(Frame& s);
void Jumps(Frame& s);
void RiseAndFall(Frame& s);
void LandOrFall(Frame& s);
void RunningStamina(Frame& s);
// The handler of states 19, 17, 12 and 18; false for any other state.
bool KnockBackAndTurn(Frame& s);
// The handler of the transition walk (7, 8) and of swimming at the surface (30); false for
// any other state.
bool WalkOutAndSwim(Frame& s);

}  // namespace player
