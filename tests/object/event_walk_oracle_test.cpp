// The walk of an object's instances against a plain node-by-node walk of the same list: two
// identical worlds built from one seed, one walked each way, with the same changes made
// during the visits (instances created, reactivated ones appended again, deactivations,
// object changes), must visit the same instances in the same order with the same handlers.
#include <vector>

#include "event_test_support.h"
#include "event_walk_oracle_support.h"

namespace event_walk_oracle_test {

namespace {

using namespace evtest;
using namespace walkoracle;

TEST_F(DispatchTest, TheWalkVisitsWhatANodeByNodeWalkVisitsWhileVisitsChangeTheWorld) {
    size_t visits = 0;
    int32_t appendsDuringWalks = 0;
    for (uint32_t seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE(seed);
        World byPosition{static_cast<int32_t>(2 * kObjects * seed)};
        World byNode{byPosition.base + kObjects};
        for (World* world : {&byPosition, &byNode}) {
            for (int32_t k = 0; k < kObjects; ++k) {
                CObjectKW* object = MakeObject(world->base + k);
                if (k < 3) On(object, EVENT_TYPE_STEP, 0, kLog);
            }
        }
        // The pass's stamp: the worlds' instances are older, those made by visits younger.
        const int64_t stamp = PassCounter;
        Build(byPosition, seed, stamp);
        Build(byNode, seed, stamp);
        ++PassCounter;
        const std::vector<Action> actions = Actions(seed);

        auto recorder = [&](World& world, std::vector<Visit>& seen) {
            return [&world, &seen, &actions](CInstance* instance, CEvent* handler) {
                seen.push_back(
                    Visit{world.local.at(instance), handler != nullptr ? handler->owner - world.base : -1});
                Act(world, actions[seen.size() % actions.size()], instance);
            };
        };
        std::vector<Visit> seenByPosition;
        std::vector<Visit> seenByNode;
        auto visitByPosition = recorder(byPosition, seenByPosition);
        auto found = [](CEvent*) {};
        for (int32_t k = 0; k < kObjects; ++k) {
            event_walk::WalkObject(*Object_FindRecord(byPosition.base + k), EVENT_TYPE_STEP, 0, stamp, found,
                                   visitByPosition);
            WalkNodes(*Object_FindRecord(byNode.base + k), 0, stamp, recorder(byNode, seenByNode));
        }
        ASSERT_EQ(seenByPosition, seenByNode);
        visits += seenByPosition.size();
        appendsDuringWalks += byPosition.appendedAgain;
        Run_ClearPendingLists();
    }
    // The runs did what they are for: many visits, and appends made during them.
    EXPECT_GT(visits, 1000u);
    EXPECT_GT(appendsDuringWalks, 50);
}

}  // namespace

}  // namespace event_walk_oracle_test
