// The layer record of a saved room state: written and read back through a buffer.
#include "buffer/buffer.h"
#include "code/script_ref.h"
#include "layer_test_support.h"

namespace layer_state_test {

namespace {

using layertest::LayerTest;

// A layer with every saved kind of element (and an instance element, which is not saved).
CLayer* MakeSavedLayer(CRoom* room, CInstance* instance) {
    CLayer* layer = Layer_Create(room, 30, "Saved");
    // These values are exact in binary floating point, so the tests can compare them with plain
    // equality after the round trip.
    layer->x = 1.25f, layer->y = -4, layer->hspeed = 0.5f, layer->vspeed = -0.75f;
    // The two flags get opposite values, so a reader that swapped them would be caught.
    layer->visible = false;
    layer->dynamic = true;
    layer->shader = 3;
    RValue script{};
    // The begin script is a plain number, which must come back as 5. The end script is a method,
    // which must come back as no script, so the two cover both outcomes.
    Value_InitReal(&script, 5);
    Layer_SetScriptBegin(layer, &script);
    RValue method{};
    Value_InitUnset(&method);
    CScriptRef_Make(&method);
    Layer_SetScriptEnd(layer, &method);
    Value_Destroy(&method);

    CLayerElement* bg = LayerElement_New(LAYER_ELEMENT_BACKGROUND);
    bg->background->spriteIndex = 8;
    bg->background->vtiled = true;
    bg->background->xscale = 2;
    bg->background->blend = 0x00ABCDEF;
    bg->background->alpha = 0.5f;
    bg->background->imageSpeed = 0.25f;
    bg->background->speedType = 1;
    Layer_AddElement(room, layer, bg, true);
    CLayerElement* map = LayerElement_New(LAYER_ELEMENT_TILEMAP);
    Tilemap_Resize(map, 2, 3);
    // Cell i goes to column i % 2 and row i / 2, so i = 3 lands in column 1, row 1 with the value
    // 0x70000003. The numbers are too large for a float to hold exactly, so a cell that passed
    // through one would lose its low digits.
    for (int32_t i = 0; i < 6; ++i)
        *Tilemap_CellForWrite(map, i % 2, i / 2) = 0x70000000u + static_cast<uint32_t>(i);
    map->tileMask = 0x1234;
    map->tileSet = 4;
    map->nameStorage = "ground";
    // The name points into the characters owned by nameStorage, so it has to be set after that
    // string is assigned, and set again if the string changes.
    map->name = map->nameStorage.c_str();
    map->animationFrame = 1.5f;
    Layer_AddElement(room, layer, map, true);
    CLayerElement* sprite = LayerElement_New(LAYER_ELEMENT_SPRITE);
    sprite->spriteIndex = 11;
    sprite->angle = 45;
    // The top bit is set, so the value is beyond the signed 32-bit range and shows that all 32
    // bits survive the signed or unsigned handling on the way.
    sprite->blend = 0xFF00FF00;
    sprite->x = 3, sprite->y = 4;
    Layer_AddElement(room, layer, sprite, true);
    CLayerElement* tile = LayerElement_New(LAYER_ELEMENT_TILE);
    tile->tileVisible = true;
    tile->spriteIndex = 2;
    tile->width = 16, tile->height = 8, tile->left = 32, tile->top = 48;
    tile->blend = 0xFFEEDDCC;
    tile->angle = 90;
    Layer_AddElement(room, layer, tile, true);
    // This is the fifth element of the layer. The loaded copy must have four.
    Layer_AddInstanceToLayer(room, layer, instance);
    return layer;
}

// Gives null when the layer has no element of that kind. MakeSavedLayer adds one of each kind, so
// the first match is also the only one.
const CLayerElement* FirstOfKind(const CLayer* layer, uint32_t kind) {
    for (const CLayerElement* e = layer->elements.first; e != nullptr; e = e->next)
        if (e->kind == kind) return e;
    return nullptr;
}

TEST_F(LayerTest, ASavedLayerComesBackWithFreshElementIdsAndExactCells) {
    CRoom* room = NewRoom();
    CLayer* saved = MakeSavedLayer(room, NewInstance(100001));
    // Starts at 16 bytes, far less than the record needs, so the buffer has to grow during the
    // write.
    std::unique_ptr<IBuffer> buffer = Buffer_Make(16, BUFFER_GROW, 1);
    ASSERT_TRUE(Layer_Serialise(saved, buffer.get()));
    // Writing leaves the position at the end of the record, so reading must first go back to the
    // start.
    buffer->Seek(0, 0);
    // Taken after the saved elements received their ids and before the load, so an id at or above
    // this number can only have been given out by the load.
    const int32_t firstFreshId = Layer_NextElementId();
    CRoom* loaded = NewRoom();
    ASSERT_TRUE(Layer_ReadFromBuffer(loaded, buffer.get()));

    // The layer keeps its saved id, unlike its elements. Loading into a second room means the
    // lookup cannot find the original.
    const CLayer* layer = Layer_GetFromID(loaded, saved->id);
    ASSERT_NE(layer, nullptr);
    EXPECT_STREQ(layer->name, "Saved");
    EXPECT_EQ(layer->depth, 30);
    EXPECT_EQ(layer->x, 1.25f);
    EXPECT_EQ(layer->vspeed, -0.75f);
    EXPECT_FALSE(layer->visible);
    EXPECT_TRUE(layer->dynamic);
    EXPECT_EQ(layer->shader, 3);
    EXPECT_EQ(Value_GetInt32(&layer->beginScript), 5);
    EXPECT_TRUE(Layer_HasScriptBegin(layer));
    EXPECT_FALSE(Layer_HasScriptEnd(layer));  // a method is saved as no script
    // MakeSavedLayer sets no effect, and that state comes back as -1.
    EXPECT_EQ(Value_GetInt32(&layer->effect), -1);
    EXPECT_EQ(layer->elements.count, 4);  // no instance element
    for (const CLayerElement* e = layer->elements.first; e != nullptr; e = e->next)
        EXPECT_GE(e->id, firstFreshId);

    const CLayerElement* bg = FirstOfKind(layer, LAYER_ELEMENT_BACKGROUND);
    EXPECT_EQ(bg->background->spriteIndex, 8);
    EXPECT_TRUE(bg->background->vtiled);
    EXPECT_EQ(bg->background->xscale, 2.0f);
    EXPECT_EQ(bg->background->blend, 0x00ABCDEFu);
    EXPECT_EQ(bg->background->speedType, 1);
    const CLayerElement* map = FirstOfKind(layer, LAYER_ELEMENT_TILEMAP);
    // Reads the cells as one flat array, which also fixes their layout: row after row, two cells
    // to a row.
    EXPECT_EQ(
        std::vector<TileData>(map->cells, map->cells + 6),
        (std::vector<TileData>{0x70000000, 0x70000001, 0x70000002, 0x70000003, 0x70000004, 0x70000005}));
    EXPECT_EQ(map->tileMask, 0x1234u);
    EXPECT_STREQ(map->name, "ground");
    EXPECT_EQ(map->animationFrame, 1.5f);
    const CLayerElement* sprite = FirstOfKind(layer, LAYER_ELEMENT_SPRITE);
    EXPECT_EQ(sprite->spriteIndex, 11);
    EXPECT_EQ(sprite->blend, 0xFF00FF00u);
    EXPECT_EQ(sprite->angle, 45.0f);
    const CLayerElement* tile = FirstOfKind(layer, LAYER_ELEMENT_TILE);
    EXPECT_TRUE(tile->tileVisible);
    EXPECT_EQ(tile->blend, 0xFFEEDDCCu);
    EXPECT_EQ(tile->top, 48);
    EXPECT_EQ(tile->angle, 90.0f);
}

// A record cut anywhere is refused whole: nothing joins the room and no record is lost.
TEST_F(LayerTest, ACutShortSavedLayerAddsNothing) {
    CRoom* room = NewRoom();
    CLayer* saved = MakeSavedLayer(room, NewInstance(100001));
    std::unique_ptr<IBuffer> full = Buffer_Make(16, BUFFER_GROW, 1);
    ASSERT_TRUE(Layer_Serialise(saved, full.get()));
    // One room serves all the cuts, so a layer left behind by any of them would show in the count.
    CRoom* loaded = NewRoom();
    // Number fields take four bytes, so steps of three place cuts on their boundaries and at
    // different points inside them. Length 0 gives an empty buffer, and the full length is never
    // reached.
    for (int32_t length = 0; length < full->used; length += 3) {
        SCOPED_TRACE(length);
        std::unique_ptr<IBuffer> cut = Buffer_Make(length, BUFFER_FIXED, 1);
        cut->WriteBytes(full->data, 1, length);
        cut->Seek(0, 0);
        // Counted anew before each read: records taken from the pools before the data ran out must
        // be back when the read reports failure.
        const int32_t freeLayers = LayerPool_FreeCount(0);
        const int32_t freeTilemaps = LayerPool_FreeCount(LAYER_ELEMENT_TILEMAP);
        EXPECT_FALSE(Layer_ReadFromBuffer(loaded, cut.get()));
        EXPECT_EQ(loaded->layers.list.count, 0);
        EXPECT_EQ(LayerPool_FreeCount(0), freeLayers);
        EXPECT_EQ(LayerPool_FreeCount(LAYER_ELEMENT_TILEMAP), freeTilemaps);
    }
    // A fixed buffer too small for the record reports the refused write.
    std::unique_ptr<IBuffer> small = Buffer_Make(full->used - 1, BUFFER_FIXED, 1);
    // One byte short is the tightest case, where nearly the whole record fits and the failure must
    // still reach the caller.
    EXPECT_FALSE(Layer_Serialise(saved, small.get()));
}

// A damaged tilemap size is refused before anything is allocated for it.
TEST_F(LayerTest, ASavedTilemapWithAnImpossibleSizeIsRefused) {
    // The record is written by hand, field by field. The order must match what
    // Layer_ReadFromBuffer expects, or the read would fail before it got to the tilemap size.
    std::unique_ptr<IBuffer> b = Buffer_Make(16, BUFFER_GROW, 1);
    auto s32 = [&](int32_t v) {
        RValue r{};
        Value_InitReal(&r, v);
        b->Write(BUFFER_S32, &r);
    };
    auto f32 = [&](float v) {
        RValue r{};
        Value_InitReal(&r, v);
        b->Write(BUFFER_F32, &r);
    };
    s32(1);
    b->WriteString("L");
    s32(0);
    for (int i = 0; i < 4; ++i) f32(0);
    for (int32_t v : {1, 0, -1, -1, -1, -1}) s32(v);  // visible, dynamic, scripts, effect, shader
    s32(0);                                           // no backgrounds
    s32(1);                                           // one tilemap
    s32(0);
    b->WriteString("map");
    f32(0);
    f32(0);
    // Each side fits in 32 bits, but the product is 2^40 cells, which wraps to 0 in 32-bit
    // arithmetic. A size check therefore has to multiply in a wider type or limit each side.
    s32(1 << 20);
    s32(1 << 20);
    b->Seek(0, 0);
    EXPECT_FALSE(Layer_ReadFromBuffer(NewRoom(), b.get()));
}

}  // namespace

}  // namespace layer_state_test
