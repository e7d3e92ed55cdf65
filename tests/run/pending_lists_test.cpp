// The step's pending lists: unique appends, forgetting a freed instance, activation moves
// through the room, and the order in which UpdateActiveLists works through the lists.
#include <gtest/gtest.h>

#include <vector>

#include "object/instance.h"
#include "room/room.h"
#include "room/room_state.h"
#include "run/pending_lists.h"

namespace pending_lists_test {

namespace {

class PendingListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clear();
        g_CurrentRoom = &room_;
    }
    void TearDown() override {
        Clear();
        Run_SetParticleSystemMoveHandler(nullptr);
        Run_SetAudioQueuedWorkHandler(nullptr);
        room_.activeList.Reset();
        room_.deactivatedList.Reset();
        g_CurrentRoom = nullptr;
        for (CInstance* i : made_) Instance_Destroy(i);
    }
    static void Clear() {
        Run_ClearPendingLists();
        ActivationChangeList.Clear();
        ParticleSystemMoveList.clear();
    }
    // A new instance in the room's active list.
    CInstance* Make() {
        auto* inst = new CInstance(0, 0, static_cast<int32_t>(made_.size()) + 1, -1, false);
        made_.push_back(inst);
        room_.activeList.Append(inst);
        return inst;
    }
    static std::vector<CInstance*> Members(const InstanceList& list) {
        std::vector<CInstance*> out;
        for (CInstance* i = list.first; i != nullptr; i = i->next) out.push_back(i);
        return out;
    }
    CRoom room_;
    std::vector<CInstance*> made_;
};

TEST_F(PendingListsTest, AddUniqueGivesTheOldIndexWithoutGrowing) {
    CInstance* a = Make();
    CInstance* b = Make();
    PendingInstanceList list;
    EXPECT_EQ(PtrList_AddUnique(&list, a), 0);
    EXPECT_EQ(PtrList_AddUnique(&list, b), 1);
    EXPECT_EQ(PtrList_AddUnique(&list, a), 0);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(PtrList_AddUnique(&list, nullptr), -1);
    EXPECT_EQ(PtrList_AddUnique(nullptr, a), -1);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.At(2), nullptr);
    EXPECT_EQ(list.At(-1), nullptr);
}

TEST_F(PendingListsTest, AForgottenInstanceLeavesEveryListAndTheRoom) {
    CInstance* a = Make();
    CInstance* gone = Make();
    CInstance* c = Make();
    for (PendingInstanceList* list : {&ActivationChangeList, &PendingObjectChangeList, &DepthChangeList}) {
        list->Add(a);
        list->Add(gone);
        list->Add(c);
    }
    Run_ForgetInstance(gone);
    for (PendingInstanceList* list : {&ActivationChangeList, &PendingObjectChangeList, &DepthChangeList}) {
        ASSERT_EQ(list->Count(), 2);
        EXPECT_EQ(list->At(0), a);
        EXPECT_EQ(list->At(1), c);
    }
    EXPECT_EQ(Members(room_.activeList), (std::vector<CInstance*>{a, c}));
    Run_ForgetInstance(nullptr);

    // With no activation change pending the room's lists are left alone.
    ActivationChangeList.Clear();
    Run_ForgetInstance(c);
    EXPECT_EQ(Members(room_.activeList), (std::vector<CInstance*>{a, c}));
    EXPECT_EQ(PendingObjectChangeList.Count(), 1);
    room_.activeList.Remove(c);

    Run_ClearPendingLists();
    EXPECT_EQ(PendingObjectChangeList.Count(), 0);
    EXPECT_EQ(DepthChangeList.Count(), 0);
}

TEST_F(PendingListsTest, ActivationChangesMoveInstancesBetweenTheRoomsLists) {
    CInstance* a = Make();
    CInstance* b = Make();
    CInstance* c = Make();

    // Deactivated and activated again in one phase: stays where it was.
    b->Deactivate();
    b->Activate();
    UpdateActiveLists();
    EXPECT_EQ(Members(room_.activeList), (std::vector<CInstance*>{a, b, c}));
    EXPECT_EQ(ActivationChangeList.Count(), 0);

    b->Deactivate();
    UpdateActiveLists();
    EXPECT_EQ(Members(room_.activeList), (std::vector<CInstance*>{a, c}));
    EXPECT_EQ(Members(room_.deactivatedList), (std::vector<CInstance*>{b}));
    EXPECT_NE(b->instanceFlags & INSTANCE_FLAG_IN_DEACTIVATED_LIST, 0u);

    b->Activate();
    EXPECT_EQ(ActivationChangeList.Count(), 1);
    Run_FlushActivationChanges();
    EXPECT_EQ(Members(room_.activeList), (std::vector<CInstance*>{a, c, b})) << "back at the tail";
    EXPECT_EQ(room_.deactivatedList.count, 0);
    EXPECT_EQ(ActivationChangeList.Count(), 0);
}

// A list that marks its instances answers every query as a plain list would, through
// duplicates, removals, re-additions and fillings ended by Clear: a random run of operations
// on both, with the answers and contents compared after each one. (A mark that said "not
// listed" of a listed instance would leave it behind when it is freed.)
TEST_F(PendingListsTest, AMarkingListAnswersAsAPlainListDoes) {
    std::vector<CInstance*> pool;
    for (int i = 0; i < 6; ++i) pool.push_back(Make());
    PendingInstanceList marked(&CInstance::depthChangeFilling);
    PendingInstanceList plain;
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 16) % n;
    };
    for (int step = 0; step < 2000; ++step) {
        CInstance* inst = pool[next(static_cast<uint32_t>(pool.size()))];
        switch (next(10)) {
            case 0:
                marked.Clear();
                plain.Clear();
                break;
            case 1:
            case 2:
                marked.Add(inst);
                plain.Add(inst);
                break;
            case 3:
            case 4:
                ASSERT_EQ(PtrList_AddUnique(&marked, inst), PtrList_AddUnique(&plain, inst)) << "step " << step;
                break;
            default:
                ASSERT_EQ(marked.Remove(inst), plain.Remove(inst)) << "step " << step;
                break;
        }
        ASSERT_EQ(marked.Count(), plain.Count()) << "step " << step;
        for (int32_t i = 0; i < plain.Count(); ++i) ASSERT_EQ(marked.At(i), plain.At(i)) << "step " << step;
        for (CInstance* each : pool) {
            ASSERT_EQ(marked.IndexOf(each), plain.IndexOf(each)) << "step " << step;
            ASSERT_EQ(marked.Contains(each), plain.Contains(each)) << "step " << step;
        }
    }
}

// The depth-change list marks what it takes: an instance queued by a depth change, processed
// and queued again, or freed while queued, is found each time it is listed.
TEST_F(PendingListsTest, TheDepthChangeListFindsWhatItHoldsAcrossItsFillings) {
    CInstance* a = Make();
    CInstance* b = Make();
    a->SetDepth(5);
    a->SetDepth(6);
    EXPECT_EQ(DepthChangeList.Count(), 1) << "queued once";
    EXPECT_FALSE(DepthChangeList.Contains(b));
    UpdateActiveLists();  // processed: the filling ends
    EXPECT_EQ(DepthChangeList.Count(), 0);
    EXPECT_FALSE(DepthChangeList.Contains(a));
    a->SetDepth(7);
    b->SetDepth(7);
    EXPECT_EQ(DepthChangeList.IndexOf(a), 0);
    EXPECT_EQ(DepthChangeList.IndexOf(b), 1);
    Run_ForgetInstance(a);
    EXPECT_EQ(DepthChangeList.Count(), 1);
    EXPECT_EQ(DepthChangeList.At(0), b);
    EXPECT_FALSE(DepthChangeList.Remove(a));
    EXPECT_TRUE(DepthChangeList.Remove(b));
    EXPECT_EQ(DepthChangeList.Count(), 0);
}

// What the later stages see when they run.
struct Seen {
    bool activationDoneBeforeParticles = false;
    bool objectChangesDoneBeforeParticles = false;
    std::vector<int32_t> particles;
    bool particlesDoneBeforeAudio = false;
    int audioRuns = 0;
    CInstance* watched = nullptr;
};
Seen g_seen;

TEST_F(PendingListsTest, ListsAreProcessedInOrderIncludingEntriesAddedMeanwhile) {
    g_seen = Seen{};
    CInstance* inst = Make();
    g_seen.watched = inst;
    inst->Deactivate();
    inst->SetObject(-1);  // no record: only the list entry and the flag
    ParticleSystemMoveList = {4, 7};
    Run_SetParticleSystemMoveHandler([](int32_t system) {
        g_seen.particles.push_back(system);
        g_seen.activationDoneBeforeParticles =
            ActivationChangeList.Count() == 0 &&
            (g_seen.watched->instanceFlags & INSTANCE_FLAG_IN_DEACTIVATED_LIST) != 0;
        g_seen.objectChangesDoneBeforeParticles =
            PendingObjectChangeList.Count() == 0 &&
            (g_seen.watched->instanceFlags & INSTANCE_FLAG_OBJECT_CHANGE) == 0;
        if (system == 7) ParticleSystemMoveList.push_back(9);  // added while the list is walked
    });
    Run_SetAudioQueuedWorkHandler([] {
        ++g_seen.audioRuns;
        g_seen.particlesDoneBeforeAudio = ParticleSystemMoveList.empty();
    });

    UpdateActiveLists();
    EXPECT_TRUE(g_seen.activationDoneBeforeParticles);
    EXPECT_TRUE(g_seen.objectChangesDoneBeforeParticles);
    EXPECT_EQ(g_seen.particles, (std::vector<int32_t>{4, 7, 9}));
    EXPECT_TRUE(g_seen.particlesDoneBeforeAudio);
    EXPECT_EQ(g_seen.audioRuns, 1);

    UpdateActiveLists();  // nothing pending: the audio work still runs every time
    EXPECT_EQ(g_seen.audioRuns, 2);
    EXPECT_EQ(g_seen.particles.size(), 3u);
}

}  // namespace

}  // namespace pending_lists_test
