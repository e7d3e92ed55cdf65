// The display, window, shader-query, sprite-size and language built-ins, through the
// built-in table; and the host's reading of locale names and kernel releases.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../code/internal_call_support.h"
#include "code/value.h"
#include "function/function_display.h"
#include "function/function_graphics.h"
#include "function/function_os.h"
#include "function/function_shader_query.h"
#include "function/function_sprite_size.h"
#include "host/os_info.h"
#include "run/frame_loop.h"
#include "run/window_proc.h"
#include "sprite/sprite.h"

namespace display_os_functions_test {

namespace {

using inttest::Args;
using inttest::ErrorOf;

// The fixture registers the four groups of built-ins under test. The size override, window state,
// shader callbacks, sprite table and the two display globals are shared by the tests, so TearDown
// returns them to a known state.
class DisplayOsFunctionsTest : public inttest::InternalFunctionTest {
protected:
    void SetUp() override {
        inttest::InternalFunctionTest::SetUp();
        Graphics_Register();
        OsFunctions_Register();
        ShaderQueryFunctions_Register();
        SpriteSizeFunctions_Register();
    }
    void TearDown() override {
        Display_SetSizeOverride(0, 0);
        Display_ResetRequests();
        Window_ResetState();
        ShaderQuery_Install({});
        Sprite_ResetTable();
        g_DisplayResetCountdown = 0;
        g_VSyncEnabled = true;
        inttest::InternalFunctionTest::TearDown();
    }
    static double Number(const char* name, Args& args) {
        LocalValue out;
        inttest::Call(name, &out.value, nullptr, nullptr, args);
        // The result goes through Value_AsReal instead of a direct read of the number field, so
        // these tests check the value and not the kind in which it is returned.
        return Value_AsReal(&out.value);
    }
    // A built-in whose result stays undefined.
    static void Run(const char* name, Args& args) {
        LocalValue out;
        inttest::Call(name, &out.value, nullptr, nullptr, args);
    }
    static double Number(const char* name) {
        Args none;
        return Number(name, none);
    }
};

TEST(HostOsInfo, LanguageOfLocale) {
    const struct {
        const char* locale;
        const char* code;
    } kCases[] = {{"fr_FR.UTF-8", "fr"}, {"de", "de"},
                  {"ja_JP", "ja"},       {"sr@latin", "sr"},
                  {"C", "en"},           {"POSIX", "en"},
                  {"C.UTF-8", "en"},     {"", "en"},
                  {nullptr, "en"},       {"abcdefghijklmnopqrstuvwxyz_XX", "abcdefghijklmno"}};
    for (const auto& c : kCases)
        EXPECT_EQ(HostOs_LanguageOfLocale(c.locale), c.code) << (c.locale ? c.locale : "null");
}

TEST(HostOsInfo, VersionOfRelease) {
    // The major number is multiplied by 65536 and the minor added, so 6.1 gives 393217; what
    // follows the minor is ignored. A major of 70000 does not fit in 16 bits, and a missing minor
    // or a minus sign also gives -1.
    EXPECT_EQ(HostOs_VersionOfRelease("6.1.0-18-amd64"), 6 * 65536 + 1);
    EXPECT_EQ(HostOs_VersionOfRelease("10.0"), 655360);
    for (const char* bad : {"", "six", "6", "6.", "70000.1", "-1.2"})
        EXPECT_EQ(HostOs_VersionOfRelease(bad), -1) << bad;
    EXPECT_EQ(HostOs_VersionOfRelease(nullptr), -1);
    EXPECT_GT(HostOs_Version(), 0);  // this machine's kernel answers
}

TEST_F(DisplayOsFunctionsTest, DisplaySizeAndResets) {
    // The override supplies the size, so the expected numbers do not depend on a real screen.
    Display_SetSizeOverride(2560, 1440);
    EXPECT_EQ(Number("display_get_width"), 2560);
    EXPECT_EQ(Number("display_get_height"), 1440);
    Args reset;
    // The second argument is the vertical sync switch: false clears g_VSyncEnabled, and the reset
    // itself arms a countdown of 1.
    reset.Real(0).Bool(false);
    Run("display_reset", reset);
    EXPECT_FALSE(g_VSyncEnabled);
    EXPECT_EQ(g_DisplayResetCountdown, 1);
    Args colour;
    colour.Real(0x12345678);  // the alpha byte is always full
    Run("window_set_colour", colour);
    EXPECT_EQ(Window_GetClearColour(), 0xFF345678u);
    EXPECT_EQ(Number("window_get_colour"), 0x345678);  // read back without the alpha byte
    // Full screen: a change arms the 10-frame countdown, a repeat does nothing.
    g_DisplayResetCountdown = 0;
    Args on;
    on.Bool(true);
    Run("window_set_fullscreen", on);
    EXPECT_EQ(g_DisplayResetCountdown, 10);
    EXPECT_EQ(Number("window_get_fullscreen"), 1);
    g_DisplayResetCountdown = 0;
    Run("window_set_fullscreen", on);
    EXPECT_EQ(g_DisplayResetCountdown, 0);
}

TEST_F(DisplayOsFunctionsTest, ShaderQueries) {
    EXPECT_EQ(Number("shaders_are_supported"), 1);
    // The first callback gives the number of shaders, the second tells whether one is compiled.
    // With three shaders the valid indexes are 0 to 2, so -1 and 3 lie just outside and raise the
    // error, while shader 1 is valid but answers 0.
    ShaderQuery_Install({[] { return 3; }, [](int32_t i) { return i != 1; }});
    for (int i = 0; i < 3; ++i) {
        Args a;
        a.Real(i);
        EXPECT_EQ(Number("shader_is_compiled", a), i == 1 ? 0 : 1) << i;
    }
    for (double outside : {-1.0, 3.0}) {
        Args a;
        a.Real(outside);
        EXPECT_EQ(ErrorOf([&] { Number("shader_is_compiled", a); }), "Illegal shader handle") << outside;
    }
    ShaderQuery_Install({});  // no shader table: every index is outside
    Args zero;
    zero.Real(0);
    EXPECT_EQ(ErrorOf([&] { Number("shader_is_compiled", zero); }), "Illegal shader handle");
}

TEST_F(DisplayOsFunctionsTest, SpriteSizes) {
    Sprite_ResetTable();
    // The table is emptied first, so the new sprite is the only one and index + 1 is surely
    // missing.
    const int32_t index = Sprite_AddEmpty();
    Sprite_Get(index)->width = 64;
    Sprite_Get(index)->height = 48;
    Args a;
    a.Real(index);
    EXPECT_EQ(Number("sprite_get_width", a), 64);
    EXPECT_EQ(Number("sprite_get_height", a), 48);
    // A missing sprite gives -1 without an error, unlike a shader index outside the table. A
    // deleted sprite's index answers the same way.
    for (double missing : {-1.0, static_cast<double>(index + 1)}) {
        Args m;
        m.Real(missing);
        EXPECT_EQ(Number("sprite_get_width", m), -1);
        EXPECT_EQ(Number("sprite_get_height", m), -1);
    }
    Sprite_Delete(index);
    EXPECT_EQ(Number("sprite_get_width", a), -1);
}

TEST_F(DisplayOsFunctionsTest, LanguageFollowsTheLocaleVariables) {
    ::setenv("LC_ALL", "", 1);
    ::setenv("LC_MESSAGES", "es_ES.UTF-8", 1);
    ::setenv("LANG", "fr_FR.UTF-8", 1);
    // With LC_ALL empty, LC_MESSAGES decides before LANG, so the answer is es and not fr. Once
    // LC_ALL has a value it outranks both, and the second call must show ja, so the variables are
    // read again and not remembered from the first call.
    LocalValue out;
    Args none;
    inttest::Call("os_get_language", &out.value, nullptr, nullptr, none);
    ASSERT_EQ(Value_Kind(&out.value), VALUE_STRING);
    EXPECT_STREQ(out.value.str->text, "es");  // an empty LC_ALL does not count
    ::setenv("LC_ALL", "ja_JP", 1);
    inttest::Call("os_get_language", &out.value, nullptr, nullptr, none);
    EXPECT_STREQ(out.value.str->text, "ja");
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    ::unsetenv("LANG");
}

}  // namespace

}  // namespace display_os_functions_test
