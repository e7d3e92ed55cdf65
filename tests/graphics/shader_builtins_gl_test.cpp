// The shader built-ins on the real GL device: selection and its errors, uniforms set from
// values, arrays and binary buffers (with the buffer range checked in 64 bits) reaching the
// pixels, and texture arguments resolved for stages and texel sizes.
#include <cstring>

#include "buffer/buffer.h"
#include "buffer/buffer_table.h"
#include "code/array.h"
#include "function/function_shader.h"
#include "function/function_surface.h"
#include "graphics/builtin_call.h"
#include "graphics/surface.h"
#include "graphics_api/device_texture.h"
#include "graphics_api/gl_fixture.h"
#include "graphics_api/shader_test_support.h"
#include "graphics_api/vertex_format.h"
#include "sprite/texture_table.h"

namespace shader_builtins_gl_test {

using builtintest::Call;
using builtintest::Error;
using builtintest::Real;

namespace {

// Calls shader, buffer and texture built-ins by their script names and checks the results in drawn
// pixels or in the device's texture stages. The fixture loads one inverting shader as index 0 for
// each test, and Tint() selects it and returns the handle that the uniform setters take. A uniform
// affects the rectangles drawn after it is set, so the order is select, set, draw, then read back.
// Bad handles, ranges and argument types are checked through the text of the script error.
class ShaderBuiltinsGLTest : public GLDeviceTest {
protected:
    void SetUp() override {
        GLDeviceTest::SetUp();
        int32_t unused = -1;
        // Registered functions can still be there from an earlier test, so registration runs just
        // when a lookup by name fails.
        if (!Function_Find("shader_set_uniform_f_buffer", &unused)) Shader_Register();
        if (!Function_Find("surface_create", &unused)) {
            Surface_Register();
            Surface_RegisterScreenSave();
        }
        image_ = shadertest::Image({{shadertest::InvertEntry()}});
        std::string error;
        ASSERT_TRUE(shadertest::Load(image_, &error)) << error;
    }
    void TearDown() override {
        // The shader is deselected before the table is freed, and surfaces go while the GL device
        // still exists.
        Shader_SetCurrent(-1);
        Shader_FreeAll();
        GR_Surface_Reset();
        GLDeviceTest::TearDown();
    }
    // The tint uniform's handle after selecting the invert shader.
    static double Tint() {
        Call("shader_set", {0.0});
        return Real("shader_get_uniform", {0.0, "tint"});
    }
    ChunkImage image_;
};

TEST_F(ShaderBuiltinsGLTest, SelectionFollowsSetAndReset) {
    EXPECT_EQ(Real("shader_current"), -1.0);
    Call("shader_set", {0.0});
    EXPECT_EQ(Real("shader_current"), 0.0);
    EXPECT_NE(Shader_Applied(), nullptr);
    Call("shader_reset", {});
    EXPECT_EQ(Real("shader_current"), -1.0);
    EXPECT_EQ(Shader_Applied(), nullptr);
    RValue name = Call("shader_get_name", {0.0});
    ASSERT_EQ(Value_Kind(&name), VALUE_STRING);
    EXPECT_STREQ(name.str->text, "sh_invert");
    Value_Destroy(&name);
    EXPECT_EQ(Error("shader_set", {3.0}), "Illegal shader handle");
    EXPECT_EQ(Error("shader_get_name", {3.0}), "Illegal shader index 3");
    EXPECT_EQ(Error("shader_get_uniform", {-2.0, "tint"}), "Illegal shader handle");
    // An unknown uniform name gives -1 without an error; an illegal shader handle raises one.
    EXPECT_EQ(Real("shader_get_uniform", {0.0, "missing"}), -1.0);
    EXPECT_EQ(Real("shader_is_compiled", {0.0}), 1.0);
}

TEST_F(ShaderBuiltinsGLTest, ABufferRangeEndingAtTheBufferEndSetsTheUniform) {
    // Sixteen bytes hold exactly four floats, so offset 0 with count 4 ends on the last byte.
    const int32_t b = Buffer_Create(16, BUFFER_FIXED, 1);
    const float tint[4] = {1.0f, 0.5f, 1.0f, 1.0f};
    std::memcpy(Buffer_Get(b)->data, tint, 16);
    // The background is drawn before Tint() selects the shader, so it stays black instead of being
    // inverted.
    Rect(0, 0, 64, 48, 0xFF000000u);
    const double handle = Tint();
    Call("shader_set_uniform_f_buffer", {handle, double(b), 0.0, 4.0});
    Rect(8, 8, 40, 40, 0xFF3080C0u);
    // The colour is red C0, green 80, blue 30. Inverting gives 3F, 7F, CF, and the 0.5 tint halves
    // green to 3F; the tolerance of 2 absorbs rounding.
    EXPECT_TRUE(Near(At(Read(), 20, 20), 0xFFCF3F3Fu, 2)) << std::hex << At(Read(), 20, 20);

    // In the first row 4 + 4 x 4 = 20 passes the 16 bytes. The third count times 4 is 4294967300,
    // which is 4 in 32 bits; the fourth is 2^62, whose product is 2^64 and would wrap to 0 even in
    // 64 bits.
    const struct {
        double offset, count;
        const char* message;
    } refused[] = {
        {4.0, 4.0, "Illegal Buffer Count 4. Trying to read outside of the buffer."},
        {0.0, 0.0, "Illegal Buffer Count 0. Trying to read outside of the buffer."},
        // count x 4 passes 32 bits: it must not wrap to a small, in-range size.
        {0.0, 1073741825.0, "Illegal Buffer Count 1073741825. Trying to read outside of the buffer."},
        {0.0, 4611686018427387904.0,
         "Illegal Buffer Count 4611686018427387904. Trying to read outside of the buffer."},
        {-1.0, 1.0, "Illegal Buffer Offset -1"},
    };
    for (const auto& r : refused)
        EXPECT_EQ(Error("shader_set_uniform_f_buffer", {handle, double(b), r.offset, r.count}), r.message);
    EXPECT_EQ(Error("shader_set_uniform_f_buffer", {handle, 999.0, 0.0, 1.0}), "Illegal Buffer Index 999");
    Buffer_Free(b);
}

TEST_F(ShaderBuiltinsGLTest, ValuesAndArraysReachTheUniform) {
    Rect(0, 0, 64, 48, 0xFF000000u);
    const double handle = Tint();
    Call("shader_set_uniform_f", {handle, 0.0, 0.0, 0.0, 1.0});
    Rect(8, 8, 20, 40, 0xFFFFFFFFu);  // inverted white times a black tint: black
    RValue args[2]{};
    Value_SetReal(&args[0], handle);
    // The array belongs to args[1], which is why that value is destroyed at the end of the test.
    RefDynamicArrayOfRValue* values = Array_CreateInValue(&args[1]);
    ASSERT_TRUE(Array_Grow(values, 4));
    for (int i = 0; i < 4; ++i) Value_SetReal(Array_GetElementPtr(values, i), 1.0);
    int32_t id = -1;
    ASSERT_TRUE(Function_Find("shader_set_uniform_f_array", &id));
    BuiltinHandler handler = nullptr;
    Function_GetInfo(id, nullptr, &handler, nullptr);
    RValue result{};
    handler(&result, nullptr, nullptr, 2, args);
    // A tint of four ones leaves the plain inverse, so green stays 7F here. The first rectangle
    // keeps the black tint it was drawn with.
    Rect(30, 8, 40, 40, 0xFF3080C0u);
    const auto p = Read();
    EXPECT_TRUE(Near(At(p, 10, 20), 0xFF000000u)) << std::hex << At(p, 10, 20);
    EXPECT_TRUE(Near(At(p, 35, 20), 0xFFCF7F3Fu, 2)) << std::hex << At(p, 35, 20);
    EXPECT_EQ(Error("shader_set_uniform_f_array", {handle, 1.0}), "Illegal argument type");
    Value_Destroy(&args[1]);
}

TEST_F(ShaderBuiltinsGLTest, TextureArgumentsNameTexturesOrNothing) {
    EXPECT_EQ(Real("texture_get_texel_width", {-1.0}), 1.0);
    EXPECT_EQ(Real("texture_get_texel_height", {1e9}), 1.0);  // no texture: never a reference
    const double s = Real("surface_create", {8.0, 4.0});
    // The texture comes back as a pointer value, so it is handed on unchanged in an RValue to
    // handlers looked up by name.
    RValue texture = Call("surface_get_texture", {s});
    ASSERT_EQ(Value_Kind(&texture), VALUE_PTR);
    int32_t id = -1;
    ASSERT_TRUE(Function_Find("texture_get_texel_width", &id));
    BuiltinHandler handler = nullptr;
    Function_GetInfo(id, nullptr, &handler, nullptr);
    RValue result{};
    handler(&result, nullptr, nullptr, 1, &texture);
    // One texel of a surface 8 wide is 1/8 of its width.
    EXPECT_EQ(result.real, 0.125);
    ASSERT_TRUE(Function_Find("texture_set_stage", &id));
    Function_GetInfo(id, nullptr, &handler, nullptr);
    RValue args[2]{};
    Value_SetReal(&args[0], 1.0);
    args[1] = texture;
    handler(&result, nullptr, nullptr, 2, args);
    EXPECT_EQ(GR_D3D_GetStageTexture(1),
              Texture_GetDeviceTexture(GR_Surface_Get_Texture(static_cast<int32_t>(s))));
    // A texture argument of -1 empties the stage.
    Call("texture_set_stage", {1.0, -1.0});
    EXPECT_EQ(GR_D3D_GetStageTexture(1), nullptr);
}

}  // namespace

}  // namespace shader_builtins_gl_test
