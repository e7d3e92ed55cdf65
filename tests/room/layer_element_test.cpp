// Layer elements: ids, pools, deletion, the lookup cache and tilemap resizing.
#include "layer_test_support.h"

namespace layer_element_test {

namespace {

using layertest::LayerTest;

// One counter numbers the elements of both rooms: the first takes 0 and 1, and although 0 is
// deleted, the second room's first element gets 2. The exact values hold only if the counter
// stands at 0 when the test begins. A null room, layer or element gives -1, which can't be
// mistaken for an id.
TEST_F(LayerTest, ElementIdsStartAtZeroAndKeepRisingAcrossRooms) {
    CRoom* first = NewRoom();
    CLayer* a = Layer_Create(first, 0, "A");
    EXPECT_EQ(Layer_AddElement(first, a, LayerElement_New(LAYER_ELEMENT_SPRITE), false), 0);
    EXPECT_EQ(Layer_AddElement(first, a, LayerElement_New(LAYER_ELEMENT_TILE), false), 1);
    Layer_DeleteElement(first, 0, false, false);
    CRoom* second = NewRoom();
    CLayer* b = Layer_Create(second, 0, "B");
    EXPECT_EQ(Layer_AddElement(second, b, LayerElement_New(LAYER_ELEMENT_SPRITE), false), 2);
    EXPECT_EQ(Layer_AddElement(nullptr, b, LayerElement_New(LAYER_ELEMENT_SPRITE), false), -1);
    EXPECT_EQ(Layer_AddElement(second, nullptr, LayerElement_New(LAYER_ELEMENT_SPRITE), false), -1);
    EXPECT_EQ(Layer_AddElement(second, b, nullptr, false), -1);
    EXPECT_EQ(LayerElement_New(0), nullptr);
    EXPECT_EQ(LayerElement_New(9), nullptr);
}

// A record comes back from its pool with its kind's defaults, whatever its last use left.
TEST_F(LayerTest, PooledRecordsComeBackWithTheirKindsDefaults) {
    CRoom* room = NewRoom();
    CLayer* layer = Layer_Create(room, 0, "L");
    CLayerElement* particles = LayerElement_New(LAYER_ELEMENT_PARTICLE_SYSTEM);
    // Both fields are moved off their defaults, so the checks below can tell a reset record from
    // one still holding its last use.
    particles->blend = 0x123456;
    particles->particleAsset = 4;
    const int32_t id = Layer_AddElement(room, layer, particles, true);
    // Deletion gives the record back to its pool. No other particle element may be made before the
    // next request, or the pointer comparison would fail.
    Layer_DeleteElement(room, id, false, false);
    CLayerElement* again = LayerElement_New(LAYER_ELEMENT_PARTICLE_SYSTEM);
    EXPECT_EQ(again, particles);  // last in, first out
    // The default differs by kind: a particle system's blend is 0xFFFFFF, a sprite's below is
    // 0xFFFFFFFF, so one shared reset value would fail here or there.
    EXPECT_EQ(again->blend, 0xFFFFFFu);
    EXPECT_EQ(again->particleAsset, -1);
    EXPECT_EQ(again->id, -1);
    EXPECT_EQ(again->layer, nullptr);
    EXPECT_FALSE(again->runtimeDataReady);
    // This record was never added to a layer and has no id to delete it by, so it goes straight
    // back to the pool.
    LayerPool_ReturnElement(again);

    CLayerElement* sprite = LayerElement_New(LAYER_ELEMENT_SPRITE);
    EXPECT_EQ(sprite->blend, 0xFFFFFFFFu);
    EXPECT_EQ(sprite->imageSpeed, 1.0f);
    EXPECT_EQ(sprite->sequenceHeadDirection, 1.0f);
    LayerPool_ReturnElement(sprite);
    CLayerElement* background = LayerElement_New(LAYER_ELEMENT_BACKGROUND);
    ASSERT_NE(background->background, nullptr);
    EXPECT_EQ(background->background->xscale, 1.0f);
    LayerPool_ReturnElement(background);
    CLayerElement* tilemap = LayerElement_New(LAYER_ELEMENT_TILEMAP);
    EXPECT_EQ(tilemap->tileMask, 0x7FFFFFFFu);
    // A new tilemap owns no cells until Tilemap_Resize gives it some.
    EXPECT_EQ(tilemap->cells, nullptr);
    LayerPool_ReturnElement(tilemap);
}

TEST_F(LayerTest, PoolsGrowByDoublingAndReuseWhatWasReturned) {
    CRoom* room = NewRoom();
    CLayer* layer = Layer_Create(room, 0, "L");
    std::vector<int32_t> ids;
    // One more than the first batch, so the 65th request makes the pool grow. Of the 128 records
    // added, that request takes one and leaves 127 free.
    for (int i = 0; i < 64 + 1; ++i)
        ids.push_back(Layer_AddElement(room, layer, LayerElement_New(LAYER_ELEMENT_SPRITE), false));
    // 64 made at first, then 128 more.
    EXPECT_EQ(LayerPool_FreeCount(LAYER_ELEMENT_SPRITE), 128 - 1);
    for (int32_t id : ids) Layer_DeleteElement(room, id, false, false);
    // Both batches are back: 64 + 128 = 192. A record lost on deletion would lower this number.
    EXPECT_EQ(LayerPool_FreeCount(LAYER_ELEMENT_SPRITE), 192);
    EXPECT_EQ(layer->elements.count, 0);
}

TEST_F(LayerTest, DeletingAnInstanceElementDestroysTheInstanceOnlyWhenAsked) {
    CRoom* room = NewRoom();
    // Both instances have depth 3 and so share one depth layer. The first deletion leaves it
    // occupied and the second empties it.
    CInstance* kept = NewInstance(100001, 3.0f);
    CInstance* doomed = NewInstance(100002, 3.0f);
    Layer_AddInstance(room, kept);
    Layer_AddInstance(room, doomed);
    // Saved now because removal sets the instance's layerId to -1, and the layer is looked up
    // again after both deletions.
    const int32_t depthLayer = kept->layerId;
    CLayerElement* keptElement = room->layers.instanceMap.Find(100001);
    CLayerElement* doomedElement = room->layers.instanceMap.Find(100002);

    // The last argument decides the instance's fate. With false it is only unbound: its flag is
    // cleared and its layerId becomes -1.
    Layer_DeleteElement(room, keptElement->id, true, false);
    EXPECT_TRUE(layertest::DestroyedIds().empty());
    EXPECT_EQ(kept->instanceFlags & INSTANCE_FLAG_ON_LAYER, 0u);
    EXPECT_EQ(kept->layerId, -1);
    EXPECT_NE(Layer_GetFromID(room, depthLayer), nullptr);  // not empty yet

    Layer_DeleteElement(room, doomedElement->id, true, true);
    EXPECT_EQ(layertest::DestroyedIds(), (std::vector<int32_t>{100002}));
    EXPECT_EQ(Layer_GetFromID(room, depthLayer), nullptr);  // emptied depth layer destroyed
    Layer_DeleteElement(room, 777, true, true);             // unknown: nothing
    EXPECT_EQ(layertest::DestroyedIds().size(), 1u);
}

// The one-entry cache never answers for an element that left the room.
TEST_F(LayerTest, TheElementCacheForgetsFreedElements) {
    CRoom* room = NewRoom();
    CLayer* layer = Layer_Create(room, 0, "L");
    const int32_t id = Layer_AddElement(room, layer, LayerElement_New(LAYER_ELEMENT_SPRITE), false);
    CLayer* found = nullptr;
    // This lookup fills the cache. Without it the deletion below would have no stale entry to
    // clear.
    ASSERT_NE(Layer_GetElementFromID(room, id, &found), nullptr);
    EXPECT_EQ(found, layer);
    EXPECT_EQ(room->layers.lastElement->id, id);
    Layer_DeleteElement(room, id, false, false);
    EXPECT_EQ(Layer_GetElementFromID(room, id), nullptr);
    // The record, reused under a new id, is found under that id only.
    const int32_t next = Layer_AddElement(room, layer, LayerElement_New(LAYER_ELEMENT_SPRITE), false);
    EXPECT_EQ(Layer_GetElementFromID(room, id), nullptr);
    EXPECT_NE(Layer_GetElementFromID(room, next), nullptr);
}

TEST_F(LayerTest, AddingAtADepthUsesTheFirstLayerThereOrMakesADepthLayer) {
    CRoom* room = NewRoom();
    CLayer* named = Layer_Create(room, 30, "Named");
    // Nothing lies at depth 31 and the last argument is false, so no layer is made and the call
    // gives -1.
    EXPECT_EQ(Layer_AddElementAtDepth(room, 31, LayerElement_New(LAYER_ELEMENT_TILE), false, false), -1);
    const int32_t onNamed =
        Layer_AddElementAtDepth(room, 30, LayerElement_New(LAYER_ELEMENT_TILE), false, false);
    EXPECT_EQ(Layer_GetElementFromID(room, onNamed)->layer, named);
    // With the last argument true, the named layer at depth 30 is passed over and a dynamic one is
    // made at the same depth.
    const int32_t onDepth =
        Layer_AddElementAtDepth(room, 30, LayerElement_New(LAYER_ELEMENT_TILE), false, true);
    CLayer* depthLayer = Layer_GetElementFromID(room, onDepth)->layer;
    EXPECT_NE(depthLayer, named);
    EXPECT_TRUE(depthLayer->dynamic);
    EXPECT_EQ(depthLayer->depth, 30);
}

// Copies the cells row by row so a whole map can be compared at once. The cast comes before the
// multiplication, so the count is worked out in size_t rather than int32_t.
std::vector<TileData> Cells(const CLayerElement* t) {
    return std::vector<TileData>(t->cells, t->cells + static_cast<size_t>(t->width) * t->height);
}

// Cells inside both the old and new size keep their column and row, and new ones are 0. At 4 x 3
// the first row becomes 1 2 3 0. A size below 1 becomes 1, so 0 x 5 keeps the first column, 1 and
// 4, followed by three zeros.
TEST_F(LayerTest, TilemapResizeKeepsTheOverlapAndClampsSizesToOne) {
    struct Case {
        int32_t width, height;
        int32_t expectWidth, expectHeight;
        std::vector<TileData> expect;
    };
    // The starting map is 3 x 2: 1 2 3 / 4 5 6.
    const Case cases[] = {
        {0, 5, 1, 5, {1, 4, 0, 0, 0}},
        {2, 2, 2, 2, {1, 2, 4, 5}},
        {4, 3, 4, 3, {1, 2, 3, 0, 4, 5, 6, 0, 0, 0, 0, 0}},
        {-7, -1, 1, 1, {1}},
        {3, 2, 3, 2, {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        CLayerElement* t = LayerElement_New(LAYER_ELEMENT_TILEMAP);
        ASSERT_TRUE(Tilemap_Resize(t, 3, 2));
        // Value v lands at column (v - 1) % 3, row (v - 1) / 3: 5 goes to column 1, row 1.
        for (TileData v = 1; v <= 6; ++v)
            *Tilemap_CellForWrite(t, static_cast<int32_t>((v - 1) % 3), static_cast<int32_t>((v - 1) / 3)) =
                v;
        ASSERT_TRUE(Tilemap_Resize(t, c.width, c.height));
        EXPECT_EQ(t->width, c.expectWidth);
        EXPECT_EQ(t->height, c.expectHeight);
        EXPECT_EQ(Cells(t), c.expect);
        LayerPool_ReturnElement(t);
    }
    CLayerElement* t = LayerElement_New(LAYER_ELEMENT_TILEMAP);
    // 65536 x 65536 is 2^32 cells, a product that wraps to 0 in 32 bits. The refusal leaves the
    // width at 0, so there is no cell to write either.
    EXPECT_FALSE(Tilemap_Resize(t, 1 << 16, 1 << 16));  // refused, not allocated
    EXPECT_EQ(t->width, 0);
    EXPECT_EQ(Tilemap_CellForWrite(t, 0, 0), nullptr);
    LayerPool_ReturnElement(t);
    CLayerElement* sprite = LayerElement_New(LAYER_ELEMENT_SPRITE);
    EXPECT_FALSE(Tilemap_Resize(sprite, 2, 2));
    LayerPool_ReturnElement(sprite);
}

}  // namespace

}  // namespace layer_element_test
