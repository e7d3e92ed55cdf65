// The tutorial boss's states and the pieces its Step event and its moves share. The arena's
// centre is at x 192: the boss faces it from either side, and every move ends on the far side.
#pragma once

#include "objects/enemy_support.h"

namespace boss_tutorial {

constexpr int64_t kIdle = 3, kDash = 5, kFinale = 8, kLeap = 9, kSlam = 10, kOver = 24, kCharge = 25, kPogo = 31;
constexpr double kCentre = 192;
constexpr double kImpactSound = 42, kWhistleSound = 79;

// The side of the arena's centre the boss looks at from x: right (1) left of it, left (-1) at
// it or right of it.
inline double TowardsCentre(double x) { return enemy::Less(x, kCentre) ? 1 : -1; }

// xscale := facing towards the centre, copied to image_xscale.
void FaceCentre(QBObjectBase* me);

// Impact sound 42 on the boss's emitter at gain 0.66, pitch 1.1.
void Impact(CompiledFrame& f);

// A piece of debris and one behind it at (x, y): vfx_create_debris(x, y, dx, dy) and
// vfx_create_debris_back(x, y, bx, by).
void DebrisPair(CompiledFrame& f, double x, double y, double dx, double dy, double bx, double by);

// A stone falling from above the arena: vfx_create_debris_back(irand(48, 336), -12, 0,
// rand(1, fastest), false).
void StoneFromAbove(CompiledFrame& f, double fastest);

void Dust(CompiledFrame& f);

// The move branches of the Step event, by state.
void Charge(CompiledFrame& f);
void Leap(CompiledFrame& f);
void Slam(CompiledFrame& f);
void Dash(CompiledFrame& f);
void Pogo(CompiledFrame& f);

}  // namespace boss_tutorial
