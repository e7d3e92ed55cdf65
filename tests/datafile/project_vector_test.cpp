// A project's vector sprite: polygons, a gradient and a clipping placement written by the
// tool and read back by the runner's sprite reader; mistakes refused with their place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../gpu_fake_support.h"
#include "../header_test_support.h"
#include "datafile/project_build.h"
#include "datafile/project_json.h"
#include "project_test_image.h"
#include "sprite/sprite.h"
#include "sprite/texture_table.h"
#include "sprite/vector_data.h"

namespace project_vector_test {

namespace {

using projtest::ImageView;

// The plain sprite comes first, so the vector sprite has index 1. The second polygon is 32 wide
// although the sprite declares 16, which lets the test see which width wins. In the first frame,
// shape 0 at depth 1 clips up to depth 3, and shape 1 at depth 2 lies within that range.
const char kGame[] = R"({
  "rooms": [{"name": "r0"}],
  "sprites": [{"name": "spr_plain"},
              {"name": "spr_badge", "width": 16, "height": 16, "origin_x": 8, "origin_y": 8,
               "vector": {"shapes": [{"polygon": [0, 0, 16, 0, 16, 16, 0, 16], "colour": "0x0000FF"},
                                     {"polygon": [0, 0, 32, 0, 16, 8], "colour": "0x00FF00", "alpha": 0.5,
                                      "gradient": [[0, "0x00FF00"], [255, "0xFF0000"]]}],
                          "frames": [[{"shape": 0, "depth": 1, "clip_depth": 3},
                                      {"shape": 1, "depth": 2, "x": 2, "y": 4}],
                                     [{"shape": 1, "depth": 1}]]}}]
})";

// Passes an empty function list, since these projects contain no scripts.
bool Parse(const std::string& json, datafile::Project* project, std::string* error) {
    return datafile::Project_ParseJsonWithFunctions(json, "game.json", {}, project, error);
}

TEST(ProjectVector, TheRunnerReadsTheVectorSpriteAProjectDescribes) {
    datafile::Project project;
    std::string error;
    ASSERT_TRUE(Parse(kGame, &project, &error)) << error;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(datafile::Project_BuildImage(project, &bytes, &error)) << error;
    const ImageView image(bytes);
    const uint32_t sprt = image.Chunk("SPRT");
    // A start of 0 means that the chunk was not found, and the length is read at sprt - 4, so this
    // has to be checked first.
    ASSERT_NE(sprt, 0u);
    // Needed before Sprite_Load, because reading the gradient creates a texture. The scope lasts
    // to the end of the test, so the texture is freed while the fake device still exists.
    FakeGpuScope gpu;
    // Global switch, turned back at the end of the test so that later tests do not inherit it.
    TestHeader_UseRuntime(true);
    ASSERT_TRUE(Sprite_Load(ImageSpan{bytes.data(), bytes.size()}, sprt, image.U32(sprt - 4), &error))
        << error;
    EXPECT_EQ(Sprite_Get(0)->kind, SPRITE_KIND_BITMAP);
    const CSprite* s = Sprite_Get(1);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->kind, SPRITE_KIND_VECTOR);
    ASSERT_NE(s->vector, nullptr);
    EXPECT_EQ(s->frameCount, 2);
    // The widest point of the polygons, 32, replaces the declared 16, while the origin keeps its
    // declared 8.
    EXPECT_EQ(s->width, 32) << "the artwork's width";
    EXPECT_EQ(s->xOrigin, 8);
    const VectorData& v = *s->vector;
    ASSERT_EQ(v.items.size(), 2u);
    const VectorMesh& triangle = v.items[1].subshapes[0].meshes[0];
    // Coordinates are stored in twentieths of a pixel: 32 becomes 640, 16 becomes 320 and 8
    // becomes 160.
    EXPECT_EQ(triangle.fillVertices, (std::vector<float>{0, 0, 640, 0, 320, 160}));
    EXPECT_EQ(triangle.fillTriangles, (std::vector<uint16_t>{0, 1, 2}));
    // A fan over n corners makes n - 2 triangles, so four corners give 2 * 3 = 6 indices.
    EXPECT_EQ(v.items[0].subshapes[0].meshes[0].fillTriangles.size(), 6u) << "a square fans into two";
    const VectorFillStyle& fill = v.items[1].subshapes[0].fillStyles[0];
    EXPECT_EQ(fill.type, VECTOR_FILL_GRADIENT);
    ASSERT_EQ(fill.stops.size(), 2u);
    // 0.5 * 255 = 127.5 comes out as 0x80. The shape's alpha is applied to the gradient's stops,
    // whose own colours carry none.
    EXPECT_EQ(fill.stops[1].colour, 0x80FF0000u) << "alpha 0.5 as the top byte";
    // -1 stands for no texture; a gradient fill has one made for it while loading.
    EXPECT_NE(fill.textureId, -1);
    EXPECT_EQ(v.items[0].subshapes[0].fillStyles[0].colour, 0xFF0000FFu)
        << "0xBBGGRR keeps red in the low byte";
    const VectorFrame& first = v.timeline.frames[0];
    ASSERT_EQ(first.items.size(), 2u);
    EXPECT_EQ(first.items[0].clipDepth, 3);
    // Placements use the same twentieths: x 2 becomes 40 in m[2], and y 4 becomes 80 in m[5].
    EXPECT_FLOAT_EQ(first.items[1].matrix.m[2], 40.0f);
    EXPECT_FLOAT_EQ(first.items[1].matrix.m[5], 80.0f);
    Sprite_FreeAll();
    Texture_FreeAll();
    TestHeader_UseRuntime(false);
}

TEST(ProjectVector, MistakesAreRefusedWithTheirPlace) {
    // In order: a polygon of two points, an empty shape list, a frame using shape 1 where just
    // shape 0 exists, a gradient stop without a colour, and the misspelt key "shape".
    const char* bad[] = {
        R"({"rooms": [{"name": "r0"}], "sprites": [{"name": "a", "vector": {"shapes": [{"polygon": [0, 0, 1, 1]}]}}]})",
        R"({"rooms": [{"name": "r0"}], "sprites": [{"name": "a", "vector": {"shapes": []}}]})",
        R"({"rooms": [{"name": "r0"}], "sprites": [{"name": "a", "vector": {"shapes": [{"polygon": [0, 0, 1, 0, 1, 1]}],
            "frames": [[{"shape": 1}]]}}]})",
        R"({"rooms": [{"name": "r0"}], "sprites": [{"name": "a", "vector": {"shapes": [{"polygon": [0, 0, 1, 0, 1, 1],
            "gradient": [[0]]}]}}]})",
        R"({"rooms": [{"name": "r0"}], "sprites": [{"name": "a", "vector": {"shape": []}}]})",
    };
    for (const char* json : bad) {
        datafile::Project project;
        std::string error;
        // The parser itself has to refuse these, before an image is built. The error must carry
        // the path of the sprite's vector; the rest of its wording is left open.
        EXPECT_FALSE(Parse(json, &project, &error)) << json;
        EXPECT_NE(error.find("sprites[0].vector"), std::string::npos) << error;
    }
}

}  // namespace

}  // namespace project_vector_test
