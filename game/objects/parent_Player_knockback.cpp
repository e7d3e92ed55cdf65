// parent_Player's Step, the states that move the player by themselves instead of the default
// branch: flung through the air by a hit (19), knocked along the ground (17), the grounded
// action pose that swings, knock-downs, backdashes and slides end in (12), and the turn (18).
// None of them reads input, jumps, attacks or falls by the default gravity. Flung, knocked
// and lying, the player is invulnerable: each writes iframes every step.
#include <cmath>

#include "objects/parent_Player_step.h"

namespace player {

namespace {

constexpr int64_t kStanding = 3, kWalking = 5, kFalling = 10, kActionPose = 12, kKnocked = 17, kTurning = 18,
                  kFlung = 19;
constexpr double kWater = 117;  // o_Block_Water
// How far below the feet the action pose looks for ground to stand on.
constexpr int32_t kGroundReach = 8;

double IframesSetting() { return SettingReal(mv::DEBUG, mv::GAMEPLAY, mv::iframes); }

// 19: the flight stops, without moving into it, at the first floor its next position meets,
// and the player lies down (12); in open air it ends once the horizontal speed has died (10).
void Flung(Frame& s) {
    CompiledFrame& f = s.f;
    QBObjectBase* self = f.self;
    f.line(1);
    SetReal(self, mv::iframes, 20 * IframesSetting());
    f.line(2);
    double x = Real(self, mv::x), y = Real(self, mv::y);
    const bool hit = Meets(f, x + Real(self, mv::xspd), y + Real(self, mv::yspd), kObj::parent_Floor);
    f.line(3);
    double xspd = Real(self, mv::xspd) * 0.99;
    f.line(4);
    double yspd = Real(self, mv::yspd) + Real(self, mv::grav) * 0.66;
    f.line(5);
    if (!hit) {
        SetReal(self, mv::x, x + xspd);
        SetReal(self, mv::y, y + yspd);
    }
    f.line(6);
    Local water, precise, notme;
    Builtin(f, bi::collision_point, &water.v, Real(self, mv::x), Real(self, mv::bbox_top), kWater,
            SetBool(precise, false), SetBool(notme, true));
    if (IsInstance(water)) {
        xspd *= 0.9;
        yspd *= 0.975;
    }
    SetReal(self, mv::xspd, xspd);
    SetReal(self, mv::yspd, yspd);
    f.line(7);
    if (std::abs(xspd) <= 0.01 + kEpsilon || hit) SetInt(self, mv::state, hit ? kActionPose : kFalling);
}

// 17: pushed the way the player faces, slowing down; it lies down once slow on the floor and
// falls when the floor is gone.
void Knocked(Frame& s) {
    CompiledFrame& f = s.f;
    QBObjectBase* self = f.self;
    f.line(2);
    SetReal(self, mv::iframes, 20);
    f.line(3);
    const double push = std::abs(Real(self, mv::xspd)) * Real(self, mv::image_xscale);
    f.line(4);
    const double x = Real(self, mv::x);
    if (!Meets(f, x + push, Real(self, mv::y), kObj::parent_Floor)) SetReal(self, mv::x, x + push);
    f.line(5);
    SetReal(self, mv::xspd, Real(self, mv::xspd) * 0.95);
    f.line(6);
    if (s.onFloor) {
        if (std::abs(Real(self, mv::xspd)) <= 0.5 + kEpsilon) SetInt(self, mv::state, kActionPose);
    } else {
        SetReal(self, mv::image_index, 0);
        SetInt(self, mv::state, kFalling);
    }
}

// 12: kept on the ground: resting on it it stays, up to 7 pixels above it it drops onto it at
// once, sunk into it it rises a pixel a step; with no ground within reach it falls. Alarm 5
// ends the pose.
void ActionPose(Frame& s) {
    CompiledFrame& f = s.f;
    QBObjectBase* self = f.self;
    f.line(1);
    SetReal(self, mv::iframes, 10 * IframesSetting());
    f.line(2);
    const double x = Real(self, mv::x), y = Real(self, mv::y);
    int32_t k = 0;
    while (k <= kGroundReach && !Meets(f, x, y + k, kObj::o_Block) && !Meets(f, x, y + k, kObj::o_Platform)) ++k;
    if (k > kGroundReach) {
        SetReal(self, mv::image_index, 0);
        SetInt(self, mv::state, kFalling);
        k = 1;
    }
    f.line(3);
    SetReal(self, mv::y, y + k - 1);
}

// 18: the player stands while the turn animation plays (the visible character flips the
// facing on its last frame); then it walks on when a direction is held, else it stands.
void Turn(Frame& s) {
    QBObjectBase* self = s.f.self;
    s.f.line(1);
    if (Real(self, mv::image_index) < Real(self, mv::image_number) - 1 - kEpsilon) return;
    SetReal(self, mv::image_index, 0);
    const bool left = Flag(self, mv::lkey), right = Flag(self, mv::rkey);
    // The sprite's own playback can carry the frame onto the last one between the character's
    // step and this one, so the character never flips the facing itself: a direction held
    // as the turn ends decides it (with none held, the facing stays as the turn left it).
    if (left != right) SetReal(self, mv::image_xscale, left ? -1 : 1);
    SetInt(self, mv::state, left || right ? kWalking : kStanding);
}

}  // namespace

bool KnockBackAndTurn(Frame& s) {
    switch (static_cast<int64_t>(Real(s.f.self, mv::state))) {
        case kFlung: Flung(s); return true;
        case kKnocked: Knocked(s); return true;
        case kActionPose: ActionPose(s); return true;
        case kTurning: Turn(s); return true;
        default: return false;
    }
}

}  // namespace player
