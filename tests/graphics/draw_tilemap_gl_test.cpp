// Tilemaps on the real GL device, read back pixel by pixel: every mirror / flip / rotate
// combination of a cell through the batched method (whole page entry) and the per-cell
// method (cropped entry), which must give the same pixels; culling by the truncated
// position. The target is 128 x 128, so every case has a cell of black around it.
#include "graphics/draw_state.h"
#include "graphics/draw_tilemap.h"
#include "graphics_api/gl_fixture.h"
#include "graphics_api/view.h"
#include "tilemap_test_support.h"

namespace draw_tilemap_gl_test {

namespace {

using namespace tilemap_test;

class DrawTilemapGLTest : public GLDeviceTest128, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        GLDeviceTest128::SetUp();
        GR_ResetDrawColourState();
        GR_Set_View_Area(0, 0, kWidth, kHeight, 0);
        GR_D3D_Clear(0xFF000000u, 1.0f, 7);
        tiles_.Make(GetParam());
    }
    void TearDown() override {
        tiles_.Free();
        GLDeviceTest128::TearDown();
    }
    TileSetFixture tiles_;
};

TEST_P(DrawTilemapGLTest, MirrorFlipAndRotateActOnTheImageInThatOrder) {
    const struct {
        TileData bits;
        uint32_t tl, tr, bl, br;  // quadrants as seen on screen
    } cases[] = {
        {0, kRed, kGreen, kBlue, kWhite},
        {TILE_MIRROR, kGreen, kRed, kWhite, kBlue},
        {TILE_FLIP, kBlue, kWhite, kRed, kGreen},
        {TILE_ROTATE, kBlue, kRed, kWhite, kGreen},  // 90 degrees clockwise
        {TILE_MIRROR | TILE_FLIP, kWhite, kBlue, kGreen, kRed},
        {TILE_MIRROR | TILE_ROTATE, kWhite, kGreen, kBlue, kRed},
        {TILE_FLIP | TILE_ROTATE, kRed, kBlue, kGreen, kWhite},
        {TILE_MIRROR | TILE_FLIP | TILE_ROTATE, kGreen, kWhite, kRed, kBlue},
    };
    // One one-cell map per case, four to a row, 24 pixels apart, from (12, 12).
    const auto corner = [](size_t i) { return std::pair{12 + int(i % 4) * 24, 12 + int(i / 4) * 24}; };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const CLayerElement map = tiles_.Map(1, 1, {1u | cases[i].bits});
        const auto [x, y] = corner(i);
        Layer_DrawTilemap(GR_Get_View_Rect(), nullptr, map, float(x), float(y), 0);
    }
    const auto p = Read();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto [x, y] = corner(i);
        const auto& c = cases[i];
        for (int dy : {0, 3}) {
            for (int dx : {0, 3}) {  // the corners of each quadrant
                EXPECT_EQ(At(p, x + dx, y + dy), c.tl) << i;
                EXPECT_EQ(At(p, x + 4 + dx, y + dy), c.tr) << i;
                EXPECT_EQ(At(p, x + dx, y + 4 + dy), c.bl) << i;
                EXPECT_EQ(At(p, x + 4 + dx, y + 4 + dy), c.br) << i;
            }
        }
        // Nothing around the cell: a mirrored or turned quad that swung about the wrong
        // corner lands beside it.
        for (auto [dx, dy] : {std::pair{8, 2}, {2, 8}, {-1, 2}, {2, -1}, {8, 8}, {-1, -1}, {-8, 2}, {2, -8}})
            EXPECT_EQ(At(p, x + dx, y + dy), 0xFF000000u) << "cell " << i << " spills to " << dx << "," << dy;
    }
}

// The batched method culls from the truncated position: a map at x 10.7 shows the cells a
// map at 10 shows (the quads themselves sit at the exact position). The per-cell method of
// a cropped entry culls nothing.
TEST_P(DrawTilemapGLTest, AMapAtAFractionalPositionIsCulledAsAtItsWholePart) {
    // View from 18.3 to 42: at 10 cell 0 (10 .. 18) lies left of it and cell 4 (42 .. 50)
    // starts on its edge; at the exact 10.7 the opposite would hold for both.
    const bool culled = !GetParam();
    const CLayerElement map = tiles_.Map(8, 1, std::vector<TileData>(8, 1u));
    for (float x : {10.7f, 10.0f}) {
        GR_D3D_Clear(0xFF000000u, 1.0f, 7);
        Layer_DrawTilemap(ViewRect{18.3f, 0, 42, 40}, nullptr, map, x, 20, 0);
        const auto p = Read();
        EXPECT_EQ(At(p, 12, 22), culled ? 0xFF000000u : kRed) << "cell 0 at " << x;
        EXPECT_EQ(At(p, 17, 22), culled ? 0xFF000000u : kGreen) << "cell 0 at " << x;
        EXPECT_EQ(At(p, 20, 22), kRed) << x;  // cell 1
        EXPECT_EQ(At(p, 44, 22), kRed) << x;  // cell 4
        EXPECT_EQ(At(p, 52, 22), culled ? 0xFF000000u : kRed) << "cell 5 at " << x;
    }
}

TEST_P(DrawTilemapGLTest, CellsPickTheirImageThroughTheFrameTableAndTheMasks) {
    // Tile 2 shows image 3; tile 1 with bit 0 masked away is empty; a tile index past the
    // frame table draws nothing.
    CLayerElement map = tiles_.Map(3, 1, {2u, 1u, 77u}, 0, 0);
    map.tileMask = 0x7FFFFFFE;
    Layer_DrawTilemap(GR_Get_View_Rect(), nullptr, map, 0, 0, 0);
    auto p = Read();
    EXPECT_EQ(At(p, 1, 1), kImages[3][0]);
    EXPECT_EQ(At(p, 6, 6), kImages[3][3]);
    for (int x : {9, 14, 17, 22}) EXPECT_EQ(At(p, x, 3), 0xFF000000u) << x;
    // The global mask acts as well.
    Tilemap_SetGlobalMask(0x7FFFFFFD);
    map.tileMask = 0x7FFFFFFF;
    GR_D3D_Clear(0xFF000000u, 1.0f, 7);
    Layer_DrawTilemap(GR_Get_View_Rect(), nullptr, map, 0, 0, 0);
    p = Read();
    Tilemap_SetGlobalMask(0x7FFFFFFF);
    EXPECT_EQ(At(p, 1, 1), 0xFF000000u);  // 2 & ~2 = 0
    EXPECT_EQ(At(p, 9, 1), kRed);         // 1 stays
}

TEST_P(DrawTilemapGLTest, ASingleTileTakesTheDrawColour) {
    GR_Draw_Set_Colour(0x0000FF);  // red: keeps red, removes green and blue
    Tile_Draw(tiles_.tileSet, 1u | TILE_MIRROR, 0, 30, 20, 0);
    const auto p = Read();
    GR_ResetDrawColourState();
    EXPECT_EQ(At(p, 31, 21), 0xFF000000u);  // green quadrant, tinted red: black
    EXPECT_EQ(At(p, 35, 21), kRed);
    EXPECT_EQ(At(p, 31, 25), kRed);         // white tinted red
    EXPECT_EQ(At(p, 35, 25), 0xFF000000u);  // blue tinted red
}

INSTANTIATE_TEST_SUITE_P(WholeAndCropped, DrawTilemapGLTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Cropped" : "Whole"; });

}  // namespace

}  // namespace draw_tilemap_gl_test
