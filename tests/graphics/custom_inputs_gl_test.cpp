// A shader pair with vertex inputs beyond position and colour (three texture coordinates,
// the last a single float), stored as the data-file tool stores it (compiled and reflected),
// loaded from its SHDR chunk and fed by a script vertex format with the same elements: the
// inputs reach the pixels from the right offsets.
#include "datafile/project_json_shader.h"
#include "function/function_shader.h"
#include "function/function_vertex_buffer.h"
#include "graphics/builtin_call.h"
#include "graphics/draw_shapes.h"
#include "graphics/vertex_buffer.h"
#include "graphics_api/gl_fixture.h"
#include "graphics_api/shader_test_support.h"
#include "graphics_api/vertex_format.h"

namespace custom_inputs_gl_test {

using builtintest::Call;
using builtintest::Real;

namespace {

// Red from the second texture coordinate's x, green from the third; the first texture
// coordinate and the colour are read but must not be mistaken for them. A script's custom
// blend-weight element is stored as a texture coordinate, so it feeds in_TEXCOORD2.
const char* kVertex = R"(#version 330 core
layout(std140, row_major) uniform kw_Globals_vs { mat4 kw_Matrices[5]; } kw_Globals;
in vec2 in_POSITION0;
in vec4 in_COLOR0;
in vec2 in_TEXCOORD0;
in vec2 in_TEXCOORD1;
in float in_TEXCOORD2;
out vec4 v_colour;
void main() {
    gl_Position = vec4(in_POSITION0, 0.0, 1.0) * kw_Globals.kw_Matrices[4];
    v_colour = vec4(in_TEXCOORD1.x, in_TEXCOORD2, in_TEXCOORD0.y * in_COLOR0.b, 1.0);
}
)";
const char* kPixel = R"(#version 330 core
in vec4 v_colour;
out vec4 o_colour;
void main() { o_colour = v_colour; }
)";

class CustomInputsGLTest : public GLDeviceTest {
protected:
    void SetUp() override {
        // The tool compiles in a context of its own: done before the device's is made.
        std::string error;
        ASSERT_TRUE(datafile::ShaderEntry_FromSources("sh_custom", 2, kVertex, kPixel, &entry_, &error))
            << error;
        GLDeviceTest::SetUp();
        int32_t unused = -1;
        if (!Function_Find("vertex_create_buffer", &unused)) VertexBuffer_Register();
        if (!Function_Find("shader_set", &unused)) Shader_Register();
        if (!Function_Find("vertex_format_begin", &unused)) VertexFormat_Register();
        VertexFormat_ResetForTests();
    }
    void TearDown() override {
        Shader_SetCurrent(-1);
        Shader_FreeAll();
        VertexBuffers_FreeAll();
        VertexFormat_ResetForTests();
        GLDeviceTest::TearDown();
    }
    datafile::ShaderEntry entry_;
    ChunkImage image_;
};

TEST_F(CustomInputsGLTest, EveryInputIsReadFromItsOwnElement) {
    const datafile::ShaderEntry& entry = entry_;
    std::string error;
    ASSERT_TRUE(entry.vertex) << (entry.vertexError ? *entry.vertexError : "");
    const std::vector<std::pair<std::string, int32_t>> inputs = {
        {"POSITION", 0}, {"COLOR", 0}, {"TEXCOORD", 0}, {"TEXCOORD", 1}, {"TEXCOORD", 2}};
    ASSERT_EQ(entry.vertex->inputs.size(), inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        EXPECT_EQ(entry.vertex->inputs[i].semantic, inputs[i].first) << i;
        EXPECT_EQ(entry.vertex->inputs[i].index, inputs[i].second) << i;
    }
    image_ = shadertest::Image({{entry}});
    ASSERT_TRUE(shadertest::Load(image_, &error)) << error;

    Call("vertex_format_begin");
    Call("vertex_format_add_position");
    Call("vertex_format_add_colour");
    Call("vertex_format_add_texcoord");
    Call("vertex_format_add_texcoord");
    Call("vertex_format_add_custom", {double(VERTEX_TYPE_FLOAT1), double(VERTEX_USAGE_BLENDWEIGHT)});
    const double format = Real("vertex_format_end");
    const double vb = Real("vertex_create_buffer");
    Call("vertex_begin", {vb, format});
    const float corners[6][2] = {{8, 8}, {40, 8}, {8, 40}, {40, 8}, {40, 40}, {8, 40}};
    for (const auto& c : corners) {
        Call("vertex_position", {vb, c[0], c[1]});
        Call("vertex_colour", {vb, double(0xFF0000), 1.0});  // blue 1
        Call("vertex_texcoord", {vb, 0.9, 0.0});             // first: x unused, y 0 (no blue)
        Call("vertex_texcoord", {vb, 0.5, 0.9});             // second: red 0.5
        Call("vertex_float1", {vb, 0.25});                   // green 0.25
    }
    Call("vertex_end", {vb});

    GR_Draw_Clear(0xFF000000u);
    Call("shader_set", {0.0});
    Call("vertex_submit", {vb, 4.0, -1.0});
    Call("shader_reset", {});
    const uint32_t pixel = At(Read(), 20, 20);
    EXPECT_TRUE(Near(pixel, 0xFF003F80u, 1)) << std::hex << pixel;
    EXPECT_EQ(At(Read(), 50, 20), 0xFF000000u);
}

}  // namespace

}  // namespace custom_inputs_gl_test
