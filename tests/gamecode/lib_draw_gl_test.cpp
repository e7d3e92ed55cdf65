// The drawing library on the real GL device: regular polygons (and nothing for a side count
// of 0 or less), the surface blur with its temporary surface, and shader_set_ext's records.
#include <memory>

#include "game_gl_support.h"
#include "code/struct.h"
#include "graphics/surface.h"

namespace lib_draw_gl_test {

namespace {

class LibDrawGlTest : public gametest::GameGlTest {
protected:
    void SetUp() override {
        gametest::GameGlTest::SetUp();
    }
    // Settings := { VISUAL: { SHADERS: { bloom: on } } }, the one setting the blur reads.
    static void SetBloom(bool on) {
        Local settings, visual, shaders, value;
        Struct_Create(&settings.v);
        Struct_Create(&visual.v);
        Struct_Create(&shaders.v);
        Value_SetBool(&value.v, on);
        Object_SetVar(shaders.v.obj, Variable_FindSlotId("bloom"), ARRAY_NO_INDEX, &value.v);
        Object_SetVar(visual.v.obj, Variable_FindSlotId("SHADERS"), ARRAY_NO_INDEX, &shaders.v);
        Object_SetVar(settings.v.obj, Variable_FindSlotId("VISUAL"), ARRAY_NO_INDEX, &visual.v);
        Variable_SetGlobalValue(Variable_FindSlotId("Settings"), &settings.v);
    }
    static double Target() {
        Local out;
        CallBuiltin("surface_get_target", out);
        return out.Real();
    }
};

TEST_F(LibDrawGlTest, AFourSidedFigureIsASquareAndNoSidesDrawNothing) {
    Local out;
    CallBuiltin("draw_set_colour", out, 16777215.0);
    // Corners at 0, 90, 180 and 270 degrees, radius 20 about (100, 100): a diamond.
    Call(qvl_Script_draw_figure, out, 100.0, 100.0, 4.0, 20.0);
    std::vector<uint32_t> p = Read();
    Box box = Drawn(p);
    EXPECT_NEAR(box.x0, 80, 1);
    EXPECT_NEAR(box.x1, 120, 1);
    EXPECT_NEAR(box.y0, 80, 1);
    EXPECT_NEAR(box.y1, 120, 1);
    EXPECT_EQ(At(p, 100, 100), kBlack) << "an outline";
    // Turned by 45 degrees the corners sit on the diagonals: a square about 28 pixels wide.
    Clear();
    Call(qvl_Script_draw_figure, out, 100.0, 100.0, 4.0, 20.0, 45.0);
    box = Drawn(Read());
    EXPECT_NEAR(box.Width(), 30, 2);
    for (double sides : {0.0, -3.0}) {
        Clear();
        Call(qvl_Script_draw_figure, out, 100.0, 100.0, sides, 20.0);
        EXPECT_TRUE(Drawn(Read()).Empty()) << sides;
    }
    Clear();
    Local text("four");
    Call(qvl_Script_draw_figure, out, 100.0, 100.0, text, 20.0);
    EXPECT_TRUE(Drawn(Read()).Empty()) << "a side count that is not a number";
}

TEST_F(LibDrawGlTest, SurfaceBlurRestoresTheTargetAndLeavesNoSurfaceBehind) {
    SetBloom(true);
    Local surface, out;
    CallBuiltin("surface_create", surface, 32.0, 32.0);
    const int32_t before = GR_Surface_Count();
    const double target = Target();
    Call(qvl_Script_draw_surface_blur, out, surface, 32.0, 32.0, 0.5);
    EXPECT_EQ(GR_Surface_Count(), before) << "the temporary surface is freed";
    EXPECT_EQ(Target(), target);
    Local shader;
    CallBuiltin("shader_current", shader);
    EXPECT_EQ(shader.Real(), -1);
    Local alpha;
    CallBuiltin("draw_get_alpha", alpha);
    EXPECT_EQ(alpha.Real(), 1);
    // A surface that does not exist: nothing is made, nothing raised.
    CallBuiltin("surface_free", out, surface);
    const int32_t after_free = GR_Surface_Count();
    Call(qvl_Script_draw_surface_blur, out, surface);
    EXPECT_EQ(GR_Surface_Count(), after_free) << "no temporary surface leaks";
    EXPECT_EQ(Target(), target);
    // Bloom off: nothing at all.
    SetBloom(false);
    CallBuiltin("surface_create", surface, 32.0, 32.0);
    const int32_t off = GR_Surface_Count();
    Call(qvl_Script_draw_surface_blur, out, surface);
    EXPECT_EQ(GR_Surface_Count(), off);
}

TEST_F(LibDrawGlTest, ShaderSetExtSelectsTheShaderAndSetsEachGroupsMembers) {
    // The one-colour shader through a record: the white sprite comes out green.
    Local record, floats, colour, out, key;
    Struct_Create(&record.v);
    Struct_Create(&floats.v);
    MakeArray(colour, {0, 1, 0});
    key = Local("u_newColour");
    CallBuiltin("variable_struct_set", out, floats, key, colour);
    key = Local("f_newColour_alpha");
    CallBuiltin("variable_struct_set", out, floats, key, 1.0);
    key = Local("u_float");
    CallBuiltin("variable_struct_set", out, record, key, floats);
    Call(qvl_Script_shader_set_ext, out, 11.0, record);
    Local shader;
    CallBuiltin("shader_current", shader);
    EXPECT_EQ(shader.Real(), 11) << "the shader stays selected";
    CallBuiltin("draw_sprite_ext", out, 30.0, 0.0, 40.0, 40.0, 1.0, 1.0, 0.0, 16777215.0, 1.0);
    CallBuiltin("shader_reset", out);
    EXPECT_EQ(At(Read(), 45, 45), 0xFF00FF00u);
    // An empty record selects the shader and sets nothing.
    Local empty;
    Struct_Create(&empty.v);
    Call(qvl_Script_shader_set_ext, out, 16.0, empty);
    CallBuiltin("shader_current", shader);
    EXPECT_EQ(shader.Real(), 16);
    CallBuiltin("shader_reset", out);
}

}  // namespace

}  // namespace lib_draw_gl_test
