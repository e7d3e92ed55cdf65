// The layer walk reads ahead of the element it draws (the nodes, instances, member maps and
// cells of the next few): a Draw that takes the elements after its own off the layer, and
// deletes their instances with their member maps, must leave the walk drawing exactly the
// elements still on the layer, in order, and reading nothing of what was freed. A Draw
// that takes its own element off must leave the walk on the elements after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../run/room_world_support.h"
#include "code/member_names.h"
#include "code/object.h"
#include "graphics/draw_layer.h"
#include "room/layer.h"
#include "room/layer_pool.h"

namespace draw_layer_walk_test {

namespace {

std::vector<int32_t> g_drawn;       // ids of the instances whose Draw event ran, in order
std::vector<CInstance*> g_victims;  // what the Draw numbered g_takeAt takes off the layer and deletes
size_t g_takeAt = 0;
// Where the Draw numbered g_takeAt puts its own instance: nowhere else (null), or on this
// layer (its element then goes to the layer's front); g_selfOff takes it off its layer first.
bool g_selfOff = false;
CLayer* g_selfOnto = nullptr;

RValue* DrawBody(QBObjectBase* self, QBObjectBase*, RValue* result, int, RValue**) {
    g_drawn.push_back(static_cast<CInstance*>(self)->id);
    if (g_drawn.size() != g_takeAt + 1) return result;
    for (CInstance* victim : g_victims) g_CurrentRoom->RemoveInstance(victim, false);
    g_victims.clear();
    if (g_selfOff) Layer_RemoveInstance(g_CurrentRoom, static_cast<CInstance*>(self));
    if (g_selfOnto != nullptr) Layer_AddInstanceToLayer(g_CurrentRoom, g_selfOnto, static_cast<CInstance*>(self));
    return result;
}
CompiledFunctionEntry g_bodies[] = {{"qvl_DrawLayerWalk_test_draw", DrawBody, nullptr}};
void GameInit(CompiledCodeInfo* info) {
    info->codeCount = 1;
    info->functions = g_bodies;
}

constexpr int32_t kCopy = 0;

class DrawLayerWalkTest : public worldtest::RoomWorldTest {
protected:
    void SetUp() override {
        OpenWorld(GameInit);
        LayerPool_ResetAll();
        g_drawn.clear();
        g_victims.clear();
        g_selfOff = false;
        g_selfOnto = nullptr;
        worldtest::On(worldtest::MakeObject(kCopy), EVENT_TYPE_DRAW, 0, 0);
        worldtest::Link();
        layer_ = Layer_Create(room_.get(), 0, "walk");
    }
    void TearDown() override {
        Layer_ClearRoom(room_.get());
        LayerPool_ResetAll();
        RoomWorldTest::TearDown();
    }
    // A drawn instance on the layer whose members fill a map of 16 (the cells it lends and
    // an entry block) or of 8 (cells of the pool).
    CInstance* Add(int members) {
        CInstance* instance = worldtest::MakeInstance(kCopy);
        instance->instanceFlags |= INSTANCE_FLAG_VISIBLE;
        std::vector<int32_t> ids;
        for (int i = 0; i < members; ++i)
            ids.push_back(Variable_GetSlotId(("walk_member_" + std::to_string(i)).c_str()));
        std::vector<RValue*> cells(ids.size(), nullptr);
        instance->AllocAbsentSlots(ids.data(), static_cast<uint32_t>(ids.size()), cells.data());
        Layer_AddInstanceToLayer(room_.get(), layer_, instance);
        return instance;
    }
    // The ids of the instances on the layer, in its order.
    std::vector<int32_t> OnLayer() const {
        std::vector<int32_t> ids;
        for (const CLayerElement* e = layer_->elements.first; e != nullptr; e = e->next)
            if (e->instance != nullptr) ids.push_back(e->instance->id);
        return ids;
    }

    CLayer* layer_ = nullptr;
};

// Each case: which element's Draw removes which of the elements after it (by position in
// the layer), up to and past the read-ahead's reach, the last ones included.
TEST_F(DrawLayerWalkTest, ADrawThatDeletesTheElementsAheadLeavesTheWalkOnTheLiveOnes) {
    struct Case {
        const char* name;
        int drawer;
        std::vector<int> victims;
    };
    const Case cases[] = {
        {"the next one", 0, {1}},
        {"the next five", 2, {3, 4, 5, 6, 7}},
        {"every other one of the next eight", 1, {2, 4, 6, 8}},
        {"the last ones from the first", 0, {9, 10, 11}},
        {"the one six on only", 3, {9}},
    };
    for (const Case& c : cases) {
        Layer_ClearRoom(room_.get());
        LayerPool_ResetAll();
        layer_ = Layer_Create(room_.get(), 0, "walk");
        std::vector<CInstance*> made;
        for (int i = 0; i < 12; ++i) made.push_back(Add(i % 3 == 0 ? 3 : 6));
        const std::vector<int32_t> before = OnLayer();
        ASSERT_EQ(before.size(), 12u) << c.name;
        std::vector<int32_t> expected;
        for (int i = 0; i < 12; ++i) {
            if (std::find(c.victims.begin(), c.victims.end(), i) == c.victims.end())
                expected.push_back(before[static_cast<size_t>(i)]);
        }
        g_drawn.clear();
        g_victims.clear();
        for (int v : c.victims) {
            const int32_t id = before[static_cast<size_t>(v)];
            g_victims.push_back(*std::find_if(made.begin(), made.end(), [id](CInstance* i) { return i->id == id; }));
        }
        g_takeAt = static_cast<size_t>(c.drawer);
        Layer_DrawAll(ViewRect{0, 0, 640, 480});
        EXPECT_EQ(g_drawn, expected) << c.name;
        EXPECT_EQ(OnLayer(), expected) << c.name;
        // Drawn again, nothing is taken: the same elements, the same order.
        g_drawn.clear();
        g_victims.clear();
        Layer_DrawAll(ViewRect{0, 0, 640, 480});
        EXPECT_EQ(g_drawn, expected) << c.name << ", drawn again";
    }
}

// A Draw that takes its own element off the layer (its instance off every layer, onto a
// layer drawn before, or to the front of its own) leaves the walk on the elements after it:
// each instance is drawn once, in the layer's order of the frame's start.
TEST_F(DrawLayerWalkTest, ADrawThatTakesItsOwnElementOffLeavesTheWalkOnTheRest) {
    struct Case {
        const char* name;
        int drawer;
        bool off;
        bool ontoOther;  // else onto its own layer when not only off
    };
    const Case cases[] = {
        {"the first off every layer", 0, true, false},
        {"one in the middle off every layer", 5, true, false},
        {"the last off every layer", 11, true, false},
        {"one in the middle onto a layer drawn before", 4, true, true},
        {"one in the middle to the front of its layer", 6, true, false},
        {"the first to the front of its layer", 0, true, false},
    };
    for (const Case& c : cases) {
        Layer_ClearRoom(room_.get());
        LayerPool_ResetAll();
        layer_ = Layer_Create(room_.get(), 0, "walk");
        CLayer* other = Layer_Create(room_.get(), 100, "drawn before");
        for (int i = 0; i < 12; ++i) Add(i % 3 == 0 ? 3 : 6);
        const std::vector<int32_t> before = OnLayer();
        ASSERT_EQ(before.size(), 12u) << c.name;
        g_drawn.clear();
        g_takeAt = static_cast<size_t>(c.drawer);
        g_selfOff = c.off;
        const bool toFront = std::string(c.name).find("front") != std::string::npos;
        g_selfOnto = c.ontoOther ? other : toFront ? layer_ : nullptr;
        Layer_DrawAll(ViewRect{0, 0, 640, 480});
        EXPECT_EQ(g_drawn, before) << c.name;
        g_selfOff = false;
        g_selfOnto = nullptr;
        // Where the mover went: off the layer, or to its front.
        std::vector<int32_t> now = before;
        const int32_t mover = before[static_cast<size_t>(c.drawer)];
        now.erase(now.begin() + c.drawer);
        if (toFront) now.insert(now.begin(), mover);
        EXPECT_EQ(OnLayer(), now) << c.name;
    }
}

}  // namespace

}  // namespace draw_layer_walk_test
