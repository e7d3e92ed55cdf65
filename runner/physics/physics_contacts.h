// Which bodies collide and what they touched: 32 collision categories with 32-bit category
// and mask words (the library's own filter words are 16 bits, so the words live in each
// fixture's user data and a contact filter of ours applies them), the contacts gathered
// during a step, and the listener and filter installed in the library world.
//
// Main thread only.
#pragma once

#include <box2d/box2d.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

class CPhysicsWorld;

constexpr int32_t kPhysicsCategoryCount = 32;
constexpr int32_t kPhysicsMaxManifolds = 8;

// One collision category slot.
struct PhysicsCollisionCategory {
    int32_t objectIndex = -1;  // the object that owns the slot; -1 when free
    uint32_t bit = 0;          // 1 << slot index
    uint32_t mask = 0;         // categories this one collides with
    bool operator==(const PhysicsCollisionCategory&) const = default;
};

// The 32-bit filter words of a fixture, kept in its user data.
struct PhysicsFilterWords {
    uint32_t category = 0;
    uint32_t mask = 0;
};
PhysicsFilterWords PhysicsFilter_Get(const b2Fixture* fixture);
void PhysicsFilter_Set(b2Fixture* fixture, PhysicsFilterWords words);
// The collision rule: a shared non-zero group decides (positive collides, negative never);
// otherwise both category & mask tests must pass.
bool PhysicsFilter_ShouldCollide(const b2Fixture* a, const b2Fixture* b);

// What a collision event can ask of one manifold: how many points it has, where they are in
// the world, and the normal.
struct PhysicsManifoldPoints {
    int32_t pointCount = 0;
    b2Vec2 normal{0.0f, 0.0f};
    b2Vec2 points[b2_maxManifoldPoints] = {{0.0f, 0.0f}, {0.0f, 0.0f}};
};

// Room for the second to last manifolds of one pair: most pairs report one manifold a
// step, so a record carries its first and only the few that report more take one of these.
struct PhysicsExtraManifolds {
    PhysicsManifoldPoints manifolds[kPhysicsMaxManifolds - 1];
};

// The manifolds of one fixture pair gathered during one update.
struct PhysicsContact {
    b2Fixture* fixtureA = nullptr;  // cleared when the fixture is removed before replay
    b2Fixture* fixtureB = nullptr;
    b2Body* bodyA = nullptr;  // the fixtures' bodies, there while the fixtures are
    b2Body* bodyB = nullptr;
    PhysicsExtraManifolds* extra = nullptr;  // the second manifold on; set when there is one
    int32_t manifoldCount = 0;
    PhysicsManifoldPoints first;

    const PhysicsManifoldPoints& Manifold(int32_t m) const { return m == 0 ? first : extra->manifolds[m - 1]; }
};

// Which contacts may be reported again before the contact stack is emptied.
enum class PhysicsRepeats {
    kNone,
    // Those a sub-step at a body's time of impact solves again: the library solves there only
    // contacts with a body that is not dynamic or is a bullet. Contacts of a chain's edges
    // count among them too, as a chain's later edges report under the same fixture pair.
    kTimeOfImpact,
    kAny,
};

// A growable stack of contact records: room for 10 at first, doubling when full, or made
// room for a whole step at once.
class PhysicsContactStack {
public:
    PhysicsContactStack();
    // Records the contact's current manifold under its fixture pair (either order); a ninth
    // manifold of one pair is dropped with a warning on the debug log. A pair is looked for
    // only among the records that ExpectRepeats said may come again, and those of chains
    // when a chain's later edge comes: any other contact is a pair of its own.
    void AddContact(b2Contact* contact);
    // AddContact for a contact the library has just solved. The library reports a step's
    // solved contacts in the same order step after step while the bodies rest, so the lines
    // the contacts some places further on will need are asked for now: their contacts as the
    // last step reported them with their shapes, and the fixtures and bodies of the records
    // standing there from the last step.
    void AddSolvedContact(b2Contact* contact);
    // From now until the stack is emptied, the contacts repeats names may come again.
    void ExpectRepeats(PhysicsRepeats repeats) { repeats_ = std::max(repeats_, repeats); }
    // The top record, in place (count above 0), and its removal.
    const PhysicsContact& Top() const { return records_[count_ - 1]; }
    void DropTop() {
        if (--count_ == 0) ForgetPairs();
    }
    // Makes room for at least records records in one step (nothing when there is room).
    void Reserve(int32_t records) {
        if (records > capacity_) Grow(records);
    }
    // Clears every fixture pointer equal to fixture.
    void Forget(const b2Fixture* fixture);
    void Clear() {
        count_ = 0;
        ForgetPairs();
    }
    int32_t Count() const { return count_; }
    int32_t Capacity() const { return capacity_; }
    const PhysicsContact& At(int32_t i) const { return records_[i]; }

private:
    // Where a fixture pair's record is while records are being gathered: an open-addressing
    // table probed linearly, kept at most half full. A step fills the stack from empty and
    // it is emptied before the next one; a slot stamped with an older generation is empty,
    // so emptying the table is one increment, not a pass over it.
    struct PairSlot {
        const b2Fixture* low = nullptr;
        const b2Fixture* high = nullptr;
        int32_t record = 0;
        uint32_t generation = 0;  // 0: never used
    };

    // Doubles the room, or more to hold atLeast records.
    void Grow(int32_t atLeast = 0);
    // The record of the pair (a, b) in either order, or newRecord entered for it; fresh
    // tells which.
    int32_t FindOrAddPair(const b2Fixture* a, const b2Fixture* b, int32_t newRecord, bool* fresh);
    void GrowPairs();
    // Forgets the pairs and hands every extra block back, as the stack is empty.
    void ForgetPairs();
    void AddManifold(PhysicsContact& r, b2Contact* contact);
    // Puts the records that repeats names in the pair table, from when they may come again.
    void IndexRecords(PhysicsRepeats repeats);

    std::unique_ptr<PhysicsContact[]> records_;
    int32_t count_ = 0;
    int32_t capacity_ = 0;
    std::vector<PairSlot> pairs_;  // a power of two in size
    int32_t pairCount_ = 0;
    uint32_t generation_ = 1;
    // Blocks made once and handed out again every step; the first extrasUsed_ are taken.
    std::vector<std::unique_ptr<PhysicsExtraManifolds>> extras_;
    size_t extrasUsed_ = 0;
    // Which contacts may be reported again before the stack is emptied, and which records the
    // pair table holds; the records a time-of-impact sub-step may solve again.
    PhysicsRepeats repeats_ = PhysicsRepeats::kNone;
    PhysicsRepeats indexed_ = PhysicsRepeats::kNone;
    std::vector<int32_t> solvedAgainAtImpact_;
    // The solved contacts of this gathering and of the last, in the order reported, with
    // their shapes (only read ahead from, never followed: a contact may have gone since).
    struct SolvedContact {
        const b2Contact* contact;
        const b2Shape* shapes[2];
    };
    std::vector<SolvedContact> solved_, lastSolved_;
    ptrdiff_t manifoldOffset_ = -1;  // from a contact to its manifold; -1 before the first
};

// Gathers contacts into the world's stack: sensor contacts when they begin, solid ones after
// every solve.
class CRunnerContactListener : public b2ContactListener {
public:
    explicit CRunnerContactListener(CPhysicsWorld* world) : world_(world) {}
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact*) override {}
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;

private:
    CPhysicsWorld* world_;
};

// Applies the 32-bit category and mask words.
class CRunnerContactFilter : public b2ContactFilter {
public:
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override { return PhysicsFilter_ShouldCollide(a, b); }
};
