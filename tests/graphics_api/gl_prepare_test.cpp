// The built-in pairs and the game's shaders prepared in a frame's wait on the real GL
// device: preparing draws no pixel and leaves every binding as it was, so a frame drawn with
// a preparation in the middle of it is the frame drawn without one; and after the first
// wait, a wait gives up only what it can spare.
#include <string>
#include <vector>

#include "code/console.h"
#include "gl_fixture.h"
#include "graphics_api/gr_prepare.h"
#include "graphics_api/gr_texture.h"
#include "graphics_api/shader_program.h"
#include "shader_test_support.h"

namespace gl_prepare_test {

namespace {

constexpr uint32_t kBlack = 0xFF000000u, kRed = 0xFF0000FFu, kBlue = 0xFFFF0000u, kGreen = 0xFF00FF00u;

class GLPrepareTest : public GLDeviceTest {
protected:
    void TearDown() override {
        if (texture_ != nullptr) GR_Texture_Delete(texture_);
        Shader_SetCurrent(-1);
        Shader_FreeAll();
        GLDeviceTest::TearDown();
    }
    // Loads the game's shaders (the image must outlive them).
    void LoadShaders(const datafile::ShaderChunk& chunk) {
        image_ = shadertest::Image(chunk);
        std::string error;
        ASSERT_TRUE(shadertest::Load(image_, &error)) << error;
        for (int32_t i = 0; i < static_cast<int32_t>(chunk.shaders.size()); ++i)
            ASSERT_FALSE(Shader_Get(i)->hasError) << Shader_Get(i)->errorText;
    }
    // A 2 x 1 texture, blue then green.
    const DeviceTexture* Texture() {
        if (texture_ == nullptr) {
            const uint32_t px[2] = {kBlue, kGreen};
            TextureInfo info;
            texture_ =
                GR_Texture_CreateFromPixels(reinterpret_cast<const uint8_t*>(px), sizeof px, 2, 1, &info);
        }
        return texture_;
    }
    // Shapes and sprites from one vertex buffer, with the wait's preparation (when asked for)
    // after the first two batches, which leave the device's vertex arrays pointing at the
    // buffer the next batches are drawn from.
    std::vector<uint32_t> Frame(bool prepareMidway) {
        GR_D3D_Clear(kBlack, 1.0f, 7);
        Rect(2, 2, 20, 20, kRed);
        VertexBuilder_Flush();
        Quad(Texture(), 24, 2, 40, 18);
        VertexBuilder_Flush();
        if (prepareMidway) {
            EXPECT_LT(GR_D3D_PrepareInWait(1000000), 1000000) << "nothing was prepared";
        }
        Quad(Texture(), 44, 2, 60, 18);
        VertexBuilder_Flush();
        Rect(2, 26, 30, 44, kGreen);
        return Read();
    }
    DeviceTexture* texture_ = nullptr;
    ChunkImage image_;
};

// The invert pair with a vertex stage that also reads a normal, which a sprite's vertex
// does not have.
datafile::ShaderEntry NormalReadingEntry() {
    datafile::ShaderEntry e = shadertest::InvertEntry("sh_invert_lit");
    std::string& code = e.vertex->code;
    code.replace(code.find("in vec4 in_COLOR0;"), 18, "in vec4 in_COLOR0;\nin vec3 in_NORMAL0;");
    code.replace(code.find("v_colour = in_COLOR0;"), 21, "v_colour = in_COLOR0 + vec4(in_NORMAL0, 0.0);");
    e.vertex->inputs.push_back({"NORMAL", 0});
    return e;
}

TEST_F(GLPrepareTest, AFramePreparedMidwayIsTheFrameDrawnWithout) {
    ASSERT_NE(Texture(), nullptr);
    const std::vector<uint32_t> plain = Frame(false);
    const std::vector<uint32_t> prepared = Frame(true);
    // The frame itself, so that an empty or misplaced frame cannot pass.
    EXPECT_EQ(At(plain, 10, 10), kRed);
    EXPECT_EQ(At(plain, 26, 10), kBlue);
    EXPECT_EQ(At(plain, 38, 10), kGreen);
    EXPECT_EQ(At(plain, 46, 10), kBlue);
    EXPECT_EQ(At(plain, 10, 30), kGreen);
    EXPECT_EQ(At(plain, 50, 40), kBlack);
    EXPECT_EQ(prepared, plain);
}

// A game's shader prepared in the middle of a frame that draws with it before and after.
TEST_F(GLPrepareTest, AFramePreparedMidwayWithTheGamesShaderIsTheFrameDrawnWithout) {
    LoadShaders({{shadertest::InvertEntry()}});
    constexpr uint32_t kColour = 0xFF3080C0u, kInverse = 0xFFCF7F3Fu;
    auto frame = [&](bool prepareMidway) {
        GR_D3D_Clear(kBlack, 1.0f, 7);
        Shader_SetCurrent(0);
        EXPECT_TRUE(Shader_SetUniformF(Shader_GetUniform(Shader_Get(0), "tint"), 4, 1.0, 1.0, 1.0, 1.0));
        Rect(2, 2, 20, 20, kColour);
        VertexBuilder_Flush();
        if (prepareMidway) {
            EXPECT_LT(GR_D3D_PrepareInWait(1000000), 1000000) << "nothing was prepared";
        }
        Rect(24, 2, 40, 20, kColour);
        Shader_SetCurrent(-1);
        Rect(44, 2, 60, 20, kColour);
        return Read();
    };
    const std::vector<uint32_t> plain = frame(false);
    const std::vector<uint32_t> prepared = frame(true);
    EXPECT_TRUE(Near(At(plain, 10, 10), kInverse)) << std::hex << At(plain, 10, 10);
    EXPECT_TRUE(Near(At(plain, 30, 10), kInverse)) << std::hex << At(plain, 30, 10);
    EXPECT_TRUE(Near(At(plain, 50, 10), kColour)) << std::hex << At(plain, 50, 10);
    EXPECT_EQ(At(plain, 50, 40), kBlack);
    EXPECT_EQ(prepared, plain);
}

// Below 10 ms nothing is prepared and the whole budget stays; the first wait that has room
// prepares and never returns less than nothing; after that, with no game shader left to
// prepare, every wait keeps its budget until a new device starts afresh.
TEST_F(GLPrepareTest, TheWaitPreparesOnceAndNeverSpendsMoreThanItHas) {
    EXPECT_EQ(GR_D3D_PrepareInWait(9999), 9999);
    EXPECT_EQ(GR_D3D_PrepareInWait(0), 0);
    EXPECT_EQ(GR_D3D_PrepareInWait(-5), 0);
    const int64_t left = GR_D3D_PrepareInWait(10000);
    EXPECT_GE(left, 0);
    EXPECT_LT(left, 10000);
    EXPECT_EQ(GR_D3D_PrepareInWait(500000), 500000);
    GR_D3D_ForgetPrepared();
    EXPECT_LT(GR_D3D_PrepareInWait(500000), 500000);
}

// A shader that a sprite's vertex cannot feed is passed over without the layout error a
// draw with it would report; a game's shader left after the first wait is prepared in a
// later wait that has room for it, never in one shorter than a preparation has taken.
TEST_F(GLPrepareTest, LaterWaitsPrepareTheGamesShadersOnlyWhenTheyHaveRoom) {
    EXPECT_LT(GR_D3D_PrepareInWait(500000), 500000);  // the pairs; no game shader yet
    LoadShaders({{NormalReadingEntry(), shadertest::InvertEntry()}});
    ASSERT_EQ(ShaderProgram_Count(), 2);
    EXPECT_FALSE(ShaderProgram_FitsBuiltinFormat(*ShaderProgram_Get(0), VERTEX_FORMAT_TEXTURED));
    EXPECT_TRUE(ShaderProgram_FitsBuiltinFormat(*ShaderProgram_Get(1), VERTEX_FORMAT_TEXTURED));
    EXPECT_EQ(GR_D3D_PrepareInWait(1), 1);  // shorter than any preparation
    Console_BeginCapture();
    const int64_t left = GR_D3D_PrepareInWait(500000);
    const std::string log = Console_EndCapture();
    EXPECT_LT(left, 500000) << "the invert pair was not prepared";
    EXPECT_GE(left, 0);
    EXPECT_EQ(log.find("Could not generate input layout"), std::string::npos) << log;
    EXPECT_EQ(GR_D3D_PrepareInWait(500000), 500000);  // nothing is left to prepare
}

}  // namespace

}  // namespace gl_prepare_test
