// Script assets lib_strings, lib_game, language_get_prefix and lib_shortcuts' size, with the
// library's array_find_index_by_value under them.
#include "game_test_support.h"
#include "run/command_line.h"

namespace lib_strings_test {

namespace {

using gametest::GameTest;

// Runs the string, command-line, language and size scripts against tables of inputs, mostly by
// calling the compiled functions directly. The last test goes through the global variables
// instead, the way a value holding a method is called. Some scripts read state from outside their
// arguments, so their tests first set the parsed command line or the Settings global.
TEST_F(GameTest, StringFillZero) {
    // Zeros are added until the text is at least as long as the width, so 2.5 gives three
    // characters for 7, and 123 is not cut to a width of 2. With left false they go behind: 5
    // becomes 500.
    const struct {
        double value, width;
        int left;  // -1: not passed
        const char* text;
    } kCases[] = {
        {5, 2, -1, "05"}, {5, 3, 0, "500"}, {123, 2, -1, "123"}, {7, 2.5, -1, "007"}, {5, 2, 1, "05"}};
    for (const auto& c : kCases) {
        Local out;
        // Leaving the argument out is a case of its own: it must pad on the left, as passing true
        // does.
        if (c.left < 0)
            Call(qvl_Script_string_fill_zero, out, c.value, c.width);
        else
            Call(qvl_Script_string_fill_zero, out, c.value, c.width, c.left == 1);
        EXPECT_EQ(Text(out.v), c.text) << c.value << " " << c.width;
    }
}

TEST_F(GameTest, StringFillZeroWithoutWidthFailsAtStepThree) {
    try {
        Local out;
        Call(qvl_Script_string_fill_zero, out, 5.0);
        FAIL() << "no error";
    } catch (const QBQVLException& e) {
        // Compares the whole trace, so both the script's name and the step number it reports must
        // stay as they are.
        EXPECT_EQ(TraceOf(e), (std::vector<std::string>{"qvl_Script_string_fill_zero (line 3)"}));
    }
}

// The search is case-sensitive and finds an empty text. The title script raises the first
// character and one after a single space; a letter behind a leading or doubled space stays small,
// and capitals further on are kept, so mIxEd becomes MIxEd.
TEST_F(GameTest, StringContainsAndTitle) {
    const struct {
        const char* text;
        const char* sub;
        bool found;
    } kContains[] = {{"hello", "", true}, {"", "a", false}, {"hello", "ll", true}, {"hello", "L", false}};
    for (const auto& c : kContains) {
        Local text(""), sub(""), out;
        Value_SetString(&text.v, c.text);
        Value_SetString(&sub.v, c.sub);
        Call(qvl_Script_string_contains, out, text, sub);
        EXPECT_EQ(Value_Kind(&out.v), VALUE_BOOL);
        EXPECT_EQ(Value_AsBool(&out.v), c.found) << c.text << " / " << c.sub;
    }
    const struct {
        const char* in;
        const char* out;
    } kTitle[] = {{"ab cd", "Ab Cd"}, {"a  b", "A  b"}, {" ab", " ab"}, {"mIxEd", "MIxEd"}, {"", ""}};
    for (const auto& c : kTitle) {
        Local text(""), out;
        Value_SetString(&text.v, c.in);
        Call(qvl_Script_string_title, out, text);
        EXPECT_EQ(Text(out.v), c.out) << c.in;
    }
}

TEST_F(GameTest, CommandLineParameters) {
    ParseCommandLine("game.exe -game data.win --gamepad");
    Local params, count;
    Call(qvl_Script_game_params, params);
    ASSERT_EQ(Value_Kind(&params.v), VALUE_ARRAY);
    // Fatal, because elements 0 and 3 are read next. The program's name counts as the first
    // parameter.
    ASSERT_EQ(params.v.arr->length, 4);
    EXPECT_EQ(Text(params.v.arr->elements[0]), "game.exe");
    EXPECT_EQ(Text(params.v.arr->elements[3]), "--gamepad");

    // A parameter's value is the token after it. The last token has none after it and gives
    // itself, a missing one gives 0, and the match is case-sensitive.
    const struct {
        const char* token;
        const char* value;  // as text; "0" for the number 0
        bool exists;
    } kCases[] = {{"-game", "data.win", true},
                  {"--gamepad", "--gamepad", true},
                  {"-x", "0", false},
                  {"--GAMEPAD", "0", false}};
    for (const auto& c : kCases) {
        Local token(""), value, exists;
        Value_SetString(&token.v, c.token);
        Call(qvl_Script_game_get_param_value, value, token);
        Call(qvl_Script_game_get_param_exists, exists, token);
        EXPECT_EQ(Text(value.v), c.value) << c.token;
        EXPECT_EQ(Value_Kind(&exists.v), VALUE_BOOL);
        EXPECT_EQ(Value_AsBool(&exists.v), c.exists) << c.token;
    }
    // The parsed command line outlives the test, so it is emptied for those that follow.
    ParseCommandLine("");
}

TEST_F(GameTest, ThrowErrorPrefixesItsMessage) {
    try {
        Local out;
        Call(qvl_Script_game_throw_error, out, "bad slot");
        FAIL() << "no error";
    } catch (const QBQVLException& e) {
        EXPECT_STREQ(e.what(), "Error: bad slot");
    }
}

TEST_F(GameTest, LanguagePrefixes) {
    // Numbers outside 0 to 3 fall back to ENG.
    const struct {
        double language;
        const char* prefix;
    } kCases[] = {{0, "ENG"}, {1, "ESP"}, {2, "FRA"}, {3, "JAP"}, {4, "ENG"}, {-1, "ENG"}};
    for (const auto& c : kCases) {
        Local out;
        Call(qvl_Script_language_get_prefix, out, c.language);
        EXPECT_EQ(Text(out.v), c.prefix) << c.language;
    }
    // Without an argument: Settings.GAME.language.
    Local settings, game, french(2.0);
    Object_CreatePlain(&settings.v);
    Object_CreatePlain(&game.v);
    Member_Set(game.v.obj, mv::language, french);
    Member_Set(settings.v.obj, mv::GAME, game);
    Global_Set(gv::Settings, settings);
    Local out;
    Call(qvl_Script_language_get_prefix, out);
    EXPECT_EQ(Text(out.v), "FRA");
}

// An array counts its elements, a struct its members, a text its characters, and a number the
// characters of its text: 100 gives 3. GAME and language serve here just as two different member
// names.
TEST_F(GameTest, SizeOfEveryKind) {
    Local array, text("abc"), number(100.0), boolean, undefined, out, member(1.0), strukt;
    MakeArray(array, {1, 2, 3});
    Object_CreatePlain(&strukt.v);
    Member_Set(strukt.v.obj, mv::GAME, member);
    Member_Set(strukt.v.obj, mv::language, member);
    Value_SetBool(&boolean.v, true);
    Value_SetUndefined(&undefined.v);
    const struct {
        // Points into the Locals above, which must outlive the table.
        const RValue* value;
        double size;
    } kCases[] = {{&array, 3}, {&strukt, 2}, {&text, 3}, {&number, 3}, {&boolean, 1}, {&undefined, -1}};
    for (const auto& c : kCases) {
        Call(qvl_Script_size, out, *c.value);
        EXPECT_EQ(out.Real(), c.size) << Value_Kind(c.value);
    }
}

TEST_F(GameTest, ScriptAssetsBindTheirFunctionsToGlobals) {
    Local method, out, text("x y");
    Global_Get(gv::string_title, method);
    RValue* arg = &text.v;
    // Calls the method held by the global with neither self nor other; the arguments go in as an
    // array of pointers, here of length one.
    Method_CallValue(nullptr, nullptr, &out.v, 1, &method.v, &arg);
    EXPECT_EQ(Text(out.v), "X Y");
    // For the other names it is enough that the global holds an object, the kind a bound method
    // has.
    for (const SlotRef* global : {&gv::size, &gv::trace, &gv::string_fill_zero, &gv::string_contains,
                                  &gv::game_params, &gv::game_get_param_value, &gv::game_get_param_exists,
                                  &gv::game_throw_error, &gv::language_get_prefix}) {
        Global_Get(*global, method);
        EXPECT_EQ(Value_Kind(&method.v), VALUE_OBJECT) << global->name;
    }
}

}  // namespace

}  // namespace lib_strings_test
