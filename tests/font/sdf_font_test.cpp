// An SDF page font: its quads lie one spread further left and up than the same glyph's
// without SDF, and are drawn through the SDF shader with linear filtering, the filters
// and the shader put back afterwards.
#include <gtest/gtest.h>

#include <cstring>

#include "font/font_texture.h"
#include "font_test_support.h"
#include "graphics_api/render_state.h"
#include "graphics_api/shader_program.h"
#include "graphics_api/shader_test_support.h"

namespace sdf_font_test {

namespace {

using namespace fonttest;

TEST(SdfFontTest, QuadsMoveBySpreadAndDrawThroughTheSdfShader) {
    FontScope scope;
    const ChunkImage shaders = shadertest::Image({{shadertest::InvertEntry("__qb_sdf_shader")}});
    std::string error;
    ASSERT_TRUE(shadertest::Load(shaders, &error)) << error;
    Font_InitSDFShader();
    const int32_t texture = FontTexture_Create(64, 64, nullptr);
    ASSERT_GE(texture, 0);
    datafile::FontEntry plain;
    plain.name = "plain";
    plain.page = datafile::FontPageItem{0, 0, 64, 64, 0, 0, 64, 64, 64, 64, static_cast<int16_t>(texture)};
    plain.glyphs = {Glyph('A', 0, 5, 7)};
    datafile::FontEntry sdf = plain;
    sdf.name = "sdf";
    sdf.sdfSpread = 8;
    const ChunkImage fonts = Image({{plain, sdf}});
    ASSERT_TRUE(Load(fonts, 17, &error)) << error;

    RenderStateCache& cache = RenderState_Cache();
    RenderStateCache::SetSamplerState(cache, 0, 0, 0);
    const std::vector<uint32_t> a = U32("A");
    float corner[2][2];
    GpuHandle shader[2] = {};
    for (int i = 0; i < 2; ++i) {
        scope.gpu.Clear();
        Font_ByIndex(i)->Draw(100, 50, a.data(), 0xFFFFFF, 1.0f);
        const auto draws = scope.gpu.Batches();
        ASSERT_EQ(draws.size(), 1u);
        VertexTextured v;
        std::memcpy(&v, draws[0].bytes.data(), sizeof v);
        corner[i][0] = v.x, corner[i][1] = v.y;
        shader[i] = scope.gpu.device->draws[0].vertexShader;
    }
    EXPECT_FLOAT_EQ(corner[1][0], corner[0][0] - 8.0f);
    EXPECT_FLOAT_EQ(corner[1][1], corner[0][1] - 8.0f);
    const ShaderProgram* program = ShaderProgram_Get(Shader_Get(0)->program);
    EXPECT_NE(shader[0], program->vs);
    EXPECT_EQ(shader[1], program->vs);
    EXPECT_EQ(Shader_Applied(), nullptr);  // put back
    EXPECT_EQ(RenderStateCache::GetSamplerState(cache, 0, 0), 0);
    Shader_FreeAll();
}

}  // namespace

}  // namespace sdf_font_test
