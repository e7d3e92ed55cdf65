// Particle types, systems and emitters: index reuse, emitter reuse dropping particles, the
// destroyed emitter's particles living on, and a system's element moving between layers
// and across room changes.
#include "particle_test_support.h"

namespace particle_tables_test {

namespace {

using parttest::ParticleTest;

// Both tables fill holes from the bottom before they grow: with 1 freed out of 0, 1, 2, the next
// index is 1 and the one after it 3.
TEST_F(ParticleTest, TypeAndSystemTablesReuseTheLowestEmptySlot) {
    for (int32_t expected : {0, 1, 2}) EXPECT_EQ(ParticleType_Create(), expected);
    ParticleType_Destroy(1);
    EXPECT_FALSE(ParticleType_Exists(1));
    EXPECT_EQ(ParticleType_Create(), 1);
    EXPECT_EQ(ParticleType_Create(), 3);
    int32_t highest = 0, size = 0;
    ParticleType_Destroy(3);
    // Destroying the last type leaves its slot in the table: three are live, the highest live
    // index drops to 2, but the size stays 4.
    EXPECT_EQ(ParticleType_CountLive(&highest, &size), 3);
    EXPECT_EQ(highest, 2);
    EXPECT_EQ(size, 4);

    for (int32_t expected : {0, 1, 2}) EXPECT_EQ(ParticleSystem_CreateEmpty(-1, true), expected);
    ParticleSystem_Destroy(1);
    EXPECT_FALSE(ParticleSystem_Exists(1));
    EXPECT_EQ(ParticleSystem_CreateEmpty(-1, true), 1);
    EXPECT_EQ(ParticleSystem_CreateEmpty(-1, true), 3);
    // Unlike single destroys, this empties the table itself, so the size returns to 0 and
    // numbering restarts at 0.
    ParticleSystem_DestroyAll();
    EXPECT_EQ(ParticleSystem_CountLive(&highest, &size), 0);
    EXPECT_EQ(highest, -1);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(ParticleSystem_CreateEmpty(-1, true), 0);
}

// Clear puts a type back to its defaults, except for the colour range and the blend flag, which
// keep what was set before. Code that reuses a cleared type has to set those two itself.
TEST_F(ParticleTest, ClearingATypeKeepsItsColourRangeAndBlend) {
    const int32_t t = ParticleType_Create();
    const int32_t bounds[6] = {1, 2, 3, 4, 5, 6};
    ParticleType_SetColourRanges(t, 3, bounds);
    ParticleType_SetBlend(t, true);
    ParticleType_SetLife(t, 5, 9);
    ParticleType_SetSprite(t, 4, false, true, true);
    ParticleType_Clear(t);
    const CParticleType* p = ParticleType_Get(t);
    EXPECT_EQ(p->colourMode, 0);
    EXPECT_EQ(p->colour1, 0xFFFFFF);
    EXPECT_EQ(p->lifeMin, 100);
    EXPECT_EQ(p->sprite, -1);
    EXPECT_TRUE(p->animate);
    // The last of the six bounds, still there although colourMode is back to 0.
    EXPECT_EQ(p->colourRange[2], 6);
    EXPECT_TRUE(p->additive);
    // Bad indices do nothing.
    ParticleType_Clear(-1);
    ParticleType_Destroy(99);
    EXPECT_EQ(ParticleType_Get(99), nullptr);
}

// Shows when particles leave a system: destroying an emitter only marks its position free, and the
// particles go when a new emitter takes that position.
TEST_F(ParticleTest, AReusedEmitterPositionDropsTheDestroyedEmittersParticles) {
    const int32_t t = ParticleType_Create();
    const int32_t s = ParticleSystem_CreateEmpty(-1, true);
    for (int32_t expected : {0, 1, 2}) {
        EXPECT_EQ(ParticleEmitter_Create(s), expected);
        ParticleEmitter_SetRegion(s, expected, 0, 10, 0, 10, 0, 0);
        ParticleEmitter_Burst(s, expected, t, 5);
    }
    EXPECT_EQ(ParticleEmitter_LiveCount(), 3);
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 15);
    ParticleEmitter_Destroy(s, 0);
    EXPECT_FALSE(ParticleEmitter_Exists(s, 0));
    EXPECT_EQ(ParticleEmitter_LiveCount(), 2);
    // The destroyed emitter's particles stay until its position is reused.
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 15);
    // Position 0 is the lowest free one. Taking it drops the five particles left there, so 15
    // becomes 10.
    EXPECT_EQ(ParticleEmitter_Create(s), 0);
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 10);
    // No hole is left, so the list grows to a fourth position and all four emitters are live.
    EXPECT_EQ(ParticleEmitter_Create(s), 3);
    EXPECT_EQ(ParticleEmitter_LiveCount(), 4);
    // Destroying all emitters at once drops their particles immediately, with no wait for reuse.
    ParticleEmitter_DestroyAll(s);
    EXPECT_EQ(ParticleEmitter_LiveCount(), 0);
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 0);
    EXPECT_EQ(ParticleEmitter_Create(99), -1);
}

// A destroyed emitter is still updated, so its particles age and die, but it adds no new ones.
TEST_F(ParticleTest, ADestroyedEmittersParticlesLiveOnButItsStreamStops) {
    const int32_t t = ParticleType_Create();
    ParticleType_SetLife(t, 3, 3);
    const int32_t s = SystemWithEmitter(0, 0, 0, 0);
    ParticleEmitter_SetStream(s, 0, t, 2);
    // An update ages the existing particles before it streams new ones. After these two calls the
    // first pair has age 1 and the second pair age 0.
    ParticleSystem_Update(s);
    ParticleSystem_Update(s);
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 4);
    ParticleEmitter_Destroy(s, 0);
    // The stream setter ignores the destroyed flag: the values change, nothing streams.
    ParticleEmitter_SetStream(s, 0, t, 7);
    EXPECT_EQ(ParticleEmitter_Get(s, 0)->number, 7);
    ParticleSystem_Update(s);
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 4);  // ages 2, 2, 1, 1
    ParticleSystem_Update(s);
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 2);  // the first two reached life 3
    ParticleSystem_Update(s);
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 0);
    // Clear and region need an existing emitter.
    ParticleEmitter_SetRegion(s, 0, 1, 2, 3, 4, 1, 1);
    // Still 0 from the fixture's region; the call above would have made it 2.
    EXPECT_EQ(ParticleEmitter_Get(s, 0)->xMax, 0.0f);
    // The calls on the destroyed emitter are silent. Reading the console here also restarts the
    // capture, so the next check sees only the two messages that follow.
    EXPECT_EQ(Printed(), "");
    // Position 5 was never created, which is reported, unlike position 0, which was created and
    // then destroyed.
    ParticleEmitter_SetStream(s, 5, t, 1);
    ParticleEmitter_SetStream(77, 0, t, 1);
    EXPECT_EQ(Printed(),
              "part_emitter_stream :: specified emitter does not exist\n"
              "part_emitter_stream :: particle system does not exist!\n");
}

// Follows one system from creation to destruction through its layer element: the element names the
// system by index and the system names the element by id, and both sides have to agree.
TEST_F(ParticleTest, ANewSystemSitsOnADepthZeroLayerAndOnlyUnderTheLayerRuntime) {
    const int32_t s = ParticleSystem_CreateEmpty(-1, false);
    const CLayer* layer = LayerOf(s);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->depth, 0);
    EXPECT_TRUE(layer->dynamic);
    CLayerElement* e = Layer_GetElementFromID(g_CurrentRoom, ParticleSystem_Get(s)->elementId);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind, uint32_t{LAYER_ELEMENT_PARTICLE_SYSTEM});
    EXPECT_EQ(e->particleSystem, s);
    // Set because the second argument, persistence, was false.
    EXPECT_TRUE(ParticleSystem_Get(s)->destroyAtRoomEnd);
    // Destroying it takes the element and the emptied run-time layer away.
    const int32_t layerId = layer->id;
    ParticleSystem_Destroy(s);
    EXPECT_EQ(Layer_GetFromID(g_CurrentRoom, layerId), nullptr);

    EXPECT_EQ(ParticleSystem_CreateEmpty(12345, true), -1);  // no such layer
    // Under the older runtime there are no layers to sit on, so creation is refused with -1 even
    // for the default layer.
    ASSERT_NO_FATAL_FAILURE(TestHeader_UseRuntime(false));
    EXPECT_EQ(ParticleSystem_CreateEmpty(-1, true), -1);
}

// A system created on a layer takes that layer's depth. Resetting it goes the other way and moves
// the element off that layer to one of depth 0.
TEST_F(ParticleTest, ANamedLayerGivesTheSystemItsDepthAndClearMovesItToDepthZero) {
    CLayer* fx = Layer_Create(g_CurrentRoom, 200, "Effects");
    const int32_t s = ParticleSystem_CreateEmpty(fx->id, true);
    EXPECT_EQ(LayerOf(s), fx);
    EXPECT_EQ(ParticleSystem_Get(s)->depth, 200.0f);
    ParticleSystem_Reset(s, true);
    const CLayer* now = LayerOf(s);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->depth, 0);
    EXPECT_NE(now, fx);
    // On a layer of depth 0 already, clearing leaves it there.
    CLayer* zero = Layer_Create(g_CurrentRoom, 0, "Zero");
    ParticleSystem_SetLayer(s, zero->id);
    ASSERT_EQ(LayerOf(s), zero);
    ParticleSystem_Reset(s, true);
    EXPECT_EQ(LayerOf(s), zero);
}

// Setting a depth only records it and queues the system; the element moves when the queue is
// applied. Two settings before that leave one entry, and the last value, 60, wins.
TEST_F(ParticleTest, SetDepthMovesTheElementWhenTheQueuedMovesAreApplied) {
    const int32_t s = ParticleSystem_CreateEmpty(-1, true);
    ParticleSystem_SetDepth(s, 50);
    ParticleSystem_SetDepth(s, 60);
    ASSERT_EQ(ParticleSystemMoveList.size(), 1u);  // queued once
    EXPECT_EQ(LayerOf(s)->depth, 0);
    for (int32_t queued : ParticleSystemMoveList) ParticleSystem_ApplyDepth(queued);
    EXPECT_EQ(LayerOf(s)->depth, 60);
}

// Carries three systems over two room changes: one on a named layer, one placed by depth, and one
// that is not persistent. RoomEnd detaches or destroys them, and RoomStart attaches the survivors
// to whatever g_CurrentRoom then is.
TEST_F(ParticleTest, RoomChangesKeepPersistentSystemsOnTheirLayerAndDestroyTheOthers) {
    Layer_Create(g_CurrentRoom, 100, "Effects");
    // The layer is called "Effects", so the lookup by name ignores case.
    const int32_t named = ParticleSystem_CreateEmpty(Layer_GetFromName(g_CurrentRoom, "effects")->id, true);
    const int32_t byDepth = ParticleSystem_CreateEmpty(-1, true);
    ParticleSystem_SetDepth(byDepth, 70);
    // Applied directly, without going through the pending list, so the system is on a depth-70
    // layer before the room ends.
    ParticleSystem_ApplyDepth(byDepth);
    const int32_t temporary = ParticleSystem_CreateEmpty(-1, false);
    const int32_t t = ParticleType_Create();
    Particles_Create(named, 5, 5, t, 3);

    ParticleSystem_RoomEnd();
    EXPECT_FALSE(ParticleSystem_Exists(temporary));
    // A persistent system has no element between rooms. Its particles stay in the system, as the
    // count of 3 after the next start shows.
    EXPECT_EQ(ParticleSystem_Get(named)->elementId, -1);

    // The next room has a layer "EFFECTS"; the one after that has none.
    g_CurrentRoom = NewRoom();
    CLayer* next = Layer_Create(g_CurrentRoom, 300, "EFFECTS");
    // The new room has to be current before this call, since the layers are looked up or made in
    // it.
    ParticleSystem_RoomStart();
    // Matched by name although the depth is 300 rather than 100: for a system on a named layer the
    // name decides, not the depth.
    EXPECT_EQ(LayerOf(named), next);
    EXPECT_EQ(ParticleSystem_ParticleCount(named), 3);
    // This system had no named layer, so a run-time layer is made at its depth.
    EXPECT_EQ(LayerOf(byDepth)->depth, 70);
    EXPECT_TRUE(LayerOf(byDepth)->dynamic);

    ParticleSystem_RoomEnd();
    g_CurrentRoom = NewRoom();
    ParticleSystem_RoomStart();
    const CLayer* made = LayerOf(named);
    ASSERT_NE(made, nullptr);
    ASSERT_NE(made->name, nullptr);
    // The comparison is case-sensitive: the new layer has the spelling of the second room's layer,
    // not the "Effects" of the first.
    EXPECT_STREQ(made->name, "EFFECTS");
    EXPECT_EQ(made->depth, 100);  // the depth the system took from its first layer
}

}  // namespace

}  // namespace particle_tables_test
