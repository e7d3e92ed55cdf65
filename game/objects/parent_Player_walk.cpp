// The horizontal part of the player's default branch: facing and the turn on the ground,
// ducking, the walking and running speed, the move itself against walls and along slopes, and
// the stamina that running costs. xspd is a magnitude here; image_xscale is the direction.
#include <algorithm>
#include <cmath>

#include "objects/parent_Player_step.h"

namespace player {

namespace {

constexpr int64_t kDucking = 4;
constexpr int64_t kWalking = 5;
constexpr int64_t kRunning = 6;
constexpr int64_t kStopping = 12;
constexpr int64_t kTurning = 18;
constexpr double kCeilingSlope = 1;
// Running costs this much stamina a second.
constexpr double kRunCostPerSecond = 20;

// Step 1: true when a turn on the ground starts (the rest of the branch waits a step).
bool Turn(Frame& s, bool left, bool right) {
    CompiledFrame& f = s.f;
    QBObjectBase* self = f.self;
    const double state = Real(self, mv::state);
    f.line(1);
    if (!s.onFloor || state == kDucking) {
        SetReal(self, mv::image_xscale, left ? -1 : 1);
        return false;
    }
    const double facing = Real(self, mv::image_xscale);
    const bool against = (facing == -1 && right) || (facing == 1 && left);
    if (state == kTurning || (left && right) || !against) return false;
    Dust(f, kObj::o_vfx_smoke_land, Real(self, mv::x), Real(self, mv::bbox_bottom) + 1, facing);
    SetReal(self, mv::image_index, 0);
    SetInt(self, mv::state, kTurning);
    SetReal(self, mv::xspd, 0);
    return true;
}

// Step 3, 4 to 8: the move to nx, or up a floor slope, or nothing against a wall.
void Move(Frame& s, double nx) {
    CompiledFrame& f = s.f;
    QBObjectBase* self = f.self;
    const double y = Real(self, mv::y);
    Local slope;
    f.line(5);
    Builtin(f, bi::instance_place, &slope.v, nx, y + 1, kObj::parent_Slope);
    f.line(6);
    if (!Meets(f, nx, y, kObj::o_Block) && !IsInstance(slope)) {
        SetReal(self, mv::x, nx);
        if (!Meets(f, nx, y + 4, kObj::parent_Slope)) return;
        // Down a slope: pushed into it by up to abs(xspd) + 1 pixels; the next step lifts the
        // player back onto its surface.
        const double limit = std::abs(Real(self, mv::xspd));
        double k = 0;
        if (!s.onPlatform && !s.wallAhead)
            while (Meets(f, nx, y + 4 + k, kObj::parent_Slope) && k <= limit + kEpsilon) k += 1;
        SetReal(self, mv::y, y + k);
        return;
    }
    f.line(7);
    if (!IsInstance(slope) || Real(Instance_Of(f, slope), mv::kind) == kCeilingSlope) return;
    if (Meets(f, nx, y - 4, kObj::o_Block)) return;
    // Up a floor slope: lifted to the first height clear of every slope, at most kMaxPush
    // pixels in one step (a slope with no free height above it never holds the step).
    SetReal(self, mv::x, nx);
    double k = 0;
    while (Meets(f, nx, y + k, kObj::parent_Slope) && k > -kMaxPush) k -= 1;
    SetReal(self, mv::y, y + k);
}

}  // namespace

bool FacingAndWalking(Frame& s) {
    CompiledFrame& f = s.f;
    QBObjectBase* self = f.self;
    const bool left = Flag(self, mv::lkey), right = Flag(self, mv::rkey);
    if ((left || right) && !s.backdash && Turn(s, left, right)) return false;
    f.line(2);
    if (s.onFloor && !s.backdash && Flag(self, mv::dkey) && s.absYspd <= kEpsilon) {
        SetInt(self, mv::state, kDucking);
        SetReal(self, mv::xspd, 0);
    }
    f.line(3);
    if (s.backdash || Real(self, mv::state) == kDucking) return true;
    const bool running = Flag(self, mv::is_running);
    const double xspd = Real(self, mv::xspd), xspdMax = Real(self, mv::xspd_max);
    if (!left && !right) {
        SetReal(self, mv::xspd, xspd * (running ? 0.75 : 0.25));
        return true;
    }
    SetReal(self, mv::xspd, running ? std::clamp(xspd + xspdMax / 5, 0.0, std::max(0.0, xspdMax * 2))
                                    : std::clamp(xspd + xspdMax / 10, 0.0, std::max(0.0, xspdMax)));
    const double state = Real(self, mv::state);
    if (state != 9 && state != 10) SetInt(self, mv::state, running ? kRunning : kWalking);
    f.line(4);
    Move(s, Real(self, mv::x) + Real(self, mv::xspd) * Real(self, mv::image_xscale));
    return true;
}

void RunningStamina(Frame& s) {
    CompiledFrame& f = s.f;
    QBObjectBase* self = f.self;
    if (!Flag(self, mv::is_running)) return;
    Local record, base, cheat, hudTime, trail;
    f.line(1);
    PlayerRecord(f, record);
    Member_Get(Struct_Of(record), mv::BASE, base);
    const double stamina = Real(Struct_Of(base), mv::STA);
    const double cost = kRunCostPerSecond / s.roomSpeed;
    f.line(2);
    if (stamina >= cost - kEpsilon && (Flag(self, mv::lkey) || Flag(self, mv::rkey)) &&
        Real(self, mv::state) != kDucking) {
        Setting(mv::DEBUG, mv::CHEATS, mv::inf_sta, cheat);
        SetReal(Struct_Of(base), mv::STA, stamina - cost * (cheat.Truthy() ? 0 : 1));
        Target_Set(static_cast<int32_t>(kObj::o_GUI_HUD), mv::skill_time, Local(s.roomSpeed * 0.75));
        return;
    }
    f.line(3);
    SetFlag(self, mv::is_running, false);
    // The after-image trail belongs to the visible character; a figure without one has
    // nothing to slow down.
    if (Object_GetVar(self, mv::trail_id.id, ARRAY_NO_INDEX, &trail.v) && Struct_Of(trail) != nullptr)
        SetReal(Struct_Of(trail), mv::interv, 4);
    if (std::abs(Real(self, mv::yspd)) <= kEpsilon) SetInt(self, mv::state, kStopping);
}

}  // namespace player
