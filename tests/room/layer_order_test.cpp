// Layers of a room: depth order, depth moves, ids, lookups and destruction.
#include "layer_test_support.h"

namespace layer_order_test {

namespace {

using layertest::LayerIds;
using layertest::LayerTest;

// Makes layers of the given depths (named L0, L1 ...) in order and returns them.
std::vector<CLayer*> MakeLayers(CRoom* room, const std::vector<int32_t>& depths) {
    // Position i in depths is also the index in the returned vector and the number in the name, so
    // a test can still refer to a layer by creation index after the list has reordered it.
    std::vector<CLayer*> layers;
    for (size_t i = 0; i < depths.size(); ++i)
        layers.push_back(Layer_Create(room, depths[i], ("L" + std::to_string(i)).c_str()));
    return layers;
}

// Follows only the next links from the head. A test that cares about prev or the tail pointer has
// to check them separately.
std::vector<const CLayer*> Order(CRoom* room) {
    std::vector<const CLayer*> order;
    for (const CLayer* l = room->layers.list.first; l != nullptr; l = l->next) order.push_back(l);
    return order;
}

TEST_F(LayerTest, LayersSortByDepthAndTheLaterOfEqualDepthsLiesNearerTheTail) {
    CRoom* room = NewRoom();
    std::vector<CLayer*> l = MakeLayers(room, {100, 100, 50, 200, 100});
    // Depth 50 (L2) comes first, then the three layers of depth 100 in creation order (L0, L1,
    // L4), then depth 200 (L3).
    EXPECT_EQ(Order(room), (std::vector<const CLayer*>{l[2], l[0], l[1], l[4], l[3]}));
    EXPECT_EQ(room->layers.list.count, 5);
    EXPECT_EQ(room->layers.list.last, l[3]);
    for (CLayer* layer : l) EXPECT_EQ(Layer_GetFromID(room, layer->id), layer);
}

// A layer moved to a lower depth becomes the first of its new depth, one moved to a higher
// depth the last of it.
TEST_F(LayerTest, DepthMovesLandFirstWhenLoweredAndLastWhenRaised) {
    struct Case {
        std::vector<int32_t> depths;
        size_t moving;
        int32_t to;
        std::vector<size_t> expected;
    };
    // Each row gives the starting depths, the index of the layer to move, its new depth and the
    // expected order as creation indices. In the third row, layer 3 drops from 200 to 100, passes
    // 150 and stops ahead of layer 1, which already has depth 100: 0, 3, 1, 2. In the fourth,
    // layer 0 rises to 100 and stops behind layer 2. The last two rows change no positions: 20 to
    // 20, and 25, which still lies between 10 and 30.
    const Case cases[] = {
        {{100, 200}, 1, 100, {1, 0}},
        {{0, 100}, 0, 100, {1, 0}},
        {{50, 100, 150, 200}, 3, 100, {0, 3, 1, 2}},
        {{0, 50, 100, 150}, 0, 100, {1, 2, 0, 3}},
        {{10, 20, 30}, 2, -5, {2, 0, 1}},
        {{10, 20, 30}, 0, 99, {1, 2, 0}},
        {{10, 20, 30}, 1, 20, {0, 1, 2}},
        {{10, 20, 30}, 1, 25, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "moving " << c.moving << " to " << c.to);
        // A fresh room for each case keeps the layers of earlier cases out of the compared order.
        CRoom* room = NewRoom();
        std::vector<CLayer*> l = MakeLayers(room, c.depths);
        Layer_SetDepth(room, l[c.moving], c.to, true);
        std::vector<const CLayer*> expected;
        for (size_t i : c.expected) expected.push_back(l[i]);
        EXPECT_EQ(Order(room), expected);
        EXPECT_EQ(l[c.moving]->depth, c.to);
        // The links agree in both directions.
        const CLayer* previous = nullptr;
        for (const CLayer* x = room->layers.list.first; x != nullptr; x = x->next) {
            EXPECT_EQ(x->prev, previous);
            previous = x;
        }
        // After the walk, previous holds the last layer reached, which ties the tail pointer to
        // the forward chain. The first pass of the loop likewise requires the head to have a null
        // prev.
        EXPECT_EQ(room->layers.list.last, previous);
    }
}

// The literal ids depend on the counter standing at its start when the test begins. It then runs
// 1, 2, jumps to 58 once 57 is announced as a data id, and goes on to 59 and 60.
TEST_F(LayerTest, RunTimeLayerIdsRiseAboveTheHighestDataIdAndNeverRepeat) {
    CRoom* room = NewRoom();
    EXPECT_EQ(Layer_Create(room, 0, "a")->id, 1);
    EXPECT_EQ(Layer_CreateDepthLayer(room, 0)->id, 2);
    Layer_SetMaxDataId(57);
    EXPECT_EQ(Layer_Create(room, 0, "b")->id, 58);
    Layer_SetMaxDataId(10);  // a lower data id changes nothing
    // This layer goes into a different room and still gets the next number, so the counter is
    // shared between rooms.
    EXPECT_EQ(Layer_Create(NewRoom(), 0, "c")->id, 59);
    // Frees an id just before the next creation, which must give 60 and not hand out 58 again.
    Layer_Destroy(room, 58);
    EXPECT_EQ(Layer_Create(room, 0, "d")->id, 60);
}

TEST_F(LayerTest, NamesAreFoundWithoutCaseFromTheHeadAndNamelessLayersNeverMatch) {
    CRoom* room = NewRoom();
    CLayer* deep = Layer_Create(room, 10, "Background");
    // Both names match when case is ignored. Depth -10 lies nearer the head than 10, so this layer
    // is found first although it was created second.
    CLayer* shallow = Layer_Create(room, -10, "BACKGROUND");
    // At depth -20 the nameless layer is the head of the list, so each name search in this room
    // meets it first and has to pass over it.
    Layer_CreateDepthLayer(room, -20);
    EXPECT_EQ(Layer_GetFromName(room, "background"), shallow);
    EXPECT_EQ(Layer_GetFromName(room, "Nope"), nullptr);
    EXPECT_EQ(Layer_GetFromName(room, ""), nullptr);
    EXPECT_EQ(Layer_GetFromName(nullptr, "background"), nullptr);
    Layer_Destroy(room, shallow->id);
    EXPECT_EQ(Layer_GetFromName(room, "background"), deep);
    EXPECT_EQ(Layer_GetFromID(room, shallow->id), nullptr);
}

TEST_F(LayerTest, DestroyingALayerDestroysItsInstancesAndReturnsItsRecords) {
    CRoom* room = NewRoom();
    CLayer* layer = Layer_Create(room, 0, "Instances");
    CInstance* a = NewInstance(100001);
    CInstance* b = NewInstance(100002);
    Layer_AddInstanceToLayer(room, layer, a);
    Layer_AddInstanceToLayer(room, layer, b);
    CLayerElement* sprite = LayerElement_New(LAYER_ELEMENT_SPRITE);
    const int32_t spriteId = Layer_AddElement(room, layer, sprite, true);
    // Counted after all the elements are in place, so the differences checked below come from
    // Layer_Destroy alone.
    const int32_t freeLayers = LayerPool_FreeCount(0);
    const int32_t freeInstanceElements = LayerPool_FreeCount(LAYER_ELEMENT_INSTANCE);

    Layer_Destroy(room, layer->id);

    // The instances are destroyed in the reverse of the order in which they were added.
    EXPECT_EQ(layertest::DestroyedIds(), (std::vector<int32_t>{100002, 100001}));
    EXPECT_EQ(a->instanceFlags & INSTANCE_FLAG_ON_LAYER, 0u);
    EXPECT_EQ(a->layerId, -1);
    EXPECT_EQ(room->layers.list.count, 0);
    EXPECT_EQ(Layer_GetElementFromID(room, spriteId), nullptr);
    EXPECT_EQ(Layer_GetInstanceLayerID(room, 100001), -1);
    // One layer record and two instance element records go back to their pools. The sprite element
    // is checked only through the failed lookup by id.
    EXPECT_EQ(LayerPool_FreeCount(0), freeLayers + 1);
    EXPECT_EQ(LayerPool_FreeCount(LAYER_ELEMENT_INSTANCE), freeInstanceElements + 2);
    Layer_Destroy(room, 12345);  // unknown ids do nothing
}

// A Destroy event that destroys the layer being destroyed, or deletes the layer's other
// elements, finds the layer guarded and the loop still ends with every element freed.
TEST_F(LayerTest, DestroyEventsThatTouchTheLayerBeingDestroyedAreHarmless) {
    // Static locals can be used by the lambda below without a capture. They are assigned in the
    // body because a static initialiser would run only once, even if the test were repeated in one
    // process.
    static CRoom* room;
    static int32_t layerId;
    room = NewRoom();
    CLayer* layer = Layer_Create(room, 0, "L");
    layerId = layer->id;
    for (int32_t id = 100001; id <= 100003; ++id) Layer_AddInstanceToLayer(room, layer, NewInstance(id));
    Layer_SetInstanceDestroyer([](CInstance* instance) {
        layertest::DestroyedIds().push_back(instance->id);
        // Enters Layer_Destroy again for the layer whose destruction is calling this function, so
        // the outer call must still be able to finish its loop.
        Layer_Destroy(room, layerId);
        Layer_DeleteElement(room, 0, false, true);  // instance 100001's element
    });
    Layer_Destroy(room, layerId);
    EXPECT_EQ(room->layers.list.count, 0);
    // Three instances must give three calls, despite the nested destroy and delete. The order of
    // the calls is not checked here.
    EXPECT_EQ(layertest::DestroyedIds().size(), 3u);
}

}  // namespace

}  // namespace layer_order_test
