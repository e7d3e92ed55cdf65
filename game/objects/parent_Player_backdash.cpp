// The player's dodges after the special has started them: the backdash along the ground (state
// 13) and through the air (14) move the player against its facing, the slide (15) with it,
// each slowing down every step until it ends in the grounded pose, a fall or, for the
// backdash, a walk or a duck. xspd is a magnitude here; image_xscale is the facing.
#include <cmath>

#include "objects/parent_Player_actions.h"

namespace player {

namespace {

constexpr int64_t kDucking = 4, kWalking = 5, kFalling = 10, kStopping = 12;
constexpr double kGroundBackdash = 13, kAirBackdash = 14, kSlide = 15;
constexpr double kSmoke00 = 108, kSmoke01 = 109;
constexpr int32_t kPoseAlarm = 5;

// The grounded pose, which alarm 5 ends after `seconds`.
void Stop(Frame& s, double seconds) {
    QBObjectBase* self = s.f.self;
    SetInt(self, mv::state, kStopping);
    MemberElement_Set(self, mv::alarm, kPoseAlarm, Local(s.roomSpeed * seconds));
}

// A smoke puff within xspd of the player, somewhere along its height.
void Smoke(CompiledFrame& f, double object, double xspd) {
    QBObjectBase* self = f.self;
    Local undefined;
    const double x = Real(self, mv::x) + Random(f, xspd, 0);
    const double y = Random(f, Real(self, mv::bbox_top), Real(self, mv::bbox_bottom));
    Script(f, qvl_Script_vfx_create, nullptr, x, y, object, undefined);
}

// State 14: through the air until a wall (a bump and a fall) or ground under the feet.
void AirBackdash(Frame& s) {
    CompiledFrame& f = s.f;
    QBObjectBase* self = f.self;
    f.line(1);
    const double xspd = Real(self, mv::xspd) * 0.975;
    SetReal(self, mv::xspd, xspd);
    const double dx = xspd * Real(self, mv::image_xscale);
    f.line(2);
    if (Meets(f, Real(self, mv::x) - dx, Real(self, mv::y) - 1, kObj::o_Block)) {
        Script(f, qvl_Script_camera_set_shake, nullptr, xspd * 5);
        Smoke(f, kSmoke00, xspd);
        Smoke(f, kSmoke01, xspd);
        SetInt(self, mv::state, kFalling);
        PlaySound(f, kJumpSound, 0.75, 0.85);
    } else {
        f.line(3);
        SetReal(self, mv::x, Real(self, mv::x) - dx);
    }
    f.line(4);
    // The line is shifted left by xspd whatever the facing.
    const double left = Real(self, mv::bbox_left) - xspd, right = Real(self, mv::bbox_right) - xspd;
    const double feet = Real(self, mv::bbox_bottom) + 1;
    Local floor, platform;
    Builtin(f, bi::collision_line, &floor.v, left, feet, right, feet, kObj::o_Block, true, false);
    Builtin(f, bi::collision_line, &platform.v, left, feet, right, feet, kObj::o_Platform, true, false);
    f.line(5);
    if (!IsInstance(floor) && !IsInstance(platform)) return;
    SetReal(self, mv::image_index, 0);
    const bool grounded = Meets(f, Real(self, mv::x), Real(self, mv::y) + 1, kObj::o_Block) || s.onPlatform;
    SetInt(self, mv::state, grounded ? kStopping : kFalling);
}

// State 15: along the ground with the facing, stopping at blocks, until it has slowed down.
void Slide(Frame& s) {
    CompiledFrame& f = s.f;
    QBObjectBase* self = f.self;
    f.line(1);
    const double d = Real(self, mv::xspd) * Real(self, mv::image_xscale);
    f.line(2);
    if (s.slopeAhead)
        SetReal(self, mv::x, Real(self, mv::x) + d);
    else
        Builtin(f, bi::move_and_collide, nullptr, d, 0.0, kObj::o_Block);
    f.line(3);
    const double xspd = Real(self, mv::xspd) * 0.96;
    SetReal(self, mv::xspd, xspd);
    f.line(4);
    if (xspd > 0.5 + kEpsilon) return;
    SetReal(self, mv::xspd, 0);
    SetReal(self, mv::image_index, 0);
    Stop(s, 0.1);
}

// A floor ahead of the player (as the Step's wall probe sees it) above the row it stands on.
// The Step's own probe runs down to the box's bottom edge, which for a player standing on a
// floor is that floor's top row, so on flat ground it always finds the floor and a backdash
// would never move; here the line stops one row higher.
bool FloorAhead(Frame& s) {
    QBObjectBase* self = s.f.self;
    const double ahead = s.front + Real(self, mv::xspd);
    Local found;
    Builtin(s.f, bi::collision_line, &found.v, ahead, Real(self, mv::bbox_top), ahead, Real(self, mv::bbox_bottom) - 1,
            kObj::parent_Floor, true, true);
    return IsInstance(found);
}

// State 13, step 4 on ground: the move back (along a slope at the feet, else unless a wall),
// the slow end, and the cancel into a walk or a duck.
void GroundMove(Frame& s) {
    CompiledFrame& f = s.f;
    QBObjectBase* self = f.self;
    const double xspd = Real(self, mv::xspd), dx = xspd * Real(self, mv::image_xscale);
    const double x = Real(self, mv::x), y = Real(self, mv::y);
    Local slope;
    f.line(4);
    Builtin(f, bi::collision_rectangle, &slope.v, Real(self, mv::bbox_left) - xspd, Real(self, mv::bbox_bottom) - 1,
            Real(self, mv::bbox_right) + xspd, Real(self, mv::bbox_bottom) + 2, kObj::parent_Slope, true, true);
    if (IsInstance(slope)) {
        if (!Meets(f, x - dx, y - 4, kObj::o_Block)) {
            SetReal(self, mv::x, x - dx);
            SetReal(self, mv::y, std::floor(y));
        }
    } else if (!FloorAhead(s) && !Meets(f, x - dx, y, kObj::o_Block)) {
        SetReal(self, mv::x, x - dx);
    }
    if (s.slopeAhead) SetReal(self, mv::y, Real(self, mv::y) - 1);
    if (std::abs(xspd) < 0.33 - kEpsilon) {
        Stop(s, 0.3);
        SetReal(self, mv::xspd, 0);
    }
    const bool left = Flag(self, mv::lkey), right = Flag(self, mv::rkey);
    if (left != right) {
        SetInt(self, mv::state, kWalking);
    } else if (Flag(self, mv::dkey)) {
        SetReal(self, mv::xspd, 0);
        SetReal(self, mv::image_index, 0);
        SetInt(self, mv::state, kDucking);
    }
}

// State 13: along the ground against the facing; without ground under the feet, a fall.
void GroundBackdash(Frame& s) {
    CompiledFrame& f = s.f;
    QBObjectBase* self = f.self;
    f.line(1);
    SetReal(self, mv::xspd, Real(self, mv::xspd) * 0.925);
    f.line(2);
    if (s.onPlatform) {
        // Lifted out of a platform it overlaps, at most kMaxPush pixels in one step.
        const double x = Real(self, mv::x), y = Real(self, mv::y);
        double k = 0;
        while (Meets(f, x, y + k, kObj::o_Platform) && k > -kMaxPush) k -= 1;
        SetReal(self, mv::y, std::floor(y + k));
    }
    f.line(3);
    const double x = Real(self, mv::x), y = Real(self, mv::y);
    if (!Meets(f, x, y + 2, kObj::o_Block) && !Meets(f, x, y + 2, kObj::o_Platform) &&
        !Meets(f, x, y + 4, kObj::parent_Slope)) {
        SetReal(self, mv::image_index, 0);
        SetInt(self, mv::state, kFalling);
        return;
    }
    GroundMove(s);
}

}  // namespace

void Backdash(Frame& s) {
    if (!s.backdash) return;
    const double state = Real(s.f.self, mv::state);
    if (state == kAirBackdash) AirBackdash(s);
    if (state == kSlide) Slide(s);
    if (state == kGroundBackdash) GroundBackdash(s);
}

}  // namespace player
