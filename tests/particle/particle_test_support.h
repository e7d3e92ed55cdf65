// The particle tests' fixture: empty particle tables, fresh layer pools, a header of the
// newer runtime (systems sit on layers only under it), a current room owned by the test,
// a fixed random seed and the console captured.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../header_test_support.h"
#include "code/console.h"
#include "particle/particle_chunk.h"
#include "particle/particle_layer.h"
#include "particle/particle_system.h"
#include "particle/particle_types.h"
#include "particle/particle_update.h"
#include "room/layer.h"
#include "room/layer_pool.h"
#include "room/room.h"
#include "room/room_state.h"
#include "run/pending_lists.h"
#include "support/random.h"

namespace parttest {

class ParticleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetTables();
        LayerPool_ResetAll();
        ASSERT_NO_FATAL_FAILURE(TestHeader_UseRuntime(true));
        g_CurrentRoom = NewRoom();
        Random_SetSeed(12345);
        Console_BeginCapture();
    }
    void TearDown() override {
        (void)Console_EndCapture();
        ResetTables();
        g_CurrentRoom = nullptr;
        rooms_.clear();
        LayerPool_ResetAll();
        Header_Reset();
    }
    static void ResetTables() {
        ParticleSystem_DestroyAll();
        ParticleTypes_FreeAll();
        ParticleAssets_Clear();
        ParticleSystemMoveList.clear();
    }

    CRoom* NewRoom() {
        rooms_.push_back(std::make_unique<CRoom>());
        return rooms_.back().get();
    }
    // What the consoles printed since the last call.
    static std::string Printed() {
        std::string text = Console_EndCapture();
        Console_BeginCapture();
        return text;
    }
    // A system with one emitter over the region, streaming nothing.
    static int32_t SystemWithEmitter(float xmin, float xmax, float ymin, float ymax, int32_t shape = 0,
                                     int32_t distribution = 0) {
        const int32_t s = ParticleSystem_CreateEmpty(-1, true);
        const int32_t e = ParticleEmitter_Create(s);
        ParticleEmitter_SetRegion(s, e, xmin, xmax, ymin, ymax, shape, distribution);
        return s;
    }
    // The layer holding the system's element in the current room, or null.
    static CLayer* LayerOf(int32_t system) {
        return Layer_GetFromID(g_CurrentRoom, ParticleSystem_GetLayer(system));
    }

    std::vector<std::unique_ptr<CRoom>> rooms_;
};

}  // namespace parttest
