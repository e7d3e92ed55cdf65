// User shaders on the real GL device: an invert pair drawn and read back (its matrices
// row-major with row vectors, its uniforms uploaded), and input layouts for vertex
// formats that feed all, some or none of the shader's inputs.
#include <string>

#include "code/console.h"
#include "gl_fixture.h"
#include "graphics_api/shader_program.h"
#include "graphics_api/vertex_format.h"
#include "shader_test_support.h"

namespace gl_shader_test {

namespace {

using namespace shadertest;

class GLShaderTest : public GLDeviceTest {
protected:
    void SetUp() override {
        GLDeviceTest::SetUp();
        image_ = Image({{InvertEntry()}});
        std::string error;
        ASSERT_TRUE(Load(image_, &error)) << error;
        ASSERT_FALSE(Shader_Get(0)->hasError) << Shader_Get(0)->errorText;
    }
    void TearDown() override {
        Shader_SetCurrent(-1);
        Shader_FreeAll();
        VertexFormat_ResetForTests();
        GLDeviceTest::TearDown();
    }
    static int32_t CustomFormat(std::initializer_list<std::pair<uint32_t, uint32_t>> elements) {
        VertexFormat_Begin();
        for (const auto& [type, usage] : elements) VertexFormat_AddElement(type, usage);
        return VertexFormat_End();
    }
    ChunkImage image_;
};

TEST_F(GLShaderTest, AnInvertShaderDrawsTheInverseOfTheVertexColourTimesItsTint) {
    Rect(0, 0, 64, 48, 0xFF000000u);
    Shader_SetCurrent(0);
    ASSERT_TRUE(Shader_SetUniformF(Shader_GetUniform(Shader_Get(0), "tint"), 4, 1.0, 0.5, 1.0, 1.0));
    Rect(8, 8, 40, 40, 0xFF3080C0u);  // red C0, green 80, blue 30
    Shader_SetCurrent(-1);
    Rect(44, 8, 60, 40, 0xFF3080C0u);  // the built-in shader again
    const auto pixels = Read();
    EXPECT_TRUE(Near(At(pixels, 20, 20), 0xFFCF3F3Fu, 2)) << std::hex << At(pixels, 20, 20);
    EXPECT_TRUE(Near(At(pixels, 50, 20), 0xFF3080C0u)) << std::hex << At(pixels, 50, 20);
    // The projection placed the quad where the built-in shaders would: its edges hold.
    EXPECT_TRUE(Near(At(pixels, 7, 20), 0xFF000000u)) << std::hex << At(pixels, 7, 20);
    EXPECT_TRUE(Near(At(pixels, 20, 40), 0xFF000000u)) << std::hex << At(pixels, 20, 40);
}

// The invert pair with its inputs at locations of its own choosing: colour at 0, position
// at 1, the other way round from the built-in shaders.
datafile::ShaderEntry SwappedInvertEntry() {
    datafile::ShaderEntry e = InvertEntry("sh_invert_swapped");
    std::string& code = e.vertex->code;
    const std::string position = "in vec3 in_POSITION0;", colour = "in vec4 in_COLOR0;";
    code.replace(code.find(position), position.size(), "layout(location = 1) in vec3 in_POSITION0;");
    code.replace(code.find(colour), colour.size(), "layout(location = 0) in vec4 in_COLOR0;");
    return e;
}

// Batches one after another from the vertex ring buffer, switching program at every batch:
// the device keeps its vertex arrays across a switch only when both programs read the same
// elements at the same locations, so each square must land where it was built and come out
// in its own program's colour, whether the invert pair reads position and colour where the
// built-in shaders do or (swapped) elsewhere.
TEST_F(GLShaderTest, BatchesSwitchingProgramsEachDrawTheirOwnSquareThroughTheirOwnProgram) {
    Shader_FreeAll();
    image_ = Image({{InvertEntry(), SwappedInvertEntry()}});
    std::string error;
    ASSERT_TRUE(Load(image_, &error)) << error;
    ASSERT_FALSE(Shader_Get(1)->hasError) << Shader_Get(1)->errorText;
    constexpr uint32_t kBlack = 0xFF000000u, kColour = 0xFF3080C0u, kInverse = 0xFFCF7F3Fu;
    const int32_t shaders[] = {0, -1, 1, -1, 1, 0, 1, -1};  // -1: the built-in shader
    GR_D3D_Clear(kBlack, 1.0f, 7);
    for (int32_t i = 0; i < 8; ++i) {
        Shader_SetCurrent(shaders[i]);
        if (shaders[i] >= 0)
            Shader_SetUniformF(Shader_GetUniform(Shader_Get(shaders[i]), "tint"), 4, 1.0, 1.0, 1.0, 1.0);
        const float x = 2.0f + 7.0f * float(i);
        Rect(x, 8, x + 5, 14, kColour);
        VertexBuilder_Flush();
    }
    Shader_SetCurrent(-1);
    const auto p = Read();
    for (int32_t i = 0; i < 8; ++i) {
        const int32_t x = 2 + 7 * i;
        const uint32_t want = shaders[i] >= 0 ? kInverse : kColour;
        EXPECT_TRUE(Near(At(p, x + 2, 11), want, 2)) << "square " << i << ": " << std::hex << At(p, x + 2, 11);
        EXPECT_EQ(At(p, x - 1, 11), kBlack) << "left of square " << i;
        EXPECT_EQ(At(p, x + 2, 15), kBlack) << "below square " << i;
    }
}

TEST_F(GLShaderTest, ShortVectorArrayElementsReachTheShaderFromTheirSlots) {
    Shader_SetCurrent(0);
    Shader_SetUniformF(Shader_GetUniform(Shader_Get(0), "tint"), 4, 0.0, 0.0, 0.0, 1.0);
    const float offsets[6] = {0.9f, 0.9f, 0.9f, 0.9f, 0.25f, 0.75f};
    ASSERT_TRUE(Shader_SetUniformArray(Shader_GetUniform(Shader_Get(0), "offsets"), 6, offsets));
    Rect(8, 8, 40, 40, 0xFFFFFFFFu);
    const uint32_t pixel = At(Read(), 20, 20);
    EXPECT_NEAR(Channel(pixel, 0), 64, 2) << std::hex << pixel;
    EXPECT_NEAR(Channel(pixel, 1), 191, 2) << std::hex << pixel;
}

TEST_F(GLShaderTest, InputLayoutsFeedAllSomeOrNoneOfTheShaderInputs) {
    ShaderProgram& p = *ShaderProgram_Get(Shader_Get(0)->program);
    EXPECT_NE(ShaderProgram_GetInputLayout(p, VERTEX_FORMAT_TEXTURED), 0u);  // POSITION at 12, COLOR at 8
    const int32_t none = CustomFormat({{VERTEX_TYPE_FLOAT2, VERTEX_USAGE_TEXCOORD}});
    const int32_t some = CustomFormat({{VERTEX_TYPE_FLOAT3, VERTEX_USAGE_POSITION}});
    const int32_t all =
        CustomFormat({{VERTEX_TYPE_FLOAT3, VERTEX_USAGE_POSITION}, {VERTEX_TYPE_COLOUR, VERTEX_USAGE_COLOR}});
    Console_BeginCapture();
    EXPECT_EQ(ShaderProgram_GetInputLayout(p, none), 0u);
    const std::string quiet = Console_EndCapture();
    EXPECT_EQ(quiet, "");
    Console_BeginCapture();
    EXPECT_EQ(ShaderProgram_GetInputLayout(p, some), 0u);
    EXPECT_EQ(ShaderProgram_GetInputLayout(p, some), 0u);  // cached: not tried again
    EXPECT_EQ(ShaderProgram_GetInputLayout(p, none), 0u);
    const std::string log = Console_EndCapture();
    const std::string line =
        "Could not generate input layout (is there a mismatch between your shader and vertex format?)\n";
    EXPECT_EQ(log, line);
    EXPECT_NE(ShaderProgram_GetInputLayout(p, all), 0u);
    EXPECT_EQ(p.layouts.size(), 4u);

    // A draw with the custom format through the shader: the whole layout is used.
    Shader_SetCurrent(0);
    Shader_SetUniformF(Shader_GetUniform(Shader_Get(0), "tint"), 4, 1.0, 1.0, 1.0, 1.0);
    struct V {
        float x, y, z;
        uint32_t colour;
    };
    auto* v = static_cast<V*>(VertexBuilder_Alloc(PRIMITIVE_TRIANGLE_LIST, VERTEX_TEXTURE_NONE, all, 6));
    ASSERT_NE(v, nullptr);
    const float x0 = 8, y0 = 8, x1 = 40, y1 = 40;
    v[0] = {x0, y0, 0, 0xFF00FF00u}, v[1] = {x1, y0, 0, 0xFF00FF00u}, v[2] = {x0, y1, 0, 0xFF00FF00u};
    v[3] = {x1, y0, 0, 0xFF00FF00u}, v[4] = {x1, y1, 0, 0xFF00FF00u}, v[5] = {x0, y1, 0, 0xFF00FF00u};
    EXPECT_TRUE(Near(At(Read(), 20, 20), 0xFFFF00FFu)) << std::hex << At(Read(), 20, 20);
}

}  // namespace

}  // namespace gl_shader_test
