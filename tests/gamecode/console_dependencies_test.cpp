// The developer console's blank filler: padded right up to a length (never cut), or an indent
// of exactly that many blanks; the game start binds it.
#include "game_test_support.h"

namespace console_dependencies_test {

namespace {

using gametest::GameTest;

class ConsoleDependenciesTest : public GameTest {};

TEST_F(ConsoleDependenciesTest, PadFillsToTheLengthOnTheRightOrIndentsByIt) {
    gametest::ExpectBound({{"__ezConsole_dep_string_pad", qvl_Script___ezConsole_dep_string_pad}});
    const struct {
        const char* text;
        double length;
        int right;  // 1 true, 0 false, -1 left undefined
        const char* padded;
    } kCases[] = {
        {"Room name:", 12, -1, "Room name:  "},
        {"Bloom:", 12, 1, "Bloom:      "},
        {"exactly12chr", 12, -1, "exactly12chr"},
        {"longer than twelve", 12, -1, "longer than twelve"},
        {"ab", -3, -1, "ab"},
        {"ab", 3, 0, "   ab"},
        {"longer", 2, 0, "  longer"},
    };
    for (const auto& c : kCases) {
        Local out, text, right, undefined;
        Value_SetString(&text.v, c.text);
        Value_SetBool(&right.v, c.right == 1);
        if (c.right < 0)
            Call(qvl_Script___ezConsole_dep_string_pad, out, text, c.length, undefined);
        else
            Call(qvl_Script___ezConsole_dep_string_pad, out, text, c.length, right);
        EXPECT_EQ(Text(out.v), c.padded) << c.text << " " << c.length;
    }
    Local out;
    Call(qvl_Script___ezConsole_dep_string_pad, out, 7.0, 3.0);
    EXPECT_EQ(Text(out.v), "7  ") << "a number is padded as its text";
}

}  // namespace

}  // namespace console_dependencies_test
