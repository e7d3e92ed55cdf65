// Checks made before a value reaches the rigid-body library, which ends the process on
// input it cannot use (non-finite numbers, degenerate polygons and chains, a joint between
// one body) instead of reporting it.
//
// Main thread only.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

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

// One fixture's share of a body's mass: its shape and density.
struct PhysicsMassPart {
    const b2Shape* shape;
    float density;
};
// The parts of a body's fixtures as they are.
std::vector<PhysicsMassPart> Physics_MassParts(const b2Body* body);
// Whether a dynamic body of these parts gets a mass the library accepts: it sums the parts'
// inertia about the body origin and then takes the centre of mass off, and it ends the process
// when float rounding leaves nothing (a small shape far from the origin).
bool Physics_MassOk(const std::vector<PhysicsMassPart>& parts, bool fixedRotation);
