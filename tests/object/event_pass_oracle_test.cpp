// A Step pass against a plain node-by-node walk: two identical worlds built from one seed,
// one run by EventLists_PerformPass with a compiled handler that records each run and makes
// the seed's change, the other walked node by node making the same changes, must see the
// same runs in the same order, each with the handler's object as event_object. The changes
// take runs off the pass's common path (object changes, deactivations) and append to the
// list being walked, also while its last instance runs.
#include <functional>
#include <vector>

#include "event_walk_oracle_support.h"
#include "run/pending_lists.h"

namespace event_pass_oracle_test {

namespace {

using namespace walkoracle;

// What each run of the recording handler does.
std::function<void(CInstance*)> g_OnRun;

RValue* RecordBody(QBObjectBase* self, QBObjectBase*, RValue* result, int, RValue**) {
    g_OnRun(static_cast<CInstance*>(self));
    return result;
}
CompiledFunctionEntry g_Bodies[] = {{"qvl_Object_test_record", RecordBody, nullptr}};
void GameInit(CompiledCodeInfo* info) {
    info->codeCount = 1;
    info->functions = g_Bodies;
}

class PassOracleTest : public worldtest::RoomWorldTest {
protected:
    void SetUp() override { OpenWorld(GameInit); }
    void TearDown() override {
        g_OnRun = nullptr;
        Run_ClearPendingLists();
        ActivationChangeList.Clear();
        RoomWorldTest::TearDown();
    }
};

TEST_F(PassOracleTest, AStepPassRunsWhatANodeByNodeWalkVisitsWhileRunsChangeTheWorld) {
    size_t runs = 0;
    size_t runsOfChangedInstances = 0;
    int32_t appendsDuringPasses = 0;
    for (uint32_t seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE(seed);
        World byPass{static_cast<int32_t>(2 * kObjects * seed)};
        World byNode{byPass.base + kObjects};
        // The node world's handlers are (Step, 1), so the (Step, 0) pass leaves it alone.
        for (int32_t k = 0; k < kObjects; ++k) {
            CObjectKW* passObject = worldtest::MakeObject(byPass.base + k);
            CObjectKW* nodeObject = worldtest::MakeObject(byNode.base + k);
            if (k < 3) {
                worldtest::On(passObject, EVENT_TYPE_STEP, 0);
                worldtest::On(nodeObject, EVENT_TYPE_STEP, 1);
            }
        }
        Object_BuildEventLists();
        const int64_t stamp = PassCounter;  // the pass takes this one
        Build(byPass, seed, stamp);
        Build(byNode, seed, stamp);
        const std::vector<Action> actions = Actions(seed);

        std::vector<Visit> seenByPass;
        g_OnRun = [&](CInstance* instance) {
            seenByPass.push_back(Visit{byPass.local.at(instance), CurrentEvent.objectIndex - byPass.base});
            Act(byPass, actions[seenByPass.size() % actions.size()], instance);
        };
        EventLists_PerformPass(EVENT_TYPE_STEP, 0);

        // A pass walks the lists of the objects with the handler (0 to 2) and runs nothing for
        // an instance whose current object has none.
        std::vector<Visit> seenByNode;
        for (int32_t k = 0; k < 3; ++k) {
            WalkNodes(
                *Object_FindRecord(byNode.base + k), 1, stamp, [&](CInstance* instance, CEvent* handler) {
                    if (handler == nullptr) return;
                    if (instance->objectIndex != byNode.base + k) ++runsOfChangedInstances;
                    seenByNode.push_back(Visit{byNode.local.at(instance), handler->owner - byNode.base});
                    Act(byNode, actions[seenByNode.size() % actions.size()], instance);
                });
        }
        ASSERT_EQ(seenByPass, seenByNode);
        EXPECT_EQ(EventDepth, 0);
        runs += seenByPass.size();
        appendsDuringPasses += byPass.appendedAgain;
        // This seed's objects leave the event lists before the next seed's pass.
        Run_ClearPendingLists();
        for (int32_t k = 0; k < 2 * kObjects; ++k) Object_FindRecord(byPass.base + k)->Clear();
    }
    // The runs did what they are for: many runs, some of instances changed into another
    // object (the pass's uncommon path), and appends made during them.
    EXPECT_GT(runs, 600u);
    EXPECT_GT(runsOfChangedInstances, 50u);
    EXPECT_GT(appendsDuringPasses, 50);
}

}  // namespace

}  // namespace event_pass_oracle_test
