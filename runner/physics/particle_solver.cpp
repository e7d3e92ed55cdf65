// One step of the liquid: neighbours on a grid of one diameter, pressure and damping
// between them, collision with the world's fixtures, rigid groups, then motion.
#include <algorithm>
#include <cmath>

#include <box2d/b2_distance.h>

#include "physics/particle_system.h"

namespace {

// Pressure grows with the summed neighbour weight above this (a particle in a resting
// liquid has about this much).
constexpr float kMinWeight = 1.0f;
constexpr float kPressureStrength = 0.05f;
// Pressure is capped at this share of the critical pressure so a crowd cannot explode.
constexpr float kMaxPressure = 0.25f;
constexpr float kViscousStrength = 0.25f;
// A particle stops this far outside a surface it hit (the library's linear slop).
constexpr float kSurfaceGap = 0.005f;

// Grid cells are 32-bit signed coordinates packed into one key; coordinates beyond that
// range share the edge cells (never wrong, only slower).
uint32_t CellCoordinate(float v, float inverseCell) {
    const float c = std::floor(v * inverseCell);
    const float clamped = c >= -1.0e9f ? (c <= 1.0e9f ? c : 1.0e9f) : -1.0e9f;  // NaN: the low edge
    return static_cast<uint32_t>(static_cast<int32_t>(clamped)) ^ 0x80000000u;
}

uint64_t CellKey(uint32_t x, uint32_t y) {
    return static_cast<uint64_t>(y) << 32 | x;
}

bool Moves(uint32_t flags) {
    return (flags & PARTICLE_FLAG_WALL) == 0;
}

}  // namespace

void CParticleSystem::FindContacts() {
    contacts_.clear();
    const int32_t n = Count();
    const float diameter = 2.0f * radius_;
    const float inverseCell = 1.0f / diameter;
    // Sort (cell, index) pairs; a particle's neighbours are in its cell, the next cell to
    // the right, and the three cells of the row below (each pair is found once).
    using Entry = CellEntry;
    std::vector<Entry>& entries = cells_;
    entries.resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        entries[i] = Entry{CellKey(CellCoordinate(position_[i].x, inverseCell),
                                   CellCoordinate(position_[i].y, inverseCell)),
                           i};
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    auto firstAt = [&entries](uint64_t key) {
        return std::lower_bound(entries.begin(), entries.end(), key,
                                [](const Entry& e, uint64_t k) { return e.key < k; });
    };
    const float diameterSquared = diameter * diameter;
    auto consider = [&](int32_t a, int32_t b) {
        const b2Vec2 d = position_[b] - position_[a];
        const float distanceSquared = b2Dot(d, d);
        if (distanceSquared >= diameterSquared) return;
        const float distance = std::sqrt(distanceSquared);
        const b2Vec2 normal = distance > 0.0f ? (1.0f / distance) * d : b2Vec2(0.0f, 1.0f);
        contacts_.push_back(Contact{a, b, 1.0f - distance / diameter, normal});
    };
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        const uint32_t cx = static_cast<uint32_t>(it->key), cy = static_cast<uint32_t>(it->key >> 32);
        for (auto same = it + 1; same != entries.end() && same->key == it->key; ++same) consider(it->index, same->index);
        for (auto right = firstAt(CellKey(cx + 1, cy)); right != entries.end() && right->key == CellKey(cx + 1, cy);
             ++right)
            consider(it->index, right->index);
        for (uint32_t dx = 0; dx < 3; ++dx) {
            const uint64_t key = CellKey(cx + dx - 1, cy + 1);
            for (auto below = firstAt(key); below != entries.end() && below->key == key; ++below)
                consider(it->index, below->index);
        }
    }
}

void CParticleSystem::SolvePressureAndDamping(float dt) {
    const int32_t n = Count();
    const float diameter = 2.0f * radius_;
    weight_.assign(static_cast<size_t>(n), 0.0f);
    for (const Contact& c : contacts_) {
        weight_[c.a] += c.weight;
        weight_[c.b] += c.weight;
    }
    // The critical velocity crosses a diameter in one step; pressures are scaled by it so
    // the liquid behaves alike at any particle size and step length.
    const float criticalVelocitySquared = diameter * diameter / (dt * dt);
    const float criticalPressure = density_ * criticalVelocitySquared;
    const float pressurePerWeight = kPressureStrength * criticalPressure;
    const float maxPressure = kMaxPressure * criticalPressure;
    pressure_.resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        pressure_[i] = std::min(pressurePerWeight * std::max(0.0f, weight_[i] - kMinWeight), maxPressure);
    const float velocityPerPressure = dt / (density_ * diameter);
    const float quadraticDamping = 1.0f / std::sqrt(criticalVelocitySquared);
    for (const Contact& c : contacts_) {
        const b2Vec2 push = (velocityPerPressure * c.weight * (pressure_[c.a] + pressure_[c.b])) * c.normal;
        const float vn = b2Dot(velocity_[c.b] - velocity_[c.a], c.normal);
        b2Vec2 brake(0.0f, 0.0f);
        if (vn < 0.0f) {
            const float damping = std::max(damping_ * c.weight, std::min(-quadraticDamping * vn, 0.5f));
            brake = (damping * vn) * c.normal;
        }
        if (Moves(flags_[c.a])) velocity_[c.a] += brake - push;
        if (Moves(flags_[c.b])) velocity_[c.b] += push - brake;
    }
}

void CParticleSystem::SolveViscous() {
    for (const Contact& c : contacts_) {
        if (((flags_[c.a] | flags_[c.b]) & PARTICLE_FLAG_VISCOUS) == 0) continue;
        const b2Vec2 share = (kViscousStrength * c.weight * 0.5f) * (velocity_[c.b] - velocity_[c.a]);
        if (Moves(flags_[c.a])) velocity_[c.a] += share;
        if (Moves(flags_[c.b])) velocity_[c.b] -= share;
    }
}

void CParticleSystem::SolveRigidGroups(float dt) {
    for (const auto& owned : groups_) {
        CParticleGroup* g = owned.get();
        if ((g->groupFlags & PARTICLE_GROUP_RIGID) == 0 || g->Count() == 0) continue;
        const b2Vec2 centre = GroupCentre(g), velocity = GroupLinearVelocity(g);
        const float angular = GroupAngularVelocity(g);
        for (int32_t i = g->first_; i < g->last_; ++i)
            velocity_[i] = velocity + b2Cross(angular, position_[i] - centre);
        // The group's frame turns about its centre and moves with it.
        const b2Rot turn(angular * dt);
        g->transform.p = centre + dt * velocity + b2Mul(turn, g->transform.p - centre);
        g->transform.q = b2Mul(turn, g->transform.q);
    }
}

namespace {

// The fixtures near the particles, gathered once per step.
class FixtureGatherer : public b2QueryCallback {
public:
    bool ReportFixture(b2Fixture* fixture) override {
        if (!fixture->IsSensor()) fixtures.push_back(fixture);
        return true;
    }
    std::vector<b2Fixture*> fixtures;
};

}  // namespace

void CParticleSystem::CollideWithFixtures(b2World* world, float dt) {
    const int32_t n = Count();
    if (n == 0 || world == nullptr) return;
    b2AABB all;
    all.lowerBound = all.upperBound = position_[0];
    for (int32_t i = 0; i < n; ++i) {
        const b2Vec2 next = position_[i] + dt * velocity_[i];
        all.lowerBound = b2Min(all.lowerBound, b2Min(position_[i], next));
        all.upperBound = b2Max(all.upperBound, b2Max(position_[i], next));
    }
    const b2Vec2 margin(radius_, radius_);
    all.lowerBound -= margin;
    all.upperBound += margin;
    FixtureGatherer gather;
    world->QueryAABB(&gather, all);
    const float mass = ParticleMass();
    for (b2Fixture* fixture : gather.fixtures) {
        b2Body* body = fixture->GetBody();
        const bool dynamic = body->GetType() == b2_dynamicBody;
        for (int32_t child = 0; child < fixture->GetShape()->GetChildCount(); ++child) {
            b2AABB box = fixture->GetAABB(child);
            box.lowerBound -= margin;
            box.upperBound += margin;
            b2DistanceProxy proxy;
            proxy.Set(fixture->GetShape(), child);
            for (int32_t i = 0; i < n; ++i) {
                if (!Moves(flags_[i])) continue;
                const b2Vec2 p = position_[i], next = p + dt * velocity_[i];
                if (b2Min(p, next).x > box.upperBound.x || b2Max(p, next).x < box.lowerBound.x ||
                    b2Min(p, next).y > box.upperBound.y || b2Max(p, next).y < box.lowerBound.y)
                    continue;
                const b2Vec2 before = velocity_[i];
                // Swept: a particle whose path this step crosses the surface stops just
                // outside it, keeping the part of its motion before the hit.
                b2RayCastInput ray{p, next, 1.0f};
                b2RayCastOutput hit;
                if (p != next && fixture->RayCast(&hit, ray, child)) {
                    const b2Vec2 stop = (1.0f - hit.fraction) * p + hit.fraction * next + kSurfaceGap * hit.normal;
                    velocity_[i] = (1.0f / dt) * (stop - p);
                } else {
                    // Resting: closer than a radius, the particle's approach is cancelled and it
                    // is eased back out to a radius.
                    b2DistanceInput input;
                    input.proxyA = proxy;
                    input.proxyB.Set(&p, 1, 0.0f);
                    input.transformA = body->GetTransform();
                    input.transformB.SetIdentity();
                    input.useRadii = true;
                    b2SimplexCache cache;
                    cache.count = 0;
                    b2DistanceOutput out;
                    b2Distance(&out, &cache, &input);
                    if (!(out.distance > 0.0f) || out.distance >= radius_) continue;
                    const b2Vec2 normal = (1.0f / out.distance) * (out.pointB - out.pointA);
                    const float vn = b2Dot(velocity_[i], normal);
                    if (vn < 0.0f) velocity_[i] -= vn * normal;
                    correction_[i] += (0.5f * (radius_ - out.distance)) * normal;
                }
                if (dynamic) body->ApplyLinearImpulse(mass * (before - velocity_[i]), p, true);
            }
        }
    }
}

void CParticleSystem::Step(b2World* world, float dt, b2Vec2 gravity) {
    RemoveZombies();
    const int32_t n = Count();
    if (n == 0 || !(dt > 0.0f)) return;
    const b2Vec2 fall = (dt * gravityScale_) * gravity;
    // No particle crosses more than a diameter a step: faster ones would pass through each
    // other and through thin fixtures.
    const float limit = 2.0f * radius_ / dt;
    for (int32_t i = 0; i < n; ++i) {
        if (!Moves(flags_[i])) {
            velocity_[i].SetZero();
            continue;
        }
        velocity_[i] += fall;
        const float speed = velocity_[i].Length();
        if (speed > limit) velocity_[i] *= limit / speed;
    }
    FindContacts();
    SolvePressureAndDamping(dt);
    SolveViscous();
    SolveRigidGroups(dt);
    correction_.assign(static_cast<size_t>(n), b2Vec2(0.0f, 0.0f));
    CollideWithFixtures(world, dt);
    for (int32_t i = 0; i < n; ++i)
        if (Moves(flags_[i])) position_[i] += dt * velocity_[i] + correction_[i];
}
