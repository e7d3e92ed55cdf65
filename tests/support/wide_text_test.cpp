/*
 * Checks the conversions between system bytes, UTF-8 and wide strings. Invalid input isn't dropped
 * or refused: it becomes U+FFFD, and a null pointer becomes an empty string.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/wide_text.h"

namespace wide_text_test {

namespace {

TEST(WideText, SystemBytesBecomeValidUTF8) {
    struct Case {
        const char* what;
        const char* bytes;
        const char* expected;
    };
    // Each byte that can't be part of a valid character is replaced on its own, so the overlong
    // pair C0 AF gives two replacements of three bytes each, and decoding resumes at the next
    // byte.
    const Case cases[] = {
        {"ascii", "/home/user/a.txt", "/home/user/a.txt"},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"latin-1 byte", "caf\xE9", "caf\xEF\xBF\xBD"},
        {"overlong slash", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong three bytes", "\xE0\x80\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"cut at the end", "a\xE2\x82", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"lone continuation", "\x80x", "\xEF\xBF\xBDx"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Text_FromSystem(c.bytes), c.expected);
    }
    EXPECT_EQ(Text_FromSystem(nullptr), "");
}

// One wide character holds a whole code point such as 0x1F600, so this needs a wchar_t wider than
// 16 bits.
TEST(WideText, WideFormHoldsOneCodePointPerCharacter) {
    EXPECT_EQ(Text_ToWide("a\xC3\xA9\xF0\x9F\x98\x80"),
              (std::wstring{L'a', wchar_t(0xE9), wchar_t(0x1F600)}));
    EXPECT_EQ(Text_ToWide("x\xFFy"), (std::wstring{L'x', wchar_t(0xFFFD), L'y'}));
    EXPECT_EQ(Text_ToWide(nullptr), L"");

    const std::wstring wide{L'a', wchar_t(0xE9), wchar_t(0x20AC), wchar_t(0x1F600)};
    EXPECT_EQ(Text_FromWide(wide.c_str()), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(Text_ToWide(Text_FromWide(wide.c_str()).c_str()), wide);
    // A surrogate and a value just above 0x10FFFF are not valid code points, so each becomes one
    // replacement character and the z after them is kept.
    const std::wstring invalid{wchar_t(0xD800), wchar_t(0x110000), L'z'};
    EXPECT_EQ(Text_FromWide(invalid.c_str()), "\xEF\xBF\xBD\xEF\xBF\xBDz");
    EXPECT_EQ(Text_FromWide(nullptr), "");
}

}  // namespace

}  // namespace wide_text_test
