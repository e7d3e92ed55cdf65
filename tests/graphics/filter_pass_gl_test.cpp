// Layer filters on the real GL device: a full-target filter redraws the surface the layers
// drew into through its shader with its parameters (the picture kept upright) and reuses
// its pooled surface the next frame; a single-layer filter renders its layer alone into a
// pooled surface and composites those premultiplied pixels with one / inverse source
// alpha; a disabled effect leaves the layer drawn plainly; a sampler parameter binds its
// sprite's page with the wrapping and filtering its options ask for.
#include <memory>
#include <string>

#include "datafile/project_json_shader.h"
#include "filter_shader_fixture.h"
#include "graphics/draw_layer.h"
#include "graphics/draw_state.h"
#include "graphics/effect_instance.h"
#include "graphics/filter_uniforms.h"
#include "graphics/layer_effect_defs.h"
#include "graphics/layer_effect_pool.h"
#include "graphics/surface.h"
#include "graphics/surface_read.h"
#include "graphics/surface_stack.h"
#include "graphics_api/gl_fixture.h"
#include "graphics_api/shader_test_support.h"
#include "graphics_api/view.h"
#include "image/bitmap32.h"
#include "room/layer_pool.h"
#include "room/room.h"
#include "room/room_state.h"
#include "sprite/sprite.h"
#include "tilemap_test_support.h"

namespace filter_pass_gl_test {

namespace {

// The pixel stage of a filter with a second sampler (whose options decide the stage's
// wrapping and filtering).
const char* kNoisePixel = R"(#version 330 core
uniform sampler2D kw_BaseTexture;
uniform sampler2D g_Noise;
layout(std140) uniform Noise_ps { vec2 g_NoiseDimensions; } Noise;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
    o_colour = texture(kw_BaseTexture, v_uv) * texture(g_Noise, v_uv) + vec4(Noise.g_NoiseDimensions, 0.0, 0.0) * 0.001;
}
)";

class FilterPassGLTest : public GLDeviceTest {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(datafile::ShaderEntry_FromSources("_filter_tint_shader", 2, filtertest::kVertex,
                                                      filtertest::kPixel, &entry_, &error))
            << error;
        ASSERT_TRUE(entry_.vertex && entry_.pixel)
            << entry_.vertexError.value_or("") << entry_.pixelError.value_or("");
        ASSERT_TRUE(datafile::ShaderEntry_FromSources("_filter_noise_shader", 2, filtertest::kVertex,
                                                      kNoisePixel, &noise_, &error))
            << error;
        ASSERT_TRUE(noise_.pixel) << noise_.pixelError.value_or("");
        GLDeviceTest::SetUp();
        image_ = shadertest::Image({{entry_}});
        ASSERT_TRUE(shadertest::Load(image_, &error)) << error;
        EffectDefinitions_Clear();
        auto def = std::make_unique<EffectDefinition>();
        ASSERT_EQ(
            EffectDefinition_FromJSON(def.get(), R"({"name":"_filter_tint","type":"filter","parameters":[
            {"name":"g_Tint","type":"float","elements":4,"defaults":[1,1,1,1]}]})"),
            EffectJsonResult::Ok);
        EffectDefinitions_Insert("_filter_tint", std::move(def));
        GR_ResetDrawColourState();
        LayerPool_ResetAll();
        g_CurrentRoom = &room_;
        target_ = GR_Surface_Create(kWidth, kHeight, -1, SURFACE_RGBA8UNORM);
        ASSERT_GE(target_, 0);
    }
    void TearDown() override {
        Layer_ClearRoom(&room_);
        g_CurrentRoom = nullptr;
        LayerPool_ResetAll();
        EffectSurfacePool_FreeAll();
        EffectDefinitions_Clear();
        Shader_SetCurrent(-1);
        Shader_FreeAll();
        GR_Surface_Reset();
        GLDeviceTest::TearDown();
    }

    // A layer with an instance of the tint filter (tint and single-layer mode given).
    CLayer* FilterLayer(int32_t depth, const float (&tint)[4], bool singleLayer) {
        EffectInstance* fx = EffectInstance_Create("_filter_tint");
        EXPECT_NE(fx, nullptr);
        EffectInstance_SetParamFromData(fx, "g_Tint", EFFECT_PARAM_FLOAT, 4, tint);
        EffectInstance_SetSingleLayer(fx, singleLayer);
        CLayer* layer = Layer_Create(&room_, depth, nullptr);
        RValue value{};
        value.obj = fx;
        value.kind = VALUE_OBJECT;
        Layer_SetEffect(layer, &value);
        return layer;
    }
    // A sprite-less background filling the target with colour at alpha.
    static void AddFill(CLayer* layer, uint32_t colour, float alpha) {
        CLayerElement* e = LayerElement_New(LAYER_ELEMENT_BACKGROUND);
        e->background->blend = colour;
        e->background->alpha = alpha;
        Layer_AddElement(g_CurrentRoom, layer, e, false);
    }
    // Clears the target surface to colour, runs draw (targeting it), and reads it back.
    template <class Draw>
    std::unique_ptr<CBitmap32> DrawIntoTarget(uint32_t clearColour, Draw&& draw) {
        EXPECT_TRUE(GR_Surface_Set_Target(0, target_));
        GR_D3D_Clear(clearColour, 1.0f, 7);
        draw();
        Layer_DrawAll(GR_Get_View_Rect());
        VertexBuilder_Flush();
        EXPECT_TRUE(GR_Surface_Reset_Target());
        return GR_Surface_Screenshot_Part(target_, 0, 0, kWidth, kHeight);
    }
    static uint32_t Pixel(const CBitmap32& b, int32_t x, int32_t y) { return b.GetPixels()[y * kWidth + x]; }

    datafile::ShaderEntry entry_, noise_;  // compiled before the device's context is made
    ChunkImage image_;
    CRoom room_;
    int32_t target_ = -1;
};

TEST_F(FilterPassGLTest, AFullTargetFilterRedrawsTheTargetThroughItsShaderAndReusesItsSurface) {
    FilterLayer(0, {0.5f, 1, 1, 1}, false);
    // The target's top band is white: the filtered picture must keep it at the top.
    auto b = DrawIntoTarget(0xFF3264C8u, [] { Rect(0, 0, float(kWidth), 10, 0xFFFFFFFFu); });
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(Near(Pixel(*b, 5, 5), 0xFFFFFF7Fu, 2)) << std::hex << Pixel(*b, 5, 5);
    EXPECT_TRUE(Near(Pixel(*b, 30, 40), 0xFF326464u, 2)) << std::hex << Pixel(*b, 30, 40);
    ASSERT_EQ(EffectSurfacePool_Count(), 1);
    const int32_t surfaces = GR_Surface_Count();

    // The next frame's pass of the same size takes the released surface again.
    EffectSurfacePool_Step();
    b = DrawIntoTarget(0xFF3264C8u, [] {});
    EXPECT_EQ(EffectSurfacePool_Count(), 1);
    EXPECT_EQ(GR_Surface_Count(), surfaces);
    EXPECT_TRUE(Near(Pixel(*b, 5, 5), 0xFF326464u, 2)) << std::hex << Pixel(*b, 5, 5);
}

TEST_F(FilterPassGLTest, ASingleLayerFilterCompositesItsLayersPremultipliedPixels) {
    // Half-transparent red over opaque blue. Drawn alone into a cleared surface the layer
    // holds (127, 0, 0, 127) premultiplied; the shader adds 51 green for premultiplied
    // input; one / inverse source alpha then gives (127, 51, 127). Compositing with source
    // alpha instead would halve the red again.
    CLayer* layer = FilterLayer(0, {1, 1, 1, 1}, true);
    AddFill(layer, 0x0000FF, 0.5f);
    auto b = DrawIntoTarget(0xFFFF0000u, [] {});
    ASSERT_NE(b, nullptr);
    for (auto [x, y] : {std::pair{0, 0}, {31, 24}, {63, 47}})
        EXPECT_TRUE(Near(Pixel(*b, x, y), 0xFF7F337Fu, 2))
            << std::hex << Pixel(*b, x, y) << " at " << x << "," << y;
    EXPECT_EQ(SurfaceStack_Depth(), 0);
    EXPECT_EQ(EffectSurfacePool_Count(), 1);

    // With the effect disabled the layer is drawn as it is.
    layer->effectEnabled = false;
    b = DrawIntoTarget(0xFFFF0000u, [] {});
    EXPECT_TRUE(Near(Pixel(*b, 31, 24), 0xBF80007Fu, 2)) << std::hex << Pixel(*b, 31, 24);
}

TEST_F(FilterPassGLTest, SamplerParametersBindTheirSpriteWithTheirOptions) {
    std::string error;
    Shader_FreeAll();
    image_ = shadertest::Image({{entry_, noise_}});
    ASSERT_TRUE(shadertest::Load(image_, &error)) << error;
    tilemap_test::TileSetFixture tiles;
    tiles.Make(false);
    auto* sprite = new CSprite();
    sprite->pageEntries.push_back(tiles.entry);
    sprite->frameCount = 1;
    sprite->width = 16;
    sprite->height = 8;
    Sprite_SetTableLength(1);
    Sprite_Put(0, sprite, "spr_noise");

    struct Case {
        const char* options;
        int32_t address, filter;
    };
    for (const Case& c : {Case{"repeat|filter", 0, 1}, Case{"", 1, 0}}) {
        const std::string json = std::string(R"({"name":"_filter_noise","type":"filter","parameters":[
            {"name":"g_Noise","type":"sampler","elements":1,"default":"spr_noise","options":")") +
                                 c.options + R"("}]})";
        auto def = std::make_unique<EffectDefinition>();
        ASSERT_EQ(EffectDefinition_FromJSON(def.get(), json.c_str()), EffectJsonResult::Ok);
        EffectDefinitions_Insert("_filter_noise", std::move(def));
        EffectInstance* fx = EffectInstance_Create("_filter_noise");
        ASSERT_NE(fx, nullptr);
        FilterHost* host = FilterHost_Of(fx->host);
        ASSERT_EQ(host->paramHandles.size(), 1u);
        const int32_t stage = host->paramHandles[0];
        ASSERT_GE(stage, 1) << "the base texture keeps stage 0";
        EXPECT_GE(host->dimensionHandles[0], 0);
        Shader_Request(host->shader);
        Shader_Apply();
        FilterUniforms_Set(host, kWidth, kHeight, 0, 0, false);
        const RenderStateCache& cache = RenderState_Cache();
        EXPECT_EQ(RenderStateCache::GetSamplerState(cache, stage, SS_addressu), c.address) << c.options;
        EXPECT_EQ(RenderStateCache::GetSamplerState(cache, stage, SS_addressv), c.address) << c.options;
        EXPECT_EQ(RenderStateCache::GetSamplerState(cache, stage, SS_magfilter), c.filter) << c.options;
        EXPECT_EQ(RenderStateCache::GetSamplerState(cache, stage, SS_minfilter), c.filter) << c.options;
        Shader_SetCurrent(-1);
    }
    Sprite_FreeAll();
    tiles.Free();
}

}  // namespace

}  // namespace filter_pass_gl_test
