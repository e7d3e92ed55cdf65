#include "physics/physics_contacts.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "code/console.h"
#include "platform/prefetch.h"
#include "physics/physics_world.h"

namespace {
constexpr int32_t kFirstCapacity = 10;
constexpr size_t kFirstPairSlots = 32;

// The contact's manifold as the world has it now.
void Capture(b2Contact* contact, PhysicsManifoldPoints* to) {
    b2WorldManifold world;
    world.normal.SetZero();
    for (b2Vec2& point : world.points) point.SetZero();
    contact->GetWorldManifold(&world);
    to->pointCount = contact->GetManifold()->pointCount;
    to->normal = world.normal;
    std::copy(std::begin(world.points), std::end(world.points), std::begin(to->points));
}

// The home slot of a fixture pair (low < high) in a table of mask + 1 slots.
size_t PairHome(const b2Fixture* low, const b2Fixture* high, size_t mask) {
    const uint64_t a = reinterpret_cast<uintptr_t>(low);
    const uint64_t b = reinterpret_cast<uintptr_t>(high);
    uint64_t h = (a ^ (b << 29 | b >> 35)) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 32;
    return static_cast<size_t>(h) & mask;
}

// A pair's fixtures in the table's order: the lower address first.
std::pair<const b2Fixture*, const b2Fixture*> Ordered(const b2Fixture* a, const b2Fixture* b) {
    return a < b ? std::pair{a, b} : std::pair{b, a};
}
}  // namespace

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

PhysicsContactStack::PhysicsContactStack() : pairs_(kFirstPairSlots) {
    Grow();
}

// Doubles the room (10 records at first), or makes room for atLeast when that is more.
// Growing by a fixed step would copy the whole stack once every few contacts: a big pile of
// bodies gathers thousands of pairs in its first step, and the copies alone took seconds.
// The new records are left as they come (each is written when pushed).
void PhysicsContactStack::Grow(int32_t atLeast) {
    const int32_t capacity = std::max(atLeast, capacity_ == 0 ? kFirstCapacity : capacity_ * 2);
    std::unique_ptr<PhysicsContact[]> bigger(new PhysicsContact[static_cast<size_t>(capacity)]);
    std::copy_n(records_.get(), count_, bigger.get());
    records_ = std::move(bigger);
    capacity_ = capacity;
}

int32_t PhysicsContactStack::FindOrAddPair(const b2Fixture* a, const b2Fixture* b, int32_t newRecord,
                                           bool* fresh) {
    const auto [low, high] = Ordered(a, b);
    if (2 * (pairCount_ + 1) > static_cast<int32_t>(pairs_.size())) GrowPairs();
    const size_t mask = pairs_.size() - 1;
    for (size_t i = PairHome(low, high, mask);; i = (i + 1) & mask) {
        PairSlot& slot = pairs_[i];
        if (slot.generation != generation_) {
            slot = PairSlot{low, high, newRecord, generation_};
            ++pairCount_;
            *fresh = true;
            return newRecord;
        }
        if (slot.low == low && slot.high == high) {
            *fresh = false;
            return slot.record;
        }
    }
}

// Doubles the pair table, moving the pairs of this generation into it.
void PhysicsContactStack::GrowPairs() {
    std::vector<PairSlot> old(pairs_.size() * 2);
    old.swap(pairs_);
    const size_t mask = pairs_.size() - 1;
    for (const PairSlot& slot : old) {
        if (slot.generation != generation_) continue;
        size_t i = PairHome(slot.low, slot.high, mask);
        while (pairs_[i].generation == generation_) i = (i + 1) & mask;
        pairs_[i] = slot;
    }
}

void PhysicsContactStack::ForgetPairs() {
    lastSolved_.swap(solved_);
    solved_.clear();
    extrasUsed_ = 0;
    repeats_ = PhysicsRepeats::kNone;
    indexed_ = PhysicsRepeats::kNone;
    solvedAgainAtImpact_.clear();
    pairCount_ = 0;
    if (++generation_ != 0) return;
    // After 2^32 generations the stamps start over: every slot is made empty for real.
    std::fill(pairs_.begin(), pairs_.end(), PairSlot{});
    generation_ = 1;
}

void PhysicsContactStack::AddManifold(PhysicsContact& r, b2Contact* contact) {
    if (r.manifoldCount >= kPhysicsMaxManifolds) {
        DebugConsole_Printf("WARNING: Too many manifolds in collision\n");
        return;
    }
    if (r.manifoldCount == 1) {
        if (extrasUsed_ == extras_.size()) extras_.push_back(std::make_unique<PhysicsExtraManifolds>());
        r.extra = extras_[extrasUsed_++].get();
    }
    Capture(contact, &r.extra->manifolds[r.manifoldCount - 1]);
    ++r.manifoldCount;
}

// Each record's home slot is fetched some records ahead of its entry, as the entries do not
// wait on each other; the table is first made big enough for all of them, so no home moves.
// A record entered before is found, and stays as it is.
void PhysicsContactStack::IndexRecords(PhysicsRepeats repeats) {
    if (indexed_ >= repeats) return;
    const bool all = repeats == PhysicsRepeats::kAny;
    const auto n = static_cast<int32_t>(all ? count_ : solvedAgainAtImpact_.size());
    const auto record = [&](int32_t i) -> const PhysicsContact& {
        return records_[all ? i : solvedAgainAtImpact_[static_cast<size_t>(i)]];
    };
    while (2 * (pairCount_ + n + 1) > static_cast<int32_t>(pairs_.size())) GrowPairs();
    const size_t mask = pairs_.size() - 1;
    const auto home = [&](const PhysicsContact& r) {
        const auto [low, high] = Ordered(r.fixtureA, r.fixtureB);
        return PairHome(low, high, mask);
    };
    constexpr int32_t kAhead = 16;
    for (int32_t i = 0; i < n; ++i) {
        if (i + kAhead < n) __builtin_prefetch(&pairs_[home(record(i + kAhead))]);
        const PhysicsContact& r = record(i);
        bool fresh = false;
        FindOrAddPair(r.fixtureA, r.fixtureB, static_cast<int32_t>(&r - records_.get()), &fresh);
    }
    indexed_ = repeats;
}

namespace {

// Whether a sub-step at a time of impact may solve the contact of a and b again, or a
// chain's later edge report under their pair. Reads only lines the record's manifold needs
// anyway: the bodies' transforms and the shapes' radii lie beside their types and flags.
bool MayComeAgain(const b2Fixture* a, const b2Fixture* b) {
    const auto impact = [](const b2Body* body) { return body->GetType() != b2_dynamicBody || body->IsBullet(); };
    return impact(a->GetBody()) || impact(b->GetBody()) || a->GetType() == b2Shape::e_chain ||
           b->GetType() == b2Shape::e_chain;
}

}  // namespace

void PhysicsContactStack::AddContact(b2Contact* contact) {
    b2Fixture* a = contact->GetFixtureA();
    b2Fixture* b = contact->GetFixtureB();
    // The library makes one contact for each pair of shape children, and reports a contact
    // once a step unless told otherwise: a first-child contact before then is a new pair,
    // with no search through a table that would miss the cache once for each contact.
    const bool laterChild = contact->GetChildIndexA() != 0 || contact->GetChildIndexB() != 0;
    const PhysicsRepeats repeats = laterChild ? std::max(repeats_, PhysicsRepeats::kTimeOfImpact) : repeats_;
    if (repeats != PhysicsRepeats::kNone) {
        IndexRecords(repeats);
        bool fresh = false;
        const int32_t at = FindOrAddPair(a, b, count_, &fresh);
        if (!fresh) {
            AddManifold(records_[at], contact);
            return;
        }
    }
    if (count_ == capacity_) Grow();
    if (MayComeAgain(a, b)) solvedAgainAtImpact_.push_back(count_);
    PhysicsContact& r = records_[count_++];
    r.fixtureA = a;
    r.fixtureB = b;
    r.bodyA = a->GetBody();
    r.bodyB = b->GetBody();
    r.extra = nullptr;
    r.manifoldCount = 1;
    Capture(contact, &r.first);
}

void PhysicsContactStack::AddSolvedContact(b2Contact* contact) {
    // A record reads its contact's fixture pointers and child indices, which lie just before
    // the manifold, and the manifold; then the fixtures, and through them the bodies and the
    // shapes.
    constexpr size_t kContactsAhead = 12, kRecordsAhead = 6;
    constexpr size_t kBeforeManifold = 2 * sizeof(b2Fixture*) + 2 * sizeof(int32);
    if (manifoldOffset_ < 0)
        manifoldOffset_ = reinterpret_cast<const char*>(contact->GetManifold()) - reinterpret_cast<const char*>(contact);
    const size_t at = solved_.size();
    if (at + kContactsAhead < lastSolved_.size()) {
        const char* later = reinterpret_cast<const char*>(lastSolved_[at + kContactsAhead].contact);
        Prefetch_Record<kBeforeManifold + sizeof(b2Manifold)>(later + manifoldOffset_ - kBeforeManifold);
    }
    if (at + kRecordsAhead < lastSolved_.size()) {
        for (const b2Shape* shape : lastSolved_[at + kRecordsAhead].shapes) Prefetch_Line(shape);
        const size_t record = static_cast<size_t>(count_) + kRecordsAhead;
        if (record < static_cast<size_t>(capacity_)) {
            const PhysicsContact& r = records_[record];
            for (const void* line : std::initializer_list<const void*>{r.fixtureA, r.fixtureB, r.bodyA, r.bodyB})
                Prefetch_Line(line);
        }
    }
    solved_.push_back({contact, {contact->GetFixtureA()->GetShape(), contact->GetFixtureB()->GetShape()}});
    AddContact(contact);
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

// The library updates a contact, and calls this for it, before it solves the contact again
// in the same step (the sub-steps of a body's time of impact), so a contact reported before
// this may be reported again if such a sub-step may solve it.
void CRunnerContactListener::PreSolve(b2Contact*, const b2Manifold*) {
    if (world_->contacts.Count() > 0) world_->contacts.ExpectRepeats(PhysicsRepeats::kTimeOfImpact);
}

void CRunnerContactListener::PostSolve(b2Contact* contact, const b2ContactImpulse*) {
    // A step records at most one record per contact the library holds: room for all of them
    // at once spares a big pile's first step a dozen doublings, each a copy and fresh pages.
    world_->contacts.Reserve(world_->World()->GetContactCount());
    world_->contacts.AddSolvedContact(contact);
}
