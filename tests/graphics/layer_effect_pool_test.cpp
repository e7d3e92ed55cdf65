/*
 * Tests the pool that lends out surfaces by size and takes them back for reuse. Acquire hands out
 * a free entry of the same size or makes a new surface, Release marks it free, and Step ages the
 * free entries once per frame until idle ones are destroyed. The pool is shared state, so the
 * fixture empties it after each test.
 */
#include "graphics/layer_effect_pool.h"

#include <gtest/gtest.h>

#include "gpu_fake_support.h"
#include "graphics/surface.h"

namespace layer_effect_pool_test {

namespace {

class EffectSurfacePoolTest : public ::testing::Test {
protected:
    void TearDown() override { EffectSurfacePool_FreeAll(); }
    // Destroyed only after TearDown has run, so the pool still has a device when it frees its
    // surfaces.
    FakeGpuScope gpu{64, 48};
};

TEST_F(EffectSurfacePoolTest, ReleasedSurfacesAreReusedNextFrameAndFreedAfterTwoIdleSteps) {
    const int32_t first = EffectSurfacePool_Acquire(32, 16);
    ASSERT_GE(first, 0);
    EXPECT_NE(EffectSurfacePool_Acquire(32, 16), first) << "in use: a second one is made";
    const int32_t other = EffectSurfacePool_Acquire(32, 16);
    EffectSurfacePool_Release(other);
    EffectSurfacePool_Release(first);
    EXPECT_EQ(EffectSurfacePool_Count(), 3);

    EffectSurfacePool_Step();
    // Entry order decides, not release order: "other" was released before "first".
    EXPECT_EQ(EffectSurfacePool_Acquire(32, 16), first) << "the first free entry of that size";
    EXPECT_EQ(EffectSurfacePool_Acquire(32, 16), other);
    EXPECT_NE(EffectSurfacePool_Acquire(16, 16), first) << "another size gets its own";
    EffectSurfacePool_Release(first);

    // Each step is followed by a frame that no longer needs the surface.
    EffectSurfacePool_Step();  // released this step: kept
    EffectSurfacePool_Step();  // released one step ago: kept
    EXPECT_TRUE(GR_Surface_Exists(first));
    EffectSurfacePool_Step();  // two idle frames: freed
    EXPECT_FALSE(GR_Surface_Exists(first));
    EXPECT_TRUE(GR_Surface_Exists(other)) << "still in use";
    // Left are the unnamed second surface, "other" and the 16 by 16 one, all still in use.
    EXPECT_EQ(EffectSurfacePool_Count(), 3);
}

TEST_F(EffectSurfacePoolTest, EntriesWhoseSurfaceWentAreDroppedAndFreeAllEmptiesThePool) {
    const int32_t a = EffectSurfacePool_Acquire(8, 8);
    const int32_t b = EffectSurfacePool_Acquire(8, 8);
    EffectSurfacePool_Release(b);
    EffectSurfacePool_Release(b);  // not in use: only reported
    GR_Surface_Free(b, false);
    EXPECT_NE(EffectSurfacePool_Acquire(8, 8), b) << "a freed surface is never handed out";
    EffectSurfacePool_Step();
    // The Step dropped the entry of b, leaving a and the surface made in its place.
    EXPECT_EQ(EffectSurfacePool_Count(), 2);
    const uint32_t counter = Effects_StepCounter();
    EffectSurfacePool_FreeAll();
    EXPECT_EQ(EffectSurfacePool_Count(), 0);
    EXPECT_FALSE(GR_Surface_Exists(a));
    EXPECT_EQ(Effects_StepCounter(), counter);
}

}  // namespace

}  // namespace layer_effect_pool_test
