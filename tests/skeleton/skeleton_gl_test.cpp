// Skeletons drawn on the GL device and read back: a clipping attachment cuts what it
// covers (a concave L) until its end slot, slots draw with their own blend modes only
// while the switch is on (and the state comes back after), and the dark colour reaches a
// user shader's tint-black uniform, with the batch flushed between two skeletons whose
// dark colours differ.
#include "datafile/project_json_shader.h"
#include "graphics/draw_shapes.h"
#include "graphics_api/gl_fixture.h"
#include "graphics_api/shader_test_support.h"
#include "skeleton/sk_skeleton.h"
#include "skeleton/skeleton_instance.h"
#include "skeleton/skeleton_sprite.h"
#include "skeleton_fixture.h"
#include "sprite/texture_table.h"

namespace skeleton_gl_test {

namespace {

// A clip L (the square's top-right quarter cut away) over a 40 x 40 red square, ending at
// the square's slot; a green 8 x 8 square after it, inside the cut-away quarter.
const char kClipped[] = R"({
"bones": [ { "name": "root" } ],
"slots": [
  { "name": "clip", "bone": "root", "attachment": "l" },
  { "name": "square", "bone": "root", "color": "ff0000ff", "attachment": "body" },
  { "name": "after", "bone": "root", "color": "00ff00ff", "attachment": "head" }
],
"skins": [ { "name": "default", "attachments": {
  "clip": { "l": { "type": "clipping", "end": "square", "vertexCount": 6,
                   "vertices": [ -20, -20, 20, -20, 20, 0, 0, 0, 0, 20, -20, 20 ] } },
  "square": { "body": { "width": 40, "height": 40 } },
  "after": { "head": { "x": 16, "y": 16, "width": 8, "height": 8 } }
} } ]
})";

// One 40 x 40 square on a slot whose blend mode the tests set.
const char kSquare[] = R"({
"bones": [ { "name": "root" } ],
"slots": [ { "name": "square", "bone": "root", "dark": "000000", "attachment": "body" } ],
"skins": [ { "name": "default", "attachments": { "square": { "body": { "width": 40, "height": 40 } } } } ]
})";

// The textured format's inputs, all read; the pixel is the tint-black uniform's colour.
const char* kVertex = R"(#version 330 core
layout(std140, row_major) uniform kw_Globals_vs { mat4 kw_Matrices[5]; } kw_Globals;
in vec3 in_POSITION0;
in vec4 in_COLOR0;
in vec2 in_TEXCOORD0;
out vec4 v_colour;
void main() {
    gl_Position = vec4(in_POSITION0, 1.0) * kw_Globals.kw_Matrices[4];
    v_colour = in_COLOR0 * 0.0001 + vec4(in_TEXCOORD0, 0.0, 0.0) * 0.0001;
}
)";
const char* kPixel = R"(#version 330 core
layout(std140) uniform Spine_ps { vec4 kw_SpineTintBlackColour; } Spine;
in vec4 v_colour;
out vec4 o_colour;
void main() { o_colour = vec4(Spine.kw_SpineTintBlackColour.rgb, 1.0) + v_colour * 0.0; }
)";

// The colour channels only (what the alpha channel holds depends on the alpha factors).
uint32_t Opaque(uint32_t pixel) {
    return pixel | 0xFF000000u;
}

class SkeletonGLTest : public GLDeviceTest {
protected:
    void SetUp() override {
        std::string error;
        // The tool compiles in a context of its own: before the device's is made.
        ASSERT_TRUE(datafile::ShaderEntry_FromSources("sh_tint", 2, kVertex, kPixel, &shader_, &error)) << error;
        GLDeviceTest::SetUp();
        Sk_SetYDown(true);
        const std::vector<uint32_t> white(128 * 128, 0xFFFFFFFFu);
        page_ = Texture_CreateFromPixels(128, 128, reinterpret_cast<const uint8_t*>(white.data()), white.size() * 4);
        entry_ = TexturePageEntry{0, 0, 128, 128, 0, 0, 128, 128, 128, 128, static_cast<int16_t>(page_)};
    }
    void TearDown() override {
        Shader_SetCurrent(-1);
        Shader_FreeAll();
        Skeleton_SetBlendModes(false);
        Skeleton_SetPendingPages({}, {});
        Texture_FreeAll();
        Sk_SetYDown(false);
        GLDeviceTest::TearDown();
    }
    // Sprite data over the white page and a state posed at (x, y).
    std::unique_ptr<CSkeletonInstance> Load(CSkeletonSprite* sprite, const char* json, float x, float y) {
        Skeleton_SetPendingPages({SkeletonPageHook{&entry_, -1, false}}, {128, 128});
        EXPECT_TRUE(sprite->LoadFromTexts(json, SkFixture_Text("hero.atlas"), "")) << sprite->error;
        auto state = std::make_unique<CSkeletonInstance>(sprite);
        state->Pose(0, x, y, 1, 1, 0, nullptr, nullptr);
        return state;
    }

    datafile::ShaderEntry shader_;
    ChunkImage image_;
    int32_t page_ = -1;
    TexturePageEntry entry_{};
};

TEST_F(SkeletonGLTest, AClippingAttachmentCutsEverySlotUpToItsEndSlot) {
    CSkeletonSprite sprite;
    auto state = Load(&sprite, kClipped, 32, 24);  // the square covers (12..52, 4..44)
    GR_Draw_Clear(0xFF000000u);
    sprite.RenderSkeleton(*state->skeleton, 0xFFFFFF, 1);
    const auto p = Read();
    EXPECT_EQ(At(p, 20, 14), 0xFF0000FFu);  // top left, bottom left and bottom right: red
    EXPECT_EQ(At(p, 20, 34), 0xFF0000FFu);
    EXPECT_EQ(At(p, 44, 34), 0xFF0000FFu);
    EXPECT_EQ(At(p, 36, 20), 0xFF000000u);  // the cut-away quarter
    EXPECT_EQ(At(p, 50, 22), 0xFF000000u);
    EXPECT_EQ(At(p, 48, 8), 0xFF00FF00u);  // drawn after the end slot: not cut
    EXPECT_EQ(At(p, 6, 24), 0xFF000000u);   // outside the square
}

TEST_F(SkeletonGLTest, SlotBlendModesApplyOnlyWithTheSwitchAndTheStateComesBack) {
    CSkeletonSprite sprite;
    auto state = Load(&sprite, kSquare, 32, 24);
    state->skeleton->slots[0].color = SkColor{0.5f, 0, 0, 1};  // red byte 127
    // Over grey 128: normal gives the colour, additive adds, screen lightens, multiply darkens.
    const struct {
        int32_t mode;
        uint32_t on;
    } cases[] = {
        {SK_BLEND_NORMAL, 0xFF00007Fu},
        {SK_BLEND_ADDITIVE, 0xFF8080FFu},
        {SK_BLEND_SCREEN, 0xFF8080BFu},
        {SK_BLEND_MULTIPLY, 0xFF00003Fu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        sprite.data->slots[0].blendMode = c.mode;
        for (bool on : {false, true}) {
            Skeleton_SetBlendModes(on);
            GR_Draw_Clear(0xFF808080u);
            sprite.RenderSkeleton(*state->skeleton, 0xFFFFFF, 1);
            // Half-transparent white after the skeleton: drawn with the state from before.
            Rect(0, 0, 8, 8, 0x80FFFFFFu);
            const auto p = Read();
            const uint32_t want = on ? c.on : 0xFF00007Fu;
            EXPECT_TRUE(Near(Opaque(At(p, 32, 24)), want, 2)) << on << " " << std::hex << At(p, 32, 24);
            EXPECT_TRUE(Near(Opaque(At(p, 4, 4)), 0xFFBFBFBFu, 2)) << on << " " << std::hex << At(p, 4, 4);
        }
    }
}

TEST_F(SkeletonGLTest, TheDarkColourReachesAUserShaderOncePerChange) {
    std::string error;
    image_ = shadertest::Image({{shader_}});
    ASSERT_TRUE(shadertest::Load(image_, &error)) << error;
    CSkeletonSprite sprite;
    auto left = Load(&sprite, kSquare, 12, 24);
    CSkeletonSprite sprite2;
    auto right = Load(&sprite2, kSquare, 52, 24);
    GR_Draw_Clear(0xFF000000u);
    Shader_SetCurrent(0);
    const int32_t before = Skeleton_TintBlackUploads();
    left->skeleton->slots[0].dark = SkColor{1, 0.5f, 0, 1};
    sprite.RenderSkeleton(*left->skeleton, 0xFFFFFF, 1);
    // The second skeleton's dark colour is scaled by its tint (no green).
    right->skeleton->slots[0].dark = SkColor{0, 1, 1, 1};
    sprite2.RenderSkeleton(*right->skeleton, 0xFF00FF, 1);
    EXPECT_EQ(Skeleton_TintBlackUploads(), before + 2);
    // The same dark colour and alpha again: nothing is uploaded (no flush is forced).
    sprite2.RenderSkeleton(*right->skeleton, 0xFF00FF, 1);
    EXPECT_EQ(Skeleton_TintBlackUploads(), before + 2);
    const auto p = Read();
    Shader_SetCurrent(-1);
    EXPECT_TRUE(Near(At(p, 12, 24), 0xFF0080FFu, 1)) << std::hex << At(p, 12, 24);
    EXPECT_TRUE(Near(At(p, 52, 24), 0xFFFF0000u, 1)) << std::hex << At(p, 52, 24);
}

}  // namespace

}  // namespace skeleton_gl_test
