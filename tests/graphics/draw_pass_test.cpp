// The draw pass's events against the recording device: the order of Pre Draw, Draw Begin,
// Draw, Draw End, Post Draw and the three GUI events, each walking the layers from the
// deepest; invisible instances and layers skipped; Pre Draw's clear reported only when an
// instance performed.
#include "graphics/draw_pass.h"
#include "debug/profiler.h"
#include "../header_test_support.h"
#include "../object/event_test_support.h"
#include "gpu_fake_support.h"
#include "graphics/draw_state.h"
#include "graphics/surface.h"
#include "graphics/surface_stack.h"
#include "room/layer_pool.h"
#include "room/layer_script.h"
#include "script_error_support.h"

namespace draw_pass_test {

namespace {

using namespace evtest;

class DrawPassTest : public DispatchTest {
protected:
    void SetUp() override {
        DispatchTest::SetUp();
        TestHeader_UseRuntime(true);
        LayerPool_ResetAll();
    }
    void TearDown() override {
        Layer_ClearRoom(room_.get());
        LayerPool_ResetAll();
        GR_Surface_Reset();
        DispatchTest::TearDown();
    }
    // An instance of a new object handling every draw subtype, on a layer at depth.
    CInstance* Drawer(int32_t objectIndex, int32_t depth) {
        CObjectKW* object = MakeObject(objectIndex);
        for (int32_t subtype : {0, 64, 72, 73, 74, 75, 76, 77}) On(object, EVENT_TYPE_DRAW, subtype, kLog);
        CInstance* instance = MakeInstance(objectIndex);
        instance->instanceFlags |= INSTANCE_FLAG_VISIBLE;
        CLayer* layer = Layer_Create(room_.get(), depth, nullptr);
        Layer_AddInstanceToLayer(room_.get(), layer, instance);
        return instance;
    }
    static std::vector<std::pair<int32_t, int32_t>> Order() {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const Seen& s : g_Seen) out.emplace_back(s.subtype, s.id);
        return out;
    }

    FakeGpuScope gpu_;
};

TEST_F(DrawPassTest, EventsRunInPassOrderAndLayersFromTheDeepest) {
    CInstance* near = Drawer(0, 0);
    CInstance* deep = Drawer(1, 100);
    CInstance* hidden = Drawer(2, 50);
    hidden->instanceFlags &= ~INSTANCE_FLAG_VISIBLE;
    Link();
    Run_Draw();
    std::vector<std::pair<int32_t, int32_t>> expected;
    for (int32_t subtype : {76, 72, 0, 73, 77, 74, 64, 75}) {
        expected.emplace_back(subtype, deep->id);
        expected.emplace_back(subtype, near->id);
    }
    EXPECT_EQ(Order(), expected);
}

TEST_F(DrawPassTest, PreDrawReportsItsClearOnlyWhenAnInstancePerformed) {
    CInstance* only = Drawer(0, 0);
    Link();
    EXPECT_TRUE(Draw_PreDrawEvent(ViewRect{}, EVENT_TYPE_DRAW, DRAW_EVENT_PRE, true));
    EXPECT_FALSE(Draw_PreDrawEvent(ViewRect{}, EVENT_TYPE_DRAW, DRAW_EVENT_PRE, false));
    only->instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
    EXPECT_FALSE(Draw_PreDrawEvent(ViewRect{}, EVENT_TYPE_DRAW, DRAW_EVENT_PRE, true));
    EXPECT_EQ(g_Seen.size(), 2u);
}

TEST_F(DrawPassTest, ATargetLeftSetSkipsTheGuiEventsAfterPostDraw) {
    CInstance* only = Drawer(0, 0);
    Link();
    const int32_t surface = GR_Surface_Create(8, 8, -1, SURFACE_RGBA8UNORM);
    ASSERT_GE(surface, 0);
    ASSERT_TRUE(GR_Surface_Set_Target(0, surface));  // a set without its reset
    EXPECT_EQ(errortest::ErrorOf([] { Run_Draw(); }),
              "Unbalanced surface stack. You MUST use surface_reset_target() for each set.");
    std::vector<std::pair<int32_t, int32_t>> expected;
    for (int32_t subtype : {76, 72, 0, 73, 77}) expected.emplace_back(subtype, only->id);
    EXPECT_EQ(Order(), expected);
    // Balanced again, the next frame runs the GUI events.
    ASSERT_TRUE(GR_Surface_Reset_Target());
    g_Seen.clear();
    EXPECT_EQ(errortest::ErrorOf([] { Run_Draw(); }), "<no error>");
    EXPECT_EQ(Order().back(), std::make_pair(75, only->id));
}

// One drawing instance performs within its own layer without the others being walked: the
// drawing depth stays at its layer's, where a walk would leave the nearest visible layer's.
// Layer scripts (the layer-script instance exists) or a second performer need the walk.
TEST_F(DrawPassTest, ASinglePerformerDrawsWithinItsOwnLayerOnly) {
    CInstance* deep = Drawer(0, 100);
    Layer_Create(room_.get(), 0, "empty");  // visible, nearer, no instances
    Link();
    const auto drawOnce = [] {
        g_Seen.clear();
        Draw_State().depth = -1;
        Draw_PerformEventAll(ViewRect{}, EVENT_TYPE_DRAW, DRAW_EVENT_DRAW);
        return Draw_State().depth;
    };
    EXPECT_EQ(drawOnce(), 100.0f);
    EXPECT_EQ(Order(), (std::vector<std::pair<int32_t, int32_t>>{{0, deep->id}}));

    LayerScript_EnsureInstance();
    EXPECT_EQ(drawOnce(), 0.0f);  // the walk visits every visible layer
    EXPECT_EQ(g_Seen.size(), 1u);
    LayerScript_DropInstance();

    // A second instance of the object: the walk, from the deepest layer.
    CInstance* second = MakeInstance(0);
    second->instanceFlags |= INSTANCE_FLAG_VISIBLE;
    Layer_AddInstanceToLayer(room_.get(), Layer_GetFromName(room_.get(), "empty"), second);
    EXPECT_EQ(drawOnce(), 0.0f);
    EXPECT_EQ(Order(), (std::vector<std::pair<int32_t, int32_t>>{{0, deep->id}, {0, second->id}}));

    // An instance destroyed during the frame hides neither the other instance...
    deep->instanceFlags |= INSTANCE_FLAG_DESTROY_PENDING;
    drawOnce();
    EXPECT_EQ(Order(), (std::vector<std::pair<int32_t, int32_t>>{{0, second->id}}));
    // ... nor, when both are gone, does anything draw.
    second->instanceFlags |= INSTANCE_FLAG_DELETED;
    drawOnce();
    EXPECT_TRUE(g_Seen.empty());
}

// With profiling on the pass is a "DrawRoom" region and each drawing of the room (here one,
// views off) a "DrawTheRoom" region inside it.
TEST_F(DrawPassTest, ThePassAndEachRoomDrawingAreProfilerRegions) {
    Drawer(0, 0);
    Link();
    Profiler::Init(nullptr, 0);
    Profiler::Enable(true);
    Profiler::FrameBegin();
    Run_Draw();
    Profiler::FrameEnd();
    const std::vector<ProfilerNode>& nodes = Profiler_GetRecord().nodes;
    const auto find = [&](int32_t first, int32_t region) {
        for (int32_t n = first; n >= 0; n = nodes[size_t(n)].nextSibling)
            if (nodes[size_t(n)].key == Profiler_MakeKey(PROFILER_KIND_REGION, region)) return n;
        return -1;
    };
    ASSERT_FALSE(nodes.empty());
    const int32_t pass = find(nodes[0].firstChild, PROFILE_DrawRoom);
    ASSERT_GE(pass, 0);
    EXPECT_EQ(nodes[size_t(pass)].callCount, 1);
    const int32_t room = find(nodes[size_t(pass)].firstChild, PROFILE_DrawTheRoom);
    ASSERT_GE(room, 0);
    EXPECT_EQ(nodes[size_t(room)].callCount, 1);
    EXPECT_TRUE(Profiler_GetRecord().samples.empty()) << "every region was closed";
    Profiler::Free();
}

}  // namespace

}  // namespace draw_pass_test
