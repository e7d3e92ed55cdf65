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

// What a call writes to the log and whether it raised a script error.
struct Outcome {
    std::string log;
    bool raised = false;
    bool undefinedResult = false;
};

template <typename... A>
Outcome Outcome_Of(CompiledFunction fn, A&&... a) {
    Outcome o;
    Local out(7.0);
    Exception_Reset();
    Console_BeginCapture();
    try {
        compiled_detail::ArgPack<A...> pack(std::forward<A>(a)...);
        fn(nullptr, nullptr, &out.v, static_cast<int>(sizeof...(A)), pack.Pointers());
    } catch (const QBQVLException&) {
        o.raised = true;
    }
    o.log = Console_EndCapture();
    o.undefinedResult = IsUndefined(out.v);
    Exception_Reset();
    return o;
}

// A capitalised name called with fewer arguments than its function takes passes undefined
// for the rest, so it does exactly what the direct call does; its result is undefined.
TEST_F(GlitchTest, AWrapperWithFewerArgumentsDoesWhatTheDirectCallDoesAndGivesUndefined) {
    struct Case {
        Outcome wrapped, direct;
        const char* what;
    } cases[] = {
        {Outcome_Of(qvl_Script_VexGlitch_set_resolution, 320.0), Outcome_Of(qvl_Script_vexglitch_set_resolution, 320.0),
         "resolution without a height"},
        {Outcome_Of(qvl_Script_VexGlitch_config, 1.0, 2.0), Outcome_Of(qvl_Script_vexglitch_config, 1.0, 2.0),
         "config with 2 of its 15 values"},
        {Outcome_Of(qvl_Script_VexGlitch_set_time), Outcome_Of(qvl_Script_vexglitch_set_time), "time without a value"},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.wrapped.log, k.direct.log) << k.what;
        EXPECT_EQ(k.wrapped.raised, k.direct.raised) << k.what;
        EXPECT_TRUE(k.wrapped.undefinedResult) << k.what;
    }
    EXPECT_NE(cases[1].wrapped.log, "") << "the wrapper reached the library's setters";
}

// Under any other shader the intensity setter's check writes the one warning, naming the
// uniform; the wrapper adds nothing of its own.
TEST_F(GlitchTest, SettingTheIntensityUnderAnotherShaderWritesTheWarning) {
    const Outcome o = Outcome_Of(qvl_Script_VexGlitch_set_intensity, 0.5);
    EXPECT_EQ(o.log, "ERROR: attempting to set vexGlitch.intensity while the shader is not active!\n");
    EXPECT_FALSE(o.raised);
    EXPECT_TRUE(o.undefinedResult);
}

}  // namespace

}  // namespace glitch_test
