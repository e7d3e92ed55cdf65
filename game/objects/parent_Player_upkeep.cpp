// The player's Step work that runs on one step in several: the periodic upkeep (movement
// limits from the speed stat and status, the stamina cue's arming, the last safe position and
// the return of a player fallen out of the room), the refresh of the floor and slope the feet
// are in, and the unsticking that pushes the player out of a floor it has sunk into.
#include <algorithm>
#include <cmath>

#include "objects/parent_Player_step.h"

namespace player {

namespace {

constexpr double kSpeedFactor = 1.75;
constexpr double kMaxWalk = 2;
constexpr double kSlowStatus = 3;
constexpr double kInWater = 1;
// No standing position this close to a hazard counts as safe.
constexpr double kHazardMargin = 8;

// Step 7: standing still, not flung or sliding, and clear of hazards: the position is safe.
void NoteSafePosition(CompiledFrame& f) {
    QBObjectBase* self = f.self;
    f.line(7);
    const double state = Real(self, mv::state);
    if (std::abs(Real(self, mv::yspd)) > kEpsilon || state == 19 || state == 15) return;
    Local hazard, camera;
    Builtin(f, bi::collision_rectangle, &hazard.v, Real(self, mv::bbox_left) - kHazardMargin,
            Real(self, mv::bbox_top) - kHazardMargin, Real(self, mv::bbox_right) + kHazardMargin,
            Real(self, mv::bbox_bottom) + kHazardMargin, kObj::parent_Hazard, true, true);
    if (IsInstance(hazard)) return;
    SetReal(self, mv::last_x, Real(self, mv::x));
    SetReal(self, mv::last_y, Real(self, mv::y));
    Target_Get(static_cast<int32_t>(kObj::o_Controller_camera), mv::camera_index, camera);
    Member_Set(self, mv::last_camera, camera);
}

// Step 8: a player whose whole box fell below the room goes back to the safe position.
void ReturnFromBelow(CompiledFrame& f) {
    QBObjectBase* self = f.self;
    Local height;
    f.line(8);
    BuiltinGlobal_Get(mv::room_height, height);
    if (Real(self, mv::bbox_top) > height.Real() + kEpsilon && Real(self, mv::yspd) > kEpsilon &&
        Real(self, mv::state) != 8) {
        SetReal(self, mv::x, Real(self, mv::last_x));
        SetReal(self, mv::y, Real(self, mv::last_y));
    }
}

bool Overlaps(CompiledFrame& f, const RValue& instance) {
    Local meets;
    Builtin(f, bi::place_meeting, &meets.v, Real(f.self, mv::x), Real(f.self, mv::y), instance);
    return meets.Truthy();
}

}  // namespace

void Upkeep(Frame& s) {
    CompiledFrame& f = s.f;
    QBObjectBase* self = f.self;
    Local record, difficulty, recolor;
    PlayerRecord(f, record);
    f.line(1);
    const double speedStat = kSpeedFactor * RecordStat(record, mv::TOTAL, mv::SPD) / 100;
    SetReal(self, mv::_PLAYER_SPD, speedStat);
    f.line(2);
    Global_Get(gv::DIFFICULTY, difficulty);
    Member_Set(self, mv::_DIFFICULTY, difficulty);
    f.line(3);
    const double status = RecordStat(record, mv::OTHER, mv::STATUS);
    const double speed = std::clamp(speedStat * (status == kSlowStatus ? 0.25 : 1), 0.0, kMaxWalk);
    const bool inWater = Real(self, mv::main_state) == kInWater;
    f.line(4);
    SetReal(self, mv::xspd_max, inWater ? speed * 0.75 : speed);
    f.line(5);
    SetReal(self, mv::yspd_max, inWater ? 5 : 6);
    f.line(6);
    if (RecordStat(record, mv::BASE, mv::STA) < RecordStat(record, mv::TOTAL, mv::STA) - kEpsilon)
        SetFlag(self, mv::can_charge_stamina, true);
    NoteSafePosition(f);
    ReturnFromBelow(f);
    f.line(9);
    Script(f, qvl_Script_game_get_settings, &recolor.v, "VISUAL", "SHADERS", "recolor");
    Member_Set(self, mv::player_recolor, recolor);
}

void ContactRefresh(Frame& s) {
    CompiledFrame& f = s.f;
    QBObjectBase* self = f.self;
    Local floor, slope;
    f.line(8);
    const double row = Real(self, mv::bbox_bottom) - 1;
    Builtin(f, bi::collision_line, &floor.v, Real(self, mv::bbox_left) + 1, row, Real(self, mv::bbox_right) - 1,
            row, kObj::parent_Floor, true, false);
    Member_Set(self, mv::_col_floor, floor);
    Builtin(f, bi::place_meeting, &slope.v, Real(self, mv::x), Real(self, mv::y), kObj::parent_Slope);
    SetFlag(self, mv::_col_slope, slope.Truthy());
}

// The floor noted by the last contact refresh may have gone since (it is up to seven steps
// old); a floor that no longer exists holds nobody.
void Unstick(Frame& s) {
    CompiledFrame& f = s.f;
    QBObjectBase* self = f.self;
    Local floor, exists, kind, inst, near;
    f.line(13);
    Member_Get(self, mv::_col_floor, floor);
    if (!s.embedded || !IsInstance(floor)) return;
    Script(f, qvl_Script_near, &near.v, Real(self, mv::yspd), 0.0, 0.1);
    if (!near.Truthy()) return;
    Builtin(f, bi::instance_exists, &exists.v, floor);
    if (!exists.Truthy()) return;
    QBObjectBase* under = Instance_Of(f, floor);
    Member_Get(under, mv::object_index, kind);
    Builtin(f, bi::collision_rectangle, &inst.v, Real(self, mv::bbox_left) + 1, Real(self, mv::bbox_top) + 1,
            Real(self, mv::bbox_right) - 1, Real(self, mv::bbox_bottom), kind, true, true);
    if (!IsInstance(inst)) return;
    QBObjectBase* block = Instance_Of(f, inst);
    const double bottom = Real(self, mv::bbox_bottom), top = Real(self, mv::bbox_top);
    const double blockTop = Real(block, mv::bbox_top), blockBottom = Real(block, mv::bbox_bottom);
    if (bottom >= blockTop && bottom < blockBottom) {
        // The feet are inside: up, a whole pixel at a time.
        for (int32_t moved = 0; moved < kMaxPush && Overlaps(f, inst); ++moved)
            SetReal(self, mv::y, std::floor(Real(self, mv::y) - 1));
    } else if (top <= blockBottom && top > blockTop) {
        // The head is inside: down out of it, unless the floor carries the player itself.
        for (int32_t moved = 0; moved < kMaxPush && Overlaps(f, inst) && Flag(block, mv::stuck_check); ++moved)
            SetReal(self, mv::y, std::ceil(Real(self, mv::y) + 1));
    }
}

}  // namespace player
