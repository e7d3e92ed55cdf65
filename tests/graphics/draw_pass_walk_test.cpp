// The draw pass's walks over a layer's instances (Draw Begin, Draw End and the GUI events):
// an event that takes its own element off the layer (its instance off every layer, onto a
// layer walked before, or to the front of its own) must leave the walk on the elements
// after it, each instance performing once, in the layer's order of the pass's start. The
// walks over the layers, these and the layers' draw: an event that destroys its own layer
// or moves it behind the layers walked already must leave the walk on the layers after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../header_test_support.h"
#include "../run/room_world_support.h"
#include "graphics/draw_layer.h"
#include "graphics/draw_pass.h"
#include "room/layer.h"
#include "room/layer_pool.h"

namespace draw_pass_walk_test {

namespace {

std::vector<int32_t> g_performed;  // ids of the instances whose event ran, in order
size_t g_moveAt = 0;               // the run that moves its own instance
bool g_selfOff = false;            // it takes its instance off its layer
CLayer* g_selfOnto = nullptr;      // then puts it on this layer (null: nowhere)

// What the moving run does to the layers instead.
enum class LayerMove { kNone, kDestroyOwn, kOwnBehind, kDestroyNext };
LayerMove g_layerMove = LayerMove::kNone;
CLayer* g_walkedNext = nullptr;  // the layer the walk takes after the mover's

RValue* EventBody(QBObjectBase* self, QBObjectBase*, RValue* result, int, RValue**) {
    g_performed.push_back(static_cast<CInstance*>(self)->id);
    if (g_performed.size() != g_moveAt + 1) return result;
    auto* instance = static_cast<CInstance*>(self);
    if (g_selfOff) Layer_RemoveInstance(g_CurrentRoom, instance);
    if (g_selfOnto != nullptr) Layer_AddInstanceToLayer(g_CurrentRoom, g_selfOnto, instance);
    CLayer* own = Layer_GetFromID(g_CurrentRoom, instance->layerId);
    if (g_layerMove == LayerMove::kDestroyOwn) Layer_Destroy(g_CurrentRoom, own->id);
    if (g_layerMove == LayerMove::kOwnBehind) Layer_SetDepth(g_CurrentRoom, own, 200, false);
    if (g_layerMove == LayerMove::kDestroyNext) Layer_Destroy(g_CurrentRoom, g_walkedNext->id);
    return result;
}
CompiledFunctionEntry g_bodies[] = {{"qvl_DrawPassWalk_test_event", EventBody, nullptr}};
void GameInit(CompiledCodeInfo* info) {
    info->codeCount = 1;
    info->functions = g_bodies;
}

constexpr int32_t kMover = 0;
constexpr int32_t kSubtypes[] = {DRAW_EVENT_BEGIN, DRAW_EVENT_END, DRAW_EVENT_GUI};

class DrawPassWalkTest : public worldtest::RoomWorldTest {
protected:
    void SetUp() override {
        OpenWorld(GameInit);
        TestHeader_UseRuntime(true);
        LayerPool_ResetAll();
        CObjectKW* object = worldtest::MakeObject(kMover);
        for (int32_t subtype : kSubtypes) worldtest::On(object, EVENT_TYPE_DRAW, subtype, 0);
        worldtest::On(object, EVENT_TYPE_DRAW, DRAW_EVENT_DRAW, 0);
        worldtest::Link();
    }
    void TearDown() override {
        g_layerMove = LayerMove::kNone;
        Layer_ClearRoom(room_.get());
        LayerPool_ResetAll();
        RoomWorldTest::TearDown();
    }
    // The ids of the instances on layer, in its order.
    static std::vector<int32_t> OnLayer(const CLayer* layer) {
        std::vector<int32_t> ids;
        for (const CLayerElement* e = layer->elements.first; e != nullptr; e = e->next)
            if (e->instance != nullptr) ids.push_back(e->instance->id);
        return ids;
    }
};

TEST_F(DrawPassWalkTest, AnEventThatTakesItsOwnElementOffLeavesTheWalkOnTheRest) {
    struct Case {
        const char* name;
        int mover;
        bool ontoOther;  // onto the layer walked before
        bool toFront;    // to the front of its own layer
    };
    const Case cases[] = {
        {"the first off every layer", 0, false, false},
        {"one in the middle off every layer", 3, false, false},
        {"the last off every layer", 7, false, false},
        {"one in the middle onto a layer walked before", 4, true, false},
        {"one in the middle to the front of its layer", 5, false, true},
        {"the first to the front of its layer", 0, false, true},
    };
    for (const int32_t subtype : kSubtypes) {
        for (const Case& c : cases) {
            const std::string name = std::string(c.name) + ", subtype " + std::to_string(subtype);
            Layer_ClearRoom(room_.get());
            LayerPool_ResetAll();
            CLayer* layer = Layer_Create(room_.get(), 0, "walk");
            CLayer* other = Layer_Create(room_.get(), 100, "walked before");
            for (int i = 0; i < 8; ++i) {
                CInstance* instance = worldtest::MakeInstance(kMover);
                instance->instanceFlags |= INSTANCE_FLAG_VISIBLE;
                Layer_AddInstanceToLayer(room_.get(), layer, instance);
            }
            const std::vector<int32_t> before = OnLayer(layer);
            ASSERT_EQ(before.size(), 8u) << name;
            g_performed.clear();
            g_moveAt = static_cast<size_t>(c.mover);
            g_selfOff = true;
            g_selfOnto = c.ontoOther ? other : c.toFront ? layer : nullptr;
            Draw_PerformEventAll(ViewRect{0, 0, 640, 480}, EVENT_TYPE_DRAW, subtype);
            g_selfOff = false;
            g_selfOnto = nullptr;
            EXPECT_EQ(g_performed, before) << name;
            std::vector<int32_t> now = before;
            const int32_t mover = before[static_cast<size_t>(c.mover)];
            now.erase(now.begin() + c.mover);
            if (c.toFront) now.insert(now.begin(), mover);
            EXPECT_EQ(OnLayer(layer), now) << name;
        }
    }
}


// Three layers with an instance each, walked from the deepest: the middle one's event
// destroys its layer, moves it behind the deepest (walked already), or destroys the layer
// walked after it. The walk goes on with the layers still ahead, each walked once.
TEST_F(DrawPassWalkTest, AnEventThatDestroysOrMovesItsLayerLeavesTheWalkOnTheLayersAhead) {
    struct Case {
        const char* name;
        LayerMove move;
        bool frontWalked;
    };
    const Case cases[] = {
        {"destroys its own layer", LayerMove::kDestroyOwn, true},
        {"moves its own layer behind the deepest", LayerMove::kOwnBehind, true},
        {"destroys the layer walked next", LayerMove::kDestroyNext, false},
    };
    // The pass's walks, then the layers' draw (-1).
    for (const int32_t subtype : {DRAW_EVENT_BEGIN, DRAW_EVENT_END, DRAW_EVENT_GUI, -1}) {
        for (const Case& c : cases) {
            const std::string name = std::string(c.name) + ", subtype " + std::to_string(subtype);
            Layer_ClearRoom(room_.get());
            LayerPool_ResetAll();
            std::vector<int32_t> ids;
            CLayer* front = nullptr;
            for (const int32_t depth : {100, 50, 0}) {
                CLayer* layer = Layer_Create(room_.get(), depth, nullptr);
                CInstance* instance = worldtest::MakeInstance(kMover);
                instance->instanceFlags |= INSTANCE_FLAG_VISIBLE;
                Layer_AddInstanceToLayer(room_.get(), layer, instance);
                ids.push_back(instance->id);
                front = layer;
            }
            g_performed.clear();
            g_moveAt = 1;
            g_layerMove = c.move;
            g_walkedNext = front;
            if (subtype >= 0)
                Draw_PerformEventAll(ViewRect{0, 0, 640, 480}, EVENT_TYPE_DRAW, subtype);
            else
                Layer_DrawAll(ViewRect{0, 0, 640, 480});
            g_layerMove = LayerMove::kNone;
            if (!c.frontWalked) ids.pop_back();
            EXPECT_EQ(g_performed, ids) << name;
        }
    }
}

}  // namespace

}  // namespace draw_pass_walk_test
