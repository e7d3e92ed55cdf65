// The dialogue markup on the real GL device: the drawer's picture is compared pixel for pixel
// with the glyphs it should have drawn, each put down by hand (shadow one pixel below in dark
// blue, then the character in its colour at x + the width of what stands before it on its
// line). Word wrap and line widths are checked as texts and numbers in the same font.
#include <string>
#include <vector>

#include "game_gl_support.h"
#include "game_room_support.h"

namespace text_markup_gl_test {

namespace {

constexpr double kWhite = 16777215, kShadow = 1967879;
constexpr double kGold = 46076, kGreen = 4899723, kCoral = 5275647, kRose = 6306815;
const std::string kKeyMark = "\xEC\x8D\x90";  // U+C350

// One character as the drawer should put it: at x + string_width(before), line `line`, in
// colour, moved by off; a key mark draws the small glyph of `action` instead.
struct Glyph {
    std::string before, ch;
    double colour = kWhite;
    double off = 0;
    int line = 0;
    double action = -1;
};

// Scripts run as the room's caller instance (a text draw that fails puts its instance to
// sleep).
class TextMarkupGlTest : public gametest::GameGlTestOn<gametest::GameRoomTest> {
protected:
    static constexpr double kX = 40, kY = 60;
    double x_ = kX;  // where the drawer is asked to start

    void SetUp() override {
        GameGlTestOn::SetUp();
        if (HasFatalFailure()) return;
        Local font, name;
        Value_SetString(&name.v, "fnt_text");
        CallBuiltin("asset_get_index", font, name);
        CallBuiltin("draw_set_font", font, font);
        Align(0);
    }
    template <typename... A>
    void Run(CompiledFunction fn, Local& out, A&&... a) {
        AsCaller(fn, out, std::forward<A>(a)...);
    }
    static void Align(double halign) {
        Local out;
        CallBuiltin("draw_set_halign", out, halign);
    }
    static Local& Str(Local& v, const std::string& s) {
        Value_SetString(&v.v, s.c_str());
        return v;
    }
    static double Width(const std::string& s) {
        Local out, text;
        CallBuiltin("string_width", out, Str(text, s));
        return out.Real();
    }
    // The drawer's picture of text (line widths and keys as given; shadow and spacing on).
    std::vector<uint32_t> Drawn(const std::string& text, const std::vector<double>& widths = {},
                                const std::vector<double>& keys = {}) {
        Clear();
        Local out, t, w, k, yes;
        Str(t, text);
        MakeArray(w, widths);
        MakeArray(k, keys);
        SetBool(yes, true);
        Run(qvl_Script_textbox_draw_colored_text, out, x_, kY, t, w, yes, k, yes);
        return Read();
    }
    // The picture the glyphs make when put down one by one (half the line's width to the
    // left of each glyph when centred).
    std::vector<uint32_t> Expected(const std::vector<Glyph>& glyphs, const std::vector<double>& widths = {}) {
        Clear();
        Local out;
        for (const Glyph& g : glyphs) {
            double px = x_ + Width(g.before);
            if (!widths.empty()) px -= widths[static_cast<size_t>(g.line)] / 2;
            const double py = kY + 11.0 * g.line;
            if (g.action >= 0) {
                const double gx = g.line > 0 ? px - 3 : px, gy = g.line > 0 ? py + 5.0 * g.line : py;
                Run(qvl_Script_draw_key_mini, out, g.action, 0.0, gx, gy);
                continue;
            }
            Local ch;
            Str(ch, g.ch);
            CallBuiltin("draw_set_colour", out, kShadow);
            CallBuiltin("draw_text", out, px + g.off, py + 1, ch);
            CallBuiltin("draw_set_colour", out, g.colour);
            CallBuiltin("draw_text", out, px + g.off, py, ch);
        }
        return Read();
    }
};

TEST_F(TextMarkupGlTest, ColourStretchesOpenOnWhiteAndAnyClosingMarkEndsThem) {
    const struct {
        const char* text;
        std::vector<Glyph> glyphs;
    } kCases[] = {
        // Asterisks are hidden; the word between them is gold, what follows white.
        {"*ab* c", {{"", "a", kGold}, {"a", "b", kGold}, {"ab", " "}, {"ab ", "c"}}},
        // Angle brackets are drawn, both in the stretch's green.
        {"<ab>c", {{"", "<", kGreen}, {"<", "a", kGreen}, {"<a", "b", kGreen}, {"<ab", ">", kGreen}, {"<ab>", "c"}}},
        // Braces are hidden; the word is rose.
        {"{ab}c", {{"", "a", kRose}, {"a", "b", kRose}, {"ab", "c"}}},
        // A stretch opened by one mark ends at another's closing mark, which keeps its colour.
        {"*a]b", {{"", "a", kGold}, {"a", "]", kGold}, {"a]", "b"}}},
        // Inside a stretch an opening mark is an ordinary character.
        {"*a<b>c", {{"", "a", kGold}, {"a", "<", kGold}, {"a<", "b", kGold}, {"a<b", ">", kGold}, {"a<b>", "c"}}},
        {"[a", {{"", "[", kCoral, -0.5}, {"[", "a", kCoral}}},
        // Closing marks with nothing open: "}" still hidden, ")" drawn white.
        {"a})b", {{"", "a"}, {"a", ")"}, {"a)", "b"}}},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(Drawn(c.text), Expected(c.glyphs)) << c.text;
    }
    // The comparison sees colours and places: a glyph shows, in its colour, where it is put.
    EXPECT_FALSE(GameGlTestOn::Drawn(Expected({{"", "a"}})).Empty());
    EXPECT_NE(Expected({{"", "a", kGold}}), Expected({{"", "a"}}));
}

TEST_F(TextMarkupGlTest, SkipMarksHideThemselvesAndTheNextCharacterButKeepTheirPlace) {
    const struct {
        const char* text;
        std::vector<Glyph> glyphs;
    } kCases[] = {
        {"a/xb", {{"", "a"}, {"a/x", "b"}}},
        {"a|xb", {{"", "a"}, {"a|x", "b"}}},
        {"a||b", {{"", "a"}, {"a||", "b"}}},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(Drawn(c.text), Expected(c.glyphs)) << c.text;
    }
}

TEST_F(TextMarkupGlTest, LettersGetTheirSpacingCorrectionInEitherCase) {
    const struct {
        const char* text;
        std::vector<Glyph> glyphs;
    } kCases[] = {
        {"Mm", {{"", "M", kWhite, 0.5}, {"M", "m", kWhite, 0.5}}},
        {"Ww", {{"", "W", kWhite, 0.5}, {"W", "w", kWhite, 0.5}}},
        {"Ti", {{"", "T", kWhite, -0.5}, {"T", "i", kWhite, -0.5}}},
        {"vy", {{"", "v", kWhite, -0.5}, {"v", "y", kWhite, -0.5}}},
        {"a\xC2\xA1", {{"", "a"}, {"a", "\xC2\xA1", kWhite, -2}}},
    };
    for (const auto& c : kCases) {
        // Glyph quads cover pixel centres: a start a quarter pixel off the grid makes half a
        // pixel to the right show, three quarters make half a pixel to the left show.
        x_ = kX + (c.glyphs[1].off > 0 ? 0.25 : 0.75);
        std::vector<Glyph> unmoved = c.glyphs;
        for (Glyph& g : unmoved) g.off = 0;
        ASSERT_NE(Expected(c.glyphs), Expected(unmoved)) << c.text;
        EXPECT_EQ(Drawn(c.text), Expected(c.glyphs)) << c.text;
    }
    x_ = kX;
    // Without spacing every letter stands exactly at its place.
    Clear();
    Local out, t, w, k, yes, no;
    Str(t, "Mi");
    MakeArray(w, {});
    MakeArray(k, {});
    SetBool(yes, true);
    SetBool(no, false);
    Run(qvl_Script_textbox_draw_colored_text, out, x_, kY, t, w, yes, k, no);
    EXPECT_EQ(Read(), Expected({{"", "M"}, {"M", "i"}}));
}

TEST_F(TextMarkupGlTest, LinesStandElevenPixelsApartAndCentredLinesShiftByHalfTheirWidth) {
    EXPECT_EQ(Drawn("ab\ncd"), Expected({{"", "a"}, {"a", "b"}, {"\n", "c", kWhite, 0, 1}, {"\nc", "d", kWhite, 0, 1}}));
    Align(1);
    const std::vector<double> widths = {10, 20};
    EXPECT_EQ(Drawn("a\nb", widths), Expected({{"", "a"}, {"\n", "b", kWhite, 0, 1}}, widths));
    // Centred, a line without a width of its own stands as one of width 0: drawn, never a read
    // past the widths.
    EXPECT_EQ(Drawn("a\nb", {10}), Expected({{"", "a"}, {"\n", "b", kWhite, 0, 1}}, {10, 0}));
    EXPECT_NE(Drawn("a\nb", {10}), Drawn("a\nb", {10, 20}));
}

TEST_F(TextMarkupGlTest, KeyMarksShowTheNextKeyAndNothingOnceTheKeysRunOut) {
    const std::string text = "a" + kKeyMark + "b\n" + kKeyMark;
    const std::vector<Glyph> both = {
        {"", "a"}, {"a", "", kWhite, 0, 0, 8}, {"a" + kKeyMark, "b"}, {"\n", "", kWhite, 0, 1, 5}};
    EXPECT_EQ(Drawn(text, {}, {8, 5}), Expected(both));
    // The glyphs really are there: the picture differs from the text alone.
    const std::vector<Glyph> lettersOnly = {{"", "a"}, {"a" + kKeyMark, "b"}};
    EXPECT_NE(Expected(both), Expected(lettersOnly));
    // One key for two marks: the second mark shows nothing; no keys at all: no glyph.
    EXPECT_EQ(Drawn(text, {}, {8}), Expected({both[0], both[1], both[2]}));
    EXPECT_EQ(Drawn(text), Expected(lettersOnly));
}

TEST_F(TextMarkupGlTest, InformationTextPutsAGlyphWithSpacesAtEveryKeyAndDrawsOnePixelLower) {
    Clear();
    Local out, keys, text;
    Str(text, "%key%a%key%");
    MakeArray(keys, {8, 5});
    Run(qvl_Script_draw_text_info, out, kX, kY - 1, text, keys);
    const std::string m = " " + kKeyMark + " ";
    EXPECT_EQ(Read(), Expected({{"", " "},
                                {" ", "", kWhite, 0, 0, 8},
                                {" " + kKeyMark, " "},
                                {m, "a"},
                                {m + "a", " "},
                                {m + "a ", "", kWhite, 0, 0, 5},
                                {m + "a " + kKeyMark, " "}}));
    // Fewer keys than marks: the second place stays empty.
    Clear();
    MakeArray(keys, {8});
    Run(qvl_Script_draw_text_info, out, kX, kY - 1, text, keys);
    EXPECT_EQ(Read(), Expected({{"", " "},
                                {" ", "", kWhite, 0, 0, 8},
                                {" " + kKeyMark, " "},
                                {m, "a"},
                                {m + "a", " "},
                                {m + "a " + kKeyMark, " "}}));
}

TEST_F(TextMarkupGlTest, WrapBreaksAtTheLastSpaceBeforeTheLineReachesTheWidth) {
    Local out;
    const auto wrap = [&](const std::string& message, double width) {
        Local m;
        Str(m, message);
        Run(qvl_Script_textbox_fix_message, out, m, width);
        return Text(out.v);
    };
    // The longest stretch measured ends two characters before the end: reaching the width
    // exactly breaks, a hair more does not.
    EXPECT_EQ(wrap("ab cdef", Width("ab cd")), "ab\ncdef");
    EXPECT_EQ(wrap("ab cdef", Width("ab cd") + 0.01), "ab cdef");
    EXPECT_EQ(wrap("ab cde", Width("ab cd")), "ab cde");
    // A first word wider than the width stays whole and breaks at the next space.
    EXPECT_EQ(wrap("abcdefgh ij", Width("abc")), "abcdefgh\nij");
    // No space at all: unbroken.
    EXPECT_EQ(wrap("abcdefghij", Width("a")), "abcdefghij");
    // The default width is the dialogue box's 340 pixels.
    const std::string words = "one two three four five six seven eight nine ten eleven twelve thirteen fourteen "
                              "fifteen sixteen seventeen eighteen nineteen twenty";
    Local m;
    Str(m, words);
    Run(qvl_Script_textbox_fix_message, out, m);
    const std::string wrapped = Text(out.v);
    ASSERT_NE(wrapped.find('\n'), std::string::npos);
    const std::string first = wrapped.substr(0, wrapped.find('\n'));
    EXPECT_LT(Width(first), 340);
    EXPECT_GE(Width(first + " " + wrapped.substr(first.size() + 1, wrapped.find_first_of(" \n", first.size() + 1) -
                                                                       first.size() - 1)),
              340);
}

TEST_F(TextMarkupGlTest, LineWidthsLeaveOutTheHiddenMarksAndKeepEmptyLines) {
    Local out, text;
    Str(text, "*ab*\n\n<c>{d}~e~^f^|x");
    Run(qvl_Script_textbox_get_lines_width, out, text);
    Local length;
    CallBuiltin("array_length", length, out);
    ASSERT_EQ(length.Real(), 3);
    const double expected[] = {Width("ab"), 0, Width("<c>def|x")};
    for (int32_t i = 0; i < 3; ++i) {
        Local w;
        Element_Get(out.v, i, w.v);
        EXPECT_EQ(w.Real(), expected[i]) << i;
    }
}

}  // namespace

}  // namespace text_markup_gl_test
