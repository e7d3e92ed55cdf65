// parent_Player's Step, the two states that move the player on their own instead of the
// default branch: the walk out of the room through a transition (7 and 8), and swimming at the
// surface of a water body (30), which ends with a jump out of the water or when the water is
// gone from across the player.
#include <algorithm>
#include <cmath>

#include "objects/parent_Player_step.h"

namespace player {

namespace {

constexpr double kWalkThroughDoor = 7, kWalkOut = 8, kSwimming = 30;
constexpr int64_t kRising = 9;
constexpr int64_t kOnLand = 0, kInWater = 1;
constexpr double kWater = 117;  // o_Block_Water
constexpr double kSplashSound = 75;
// The light shrinks by this factor every step of the walk.
constexpr double kLightFade = 0.966;
// The surface line a swimmer floats at lies this far below the water's top.
constexpr double kSurfaceDepth = 6;

bool Is(double state, double value) { return std::abs(state - value) <= kEpsilon; }

// The transition walk: invulnerable, on at its speed towards the side it leaves by, following
// slopes up and falling, unless a limit block stands where the player faces.
void WalkOut(Frame& s) {
    CompiledFrame& f = s.f;
    QBObjectBase* self = f.self;
    f.line(1);
    SetReal(self, mv::iframes, s.roomSpeed);
    f.line(2);
    const double facing = Real(self, mv::image_xscale);
    if (!Meets(f, Real(self, mv::x) + Real(self, mv::xspd) * facing, Real(self, mv::y), kObj::o_Block_Limit)) {
        f.line(3);
        if (!(s.wallAhead && s.slopeAhead)) {
            const double direction = Flag(self, mv::in_transititon_to_left) ? -1 : 1;
            SetReal(self, mv::x, Real(self, mv::x) + std::abs(Real(self, mv::xspd)) * direction);
        }
        Local slope;
        const double bottom = Real(self, mv::bbox_bottom);
        Builtin(f, bi::collision_line, &slope.v, Real(self, mv::bbox_left) - 1, bottom, Real(self, mv::bbox_right) + 1,
                bottom, kObj::parent_Slope, true, false);
        if (IsInstance(slope)) SetReal(self, mv::y, Real(self, mv::y) - 1);
        double yspd = Real(self, mv::yspd);
        if (s.onFloor) {
            yspd = 0;
        } else if (Real(self, mv::bbox_top) >= -kEpsilon) {
            // Above the top of the room the speed is left as it is.
            const double grav = Real(self, mv::grav);
            yspd += yspd < -kEpsilon ? grav : grav / 2;
        }
        SetReal(self, mv::yspd, yspd);
        if (!Meets(f, Real(self, mv::x), Real(self, mv::y) + yspd, kObj::parent_Floor))
            SetReal(self, mv::y, Real(self, mv::y) + yspd);
    }
    f.line(4);
    SetReal(self, mv::light_rad_mult, Real(self, mv::light_rad_mult) * kLightFade);
}

// Steps 1 to 3 of swimming: paddling up to two thirds of the walking limit, no turn state;
// a block ahead stops the stroke (a flat slope lifts the player a pixel).
void Paddle(Frame& s) {
    CompiledFrame& f = s.f;
    QBObjectBase* self = f.self;
    f.line(1);
    const bool left = Flag(self, mv::lkey), right = Flag(self, mv::rkey);
    if (!left && !right) {
        SetReal(self, mv::xspd, Real(self, mv::xspd) * 0.9);
    } else {
        const double most = Real(self, mv::xspd_max);
        SetReal(self, mv::xspd, std::clamp(Real(self, mv::xspd) + most / 10, 0.0, std::max(0.0, most * 0.66)));
        SetReal(self, mv::image_xscale, left ? -1 : 1);
    }
    f.line(2);
    const double nx = Real(self, mv::x) + Real(self, mv::xspd) * Real(self, mv::image_xscale);
    const double y = Real(self, mv::y);
    f.line(3);
    if (Meets(f, nx, y, kObj::o_Block)) {
        Local slope;
        Builtin(f, bi::instance_place, &slope.v, nx, y, kObj::parent_Slope);
        if (IsInstance(slope) && Real(Instance_Of(f, slope), mv::kind) == 0) SetReal(self, mv::y, y - 1);
    } else {
        SetReal(self, mv::x, nx);
    }
}

// The water body's splash where the player leaves it: the sound and two bursts at its surface.
void SplashOut(CompiledFrame& f, QBObjectBase* water, double px) {
    Local system, emitters, particles, emitter, particle, count, n;
    SetFlag(water, mv::can_splash, false);
    PlaySound(f, kSplashSound, 0.33, 0.9 + Random(f, -0.05, 0.05));
    Member_Get(water, mv::part_system, system);
    Member_Get(water, mv::part_emitter, emitters);
    Member_Get(water, mv::part_particle, particles);
    const double surface = Real(water, mv::y) + Real(water, mv::y_off);
    Element_Get(emitters, 0, emitter);
    Element_Get(particles, 0, particle);
    Builtin(f, bi::part_emitter_region, nullptr, system, emitter, px - 12, px + 12, surface + 4, surface + 6, 0.0,
            1.0);
    Script(f, qvl_Script_irand, &n.v, 15.0, 25.0);
    Script(f, qvl_Script_particles_set_value, &count.v, n);
    Builtin(f, bi::part_emitter_burst, nullptr, system, emitter, particle, count);
    Element_Get(emitters, 1, emitter);
    Element_Get(particles, 1, particle);
    Builtin(f, bi::part_emitter_region, nullptr, system, emitter, px - 8, px + 8, surface + 5, surface + 5, 0.0, 0.0);
    Script(f, qvl_Script_particles_set_value, &count.v, 4.0);
    Builtin(f, bi::part_emitter_burst, nullptr, system, emitter, particle, count);
}

// Step 5: floating up to the surface line of the water across the player, and the jump out.
void Float(Frame& s, QBObjectBase* water) {
    CompiledFrame& f = s.f;
    QBObjectBase* self = f.self;
    f.line(5);
    const double surface = Real(water, mv::y) + Real(water, mv::y_off) + kSurfaceDepth;
    const double y = Real(self, mv::y);
    if (y > surface + kEpsilon && std::abs(Real(self, mv::yspd)) < 0.1 - kEpsilon) {
        const double facing = Real(self, mv::image_xscale);
        if (Meets(f, Real(self, mv::x), y - (y - surface) * 0.1, kObj::o_Block)) {
            // Under a block: a pixel sideways, away from the block beside it.
            const double x = Real(self, mv::x);
            SetReal(self, mv::x, Meets(f, x - facing, y, kObj::o_Block) ? x + facing : x - facing);
        } else {
            SetReal(self, mv::y, y + (surface - y) * 0.1);
        }
        SetReal(self, mv::yspd, 0);
    }
    if (!Flag(self, mv::jkey) || Real(self, mv::y) > surface + 1 + kEpsilon) return;
    SetInt(self, mv::state, kRising);
    SetReal(self, mv::yspd, -Real(self, mv::yspd_max) * 1.1);
    SetFlag(self, mv::can_jump, false);
    PlaySound(f, kJumpSound, 0.7, 0.75 + Random(f, -0.1, 0.1));
    SplashOut(f, water, Real(self, mv::x));
}

void Swim(Frame& s) {
    CompiledFrame& f = s.f;
    QBObjectBase* self = f.self;
    Paddle(s);
    f.line(4);
    Local found;
    const double line = Real(self, mv::bbox_top) + 4;
    Builtin(f, bi::collision_line, &found.v, Real(self, mv::bbox_left), line, Real(self, mv::bbox_right), line, kWater,
            false, false);
    QBObjectBase* water = IsInstance(found) ? Instance_Of(f, found) : nullptr;
    if (water != nullptr) Float(s, water);
    f.line(6);
    if (water == nullptr) {
        SetInt(self, mv::state, kRising);
        if (Real(self, mv::main_state) == kInWater) SetInt(self, mv::main_state, kOnLand);
    }
    f.line(7);
    const double yspd = Real(self, mv::yspd);
    if (yspd > kEpsilon && water != nullptr) {
        SetReal(self, mv::y, Real(self, mv::y) + yspd);
        SetReal(self, mv::yspd, yspd * 0.75);
    }
}

}  // namespace

bool WalkOutAndSwim(Frame& s) {
    const double state = Real(s.f.self, mv::state);
    if (Is(state, kWalkThroughDoor) || Is(state, kWalkOut)) {
        WalkOut(s);
        return true;
    }
    if (Is(state, kSwimming)) {
        Swim(s);
        return true;
    }
    return false;
}

}  // namespace player
