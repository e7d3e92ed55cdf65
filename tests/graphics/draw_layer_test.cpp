// Layers against the recording device: every layer draws at its own depth (clamped to the
// depth range) unless a forced depth is on, and invisible layers write nothing.
#include <gtest/gtest.h>

#include <cstring>

#include "gpu_fake_support.h"
#include "graphics/draw_layer.h"
#include "graphics/draw_state.h"
#include "room/layer_pool.h"
#include "room/room.h"
#include "room/room_state.h"
#include "tilemap_test_support.h"

namespace draw_layer_test {

namespace {

using namespace tilemap_test;

// The room is a member that the global current room points to, so the pointer is set before each
// test and cleared before the fixture goes away.
class DrawLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        LayerPool_ResetAll();
        g_CurrentRoom = &room_;
        tiles_.Make(false);
    }
    void TearDown() override {
        tiles_.Free();
        // Layers are cleared while the pools still hold their elements, and only then are the
        // pools reset. The forced depth and draw depth are global too and would otherwise carry
        // over into later tests.
        Layer_ClearRoom(&room_);
        g_CurrentRoom = nullptr;
        LayerPool_ResetAll();
        Layer_SetForceDrawDepth(false, 0);
        Draw_SetDepth(0);
    }
    void AddMapLayer(int32_t depth, bool visible = true) {
        CLayer* layer = Layer_Create(&room_, depth, nullptr);
        layer->visible = visible;
        CLayerElement* e = LayerElement_New(LAYER_ELEMENT_TILEMAP);
        e->tileSet = tiles_.tileSet;
        e->width = e->height = 1;
        e->cellStorage = {1};
        // The cell pointer refers to the element's own storage, so it is taken after the storage
        // is filled; assigning the storage again could leave it dangling.
        e->cells = e->cellStorage.data();
        Layer_AddElement(&room_, layer, e, false);
    }
    // The z of each drawn quad, in drawing order.
    std::vector<float> DepthsDrawn() const {
        std::vector<float> out;
        for (const RecordedBatch& b : gpu_.Batches()) {
            const size_t n = b.bytes.size() / sizeof(VertexTextured);
            // A quad is six vertices, so its first vertex gives its depth: a batch of 12 vertices
            // yields two entries, from vertices 0 and 6.
            for (size_t i = 0; i < n; i += 6) {
                VertexTextured v;
                std::memcpy(&v, b.bytes.data() + i * sizeof v, sizeof v);
                out.push_back(v.z);
            }
        }
        return out;
    }

    FakeGpuScope gpu_;
    CRoom room_;
    TileSetFixture tiles_;
};

// Layers are added out of depth order, so the expected order comes from the walk. Depth 40000
// becomes 16000 and -30000 becomes -16000, while the hidden layer at 20 adds no entry.
TEST_F(DrawLayerTest, LayersDrawAtTheirDepthClampedOrAtTheForcedOne) {
    AddMapLayer(-30000);
    AddMapLayer(50);
    AddMapLayer(20, false);
    AddMapLayer(40000);
    Layer_DrawAll(ViewRect{0, 0, 100, 100});
    EXPECT_EQ(DepthsDrawn(), (std::vector<float>{16000, 50, -16000}));  // deepest first

    // Without this the first walk's three quads would be counted again.
    gpu_.Clear();
    Layer_SetForceDrawDepth(true, 7);
    Layer_DrawAll(ViewRect{0, 0, 100, 100});
    EXPECT_EQ(DepthsDrawn(), (std::vector<float>{7, 7, 7}));
}

}  // namespace

}  // namespace draw_layer_test
