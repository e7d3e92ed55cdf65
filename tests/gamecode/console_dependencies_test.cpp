// The developer console's own library: the blank filler (padded right up to a length, never
// cut, or an indent of exactly that many blanks), the hex colour reader, the value printer and
// the file readers; the game start binds them.
#include <cstdio>

#include "code/struct.h"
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

TEST_F(ConsoleDependenciesTest, HexColoursPutRedInTheLowByteAndABadDigitSetsEveryBit) {
    gametest::ExpectBound({{"__ezConsole_dep_hex_to_dec", qvl_Script___ezConsole_dep_hex_to_dec},
                           {"__ezConsole_dep_value_to_string", qvl_Script___ezConsole_dep_value_to_string}});
    const struct {
        const char* hex;
        double colour;
    } kCases[] = {{"#FF8000", 33023},  {"#ff8000", 33023}, {"#0000FF", 16711680}, {"#FFF", 4095},
                  {"#", 0},            {"#GG0000", -1},    {"x102030", 0x302010}};
    // Asked again, and again after a run of other colours has pushed them out of the ones
    // the converter keeps: the same numbers each time.
    for (int pass = 0; pass < 3; ++pass) {
        for (const auto& c : kCases) {
            Local out, hex;
            Value_SetString(&hex.v, c.hex);
            Call(qvl_Script___ezConsole_dep_hex_to_dec, out, hex);
            EXPECT_EQ(out.Real(), c.colour) << c.hex << ", pass " << pass;
        }
        for (int blue = 0; pass == 1 && blue < 16; ++blue) {
            Local out, hex;
            char text[8];
            std::snprintf(text, sizeof text, "#0000%02X", blue);
            Value_SetString(&hex.v, text);
            Call(qvl_Script___ezConsole_dep_hex_to_dec, out, hex);
            EXPECT_EQ(out.Real(), blue * 65536.0) << text;
        }
    }
}

TEST_F(ConsoleDependenciesTest, ValuesPrintWithTheirKindsAndNestedListsAreIndented) {
    Local out, list, text, yes, structure, method, one(1.0);
    MakeArray(list, {5, 7});
    Call(qvl_Script___ezConsole_dep_value_to_string, out, list);
    const std::string indent(30, ' ');
    EXPECT_EQ(Text(out.v), "Array[2]\n" + indent + "- [0] 5\n" + indent + "- [1] 7");
    Value_SetString(&text.v, "abc");
    Call(qvl_Script___ezConsole_dep_value_to_string, out, text);
    EXPECT_EQ(Text(out.v), "\"abc\"");
    Value_SetBool(&yes.v, true);
    Call(qvl_Script___ezConsole_dep_value_to_string, out, yes);
    EXPECT_EQ(Text(out.v), "true");
    Struct_Create(&structure.v);
    Object_SetVar(structure.v.obj, Variable_FindSlotId("x"), ARRAY_NO_INDEX, &one.v);
    Call(qvl_Script___ezConsole_dep_value_to_string, out, structure);
    EXPECT_EQ(Text(out.v), "Struct[1]\n" + std::string(".x") + std::string(30, ' ') + "1");
    // A kind the printer has no form for shows its kind, also inside a list.
    MakeMethod(&method.v, qvl_Script___ezConsole_dep_hex_to_dec, nullptr);
    Call(qvl_Script___ezConsole_dep_value_to_string, out, method);
    EXPECT_EQ(Text(out.v), "<method>");
}

TEST_F(ConsoleDependenciesTest, AFileThatDidNotOpenReadsEmptyAndIsNoJson) {
    Local out;
    Call(qvl_Script___EzConsole_dep_file_text_read_whole, out, -1.0);
    EXPECT_EQ(Text(out.v), "");
    try {
        ScriptTryScope scope;
        Call(qvl_Script___ezConsole_dep_file_to_json, out, -1.0);
        ADD_FAILURE() << "the empty text parsed";
    } catch (QBQVLException& e) {
        Local message;
        Object_GetVar(e.value().obj, Variable_FindSlotId("message"), ARRAY_NO_INDEX, &message.v);
        EXPECT_EQ(Text(message.v), "JSON parse error");
    }
}

}  // namespace

}  // namespace console_dependencies_test
