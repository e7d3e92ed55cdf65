// What the floor and roof dust puffs share: they settle onto the surface they were made
// against (up to 9 pixels away), drift sideways as their x scale says (a mirrored pair drifts
// apart) and are pushed out of a block they overlap, all at the game's time speed.
#pragma once

#include "member_numbers.h"
#include "objects.h"
#include "qvl.h"

namespace smoke_puff {

// At most this many half-speed pushes a step: at a time speed of 0 a push moves nothing, and
// an unbounded loop would never end.
constexpr int kMostPushes = 16;

inline double TimeSpeed() {
    Local timespd;
    Global_Get(gv::TIMESPD, timespd);
    return timespd.Real();
}

// True when the point (x, y) is on a block, or with platforms also on a platform (children
// included).
inline bool PointOnSurface(CompiledFrame& f, double x, double y, bool platforms) {
    Local hit;
    Builtin(f, bi::position_meeting, &hit.v, x, y, obj::o_Block);
    if (hit.Truthy() || !platforms) return hit.Truthy();
    Builtin(f, bi::position_meeting, &hit.v, x, y, obj::o_Platform);
    return hit.Truthy();
}

// True when the instance's mask at its place overlaps a block (or a platform).
inline bool MaskInSurface(CompiledFrame& f, QBObjectBase* me, bool platforms) {
    Local hit;
    const double x = MemberReal(me, mv::x), y = MemberReal(me, mv::y);
    Builtin(f, bi::place_meeting, &hit.v, x, y, obj::o_Block);
    if (hit.Truthy() || !platforms) return hit.Truthy();
    Builtin(f, bi::place_meeting, &hit.v, x, y, obj::o_Platform);
    return hit.Truthy();
}

// Create: a third of a frame a step; then one pixel at a time towards the surface (dir 1 down,
// -1 up) until the point meets it or has gone more than 8 pixels.
inline void Settle(CompiledFrame& f, QBObjectBase* me, double dir, bool platforms) {
    MemberReal_Set(me, mv::image_speed, 0.33 * TimeSpeed());
    const double x = MemberReal(me, mv::x), start = MemberReal(me, mv::ystart);
    double y = MemberReal(me, mv::y);
    while (!PointOnSurface(f, x, y, platforms)) {
        y += dir;
        if ((y - start) * dir > 8) break;
    }
    MemberReal_Set(me, mv::y, y);
}

// Step: three quarters of a frame a step, the sideways drift, and out of the surface by half
// a pixel a push (away from it: dir is the side the surface lies on).
inline void Drift(CompiledFrame& f, QBObjectBase* me, double dir, bool platforms) {
    const double speed = TimeSpeed();
    MemberReal_Set(me, mv::image_speed, 0.75 * speed);
    MemberReal_Set(me, mv::x, MemberReal(me, mv::x) + MemberReal(me, mv::image_xscale) / 6 * speed);
    for (int push = 0; push < kMostPushes && MaskInSurface(f, me, platforms); ++push)
        MemberReal_Set(me, mv::y, MemberReal(me, mv::y) - dir * 0.5 * speed);
}

}  // namespace smoke_puff
