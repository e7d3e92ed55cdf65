// The font of a text role (font_get of _FONTS) and the guarded text draw (draw_text_fixed of
// _OTHER_FUNCTIONS): the role table for both scripts, the language deciding when the caller
// does not, and a text draw whose error is logged and puts the drawing instance to sleep
// instead of stopping the game.
#include "game_room_support.h"

namespace fonts_text_test {

namespace {

using gametest::GameRoomTest;

class FontsTextTest : public GameRoomTest {
protected:
    // Settings := a record whose GAME.language is language.
    static void SetLanguage(double language) {
        Local settings;
        const std::string json = "{\"GAME\": {\"language\": " + std::to_string(language) + "}}";
        Local text;
        Value_SetString(&text.v, json.c_str());
        CallBuiltin("json_parse", settings, text);
        SetGlobal("Settings", settings);
    }
};

TEST_F(FontsTextTest, EachRoleHasAFontForJapaneseAndOneForTheOthers) {
    SetLanguage(0);
    Local out, yes, no, integer, text;
    SetBool(yes, true);
    SetBool(no, false);
    Value_SetInt64(&integer.v, 1);
    Value_SetString(&text.v, "1");
    const struct {
        double role;
        double japanese, other;
    } kRoles[] = {{1, 3, 4}, {2, 2, 5}, {3, 2, 0}, {4, 2, 8}, {0, 2, 1}, {7, 2, 1}, {1.5, 2, 1}};
    for (const auto& r : kRoles) {
        Call(qvl_Script_font_get, out, r.role, yes);
        EXPECT_EQ(out.Real(), r.japanese) << r.role;
        Call(qvl_Script_font_get, out, r.role, no);
        EXPECT_EQ(out.Real(), r.other) << r.role;
    }
    // A role stored as an integer is the same number; a text matches no role.
    Call(qvl_Script_font_get, out, integer, no);
    EXPECT_EQ(out.Real(), 4);
    Call(qvl_Script_font_get, out, text, no);
    EXPECT_EQ(out.Real(), 1);
}

TEST_F(FontsTextTest, WithoutTheFlagTheLanguageDecides) {
    const struct {
        double language;
        double ordinary, title;  // font_get() and font_get(1)
    } kLanguages[] = {{0, 1, 4}, {1, 1, 4}, {2, 1, 4}, {3, 2, 3}, {9, 1, 4}};
    Local out, undefined;
    Value_SetUndefined(&undefined.v);
    for (const auto& l : kLanguages) {
        SetLanguage(l.language);
        Call(qvl_Script_font_get, out);
        EXPECT_EQ(out.Real(), l.ordinary) << l.language;
        Call(qvl_Script_font_get, out, 1.0, undefined);
        EXPECT_EQ(out.Real(), l.title) << l.language;
    }
    // An explicit flag wins over the language.
    SetLanguage(0);
    Local yes;
    SetBool(yes, true);
    Call(qvl_Script_font_get, out, 0.0, yes);
    EXPECT_EQ(out.Real(), 2);
}

TEST_F(FontsTextTest, AFailedTextDrawIsLoggedAndTheDrawerDeactivated) {
    (void)LogLines();
    Local out;
    // A good text draws (nothing to see without a device) and changes nothing.
    AsCaller(qvl_Script_draw_text_fixed, out, 192.0, 108.0, "Now Loading...");
    EXPECT_EQ(Count(kCallerObject), 1);
    EXPECT_TRUE(LogLines().empty());
    // A position that is no number: the draw's error does not leave the function.
    EXPECT_NO_THROW(AsCaller(qvl_Script_draw_text_fixed, out, "left", 108.0, "Now Loading..."));
    EXPECT_TRUE(IsUndefined(out.v));
    EXPECT_EQ(Count(kCallerObject), 0) << "the drawing instance is deactivated";
    // One error line: the message (ending in a line feed), then the error as JSON.
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(" [!] "), std::string::npos) << lines[0];
    AsCaller(qvl_Script_draw_text_fixed, out, "left", 108.0, "Now Loading...");
    const std::string text = Console_EndCapture();
    Console_BeginCapture();
    const size_t message = text.find("TRYING TO DRAW A TEXT THAT DOESN'T EXIST: \n");
    ASSERT_NE(message, std::string::npos) << text;
    // The built-in's own error: an unscaled text is drawn the plain way.
    EXPECT_NE(text.find("draw_text argument 1 incorrect type", message), std::string::npos) << text;
}

}  // namespace

}  // namespace fonts_text_test
