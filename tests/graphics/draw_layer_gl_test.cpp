// Layers on the real GL device: the order of layers (depth, then creation for equal depth),
// backgrounds without a sprite filling the target, tilemaps on layers with the layer offset,
// forced depth, and tile elements culled by their own rectangle; on a 128 x 128 target.
#include "graphics/draw_layer.h"
#include "graphics/draw_state.h"
#include "graphics/draw_tilemap.h"
#include "graphics_api/gl_fixture.h"
#include "graphics_api/view.h"
#include "room/layer_pool.h"
#include "room/room.h"
#include "room/room_state.h"
#include "sprite/sprite.h"
#include "tilemap_test_support.h"

namespace draw_layer_gl_test {

namespace {

using namespace tilemap_test;

class DrawLayerGLTest : public GLDeviceTest128 {
protected:
    void SetUp() override {
        GLDeviceTest128::SetUp();
        GR_ResetDrawColourState();
        LayerPool_ResetAll();
        room_.width = kWidth;
        room_.height = kHeight;
        g_CurrentRoom = &room_;
        GR_Set_View_Area(0, 0, kWidth, kHeight, 0);
        GR_D3D_Clear(0xFF000000u, 1.0f, 7);
        tiles_.Make(false);
    }
    void TearDown() override {
        tiles_.Free();
        Sprite_FreeAll();
        Layer_ClearRoom(&room_);
        g_CurrentRoom = nullptr;
        LayerPool_ResetAll();
        Layer_SetForceDrawDepth(false, 0);
        GLDeviceTest128::TearDown();
    }
    // A layer holding one sprite-less background of that colour and alpha.
    CLayer* Fill(int32_t depth, uint32_t colour, float alpha) {
        CLayer* layer = Layer_Create(&room_, depth, nullptr);
        CLayerElement* e = LayerElement_New(LAYER_ELEMENT_BACKGROUND);
        e->background->blend = colour;
        e->background->alpha = alpha;
        Layer_AddElement(&room_, layer, e, false);
        return layer;
    }
    CLayerElement* AddTilemap(CLayer* layer, std::vector<TileData> cells, int32_t w, int32_t h, float x,
                              float y) {
        CLayerElement* e = LayerElement_New(LAYER_ELEMENT_TILEMAP);
        e->tileSet = tiles_.tileSet;
        e->width = w;
        e->height = h;
        e->x = x;
        e->y = y;
        e->cellStorage = std::move(cells);
        e->cells = e->cellStorage.data();
        Layer_AddElement(&room_, layer, e, false);
        return e;
    }

    CRoom room_;
    TileSetFixture tiles_;
};

TEST_F(DrawLayerGLTest, DeeperLayersDrawFirstAndEqualDepthsKeepTheirCreationOrder) {
    Fill(0, 0x00FF00, 1);    // green, nearest
    Fill(100, 0x0000FF, 1);  // red, deepest
    Layer_DrawAll(GR_Get_View_Rect());
    EXPECT_EQ(At(Read(), 5, 5), 0xFF00FF00u);

    Layer_ClearRoom(&room_);
    Fill(50, 0x0000FF, 1);  // red, made first at the shared depth: drawn on top
    Fill(50, 0xFF0000, 1);
    Layer_DrawAll(GR_Get_View_Rect());
    EXPECT_EQ(At(Read(), 40, 30), 0xFF0000FFu);
}

TEST_F(DrawLayerGLTest, ABackgroundWithoutASpriteFillsTheWholeTargetWhateverTheView) {
    Fill(0, 0x0000FF, 0.5f);
    GR_Set_View_Area(1000, 1000, 10, 10, 30);  // far away and turned: the fill ignores it
    Layer_DrawAll(GR_Get_View_Rect());
    const auto p = Read();
    for (auto [x, y] : {std::pair{0, 0}, {127, 127}, {0, 127}, {127, 0}, {60, 70}}) {
        EXPECT_NEAR(Channel(At(p, x, y), 0), 127, 1) << x << "," << y;
        EXPECT_EQ(Channel(At(p, x, y), 1), 0);
    }
}

TEST_F(DrawLayerGLTest, InvisibleLayersAndBackgroundsDrawNothing) {
    Fill(0, 0x0000FF, 1)->visible = false;
    CLayer* other = Fill(10, 0x00FF00, 1);
    other->elements.first->background->visible = false;
    Layer_DrawAll(GR_Get_View_Rect());
    EXPECT_EQ(At(Read(), 5, 5), 0xFF000000u);
}

TEST_F(DrawLayerGLTest, ATilemapOnALayerIsPlacedAtItsPositionPlusTheLayerOffset) {
    CLayer* layer = Layer_Create(&room_, 0, nullptr);
    layer->x = 20;
    layer->y = 10;
    AddTilemap(layer, {1}, 1, 1, 4, 2);
    Layer_DrawAll(GR_Get_View_Rect());
    const auto p = Read();
    EXPECT_EQ(At(p, 24, 12), kRed);
    EXPECT_EQ(At(p, 31, 19), kWhite);
    EXPECT_EQ(At(p, 23, 12), 0xFF000000u);
}

TEST_F(DrawLayerGLTest, AForcedDepthReplacesEveryLayersOwnDepth) {
    // With the depth test on, a quad at z 50 drawn after the layers covers a cell that lies
    // deeper (larger z) and leaves one that lies nearer.
    const struct {
        int32_t layerDepth;
        bool forced;
        float forcedDepth;
        uint32_t expected;
    } cases[] = {{100, false, 0, kBlue}, {20, false, 0, kRed}, {100, true, 10, kRed}, {20, true, 90, kBlue}};
    Set(RS_ztestenable, 1);
    for (const auto& c : cases) {
        Layer_ClearRoom(&room_);
        AddTilemap(Layer_Create(&room_, c.layerDepth, nullptr), {1}, 1, 1, 20, 20);
        Layer_SetForceDrawDepth(c.forced, c.forcedDepth);
        GR_D3D_Clear(0xFF000000u, 1.0f, 7);
        Layer_DrawAll(GR_Get_View_Rect());
        Rect(16, 16, 40, 40, kBlue, 50.0f);
        const auto p = Read();
        EXPECT_EQ(At(p, 21, 21), c.expected) << c.layerDepth << " forced " << c.forced;
        EXPECT_EQ(At(p, 36, 36), kBlue);  // beside the cell the quad always shows
    }
    Set(RS_ztestenable, 0);
}

TEST_F(DrawLayerGLTest, ATileElementIsCulledByItsOwnRectangle) {
    auto* sprite = new CSprite();
    sprite->pageEntries.push_back(tiles_.entry);
    sprite->frameCount = 1;
    sprite->width = sprite->height = kFrame;
    sprite->UpdateCullRadius();
    Sprite_SetTableLength(1);
    Sprite_Put(0, sprite, "spr_tiles");
    // Image 1's 8 x 8 region at (x, y); the view rectangle from (10, 10) to (40, 40). Culling
    // uses the tile's own rectangle; the drawing itself goes through the whole-target view.
    // A tile one pixel off any side of the view is not drawn.
    const struct {
        float x, y;
        bool drawn;
    } cases[] = {{1.0f, 4, false},  {2.5f, 4, true},  {30, 4, true},  {41, 4, false},
                 {20, 1.0f, false}, {20, 2.5f, true}, {20, 40, true}, {20, 41, false}};
    for (const auto& c : cases) {
        Layer_ClearRoom(&room_);
        CLayer* layer = Layer_Create(&room_, 0, nullptr);
        CLayerElement* e = LayerElement_New(LAYER_ELEMENT_TILE);
        e->spriteIndex = 0;
        e->tileVisible = true;
        e->left = 11, e->top = 1, e->width = 8, e->height = 8;
        e->x = c.x;
        e->y = c.y;
        Layer_AddElement(&room_, layer, e, false);
        GR_D3D_Clear(0xFF000000u, 1.0f, 7);
        Layer_DrawAll(ViewRect{10, 10, 40, 40});
        const auto p = Read();
        EXPECT_EQ(At(p, int(c.x) + 1, int(c.y) + 1), c.drawn ? kRed : 0xFF000000u) << c.x << "," << c.y;
    }
}

// An old-style tilemap (which only a copied room could hold) draws its tiles in order, each
// culled by its own rectangle like a tile element, and goes back to its pool empty.
TEST_F(DrawLayerGLTest, AnOldStyleTilemapDrawsItsTilesLikeTileElements) {
    auto* sprite = new CSprite();
    sprite->pageEntries.push_back(tiles_.entry);
    sprite->frameCount = 1;
    sprite->width = sprite->height = kFrame;
    sprite->UpdateCullRadius();
    Sprite_SetTableLength(1);
    Sprite_Put(0, sprite, "spr_tiles");
    CLayer* layer = Layer_Create(&room_, 0, nullptr);
    layer->x = 2;
    CLayerElement* e = LayerElement_New(LAYER_ELEMENT_OLD_TILEMAP);
    e->oldTilemap = std::make_unique<LayerOldTilemapData>();
    const auto tile = [](float x, float y, bool visible) {
        LegacyTile t;
        t.x = x;
        t.y = y;
        t.spriteIndex = 0;
        t.left = 11, t.top = 1, t.width = 8, t.height = 8;  // image 1
        t.visible = visible;
        return t;
    };
    // Culled against x from 10: (0, 4) lies outside although the layer offset would bring
    // its right edge in; (20, 4) draws at 22; the hidden tile and the scaled one at 30
    // (half width) follow their own fields.
    e->oldTilemap->tiles = {tile(0, 4, true), tile(20, 4, true), tile(20, 20, false), tile(30, 20, true)};
    e->oldTilemap->tiles[3].xscale = 0.5f;
    Layer_AddElement(&room_, layer, e, false);
    Layer_DrawAll(ViewRect{10, 0, 40, 40});
    const auto p = Read();
    EXPECT_EQ(At(p, 3, 5), 0xFF000000u);
    EXPECT_EQ(At(p, 9, 5), 0xFF000000u);
    EXPECT_EQ(At(p, 22, 5), kRed);  // the region's red quarter from 22, its green one from 26
    EXPECT_EQ(At(p, 25, 7), kRed);
    EXPECT_EQ(At(p, 26, 5), kGreen);
    EXPECT_EQ(At(p, 30, 5), 0xFF000000u);
    EXPECT_EQ(At(p, 23, 21), 0xFF000000u);  // not visible
    EXPECT_EQ(At(p, 33, 21), kRed);         // half width: 2 red and 2 green columns from 32
    EXPECT_EQ(At(p, 34, 21), kGreen);
    EXPECT_EQ(At(p, 36, 21), 0xFF000000u);

    // A copy of the room copies the tiles; freeing the element returns its data.
    CRoom copy;
    Layer_CopyRoomLayers(&copy, &room_);
    const CLayerElement* copied = copy.layers.list.first->elements.first;
    ASSERT_NE(copied, nullptr);
    ASSERT_EQ(copied->kind, uint32_t{LAYER_ELEMENT_OLD_TILEMAP});
    ASSERT_NE(copied->oldTilemap, nullptr);
    ASSERT_EQ(copied->oldTilemap->tiles.size(), 4u);
    EXPECT_EQ(copied->oldTilemap->tiles[3].xscale, 0.5f);
    Layer_ClearRoom(&copy);
}

}  // namespace

}  // namespace draw_layer_gl_test
