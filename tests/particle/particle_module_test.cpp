// The particle module in the runner's life: start-up installs the step's update and the
// depth-move handler, the pending lists apply queued depth changes, and shutdown empties
// every table.
#include "particle/particle_module.h"
#include "particle/particle_draw.h"
#include "particle_test_support.h"
#include "run/tick.h"

namespace particle_module_test {

namespace {

class ParticleModuleTest : public parttest::ParticleTest {
protected:
    void TearDown() override {
        Particle_Shutdown();
        Run_SetStepServices(StepServices{});
        ParticleTest::TearDown();
    }
};

TEST_F(ParticleModuleTest, TheStepUpdatesSystemsAndThePendingListsMoveThem) {
    Particle_InstallServices();
    const StepServices& step = Run_GetStepServices();
    ASSERT_EQ(step.particlesUpdate, &ParticleSystem_UpdateAll);
    const int32_t t = ParticleType_Create();
    const int32_t s = SystemWithEmitter(0, 0, 0, 0), manual = SystemWithEmitter(0, 0, 0, 0);
    ParticleEmitter_SetStream(s, 0, t, 2);
    ParticleEmitter_SetStream(manual, 0, t, 2);
    ParticleSystem_SetAutoUpdate(manual, false);
    step.particlesUpdate();
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 2);
    EXPECT_EQ(ParticleSystem_ParticleCount(manual), 0);

    ParticleSystem_SetDepth(s, -40);
    UpdateActiveLists();
    EXPECT_TRUE(ParticleSystemMoveList.empty());
    EXPECT_EQ(LayerOf(s)->depth, -40);

    Particle_Shutdown();
    EXPECT_EQ(ParticleSystem_CountLive(nullptr, nullptr), 0);
    EXPECT_EQ(ParticleType_CountLive(nullptr, nullptr), 0);
    EXPECT_EQ(ParticleEmitter_LiveCount(), 0);
    EXPECT_EQ(ParticleTexture_Builtin(0), -1);
}

}  // namespace

}  // namespace particle_module_test
