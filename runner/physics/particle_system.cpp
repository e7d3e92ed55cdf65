/*
 * Keeps particles in parallel arrays and keeps each group's range in step with them. Creation
 * appends one entry to each array, and the destroy calls only set a flag bit, so indices shift
 * only in Reorder, which JoinGroups and RemoveZombies call. group_ decides which group a particle
 * belongs to; first_ and last_ are derived from it, so RebuildGroupRanges has to follow a Reorder.
 * The group read-outs sum over those ranges and depend on them being current.
 */
#include "physics/particle_system.h"

#include <algorithm>
#include <cmath>

namespace {

// The most grid cells a group's shape is tested at.
constexpr double kFillCellLimit = 4.0 * kParticleHardLimit;

}  // namespace

CParticleSystem::CParticleSystem() = default;
CParticleSystem::~CParticleSystem() = default;

int32_t CParticleSystem::CreateParticle(const ParticleDef& def) {
    const int32_t count = Count();
    // The limits are tested before the first push, so a refused particle leaves the arrays at
    // equal length.
    if (count >= kParticleHardLimit || (maxCount_ > 0 && count >= maxCount_)) return -1;
    flags_.push_back(def.flags);
    position_.push_back(def.position);
    velocity_.push_back(def.velocity);
    colour_.push_back(def.colour);
    userData_.push_back(def.userData);
    group_.push_back(nullptr);
    return count;
}

CParticleGroup* CParticleSystem::CreateGroup(const ParticleGroupDef& def, const ParticleShape& shape) {
    auto owned = std::make_unique<CParticleGroup>();
    // The raw pointer stays valid when groups_ grows, because the vector moves the owning pointers
    // and not the group itself.
    CParticleGroup* group = owned.get();
    group->groupFlags = def.groupFlags;
    group->strength = def.strength;
    group->userData = def.userData;
    group->transform.Set(def.position, def.angle);
    group->first_ = group->last_ = Count();
    groups_.push_back(std::move(owned));

    b2Vec2 lower, upper;
    const float stride = Stride();
    // Written as a negated comparison so that a NaN stride is refused as well.
    if (!shape.Bounds(&lower, &upper) || !(stride > 0.0f)) return group;
    ParticleDef particle;
    particle.flags = def.flags;
    particle.colour = def.colour;
    particle.userData = def.userData;
    // Rows and columns from the first grid line at or before the shape's edge. A grid
    // far larger than the system could hold is refused whole (the group stays empty); a
    // fill that reaches the system's limit stops there.
    const double x0 = std::floor(lower.x / stride) * stride, y0 = std::floor(lower.y / stride) * stride;
    // With radius 1 the stride is 1.5; a shape from x = -1 to 2 gives x0 = -1.5 and ceil(3.5 /
    // 1.5) = 3 columns, sampled at -1.5, 0 and 1.5.
    const double columns = std::ceil((upper.x - x0) / stride), rows = std::ceil((upper.y - y0) / stride);
    // The product is compared as a double, before the casts to int64_t below, so huge or infinite
    // extents cannot overflow an integer. The negation also catches NaN.
    if (!(columns * rows <= kFillCellLimit)) return group;
    for (int64_t row = 0; row < static_cast<int64_t>(rows); ++row) {
        for (int64_t column = 0; column < static_cast<int64_t>(columns); ++column) {
            const b2Vec2 local(static_cast<float>(x0 + column * double(stride)),
                               static_cast<float>(y0 + row * double(stride)));
            if (!shape.TestPoint(local)) continue;
            particle.position = b2Mul(group->transform, local);
            // Each particle starts with the velocity of a point on a turning body: for an angular
            // velocity of 2 and an offset of (1, 0) from the group's position, (0, 2) is added to
            // the linear velocity.
            particle.velocity = def.linearVelocity + b2Cross(def.angularVelocity, particle.position - def.position);
            const int32_t index = CreateParticle(particle);
            if (index < 0) return group;
            group_[index] = group;
            // The range grows with each particle, so the early return above leaves a group that
            // covers exactly what was made.
            group->last_ = index + 1;
        }
    }
    return group;
}

// Old indices absent from order are dropped: {0, 2} applied to three particles removes particle 1
// and moves particle 2 to index 1. An array left out here would no longer match the others.
void CParticleSystem::Reorder(const std::vector<int32_t>& order) {
    auto apply = [&order](auto& values) {
        std::remove_reference_t<decltype(values)> next;
        next.reserve(order.size());
        for (int32_t old : order) next.push_back(values[old]);
        values.swap(next);
    };
    apply(flags_);
    apply(position_);
    apply(velocity_);
    apply(colour_);
    apply(userData_);
    apply(group_);
}

void CParticleSystem::RebuildGroupRanges() {
    for (auto& g : groups_) g->first_ = g->last_ = -1;
    // Scanning downwards, the first particle met of a group fixes last_ and every later one lowers
    // first_. For owners A, A, none, B this gives A [0, 2) and B [3, 4). The result is right only
    // while a group's particles are contiguous.
    for (int32_t i = Count() - 1; i >= 0; --i) {
        CParticleGroup* g = group_[i];
        if (g == nullptr) continue;
        if (g->last_ < 0) g->last_ = i + 1;
        g->first_ = i;
    }
    // An empty group keeps an empty range at the end.
    for (auto& g : groups_)
        if (g->last_ < 0) g->first_ = g->last_ = Count();
}

void CParticleSystem::JoinGroups(CParticleGroup* to, CParticleGroup* from) {
    if (to == nullptr || from == nullptr || to == from) return;
    // The particles of from move to just after those of to, everything else in order.
    std::vector<int32_t> order;
    order.reserve(Count());
    // With to at [0, 2), a loose particle at 2 and from at [3, 5), the order becomes 0, 1, 3, 4,
    // 2.
    for (int32_t i = 0; i < Count(); ++i) {
        if (group_[i] == from) continue;
        order.push_back(i);
        if (i == to->last_ - 1)
            for (int32_t j = from->first_; j < from->last_; ++j) order.push_back(j);
    }
    if (to->Count() == 0)
        for (int32_t j = from->first_; j < from->last_; ++j) order.push_back(j);
    Reorder(order);
    // Particles are relabelled before from is freed, because RebuildGroupRanges writes through the
    // pointers in group_. The erase does not call onGroupDestroyed, and the caller's from pointer
    // is dangling afterwards.
    for (CParticleGroup*& g : group_)
        if (g == from) g = to;
    std::erase_if(groups_, [from](const std::unique_ptr<CParticleGroup>& g) { return g.get() == from; });
    RebuildGroupRanges();
}

void CParticleSystem::DestroyGroupParticles(CParticleGroup* group) {
    if (group == nullptr) return;
    for (int32_t i = group->first_; i < group->last_; ++i) flags_[i] |= PARTICLE_FLAG_ZOMBIE;
}

void CParticleSystem::DestroyParticlesInShape(const ParticleShape& shape, const b2Transform& xf) {
    // The inverse transform brings each particle into the shape's own frame, where TestPoint
    // works.
    for (int32_t i = 0; i < Count(); ++i)
        if (shape.TestPoint(b2MulT(xf, position_[i]))) flags_[i] |= PARTICLE_FLAG_ZOMBIE;
}

void CParticleSystem::DestroyParticle(int32_t index) {
    if (index >= 0 && index < Count()) flags_[index] |= PARTICLE_FLAG_ZOMBIE;
}

void CParticleSystem::RemoveZombies() {
    std::vector<int32_t> order;
    order.reserve(Count());
    for (int32_t i = 0; i < Count(); ++i)
        if ((flags_[i] & PARTICLE_FLAG_ZOMBIE) == 0) order.push_back(i);
    // Arrays and ranges are left alone when nothing was marked. The group sweep below still runs,
    // since a group can be empty without any particle having been removed.
    if (static_cast<int32_t>(order.size()) != Count()) {
        Reorder(order);
        RebuildGroupRanges();
    }
    // Groups left without particles go, unless they may stay empty.
    for (size_t i = 0; i < groups_.size();) {
        CParticleGroup* g = groups_[i].get();
        if (g->Count() > 0 || (g->groupFlags & PARTICLE_GROUP_CAN_BE_EMPTY) != 0) {
            ++i;
            continue;
        }
        // The callback comes before the erase, which frees g. The index i is used again right
        // after it, so the callback has to leave groups_ as it is.
        if (onGroupDestroyed) onGroupDestroyed(g);
        groups_.erase(groups_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

float CParticleSystem::ParticleMass() const {
    const float stride = Stride();
    return density_ * stride * stride;
}

void CParticleSystem::SetRadius(float radius) {
    // Zero, negative, infinite and NaN values leave the old radius in place; a zero radius would
    // give a zero stride, and CreateGroup would then fill nothing.
    if (std::isfinite(radius) && radius > 0.0f) radius_ = radius;
}

void CParticleSystem::SetDensity(float density) {
    if (std::isfinite(density) && density > 0.0f) density_ = density;
}

float CParticleSystem::GroupMass(const CParticleGroup* group) const {
    return ParticleMass() * static_cast<float>(group->Count());
}

b2Vec2 CParticleSystem::GroupCentre(const CParticleGroup* group) const {
    b2Vec2 sum(0.0f, 0.0f);
    for (int32_t i = group->first_; i < group->last_; ++i) sum += position_[i];
    // A plain mean is the centre of mass because all particles weigh the same. An empty group
    // yields (0, 0) instead of dividing by zero.
    return group->Count() > 0 ? (1.0f / static_cast<float>(group->Count())) * sum : sum;
}

b2Vec2 CParticleSystem::GroupLinearVelocity(const CParticleGroup* group) const {
    b2Vec2 sum(0.0f, 0.0f);
    for (int32_t i = group->first_; i < group->last_; ++i) sum += velocity_[i];
    return group->Count() > 0 ? (1.0f / static_cast<float>(group->Count())) * sum : sum;
}

float CParticleSystem::GroupInertia(const CParticleGroup* group) const {
    const b2Vec2 c = GroupCentre(group);
    float sum = 0.0f;
    // Particles count as points, so a group of one has no inertia.
    for (int32_t i = group->first_; i < group->last_; ++i) sum += b2Dot(position_[i] - c, position_[i] - c);
    return ParticleMass() * sum;
}

float CParticleSystem::GroupAngularVelocity(const CParticleGroup* group) const {
    const float inertia = GroupInertia(group);
    // Covers empty groups, single particles and particles all at one place, where the division
    // below would have a zero divisor.
    if (!(inertia > 0.0f)) return 0.0f;
    const b2Vec2 c = GroupCentre(group), v = GroupLinearVelocity(group);
    float sum = 0.0f;
    // Angular momentum about the centre, with the group's mean motion taken out. Particles at (1,
    // 0) and (-1, 0) moving at (0, 2) and (0, -2) sum to 4 against a squared distance sum of 2,
    // giving 2 radians per second.
    for (int32_t i = group->first_; i < group->last_; ++i) sum += b2Cross(position_[i] - c, velocity_[i] - v);
    return ParticleMass() * sum / inertia;
}
