// The glitch library where the glitch shader cannot be used (no graphics device here, so it
// is not compiled): activation reports the failure once per run and answers false, nothing
// is made, and the setters still raise no script error.
#include <string>

#include "code/console.h"
#include "game_test_support.h"

namespace glitch_test {

namespace {

using gametest::GameTest;

class GlitchTest : public GameTest {};

int Occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_F(GlitchTest, AnUncompiledShaderIsReportedOnceAndLeavesThePassOut) {
    Local out, compiled;
    CallBuiltin("shader_is_compiled", compiled, 21.0);
    ASSERT_FALSE(compiled.Truthy());
    Console_BeginCapture();
    for (int frame = 0; frame < 3; ++frame) {
        Call(qvl_Script_vexglitch_activate, out, 384.0, 216.0);
        EXPECT_FALSE(out.Truthy()) << frame;
    }
    Call(qvl_Script_vexglitch_config_preset, out, 0.0);
    const std::string text = Console_EndCapture();
    EXPECT_EQ(Occurrences(text, "vexGlitch failed to compile, the effect will not be visible.\n"), 1) << text;
    EXPECT_EQ(Occurrences(text, " while the shader is not active!\n"), 15) << "the preset's setters still check";

    Local table, sprite, current;
    Variable_GetGlobalValue(Variable_FindSlotId("vexGlitchUniform"), &table.v);
    Variable_GetGlobalValue(Variable_FindSlotId("vexGlitchNoiseSprite"), &sprite.v);
    EXPECT_TRUE(IsUndefined(table.v));
    EXPECT_TRUE(IsUndefined(sprite.v));
    CallBuiltin("shader_current", current);
    EXPECT_EQ(current.Real(), -1) << "the glitch shader was not made current";
}

TEST_F(GlitchTest, TheLibraryAndItsWrappersAreBoundAtGameStart) {
    for (const char* name : {"vexglitch_init", "vexglitch_activate", "vexglitch_config_preset", "vexglitch_config",
                             "vexglitch_set_line_drift", "vexglitch_set_resolution", "VexGlitch_init",
                             "VexGlitch_config", "VexGlitch_set_resolution", "assert_vexglitch_activated"}) {
        Local v;
        Variable_GetGlobalValue(Variable_FindSlotId(name), &v.v);
        EXPECT_EQ(Value_Kind(&v.v), VALUE_OBJECT) << name;
    }
}

}  // namespace

}  // namespace glitch_test
