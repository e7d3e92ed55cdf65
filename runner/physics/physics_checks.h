// Checks made before a value reaches the rigid-body library, which ends the process on
// input it cannot use (non-finite numbers, degenerate polygons and chains, a joint between
// one body) instead of reporting it.
//
// Main thread only.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <initializer_list>

// The largest magnitude handed to the library (metres, kilograms, seconds): beyond it sums
// of positions and velocities can overflow to infinities within a few steps.
constexpr float kPhysicsValueLimit = 1.0e7f;

// Whether v is finite and within the limit.
bool Physics_ValueOk(float v);
inline bool Physics_VecOk(b2Vec2 v) {
    return Physics_ValueOk(v.x) && Physics_ValueOk(v.y);
}
// Checks every value; on the first bad one raises "<built-in>: a physics value is not a
// finite number within range" (the current built-in's name) and returns false.
bool Physics_CheckValues(std::initializer_list<float> values);

// Whether the library makes a convex polygon of these vertices (welding, hull, edges and
// area as it does) instead of failing an assertion.
bool Physics_PolygonOk(const b2Vec2* vertices, int32_t count);
// Whether the library accepts these vertices as a chain (loop: closed) shape.
bool Physics_ChainOk(const b2Vec2* vertices, int32_t count, bool loop);
