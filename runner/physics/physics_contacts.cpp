#include "physics/physics_contacts.h"

#include <cstring>

#include "code/console.h"
#include "physics/physics_world.h"

namespace {
constexpr int32_t kStackStep = 10;
}

PhysicsFilterWords PhysicsFilter_Get(const b2Fixture* fixture) {
    const uintptr_t word = const_cast<b2Fixture*>(fixture)->GetUserData().pointer;
    return PhysicsFilterWords{static_cast<uint32_t>(word & 0xFFFFFFFFu),
                              static_cast<uint32_t>(uint64_t(word) >> 32)};
}

void PhysicsFilter_Set(b2Fixture* fixture, PhysicsFilterWords words) {
    fixture->GetUserData().pointer = static_cast<uintptr_t>(uint64_t(words.mask) << 32 | words.category);
    fixture->Refilter();
}

bool PhysicsFilter_ShouldCollide(const b2Fixture* a, const b2Fixture* b) {
    const int16 groupA = a->GetFilterData().groupIndex;
    const int16 groupB = b->GetFilterData().groupIndex;
    if (groupA == groupB && groupA != 0) return groupA > 0;
    const PhysicsFilterWords wa = PhysicsFilter_Get(a);
    const PhysicsFilterWords wb = PhysicsFilter_Get(b);
    return (wa.category & wb.mask) != 0 && (wb.category & wa.mask) != 0;
}

// ---- The contact stack ----------------------------------------------------------------

PhysicsContactStack::PhysicsContactStack() {
    Grow();
}

void PhysicsContactStack::Grow() {
    auto bigger = std::make_unique<PhysicsContact[]>(static_cast<size_t>(capacity_ + kStackStep));
    for (int32_t i = 0; i < count_; ++i) bigger[i] = records_[i];
    records_ = std::move(bigger);
    capacity_ += kStackStep;
}

void PhysicsContactStack::AddContact(b2Contact* contact) {
    b2Fixture* a = contact->GetFixtureA();
    b2Fixture* b = contact->GetFixtureB();
    b2WorldManifold world;
    contact->GetWorldManifold(&world);
    const auto [at, fresh] = index_.try_emplace(KeyOf(a, b), count_);
    if (!fresh) {
        PhysicsContact& r = records_[at->second];
        if (r.manifoldCount >= kPhysicsMaxManifolds) {
            DebugConsole_Printf("WARNING: Too many manifolds in collision\n");
            return;
        }
        r.manifolds[r.manifoldCount] = *contact->GetManifold();
        r.worldManifolds[r.manifoldCount] = world;
        ++r.manifoldCount;
        return;
    }
    if (count_ == capacity_) Grow();
    PhysicsContact& r = records_[count_++];
    r.manifoldCount = 1;
    r.fixtureA = a;
    r.fixtureB = b;
    r.manifolds[0] = *contact->GetManifold();
    r.worldManifolds[0] = world;
}

void PhysicsContactStack::Forget(const b2Fixture* fixture) {
    for (int32_t i = 0; i < count_; ++i) {
        if (records_[i].fixtureA == fixture) records_[i].fixtureA = nullptr;
        if (records_[i].fixtureB == fixture) records_[i].fixtureB = nullptr;
    }
}

// ---- The listener -----------------------------------------------------------------------

void CRunnerContactListener::BeginContact(b2Contact* contact) {
    if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor())
        world_->contacts.AddContact(contact);
}

void CRunnerContactListener::PostSolve(b2Contact* contact, const b2ContactImpulse*) {
    world_->contacts.AddContact(contact);
}
