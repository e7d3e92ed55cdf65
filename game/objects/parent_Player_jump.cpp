// The vertical part of the player's default branch: swimming up in water, the jump buffer,
// the ground jump with its coyote time and the mushroom bounce, the second jump, the rising
// and falling states with the jump cut and the head bump, and the landing or gravity (slower
// near the top of a jump while jump is held). The vertical move itself ends the branch.
#include <algorithm>
#include <cmath>
#include <string>

#include "objects/parent_Player_step.h"

namespace player {

namespace {

constexpr int64_t kDucking = 4;
constexpr int64_t kWalking = 5;
constexpr int64_t kRising = 9;
constexpr int64_t kFalling = 10;
constexpr double kInWater = 1;
constexpr double kBufferSteps = 7;
// Near the top of a jump (this slow or slower) a held jump key glides.
constexpr double kGlideSpeed = 1.33;
constexpr double kSquishSteps = 45;
constexpr double kSquishStrength = 0.33;

// Step 3.3: from the ground (or within the coyote time): a bounce off a mushroom under the
// feet, else the plain jump; its sound and two dust puffs.
void GroundJump(CompiledFrame& f) {
    QBObjectBase* self = f.self;
    const double yspd = Real(self, mv::yspd), yspdMax = Real(self, mv::yspd_max);
    Local mushroom;
    f.line(1);
    SetInt(self, mv::state, kRising);
    SetReal(self, mv::image_index, 0);
    f.line(2);
    Builtin(f, bi::collision_rectangle, &mushroom.v, Real(self, mv::bbox_left) - 1,
            Real(self, mv::bbox_bottom) + 1 + yspd, Real(self, mv::bbox_right) + 1,
            Real(self, mv::bbox_bottom) + 4 + yspd, kObj::o_Mushroom, true, true);
    if (IsInstance(mushroom)) {
        f.line(3);
        SetReal(self, mv::yspd, -yspdMax * 1.25);
        QBObjectBase* bounce = Instance_Of(f, mushroom);
        SetReal(bounce, mv::squish_t, kSquishSteps);
        SetReal(bounce, mv::squish_f, kSquishStrength);
        Local n, name, sound;
        Script(f, qvl_Script_irand, &n.v, 1.0, 6.0);
        Local prefix("snd_boing_0");
        Builtin(f, bi::string, &name.v, n);
        Add(name, prefix, name);
        Builtin(f, bi::asset_get_index, &sound.v, name);
        PlaySound(f, sound.Real(), 0.44, 0.9 + Random(f, -0.1, 0.1));
    } else {
        f.line(4);
        SetReal(self, mv::yspd, -yspdMax * 1.1);
    }
    f.line(5);
    SetFlag(self, mv::can_jump, false);
    f.line(6);
    PlaySound(f, kJumpSound, 0.7, 0.75 + Random(f, -0.1, 0.1));
    f.line(7);
    const double facing = Real(self, mv::image_xscale);
    Dust(f, kObj::o_vfx_smoke_land, Real(self, mv::x), Real(self, mv::bbox_bottom), facing);
    Dust(f, kObj::o_vfx_smoke_land, Real(self, mv::x), Real(self, mv::bbox_bottom), -facing);
}

// Step 4.2.2: the head meets a block above: a quarter of the speed back down, with dust and a
// low jump sound (none under water, none for a room-limit block, which only nudges the player
// down a pixel).
void HeadBump(Frame& s) {
    CompiledFrame& f = s.f;
    QBObjectBase* self = f.self;
    const double yspd = Real(self, mv::yspd), above = Real(self, mv::bbox_top) + yspd;
    Local ceiling, kind;
    Builtin(f, bi::collision_line, &ceiling.v, Real(self, mv::bbox_left), above, Real(self, mv::bbox_right), above,
            kObj::o_Block, true, true);
    if (!IsInstance(ceiling)) return;
    SetReal(self, mv::yspd, yspd * -0.25);
    SetInt(self, mv::state, kFalling);
    SetReal(self, mv::image_index, 0);
    Member_Get(Instance_Of(f, ceiling), mv::object_index, kind);
    if (kind.Real() == kObj::o_Block_Limit) {
        SetReal(self, mv::y, Real(self, mv::y) + 1);
        return;
    }
    if (Real(self, mv::main_state) == kInWater) return;
    const double facing = Real(self, mv::image_xscale);
    Dust(f, kObj::o_vfx_smoke_roof, Real(self, mv::x), Real(self, mv::bbox_top), facing);
    Dust(f, kObj::o_vfx_smoke_roof, Real(self, mv::x), Real(self, mv::bbox_top), -facing);
    PlaySound(f, kJumpSound, 0.7, 0.65);
}

}  // namespace

void SwimUp(Frame& s) {
    CompiledFrame& f = s.f;
    QBObjectBase* self = f.self;
    f.line(2);
    if (Real(self, mv::main_state) != kInWater || s.jumpReleased || s.onFloor) return;
    const double yspd = Real(self, mv::yspd);
    if (Meets(f, Real(self, mv::x), Real(self, mv::y) - std::abs(yspd) - 2, kObj::o_Block)) {
        SetReal(self, mv::yspd, 0);
        return;
    }
    SetInt(self, mv::state, kRising);
    SetReal(self, mv::yspd, -Real(self, mv::yspd_max) * 0.5);
}

void Jumps(Frame& s) {
    CompiledFrame& f = s.f;
    QBObjectBase* self = f.self;
    f.line(3);
    const bool pressed = Flag(self, mv::jkey);
    if (pressed && (std::abs(Real(self, mv::yspd)) > kEpsilon || s.onFloor) && Real(self, mv::state) != kDucking) {
        SetReal(self, mv::buffer_jump, kBufferSteps * SettingReal(mv::DEBUG, mv::GAMEPLAY, mv::buffer_jump));
        SetFlag(self, mv::is_pogo_jump, false);
    }
    const bool canJump = Flag(self, mv::can_jump), canDouble = Flag(self, mv::can_djump);
    if (!(canJump || canDouble) || Flag(self, mv::dkey)) return;
    if (!pressed && Real(self, mv::buffer_jump) <= kEpsilon) return;
    if (canJump && (s.onFloor || Real(self, mv::coyote_time) > kEpsilon)) {
        GroundJump(f);
    } else if (pressed && canDouble) {
        SetFlag(self, mv::can_djump, false);
        SetInt(self, mv::state, kRising);
        SetReal(self, mv::yspd, -Real(self, mv::yspd_max) * 0.85);
        PlaySound(f, kJumpSound, 0.7, 0.95 + Random(f, -0.05, 0.05));
    }
}

void RiseAndFall(Frame& s) {
    CompiledFrame& f = s.f;
    QBObjectBase* self = f.self;
    f.line(4);
    const double yspd = Real(self, mv::yspd);
    if (std::abs(yspd) > 0.5 + kEpsilon && !s.backdash) {
        if (yspd < -kEpsilon) {
            SetInt(self, mv::state, kRising);
        } else {
            if (Real(self, mv::state) != kFalling) SetReal(self, mv::image_index, 0);
            SetInt(self, mv::state, kFalling);
        }
    }
    if (Real(self, mv::state) != kRising) return;
    // Letting go of jump halves the rise every step; a bounce off a struck target rises fully.
    if (s.jumpReleased && !Flag(self, mv::is_pogo_jump)) SetReal(self, mv::yspd, Real(self, mv::yspd) * 0.5);
    HeadBump(s);
}

void LandOrFall(Frame& s) {
    CompiledFrame& f = s.f;
    QBObjectBase* self = f.self;
    f.line(5);
    const double yspd = Real(self, mv::yspd), grav = Real(self, mv::grav);
    const double state = Real(self, mv::state);
    if (state == kRising) {
        SetReal(self, mv::yspd, yspd + grav);
    } else if (s.onFloor) {
        SetFlag(self, mv::can_jump, true);
        if (state == kFalling) SetInt(self, mv::state, kWalking);
        // A jump buffered in the air fires next step: this step's vertical move is undone.
        if (Real(self, mv::buffer_jump) <= kEpsilon)
            SetReal(self, mv::yspd, 0);
        else
            SetReal(self, mv::y, Real(self, mv::y) - yspd);
    } else {
        const bool glide = std::abs(yspd) <= kGlideSpeed + kEpsilon && !s.jumpReleased && !s.backdash;
        SetReal(self, mv::yspd, std::clamp(yspd + (glide ? grav * 0.25 : grav * 0.5), 0.0, Real(self, mv::yspd_max)));
    }
}

}  // namespace player
