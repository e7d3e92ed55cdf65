// Generations: escalation between them, the remembered sets that carry old-to-young
// references, promotion and compaction of the object table.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "code/gc_generation.h"
#include "code/gc_state.h"
#include "code/ptr_hash_map.h"
#include "gc_test_support.h"

namespace gc_generation_test {

namespace {

using gctest::CollectNow;
using gctest::EngineList;
using gctest::GcTest;
using gctest::Link;
using gctest::TrackedObject;
using gctest::Tracker;

// ---- Escalation ------------------------------------------------------------------------------

struct EscalationCase {
    const char* what;
    int32_t n;
    int32_t baselineTouched, baselineCollected, touched, collected;
    int64_t traversal, youngerTraversal;
    float baselineRatio;
    int32_t expected;
    float expectedRatio;  // the baseline ratio afterwards
};

TEST(GcEscalation, FollowsTheRulesOfTheTable) {
    const EscalationCase cases[] = {
        {"no reference collection yet", 0, 0, 0, 5000, 10, 900, 0, 4096.0f, 0, 4096.0f},
        {"cheap collection goes back to 0", 1, 100, 10, 200, 5, 500, 100, 0.0f, 0, 0.0f},
        {"survivors more than doubled", 0, 1000, 900, 1000, 700, 10, 0, 1.0f, 1, 1.0f},
        {"survivors doubled exactly: no growth escalation", 0, 1000, 900, 1000, 800, 10, 0, -1.0f, 0, -1.0f},
        {"no reference ratio escalates", 0, 1000, 500, 1000, 500, 10, 0, 0.0f, 1, 0.0f},
        {"freeing fell below half the reference", 1, 1000, 500, 1000, 100, 10, 0, 1.0f, 2, 1.1f},
        {"freeing kept up: ratio still raised", 0, 1000, 500, 1000, 800, 10, 0, 1.0f, 0, 1.1f},
        {"generation 3 has no ratio test", 3, 1000, 500, 1000, 1, 10, 0, 1.0f, 0, 1.0f},
        {"traversal more than twice the younger one's", 2, 1000, 500, 1000, 500, 700, 300, -1.0f, 3, -1.0f},
        {"traversal twice the younger one's: stays", 1, 1000, 500, 1000, 500, 600, 300, -1.0f, 0, -1.0f},
        {"younger never timed", 1, 1000, 500, 1000, 500, 600, 0, -1.0f, 0, -1.0f},
        {"escalation stops at generation 3", 3, 100, 90, 1000, 10, 10, 0, 1.0f, 3, 1.0f},
    };
    for (const EscalationCase& c : cases) {
        GCGeneration records[GC_GENERATION_COUNT];
        GCGeneration& r = records[c.n];
        r.baselineTouched = c.baselineTouched;
        r.baselineCollected = c.baselineCollected;
        r.touched = c.touched;
        r.collected = c.collected;
        r.traversalTime = c.traversal;
        r.baselineRatio = c.baselineRatio;
        if (c.n > 0) records[c.n - 1].traversalTime = c.youngerTraversal;
        EXPECT_EQ(GCGeneration_Escalate(records, c.n), c.expected) << c.what;
        EXPECT_FLOAT_EQ(r.baselineRatio, c.expectedRatio) << c.what;
    }
}

TEST(GcEscalation, ReachingGenerationThreeMakesItsFiguresTheReference) {
    GCGeneration records[GC_GENERATION_COUNT];
    records[3].baselineTouched = 100;
    records[3].baselineCollected = 90;
    records[3].touched = 1000;
    records[3].collected = 10;
    EXPECT_EQ(GCGeneration_Escalate(records, 3), 3);
    EXPECT_EQ(records[3].baselineTouched, 1000);
}

// Garbage that was promoted before it died is freed only by a collection of its own
// generation; when the young collections look efficient the table rules never choose
// one. An older generation whose objects have more than doubled (and grown by the slack)
// since its last collection is taken next.
TEST(GcEscalation, AnOlderGenerationThatPilesUpIsCollectedNext) {
    GCGeneration records[GC_GENERATION_COUNT];
    // First completed collection: every generation is measured from here.
    EXPECT_EQ(GCGeneration_EscalateForPileUp(records, 0, 0, 100000), 0);
    for (int32_t g = 0; g <= 3; ++g) EXPECT_EQ(records[g].liveAfter, 100000);
    // Doubled plus a little: not yet above the slack for small counts...
    EXPECT_EQ(GCGeneration_EscalateForPileUp(records, 0, 0, 200000), 0);
    // ...above twice: the oldest generation that piled up is taken.
    EXPECT_EQ(GCGeneration_EscalateForPileUp(records, 0, 0, 200001), 3);
    // A collection of 3 measures 0 to 3 again.
    EXPECT_EQ(GCGeneration_EscalateForPileUp(records, 3, 0, 120000), 0);
    EXPECT_EQ(records[1].liveAfter, 120000);
    // Small tables: the slack keeps young collections going.
    GCGeneration small[GC_GENERATION_COUNT];
    EXPECT_EQ(GCGeneration_EscalateForPileUp(small, 0, 0, 100), 0);
    EXPECT_EQ(GCGeneration_EscalateForPileUp(small, 0, 0, 100 + GC_PILE_UP_SLACK), 0);
    EXPECT_EQ(GCGeneration_EscalateForPileUp(small, 0, 1, 101 + GC_PILE_UP_SLACK), 3);
    // The table rules' own choice stands when it is older.
    EXPECT_EQ(GCGeneration_EscalateForPileUp(small, 0, 3, 200 + GC_PILE_UP_SLACK), 3);
}

// ---- Remembered sets, promotion, compaction ----------------------------------------------------

class GcGeneration : public GcTest {};

// Every live object sits in the slot its index names, inside its generation's bounds.
void ExpectTableConsistent() {
    for (int32_t i = 0; i < GCObjectTable_Capacity(); ++i) {
        const QBObjectBase* object = GCObjectTable_Get(i);
        if (object == nullptr) continue;
        ASSERT_EQ(object->tableIndex, i);
        const GCGeneration* record = GC_GetGeneration(object->generation);
        ASSERT_NE(record, nullptr);
        EXPECT_LE(record->lowest, i);
        EXPECT_GE(record->highest, i);
    }
}

TEST_F(GcGeneration, BarrierRemembersYoungObjectsAndTheOldHolderInBetween) {
    GC_SetCreationGeneration(3);
    auto* old = new TrackedObject(1);
    GC_SetCreationGeneration(0);
    auto* young = new TrackedObject(2);
    Link(old, "child", young);
    EXPECT_TRUE(GC_GetGeneration(0)->remembered->Contains(young));
    EXPECT_TRUE(GC_GetGeneration(1)->remembered->Contains(old));
    EXPECT_TRUE(GC_GetGeneration(2)->remembered->Contains(old));
    EXPECT_FALSE(GC_GetGeneration(3)->remembered->Contains(old));
    // A young holder of an old object remembers nothing.
    Link(young, "parent", old);
    EXPECT_FALSE(GC_GetGeneration(3)->remembered->Contains(old));
    EXPECT_FALSE(GC_GetGeneration(0)->remembered->Contains(old));

    // Freed objects leave every remembered set.
    gctest::Unlink(old, "child");
    CollectNow(3);
    EXPECT_FALSE(Tracker::IsAlive(1));
    EXPECT_FALSE(Tracker::IsAlive(2));
    for (int32_t g = 0; g < GC_GENERATION_COUNT; ++g) {
        EXPECT_FALSE(GC_GetGeneration(g)->remembered->Contains(young));
        EXPECT_FALSE(GC_GetGeneration(g)->remembered->Contains(old));
    }
}

TEST_F(GcGeneration, CollectingGenerationTwoPromotesCompactsAndShiftsRememberedSets) {
    GC_SetCreationGeneration(4);
    auto* old = new TrackedObject(10);
    EngineList roots;
    GC_SetCreationGeneration(0);
    // Live objects interleaved with garbage, so the sweep leaves holes to close.
    std::vector<TrackedObject*> live;
    for (int i = 0; i < 300; ++i) {
        auto* object = new TrackedObject(100 + i);
        if (i % 3 == 0) {
            roots.Add(object);
            live.push_back(object);
        }
    }
    auto* rememberedYoung = new TrackedObject(50);
    Link(old, "child", rememberedYoung);
    roots.Add(old);
    const int32_t liveBefore = GCObjectTable_LiveCount();

    CollectNow(2);
    ExpectTableConsistent();
    EXPECT_EQ(GCObjectTable_LiveCount(), liveBefore - 200);
    for (TrackedObject* object : live) {
        EXPECT_EQ(object->generation, 1);  // promoted from 0
        EXPECT_EQ(GCObjectTable_Get(object->tableIndex), object);
    }
    EXPECT_EQ(rememberedYoung->generation, 1);
    // Its remembered-set entry moved up with it.
    EXPECT_TRUE(GC_GetGeneration(1)->remembered->Contains(rememberedYoung));
    EXPECT_FALSE(GC_GetGeneration(0)->remembered->Contains(rememberedYoung));
    // The compacted range has no holes between its first and last object.
    std::set<int32_t> indices;
    for (TrackedObject* object : live) indices.insert(object->tableIndex);
    indices.insert(rememberedYoung->tableIndex);
    EXPECT_LT(*indices.rbegin() - *indices.begin(), 300);

    // The young object stays alive through the old holder across generation-1 collections.
    CollectNow(1);
    CollectNow(0);
    EXPECT_TRUE(Tracker::IsAlive(50));
    // A second generation-2 collection leaves generation 1 where it is (oldest it promotes
    // to is G - 1).
    CollectNow(2);
    EXPECT_EQ(live[0]->generation, 1);
    CollectNow(3);
    EXPECT_EQ(live[0]->generation, 2);
    ExpectTableConsistent();
    EXPECT_TRUE(Tracker::IsAlive(50));
    for (TrackedObject* object : live) EXPECT_TRUE(Tracker::IsAlive(object->id()));
}

// Compaction runs over several steps. An object it has not reached yet but will promote
// may receive a new young object between steps: once promoted, it is an older holder, so
// the young object must be remembered or a young collection would free it.
TEST_F(GcGeneration, AYoungObjectStoredInOneAboutToBePromotedIsRemembered) {
    EngineList roots;
    std::vector<TrackedObject*> live;
    for (int i = 0; i < 2000; ++i) {
        auto* object = new TrackedObject(7000 + i);
        if (i % 2 == 0) {
            roots.Add(object);
            live.push_back(object);
        }
    }
    GC_State().nextGeneration = 2;  // the next automatic collection takes generation 2
    // Compaction runs until the step's hard limit (500 microseconds with this budget): 100
    // microseconds a clock reading ends it after a few hundred slots.
    Host_UseSteppedClock(true, 100);
    GC_SetTargetFrameTime(0);
    const int limit = gctest::StepLimitForTable();
    for (int step = 0; step < limit && GC_State().phase != GCPhase::Compact; ++step) GC_Collect(-1);
    ASSERT_EQ(GC_State().phase, GCPhase::Compact);
    TrackedObject* holder = live.back();  // the highest index: not reached yet
    ASSERT_GE(holder->tableIndex, GC_State().cursor);
    ASSERT_EQ(holder->generation, 0);
    auto* late = new TrackedObject(9999);
    Link(holder, "late", late);
    while (GC_IsCollectionInProgress()) GC_Collect(-1);
    Host_UseSteppedClock(false);
    EXPECT_EQ(holder->generation, 1);
    EXPECT_EQ(late->generation, 0);
    EXPECT_TRUE(GC_GetGeneration(0)->remembered->Contains(late));
    ExpectTableConsistent();
    CollectNow(0);
    EXPECT_TRUE(Tracker::IsAlive(9999));
}

TEST_F(GcGeneration, NewObjectsAfterCompactionFindFreeSlots) {
    EngineList roots;
    std::vector<TrackedObject*> kept;
    for (int i = 0; i < 500; ++i) {
        auto* object = new TrackedObject(1000 + i);
        if (i % 2 == 0) {
            roots.Add(object);
            kept.push_back(object);
        }
    }
    CollectNow(3);
    ExpectTableConsistent();
    std::set<int32_t> used;
    for (int i = 0; i < 600; ++i) {
        auto* object = new TrackedObject(5000 + i);
        roots.Add(object);
        EXPECT_TRUE(used.insert(object->tableIndex).second);
        EXPECT_EQ(GCObjectTable_Get(object->tableIndex), object);
    }
    CollectNow(0);
    ExpectTableConsistent();
    for (int i = 0; i < 600; ++i) EXPECT_TRUE(Tracker::IsAlive(5000 + i));
    // No new object took the slot of one that was moved.
    for (TrackedObject* object : kept) EXPECT_EQ(GCObjectTable_Get(object->tableIndex), object);
}

TEST_F(GcGeneration, ARootOfAnOlderGenerationIsRaisedToIt) {
    // A struct made young and then made the root of generation 4 (as load does with the
    // global struct) must not be freed by a young collection, nor what it holds.
    auto* root = new TrackedObject(20);
    auto* child = new TrackedObject(21);
    Link(root, "child", child);
    GC_RememberInGeneration(4, root);
    EXPECT_EQ(root->generation, 4);
    EXPECT_TRUE(GC_GetGeneration(0)->remembered->Contains(child));
    CollectNow(0);
    CollectNow(2);
    EXPECT_TRUE(Tracker::IsAlive(20));
    EXPECT_TRUE(Tracker::IsAlive(21));
    GC_ForgetObject(root);
    EXPECT_FALSE(GC_GetGeneration(4)->remembered->Contains(root));
    CollectNow(4);
    EXPECT_FALSE(Tracker::IsAlive(20));
    EXPECT_FALSE(Tracker::IsAlive(21));
}

TEST_F(GcGeneration, ResetKeepsOldToYoungReferencesSafe) {
    GC_SetCreationGeneration(4);
    auto* old = new TrackedObject(30);
    EngineList roots;
    GC_SetCreationGeneration(0);
    roots.Add(old);
    auto* young = new TrackedObject(31);
    Link(old, "child", young);
    GC_Reset();
    EXPECT_EQ(GC_GetNextGeneration(), 0);
    CollectNow(0);
    EXPECT_TRUE(Tracker::IsAlive(31));
    // The bounds were taken again from the table: garbage made before the reset is found.
    auto* garbage = new TrackedObject(32);
    (void)garbage;
    GC_Reset();
    CollectNow(0);
    EXPECT_FALSE(Tracker::IsAlive(32));
    EXPECT_TRUE(Tracker::IsAlive(31));
}

// Between collections the barrier takes its direct path: for every pair of generations
// (raw numbers outside 0 to 4 included, which count as the nearest), a store remembers the
// stored object in its generation's set and the holder in each set between the two, and
// nothing else, as the rule says; a holder stored into twice, or two holders in turn, change
// nothing more.
TEST_F(GcGeneration, BetweenCollectionsABarrierRemembersExactlyWhatTheRuleSays) {
    ASSERT_FALSE(GC_IsCollectionInProgress());
    const int32_t generations[] = {-1, 0, 1, 2, 3, 4, 7};
    const auto clamp = [](int32_t g) { return g < 0 ? 0 : (g > 4 ? 4 : g); };
    auto* holder = new TrackedObject(1);
    auto* other = new TrackedObject(2);
    auto* stored = new TrackedObject(3);
    EngineList roots;
    for (TrackedObject* o : {holder, other, stored}) roots.Add(o);
    const int32_t kept[3] = {holder->generation, other->generation, stored->generation};
    const auto forgetAll = [&] {
        for (int32_t g = 0; g < GC_GENERATION_COUNT; ++g)
            for (TrackedObject* o : {holder, other, stored}) GC_GetGeneration(g)->RemoveObject(o);
    };
    for (int32_t hg : generations) {
        for (int32_t sg : generations) {
            SCOPED_TRACE("holder " + std::to_string(hg) + ", stored " + std::to_string(sg));
            forgetAll();
            uint32_t before[GC_GENERATION_COUNT];
            for (int32_t g = 0; g < GC_GENERATION_COUNT; ++g)
                before[g] = GC_GetGeneration(g)->remembered->count;
            holder->generation = other->generation = hg;
            stored->generation = sg;
            for (int twice = 0; twice < 2; ++twice) {
                GC_WriteBarrier(holder, stored);
                GC_WriteBarrier(other, stored);
            }
            const bool remembers = sg < hg && clamp(sg) < clamp(hg);
            for (int32_t g = 0; g < GC_GENERATION_COUNT; ++g) {
                const PtrHashMap* set = GC_GetGeneration(g)->remembered;
                const bool between = remembers && g > clamp(sg) && g < clamp(hg);
                EXPECT_EQ(set->Contains(stored), remembers && g == clamp(sg)) << "set " << g;
                EXPECT_EQ(set->Contains(holder), between) << "set " << g;
                EXPECT_EQ(set->Contains(other), between) << "set " << g;
                EXPECT_EQ(set->count - before[g],
                          (remembers && g == clamp(sg) ? 1u : 0u) + (between ? 2u : 0u))
                    << "set " << g;
            }
        }
    }
    forgetAll();
    holder->generation = kept[0];
    other->generation = kept[1];
    stored->generation = kept[2];
}

// Remembering, removing and shrinking in a fixed pseudo-random order, with runs of the same
// object remembered again (as stores into one holder do), keeps the set equal to a plain
// set of the same operations: an object remembered twice is held once, a removed one comes
// back when remembered again, and entries moved by removals, growth or a trim are found.
TEST(GcRememberedSet, RunsOfOneObjectAndChangesBetweenThemKeepTheSetExact) {
    GCGeneration record;
    const auto set = std::make_unique<PtrHashMap>(16);
    record.remembered = set.get();
    alignas(64) static char objects[64][64];
    const auto object = [](uint32_t i) { return reinterpret_cast<QBObjectBase*>(objects[i % 64]); };
    std::set<QBObjectBase*> expected;
    uint32_t state = 99;
    const auto next = [&state] { return (state = state * 1664525u + 1013904223u) >> 8; };
    for (int step = 0; step < 5000; ++step) {
        const uint32_t op = next() % 10;
        QBObjectBase* o = object(next());
        if (op < 5) {
            for (uint32_t again = next() % 4; again-- > 0;) record.Remember(o);  // a run
            record.Remember(o);
            expected.insert(o);
        } else if (op < 9) {
            record.RemoveObject(o);
            expected.erase(o);
        } else {
            record.TrimRememberedSet();
        }
        ASSERT_EQ(record.remembered->count, expected.size()) << "step " << step;
        for (QBObjectBase* held : expected) ASSERT_TRUE(record.remembered->Contains(held)) << "step " << step;
    }
}

TEST_F(GcGeneration, MostlyEmptyRememberedSetsShrinkBeforeACollection) {
    GC_SetCreationGeneration(4);
    auto* old = new TrackedObject(40);
    EngineList roots;
    GC_SetCreationGeneration(0);
    roots.Add(old);
    std::vector<TrackedObject*> young;
    std::vector<std::string> names;
    for (int i = 0; i < 400; ++i) names.push_back(std::string("m").append(std::to_string(i)));
    for (int i = 0; i < 400; ++i) {
        young.push_back(new TrackedObject(400 + i));
        Link(old, names[i].c_str(), young.back());
    }
    PtrHashMap* set = GC_GetGeneration(0)->remembered;
    EXPECT_GE(set->capacity, 512u);
    for (int i = 0; i < 400; ++i) old->AddReal(names[i].c_str(), 0.0, 0);
    CollectNow(1);  // frees them all (generation 1 traces the old holder afresh)
    EXPECT_LE(set->count, 1u);
    CollectNow(1);  // trims generation 0's set before it starts
    EXPECT_EQ(set->capacity, 16u);
}

}  // namespace

}  // namespace gc_generation_test
