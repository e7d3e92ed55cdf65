// Randomized stress of the collector against a shadow model: objects are made, linked,
// unlinked and moved between engine roots and the global struct between the steps of
// incremental collections of every generation, with and without the collector thread.
// After every step each object the model can reach must be alive (and is touched, so a
// freed one shows up under AddressSanitizer); at the end every object is freed, each
// dispose method ran exactly once, and shared strings are back to their one reference.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "code/global_struct.h"
#include "code/script_ref.h"
#include "gc_test_support.h"

namespace gc_stress_test {

namespace {

using gctest::EngineList;
using gctest::GcTest;
using gctest::Link;
using gctest::TrackedObject;
using gctest::Tracker;

constexpr int kLinks = 4;
constexpr int kGlobals = 8;
constexpr int kEngineSlots = 32;
constexpr int kFirstId = 1000000;

struct Node {
    TrackedObject* object = nullptr;
    int links[kLinks] = {-1, -1, -1, -1};
    bool disposable = false;
};

class StressModel {
public:
    std::unordered_map<int, Node> nodes;  // every node not yet seen dead
    int engineRoots[kEngineSlots];
    int globals[kGlobals];
    std::vector<int> permanent;  // old objects the game keeps for the whole run
    std::unordered_map<int, int> disposeCalls;
    std::vector<int> reachable;
    bool dirty = true;
    int nextId = kFirstId;
    // The walk below runs after almost every step: it marks nodes with a stamp per walk in
    // a table by id and reuses its work list, since a hashed set's allocations under
    // AddressSanitizer made up most of the test's time.
    std::vector<uint32_t> seenStamp;
    uint32_t stamp = 0;
    std::vector<int> work;

    StressModel() {
        std::fill(std::begin(engineRoots), std::end(engineRoots), -1);
        std::fill(std::begin(globals), std::end(globals), -1);
    }

    // The nodes reachable from the engine roots and the global struct.
    const std::vector<int>& Reachable() {
        if (!dirty) return reachable;
        seenStamp.resize(static_cast<size_t>(nextId - kFirstId));
        ++stamp;
        work.clear();
        for (int id : engineRoots) work.push_back(id);
        for (int id : globals) work.push_back(id);
        work.insert(work.end(), permanent.begin(), permanent.end());
        reachable.clear();
        while (!work.empty()) {
            const int id = work.back();
            work.pop_back();
            if (id < 0) continue;
            uint32_t& seen = seenStamp[static_cast<size_t>(id - kFirstId)];
            if (seen == stamp) continue;
            seen = stamp;
            reachable.push_back(id);
            for (int next : nodes.at(id).links) work.push_back(next);
        }
        std::sort(reachable.begin(), reachable.end());  // a stable order for the random picks
        dirty = false;
        return reachable;
    }
};

struct StressContext {
    StressModel model;
    EngineList* engine = nullptr;
    QBObjectBase* global = nullptr;
    RValue sharedText{};
    std::mt19937 random{12345};
};
StressContext* g_context = nullptr;

const char* LinkName(int k) {
    static const char* const names[kLinks] = {"l0", "l1", "l2", "l3"};
    return names[k];
}

const char* GlobalName(int k) {
    static const char* const names[kGlobals] = {"g0", "g1", "g2", "g3", "g4", "g5", "g6", "g7"};
    return names[k];
}

// The dispose method of disposable nodes: counts the call, sometimes keeps its self alive
// through an engine root, sometimes makes a new object hanging from its self.
void StressDispose(RValue* /*result*/, QBObjectBase* self, QBObjectBase* /*other*/, int /*argc*/,
                   RValue* /*args*/) {
    if (g_context == nullptr) return;  // a failed test's clean-up
    StressContext& c = *g_context;
    auto* tracked = dynamic_cast<TrackedObject*>(self);
    ASSERT_NE(tracked, nullptr);
    const int id = tracked->id();
    EXPECT_EQ(++c.model.disposeCalls[id], 1) << "dispose ran twice for " << id;
    if (id % 3 == 0) {
        const int child = c.model.nextId++;
        auto* made = new TrackedObject(child);
        c.model.nodes[child].object = made;
        Link(self, LinkName(0), made);
        c.model.nodes.at(id).links[0] = child;
    }
    if (id % 4 == 0) {
        for (int slot = 0; slot < kEngineSlots; ++slot) {
            if (c.model.engineRoots[slot] >= 0) continue;
            c.model.engineRoots[slot] = id;
            c.engine->Set(static_cast<size_t>(slot), self);
            break;
        }
    }
    c.model.dirty = true;
}

class GcStress : public GcTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        GcTest::SetUp();
        GC_SetThreadedFreeingWanted(GetParam());
        if (GetParam()) GC_StartThread();
        GC_SetCreationGeneration(4);
        context_.global = GlobalStruct_Create(kGlobals, 0);
        engine_ = std::make_unique<EngineList>();
        GC_SetCreationGeneration(0);
        context_.engine = engine_.get();
        for (int slot = 0; slot < kEngineSlots; ++slot) engine_->Set(static_cast<size_t>(slot), nullptr);
        Value_InitString(&context_.sharedText, "shared by every node");
        g_context = &context_;
        // Objects made while the data file loads (generation 4), kept by the game for the
        // whole run and written to all the time: the old holders of young objects.
        GC_SetCreationGeneration(4);
        permanentRoots_ = std::make_unique<EngineList>();
        for (int i = 0; i < 40; ++i) {
            const int id = MakeObject();
            model().permanent.push_back(id);
            permanentRoots_->Add(model().nodes.at(id).object);
        }
        GC_SetCreationGeneration(0);
    }
    void TearDown() override {
        g_context = nullptr;
        engine_.reset();
        permanentRoots_.reset();
        Value_Destroy(&context_.sharedText);
        GcTest::TearDown();
    }

    StressModel& model() { return context_.model; }
    int Random(int n) { return static_cast<int>(context_.random() % static_cast<unsigned>(n)); }
    bool Chance(int percent) { return Random(100) < percent; }

    // A random reachable node, or -1.
    int PickReachable() {
        const std::vector<int>& reachable = model().Reachable();
        return reachable.empty() ? -1
                                 : reachable[static_cast<size_t>(Random(static_cast<int>(reachable.size())))];
    }

    void SetLink(int from, int k, int to) {
        Node& node = model().nodes.at(from);
        QBObjectBase* target = to >= 0 ? model().nodes.at(to).object : nullptr;
        if (target == nullptr) {
            node.object->AddReal(LinkName(k), 0.0, 0);
        } else if (Chance(50)) {
            Link(node.object, LinkName(k), target);  // holder stack and value assignment
        } else {
            node.object->AddObject(LinkName(k), target, 0);  // direct barrier
        }
        node.links[k] = to;
        model().dirty = true;
    }

    void SetEngineRoot(int slot, int id) {
        model().engineRoots[slot] = id;
        engine_->Set(static_cast<size_t>(slot), id >= 0 ? model().nodes.at(id).object : nullptr);
        model().dirty = true;
    }

    void SetGlobal(int k, int id) {
        model().globals[k] = id;
        if (id >= 0) {
            context_.global->AddObject(GlobalName(k), model().nodes.at(id).object, 0);
        } else {
            context_.global->AddReal(GlobalName(k), 0.0, 0);
        }
        model().dirty = true;
    }

    // A new node; objects made while the game runs are young, older generations come from
    // promotion (and from the permanent objects made at start).
    int MakeObject() {
        const int id = model().nextId++;
        auto* object = new TrackedObject(id);
        Node& node = model().nodes[id];
        node.object = object;
        object->AddValue("text", &context_.sharedText, 0);
        if (Chance(10)) {
            node.disposable = true;
            RValue method{};
            method.kind = VALUE_UNDEFINED;
            Method_Create(&method, StressDispose, nullptr);
            object->AddValue("@@Dispose@@", &method, 0);
        }
        return id;
    }

    void MakeNode() {
        const int id = MakeObject();
        // Attach it somewhere reachable (or leave it as garbage now and then).
        const int where = Random(10);
        const int parent = PickReachable();
        if (where < 6 && parent >= 0) {
            SetLink(parent, Random(kLinks), id);
        } else if (where < 8) {
            SetEngineRoot(Random(kEngineSlots), id);
        } else if (where < 9) {
            SetGlobal(Random(kGlobals), id);
        }
        model().dirty = true;
    }

    // Every reachable node is alive and its members can be read; nodes the tracker saw
    // die leave the model (they must have been unreachable).
    void Verify() {
        const std::vector<int> reachable = model().Reachable();
        for (int id : reachable) {
            ASSERT_TRUE(Tracker::IsAlive(id)) << "reachable object " << id << " was freed";
            const Node& node = model().nodes.at(id);
            for (int k = 0; k < kLinks; ++k) {
                const RValue* cell = node.object->FindOwnVar(Variable_GetSlotId(LinkName(k)));
                const QBObjectBase* held =
                    cell != nullptr && Value_Kind(cell) == VALUE_OBJECT ? cell->obj : nullptr;
                const QBObjectBase* expected =
                    node.links[k] >= 0 ? model().nodes.at(node.links[k]).object : nullptr;
                ASSERT_EQ(held, expected) << id << " link " << k;
            }
        }
        const std::unordered_set<int> live(reachable.begin(), reachable.end());
        for (auto it = model().nodes.begin(); it != model().nodes.end();) {
            if (live.count(it->first) != 0 || Tracker::IsAlive(it->first)) {
                ++it;
                continue;
            }
            if (it->second.disposable) {
                EXPECT_EQ(model().disposeCalls[it->first], 1) << it->first;
            }
            it = model().nodes.erase(it);
        }
    }

    void Step() {
        const int op = Random(100);
        const int a = PickReachable();
        if (op < 25 || a < 0) {
            MakeNode();
        } else if (op < 45) {
            const int b = PickReachable();
            SetLink(a, Random(kLinks), b);
        } else if (op < 52) {
            SetLink(a, Random(kLinks), -1);
        } else if (op < 60) {
            // Move a reference: the classic change an incremental marker must survive
            // (the new holder may be marked already, the old path is cut).
            // The new holder is a node (barrier) or an engine root (no barrier).
            const int k = Random(kLinks);
            const int moved = model().nodes.at(a).links[k];
            if (Chance(50)) {
                SetLink(PickReachable(), Random(kLinks), moved);
            } else {
                SetEngineRoot(Random(kEngineSlots), moved);
            }
            SetLink(a, k, -1);
        } else if (op < 68) {
            SetEngineRoot(Random(kEngineSlots), Chance(50) ? a : -1);
        } else if (op < 72) {
            SetGlobal(Random(kGlobals), Chance(50) ? a : -1);
        } else if (op < 82) {
            Collect();
        } else {
            MakeNode();
        }
    }

    void Collect() {
        const int kind = Random(1000);
        if (kind < 4) {
            GC_Collect(Random(GC_GENERATION_COUNT));  // forced, any generation
        } else if (kind < 8) {
            GC_RequestCollection();
            GC_Collect(-1);
        } else if (kind < 11) {
            GC_SetThreadedFreeingWanted(!GC_IsThreadedFreeingWanted());
            GC_Collect(-1);
        } else {
            GC_Collect(-1);
        }
        Verify();
    }

    StressContext context_;
    std::unique_ptr<EngineList> engine_;
    std::unique_ptr<EngineList> permanentRoots_;
};

TEST_P(GcStress, ReachableObjectsSurviveAndUnreachableOnesAreFreed) {
    // No step budget and a clock that moves on every reading: a step marks 32 objects
    // (or the quota), so collections span many steps with changes in between.
    Host_UseSteppedClock(true, 1);
    GC_SetTargetFrameTime(0);
    constexpr int kIterations = 40000;
    std::vector<int32_t> liveCounts;
    int collectionsFinished = 0;
    int generationsSeen = 0;
    for (int i = 0; i < kIterations; ++i) {
        // Keep the reachable graph near 1,500 objects: past it, cut more than link.
        if (model().Reachable().size() > 1500 && Chance(30)) {
            const int a = PickReachable();
            SetLink(a, Random(kLinks), -1);
            if (Chance(20)) SetEngineRoot(Random(kEngineSlots), -1);
        } else {
            Step();
        }
        if (HasFatalFailure()) return;
        if (GC_LastCallFinished()) {
            ++collectionsFinished;
            GCStats stats;
            GC_GetStats(&stats);
            generationsSeen |= 1 << stats.generationCollected;
        }
        if (i % 1000 == 999) liveCounts.push_back(GCObjectTable_LiveCount());
    }
    Host_UseSteppedClock(false);
    EXPECT_GT(collectionsFinished, 100);
    EXPECT_EQ(generationsSeen & 0xF, 0xF) << "generations 0 to 3 were all collected";

    // Memory stays flat: the last third of the run holds no more objects than the middle.
    const size_t third = liveCounts.size() / 3;
    const int32_t middle = *std::max_element(liveCounts.begin() + third, liveCounts.begin() + 2 * third);
    const int32_t last = *std::max_element(liveCounts.begin() + 2 * third, liveCounts.end());
    EXPECT_LE(last, middle * 3 / 2 + 500) << "middle " << middle << ", last " << last;

    // Drop every root: everything is freed, disposable objects by a second collection.
    for (int slot = 0; slot < kEngineSlots; ++slot) SetEngineRoot(slot, -1);
    for (int k = 0; k < kGlobals; ++k) SetGlobal(k, -1);
    permanentRoots_->Clear();
    model().permanent.clear();
    model().dirty = true;
    for (int round = 0; round < 3; ++round) {
        GC_FullCollect();
        // Objects a dispose method rescued are rooted again; drop them too.
        for (int slot = 0; slot < kEngineSlots; ++slot) SetEngineRoot(slot, -1);
    }
    GC_FullCollect();
    Verify();
    for (const auto& [id, node] : model().nodes) EXPECT_FALSE(Tracker::IsAlive(id)) << id;
    for (const auto& [id, calls] : model().disposeCalls) EXPECT_EQ(calls, 1) << id;
    EXPECT_EQ(context_.sharedText.str->count, 1);
}

INSTANTIATE_TEST_SUITE_P(Freeing, GcStress, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("CollectorThread") : std::string("MainThread");
                         });

}  // namespace

}  // namespace gc_stress_test
