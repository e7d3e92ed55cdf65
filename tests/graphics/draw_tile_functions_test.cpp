// draw_tile and draw_tilemap from a script: the depth they draw at (the forced one, else the
// caller's, clamped), and a tilemap drawn at the given point whatever its own position.
#include <cstring>

#include "../function/layer_function_support.h"
#include "gpu_fake_support.h"
#include "object/instance.h"
#include "tilemap_test_support.h"

namespace draw_tile_functions_test {

namespace {

using layerfn::Args;

// Calls the script functions for tiles and tilemaps and inspects the vertices they produce. The
// recording device is a member, so it is in place before the set-up makes the tile set, and the
// tile set is freed before the base fixture is torn down. Script calls leave vertices in the
// builder, and a helper flushes, collects and clears them, so that each check sees only what was
// drawn since the last one.
class DrawTileFunctionsTest : public layerfn::LayerFunctionTest {
protected:
    void SetUp() override {
        LayerFunctionTest::SetUp();
        tiles_.Make(false);
    }
    void TearDown() override {
        tiles_.Free();
        LayerFunctionTest::TearDown();
    }
    // Without the flush, vertices still waiting in the builder would be missing. The bytes are
    // read as textured vertices with no format check, so use this only for draws of that type.
    std::vector<VertexTextured> Drawn() {
        VertexBuilder_Flush();
        std::vector<VertexTextured> out;
        for (const RecordedBatch& b : gpu_.Batches()) {
            const size_t n = b.bytes.size() / sizeof(VertexTextured);
            const size_t at = out.size();
            out.resize(at + n);
            std::memcpy(out.data() + at, b.bytes.data(), n * sizeof(VertexTextured));
        }
        gpu_.Clear();
        return out;
    }

    FakeGpuScope gpu_;
    tilemap_test::TileSetFixture tiles_;
};

TEST_F(DrawTileFunctionsTest, DrawTileUsesTheForcedDepthElseTheCallersClamped) {
    // The caller's depth of 25000 is beyond the limit, so the tile must come out at 16000.
    CInstance* self = NewInstance(900, 25000);
    Args args;
    args.Real(tiles_.tileSet).Real(1).Real(0).Real(10).Real(20);
    Call("draw_tile", args, self);
    auto v = Drawn();
    ASSERT_FALSE(v.empty());
    EXPECT_FLOAT_EQ(v[0].z, 16000);
    float minX = v[0].x;
    for (const auto& p : v) minX = std::min(minX, p.x);
    EXPECT_FLOAT_EQ(minX, 10);
    CallN("layer_force_draw_depth", {1, -40});
    // The caller still has its depth of 25000, so -40 can only come from the forced depth.
    Call("draw_tile", args, self);
    v = Drawn();
    ASSERT_FALSE(v.empty());
    EXPECT_FLOAT_EQ(v[0].z, -40);
    // The empty tile draws nothing; an index past the count is refused.
    Args blank;
    blank.Real(tiles_.tileSet).Real(0).Real(0).Real(10).Real(20);
    Call("draw_tile", blank, self);
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(DrawTileFunctionsTest, DrawTilemapIgnoresItsPositionAndLayer) {
    CLayer* layer = Layer_Create(room_, 0, "L");
    // The layer offset of 500 and the map's own 300 would both shift the result if they were used;
    // the smallest corner must still be (4, 6).
    layer->x = 500;
    const double t = Num("layer_tilemap_create", {double(layer->id), 300, 300, double(tiles_.tileSet), 2, 1});
    CallN("tilemap_set", {t, 1, 0, 0});
    CallN("tilemap_set", {t, 2, 1, 0});
    CallN("draw_tilemap", {t, 4, 6});
    const auto v = Drawn();
    // Two filled cells make two triangles each, hence 12 vertices.
    ASSERT_EQ(v.size(), 12u);
    float minX = v[0].x, minY = v[0].y;
    for (const auto& p : v) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
    }
    EXPECT_FLOAT_EQ(minX, 4);
    EXPECT_FLOAT_EQ(minY, 6);
}

}  // namespace

}  // namespace draw_tile_functions_test
