// The draw pass's events against the recording device: the order of Pre Draw, Draw Begin,
// Draw, Draw End, Post Draw and the three GUI events, each walking the layers from the
// deepest; invisible instances and layers skipped; Pre Draw's clear reported only when an
// instance performed.
#include "graphics/draw_pass.h"
#include "../header_test_support.h"
#include "../object/event_test_support.h"
#include "gpu_fake_support.h"
#include "graphics/surface.h"
#include "graphics/surface_stack.h"
#include "room/layer_pool.h"
#include "script_error_support.h"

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

}  // namespace
