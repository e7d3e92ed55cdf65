// Tilemaps against the recording device: culling to the view with the truncated position,
// quads at the exact position, and the vertex reservations of large maps.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "gpu_fake_support.h"
#include "graphics/draw_tilemap.h"
#include "tilemap_test_support.h"

namespace draw_tilemap_test {

namespace {

using namespace tilemap_test;

class DrawTilemapTest : public ::testing::Test {
protected:
    void SetUp() override { tiles_.Make(false); }
    void TearDown() override { tiles_.Free(); }

    // The x of vertex i of the drawn triangles, across every batch.
    std::vector<VertexTextured> Vertices() const {
        std::vector<VertexTextured> out;
        for (const RecordedBatch& b : gpu_.Batches()) {
            const size_t n = b.bytes.size() / sizeof(VertexTextured);
            const size_t at = out.size();
            out.resize(at + n);
            std::memcpy(out.data() + at, b.bytes.data(), n * sizeof(VertexTextured));
        }
        return out;
    }

    FakeGpuScope gpu_;
    TileSetFixture tiles_;
};

TEST_F(DrawTilemapTest, CullingUsesTheTruncatedPositionButQuadsSitAtTheExactOne) {
    const CLayerElement map = tiles_.Map(4, 1, {1, 1, 1, 1});
    // View from 18.3: cell 0 (10.7 .. 18.7) would show at the exact position, but culling
    // starts at int(10.7) = 10, where cell 0 ends at 18.
    Layer_DrawTilemap(ViewRect{18.3f, 0, 40, 40}, nullptr, map, 10.7f, 0, 5);
    const auto v = Vertices();
    ASSERT_EQ(v.size(), 3u * 6);
    EXPECT_FLOAT_EQ(v[0].x, 10.7f + 8);
    EXPECT_FLOAT_EQ(v[0].z, 5);
    EXPECT_FLOAT_EQ(v[17].x, 10.7f + 32);  // the last cell's bottom-right corner
    // Rows are culled the same way; a view wholly past the map draws nothing.
    gpu_.Clear();
    Layer_DrawTilemap(ViewRect{0, 8.0f, 40, 40}, nullptr, map, 0, 0, 0);
    EXPECT_TRUE(Vertices().empty());
    gpu_.Clear();
    Layer_DrawTilemap(ViewRect{-100, -100, -33.0f, 40}, nullptr, map, 0, 0, 0);
    EXPECT_TRUE(Vertices().empty());
}

TEST_F(DrawTilemapTest, ALayerAddsItsOffsetAndDrawsAtTheCurrentDepth) {
    CLayerElement map = tiles_.Map(1, 1, {1}, 3, 4);
    CLayer layer;
    layer.x = 100;
    layer.y = 200;
    Layer_DrawTilemap(ViewRect{0, 0, 1000, 1000}, &layer, map, -50, -50, 9);
    const auto v = Vertices();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_FLOAT_EQ(v[0].x, 103);
    EXPECT_FLOAT_EQ(v[0].y, 204);
    EXPECT_FLOAT_EQ(v[0].z, 0);  // the draw state's depth, not the argument
    layer.Free();
}

TEST_F(DrawTilemapTest, LargeMapsReserveVerticesInBlocksAndGiveBackWhatIsUnused) {
    const struct {
        int32_t w, h;
        int32_t every;  // one non-empty cell in `every`
    } cases[] = {{100, 100, 1}, {100, 100, 2}, {80, 45, 1}, {3, 3, 1}, {300, 300, 7}};
    for (const auto& c : cases) {
        std::vector<TileData> cells(size_t(c.w) * c.h, 0);
        int64_t tiles = 0;
        for (size_t i = 0; i < cells.size(); ++i)
            if (i % size_t(c.every) == 0) cells[i] = 1, ++tiles;
        const CLayerElement map = tiles_.Map(c.w, c.h, cells);
        gpu_.Clear();
        const int64_t before = Tilemap_ReservationCount();
        Layer_DrawTilemap(ViewRect{0, 0, 1e6f, 1e6f}, nullptr, map, 0, 0, 0);
        const int64_t reservations = Tilemap_ReservationCount() - before;
        EXPECT_LE(reservations, (tiles + TILEMAP_TILES_PER_RESERVE - 1) / TILEMAP_TILES_PER_RESERVE) << c.w;
        EXPECT_GE(reservations, 1);
        EXPECT_EQ(int64_t(Vertices().size()), tiles * 6) << c.w << "x" << c.h;
    }
}

TEST_F(DrawTilemapTest, BrokenTileSetsAndMapsDrawNothing) {
    CLayerElement map = tiles_.Map(2, 2, {1, 1, 1, 1});
    map.tileSet = 99;  // no such tile set
    Layer_DrawTilemap(ViewRect{0, 0, 100, 100}, nullptr, map, 0, 0, 0);
    map.tileSet = tiles_.tileSet;
    map.cells = nullptr;
    Layer_DrawTilemap(ViewRect{0, 0, 100, 100}, nullptr, map, 0, 0, 0);
    Background_Get(tiles_.tileSet)->tileColumns = 0;  // would divide by zero
    map.cells = map.cellStorage.data();
    Layer_DrawTilemap(ViewRect{0, 0, 100, 100}, nullptr, map, 0, 0, 0);
    Tile_Draw(tiles_.tileSet, 1, 0, 0, 0, 0);
    EXPECT_TRUE(Vertices().empty());
    // A position or view that is not a number culls everything instead of converting NaN.
    Background_Get(tiles_.tileSet)->tileColumns = 2;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Layer_DrawTilemap(ViewRect{0, 0, 100, 100}, nullptr, map, nan, 0, 0);
    Layer_DrawTilemap(ViewRect{0, nan, 100, 100}, nullptr, map, 0, 0, 0);
    EXPECT_TRUE(Vertices().empty());
    Layer_DrawTilemap(ViewRect{0, 0, 100, 100}, nullptr, map, 0, 0, 0);
    EXPECT_EQ(Vertices().size(), 4u * 6);  // the same map draws once its numbers are sound
}

}  // namespace

}  // namespace draw_tilemap_test
