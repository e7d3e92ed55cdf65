// Replays the physics built-in calls fuzz target over its seed corpus.
#include "fuzz_replay.h"
#include "object/instance_test_support.h"

#define PHYSICS_FUZZ_NO_ENTRY
#include "../../fuzz/physics_calls_fuzz.cpp"

namespace physics_fuzz_replay_test {
using namespace physics_calls_fuzz;

namespace {

// Replays the physics_calls seed corpus through PhysicsFuzz_Run as an ordinary test, handing
// FuzzReplay_Check the path flags the corpus has to reach.
class PhysicsFuzzReplay : public insttest::InstanceTest {
protected:
    // The function table and error state are cleared before the base class tears down, so that
    // nothing registered by a replay carries over.
    void TearDown() override {
        Function_Clear();
        Error_ResetStateForTest();
        InstanceTest::TearDown();
    }
};

TEST_F(PhysicsFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    FuzzReplay_Check("physics_calls", PhysicsFuzz_Run, 6,
                     kPhysicsFuzzStepped | kPhysicsFuzzBound | kPhysicsFuzzJoint | kPhysicsFuzzRaised |
                         kPhysicsFuzzLiquid);
}

}  // namespace

}  // namespace physics_fuzz_replay_test
