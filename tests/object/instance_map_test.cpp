// The instance-id map: lookups by id, registration, the order of its chains, keeping
// instances alive, and the deletion of every instance at shutdown.
#include <map>
#include <vector>

#include "code/object_table.h"
#include "instance_test_support.h"

namespace instance_map_test {

namespace {

using insttest::CollectAll;
using insttest::InstanceTest;
using insttest::MakeObject;
using insttest::Watch;

TEST_F(InstanceTest, InstancesAreFoundByIdAndNegativeIdsFindNothing) {
    EXPECT_EQ(Instance_FindById(0), nullptr) << "an empty map";
    auto* a = new CInstance(0, 0, 100000, -1, false);
    auto* b = new CInstance(0, 0, 100512, -1, false);  // the same bucket as a
    auto* zero = new CInstance(0, 0, 0, -1, false);
    Instance_Register(a);
    Instance_Register(b);
    Instance_Register(zero);
    Instance_Register(a);  // a second registration changes nothing
    EXPECT_EQ(Instance_GetMapCount(), 3);
    EXPECT_EQ(Instance_FindById(100000), a);
    EXPECT_EQ(Instance_FindById(100512), b);
    EXPECT_EQ(Instance_FindById(0), zero);
    EXPECT_EQ(Instance_FindById(100001), nullptr);
    EXPECT_EQ(Instance_FindById(-100000), nullptr);
    EXPECT_EQ(Instance_FindById(INT32_MIN), nullptr);

    EXPECT_TRUE(Instance_Unregister(a));
    EXPECT_FALSE(Instance_Unregister(a));
    EXPECT_EQ(Instance_FindById(100000), nullptr);
    EXPECT_EQ(Instance_FindById(100512), b) << "the chain stays intact";
    EXPECT_EQ(Instance_GetMapCount(), 2);
}

// Ids 1, 513 and 1025 share a chain, as do 2 and 514.
TEST_F(InstanceTest, ChainsKeepTheirEntryOrderForLookupsAndForTakingAll) {
    std::vector<CInstance*> made;
    for (int32_t id : {1, 513, 2, 1025, 514, 513}) {
        made.push_back(new CInstance(0, 0, id, -1, false));
        Instance_Register(made.back());
    }
    CInstance* firstOf513 = made[1];
    CInstance* secondOf513 = made[5];
    EXPECT_EQ(Instance_FindById(513), firstOf513) << "a repeated id finds the instance entered first";
    EXPECT_TRUE(Instance_Unregister(firstOf513));
    EXPECT_EQ(Instance_FindById(513), secondOf513) << "and the next one once the first is out";
    EXPECT_EQ(Instance_FindById(1025), made[3]) << "taking one out of the middle keeps the rest";

    // Chain by chain from the last bucket to the first, each in the order it was entered.
    const std::vector<CInstance*> expected = {made[2], made[4], made[0], made[3], secondOf513};
    EXPECT_EQ(Instance_TakeAll(), expected);
    EXPECT_EQ(Instance_GetMapCount(), 0);
    for (int32_t id : {1, 2, 513, 514, 1025}) EXPECT_EQ(Instance_FindById(id), nullptr) << id;
    for (CInstance* inst : expected) EXPECT_FALSE(Instance_Unregister(inst)) << "taken out already";
    Instance_Register(made[0]);
    EXPECT_EQ(Instance_FindById(1), made[0]) << "a taken instance can be entered again";
    EXPECT_TRUE(Instance_Unregister(made[0]));
}

// A room of thousands of instances: the map grows past its first 512 buckets while instances
// come and go, and still finds each by id, a repeated id first as it was entered first, and
// takes all in the order a map of 512 buckets gives (by id & 511 from 511 down, each chain in
// entry order), which the growth must not change.
TEST_F(InstanceTest, AGrownMapFindsEveryIdAndTakesAllInTheOrderOfFiveHundredTwelveChains) {
    struct Entered {
        int32_t id;
        CInstance* instance;
    };
    std::vector<Entered> entered;  // in entry order, those still in the map
    auto enter = [&entered](int32_t id) {
        auto* inst = new CInstance(0, 0, id, -1, false);
        Instance_Register(inst);
        entered.push_back({id, inst});
    };
    for (int32_t id = 100000; id < 105000; ++id) enter(id);
    for (int32_t id = 100000; id < 105000; id += 3) enter(id);  // repeated ids, entered later
    // Some of those entered first leave again, from the middle of their chains.
    std::vector<Entered> kept;
    for (size_t i = 0; i < entered.size(); ++i) {
        if (i < 5000 && entered[i].id % 7 == 0) {
            EXPECT_TRUE(Instance_Unregister(entered[i].instance));
            continue;
        }
        kept.push_back(entered[i]);
    }
    entered = kept;
    for (int32_t id = 105000; id < 106000; ++id) enter(id);  // entered after the growth
    ASSERT_EQ(Instance_GetMapCount(), static_cast<int32_t>(entered.size()));

    std::map<int32_t, CInstance*> first;  // of each id, the instance entered first
    for (const Entered& e : entered) first.emplace(e.id, e.instance);
    for (int32_t id = 100000; id < 106000; ++id) {
        const auto found = first.find(id);
        ASSERT_EQ(Instance_FindById(id), found != first.end() ? found->second : nullptr) << id;
    }
    EXPECT_EQ(Instance_FindById(99999), nullptr);
    EXPECT_EQ(Instance_FindById(106000), nullptr);

    std::vector<CInstance*> expected;
    for (int32_t chain = 511; chain >= 0; --chain)
        for (const Entered& e : entered)
            if ((e.id & 511) == chain) expected.push_back(e.instance);
    const std::vector<CInstance*> taken = Instance_TakeAll();
    EXPECT_TRUE(taken == expected) << "taken " << taken.size() << " of " << expected.size();
    EXPECT_EQ(Instance_GetMapCount(), 0);
}

TEST_F(InstanceTest, AnInstanceIsFoundUntilUnregisteredEvenAfterItsIdChanges) {
    auto* inst = new CInstance(0, 0, 5, -1, false);
    Instance_Register(inst);
    inst->id = 6;  // the map still files it under the id it was entered with
    EXPECT_EQ(Instance_FindById(5), inst);
    EXPECT_TRUE(Instance_Unregister(inst));
    EXPECT_EQ(Instance_FindById(5), nullptr);
    EXPECT_EQ(Instance_GetMapCount(), 0);
}

TEST_F(InstanceTest, TheMapKeepsItsInstancesAliveAndLetsThemGoOnceOut) {
    auto* inst = new CInstance(0, 0, 9, -1, false);
    Watch watch(inst);
    Instance_Register(inst);
    CollectAll();
    ASSERT_TRUE(watch.Alive()) << "an id must never lead to a freed instance";
    EXPECT_EQ(Instance_FindById(9), inst);

    Instance_Unregister(inst);
    CollectAll();
    EXPECT_FALSE(watch.Alive());
}

TEST_F(InstanceTest, AnInstanceReleasedByItsOwnerLeavesTheMap) {
    auto* inst = new CInstance(0, 0, 9, -1, false);
    Instance_Register(inst);
    inst->Release(false);
    EXPECT_EQ(Instance_FindById(9), nullptr);
    EXPECT_EQ(Instance_GetMapCount(), 0);
}

TEST_F(InstanceTest, DeletingAllEmptiesTheMapTheObjectListsAndTheObjectTable) {
    CObjectKW* object = MakeObject(0);
    const int32_t liveBefore = GCObjectTable_LiveCount();
    auto* a = new CInstance(0, 0, 1, 0, true);
    auto* b = new CInstance(0, 0, 513, 0, true);
    auto* c = new CInstance(0, 0, 511, 0, true);
    for (CInstance* i : {a, b, c}) Instance_Register(i);
    Watch watchA(a);
    Watch watchC(c);
    const int32_t liveWithWatches = GCObjectTable_LiveCount();

    Instance_DeleteAll();
    EXPECT_EQ(Instance_GetMapCount(), 0);
    EXPECT_EQ(Instance_FindById(1), nullptr);
    EXPECT_EQ(Instance_FindById(511), nullptr);
    EXPECT_EQ(object->instances.Count(), 0);
    EXPECT_EQ(object->recursiveInstances.Count(), 0);
    EXPECT_FALSE(watchA.Alive()) << "weak references see the deletion";
    EXPECT_FALSE(watchC.Alive());
    EXPECT_EQ(GCObjectTable_LiveCount(), liveWithWatches - 3);
    EXPECT_GE(GCObjectTable_LiveCount(), liveBefore);
    CollectAll();  // nothing left for the collector to free twice
}

}  // namespace

}  // namespace instance_map_test
