/*
 * Checks the UTF-8 routines on well-formed, cut and stray bytes, with the stress on never reading
 * outside the text. Decoding, peeking, comparing and searching get copies in tight heap blocks, so
 * a read beyond the end can be caught by the address sanitizer. The expected values pin down a
 * lenient decoder: malformed input gives a defined code and a defined step, not an error. Encoding
 * is tested by decoding its output again.
 */
#include "support/utf8.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace utf8_test {

namespace {

// A copy of bytes (and its NUL) in a heap block of exactly that size placed after pad
// bytes, so the address sanitizer reports any read past the terminator or before the
// start, and the text can begin at any alignment.
class ExactText {
public:
    // block_ is declared before text_, so it is already allocated when text_ is computed from it.
    // Swapping the two members would break this.
    ExactText(const std::string& bytes, size_t pad = 0)
        : block_(new char[pad + bytes.size() + 1]), text_(block_.get() + pad) {
        std::memset(block_.get(), 'P', pad);
        // The extra byte is the terminator that c_str() guarantees, and it is the last byte of the
        // block.
        std::memcpy(text_, bytes.c_str(), bytes.size() + 1);
    }
    const char* get() const { return text_; }

private:
    std::unique_ptr<char[]> block_;
    char* text_;
};

// The ranges cover all 256 byte values. From 0x80 up, bit 0x20 chooses between 2 and 3 bytes, and
// 0xF0 to 0xF7 are the one exception with 4.
TEST(UTF8, CharLengthFollowsTheLeadByteRule) {
    const struct {
        int from, to, length;
    } ranges[] = {{0x00, 0x7F, 1}, {0x80, 0x9F, 2}, {0xA0, 0xBF, 3}, {0xC0, 0xDF, 2},
                  {0xE0, 0xEF, 3}, {0xF0, 0xF7, 4}, {0xF8, 0xFF, 3}};
    for (const auto& r : ranges) {
        for (int b = r.from; b <= r.to; ++b)
            EXPECT_EQ(UTF8_CharLength(static_cast<uint8_t>(b)), r.length) << b;
    }
}

TEST(UTF8, GetCharDecodesAndAdvancesNeverPastTheTerminator) {
    // The lead byte keeps its low bits and each following byte adds six. For "\xE2\x82" that is 2
    // << 12 plus 2 << 6, or 0x2080, and the advance stops at 2. For "\x80" and "A" the lead gives
    // 0 and 0x41 & 0x3F gives 1.
    const struct {
        const char* bytes;
        uint32_t cp;
        int advance;
    } cases[] = {
        {"A", 0x41, 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xE2\x82\xAC", 0x20AC, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\x80"
         "A",
         0x01, 2},                    // a stray continuation byte leads a 2-byte character
        {"\xFF\x80\x80", 0xF000, 3},  // 0xF8-0xFF lead 3-byte characters
        {"", 0, 0},                   // at the terminator: 0, no move
        {"\xE2\x82", 0x2080, 2},      // cut short: the missing byte reads as zero bits
        {"\xF0\x9F", 0x1F000, 2},
        {"\x80", 0, 1},
        {"\xC3", 0xC0, 1},
    };
    for (const auto& c : cases) {
        const ExactText text(c.bytes);
        const char* p = text.get();
        // Peeking must agree with reading but takes the pointer by value, so p is still at the
        // start for the next call.
        EXPECT_EQ(UTF8_PeekChar(p), c.cp) << c.bytes;
        EXPECT_EQ(UTF8_GetChar(&p), c.cp) << c.bytes;
        EXPECT_EQ(p - text.get(), c.advance) << c.bytes;
        EXPECT_EQ(UTF8_GetChar(&p), 0u);  // a second read at the end stays put
        EXPECT_EQ(*p, '\0');
    }
    // Covers the form that advances a pointer to writable text.
    char writable[] = "\xC3\xA9x";
    char* w = writable;
    EXPECT_EQ(UTF8_GetChar(&w), 0xE9u);
    EXPECT_EQ(w, writable + 2);
}

// Here the limit takes the place of the terminator: the block holds no zero byte, so the count
// alone must stop the read. taken reports how many bytes were used, at most the limit.
TEST(UTF8, PeekCharNNeverReadsPastItsLimit) {
    const struct {
        const char* bytes;
        size_t available;
        uint32_t cp;
        int taken;
    } cases[] = {
        {"\xE2\x82\xAC", 3, 0x20AC, 3},
        {"\xE2\x82\xAC", 2, 0x2080, 2},  // cut by the limit: missing bytes read as zero bits
        {"\xF0\x9F\x98\x80", 1, 0x0, 1},
        {"\x80"
         "A",
         2, 0x01, 2},
        {"A", 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Exactly the allowed bytes in their own block: a read past them is reported.
        std::unique_ptr<char[]> block(new char[c.available > 0 ? c.available : 1]);
        std::memcpy(block.get(), c.bytes, c.available);
        // Starting at -1 shows that the function stores a count in each case, including 0 for an
        // empty or null text.
        int taken = -1;
        EXPECT_EQ(UTF8_PeekCharN(block.get(), c.available, &taken), c.cp) << c.bytes;
        EXPECT_EQ(taken, c.taken) << c.bytes;
    }
    int taken = -1;
    EXPECT_EQ(UTF8_PeekCharN(nullptr, 4, &taken), 0u);
    EXPECT_EQ(taken, 0);
}

// The rows include both sides of the step from two to three bytes, 0x7FF and 0x800, and the
// highest code point, 0x10FFFF.
TEST(UTF8, PutCharWritesOneToFourBytesAndReadsBack) {
    const struct {
        uint32_t cp;
        const char* bytes;
    } cases[] = {{0x41, "\x41"},
                 {0xE9, "\xC3\xA9"},
                 {0x20AC, "\xE2\x82\xAC"},
                 {0x1F600, "\xF0\x9F\x98\x80"},
                 {0x7FF, "\xDF\xBF"},
                 {0x800, "\xE0\xA0\x80"},
                 {0xD800, "\xED\xA0\x80"},  // surrogates pass unchecked
                 {0x10FFFF, "\xF4\x8F\xBF\xBF"}};
    for (const auto& c : cases) {
        // The zeroed array ends the text after the written bytes, so the string comparison doesn't
        // depend on UTF8_PutChar adding a terminator.
        char out[8] = {};
        char* cursor = out;
        UTF8_PutChar(&cursor, c.cp);
        EXPECT_STREQ(out, c.bytes);
        EXPECT_EQ(cursor - out, static_cast<long>(std::strlen(c.bytes)));
        EXPECT_EQ(UTF8_PeekChar(out), c.cp);
        EXPECT_EQ(UTF8_Length(out), 1u);
    }
}

// Length counts the bytes that aren't of the form 10xxxxxx, so stray continuation bytes add
// nothing, unlike in UTF8_GetChar, where they lead a character.
TEST(UTF8, LengthCountsCharactersAtEveryAlignment) {
    EXPECT_EQ(UTF8_Length(""), 0u);
    EXPECT_EQ(UTF8_Length("a\xC3\xA9"), 2u);
    EXPECT_EQ(UTF8_Length("\xF0\x9F\x98\x80"), 1u);
    EXPECT_EQ(UTF8_Length(nullptr), 0u);
    std::string mixed;
    // One round is 15 bytes but 7 counted characters, because the stray \x80 and \xBF don't count.
    // Six rounds give 90 bytes, and the loop below takes every prefix, including those that cut a
    // character.
    for (int i = 0; i < 6; ++i) mixed += "ab\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 \x80\xBF\x7F";
    for (size_t length = 0; length <= mixed.size(); ++length) {
        const std::string bytes = mixed.substr(0, length);
        uint32_t expected = 0;
        for (unsigned char b : bytes) expected += (b & 0xC0) != 0x80;
        // Eight paddings place the start at each offset within an 8-byte word, which matters to
        // any code that counts a word at a time.
        for (size_t pad = 0; pad < 8; ++pad) {
            const ExactText text(bytes, pad);
            ASSERT_EQ(UTF8_Length(text.get()), expected) << "length " << length << " pad " << pad;
        }
    }
}

// The result is the difference of the first two code points that differ, and n counts characters,
// not bytes. When one text ends first its terminator counts as 0, so "ab" against "abc" gives 0 -
// 'c' = -99. An n of 0 or less compares nothing.
TEST(UTF8, CompareStepsCharactersUpToN) {
    const struct {
        const char* a;
        const char* b;
        int n;
        int32_t result;
    } cases[] = {
        {"abc", "abd", 2, 0},
        {"abc", "abd", 3, -1},
        {"ab", "abc", 5, -'c'},  // the shorter text ends the comparison
        {"abc", "abc", 100, 0},  // both end together
        {"", "", 4, 0},
        {"x", "y", 0, 0},
        {"x", "y", -1, 0},
        {"\xC3\xA9", "e", 1, 0xE9 - 'e'},
        {"\xE2\x82\xAC"
         "a",
         "\xE2\x82\xAC"
         "b",
         2, -1},
        {"\xE2\x82", "\xE2\x82\xAC", 3, 0x2080 - 0x20AC},  // a cut character stays inside its text
    };
    for (const auto& c : cases) {
        const ExactText a(c.a), b(c.b);
        EXPECT_EQ(UTF8_Compare(a.get(), b.get(), c.n), c.result) << c.a << " / " << c.b << " n " << c.n;
    }
}

TEST(UTF8, CompareNoCaseLowersBothSides) {
    // Callers may rely on the sign or on zero, but the size comes from the original letters: "B"
    // against "a" is 66 - 97 = -31, although in lower case it would be 1.
    const struct {
        const char* a;
        const char* b;
        int32_t result;
    } cases[] = {
        {"Path", "pATH", 0},         {"a", "b", -1},
        {"abc", "ab", 99},           {"", "", 0},
        {"B", "a", 'B' - 'a'},  // the difference is taken before lower-casing
        {"FILE.TXT", "file.txt", 0}, {"ab", "aB\xC3\xA9", -0xE9},
    };
    for (const auto& c : cases) {
        const ExactText a(c.a), b(c.b);
        EXPECT_EQ(UTF8_CompareNoCase(a.get(), b.get()), c.result) << c.a << " / " << c.b;
    }
}

TEST(UTF8, FindLastOfWalksBackWholeCharacters) {
    // Either of the two characters matches and the later one wins: the slash is at 3 and the
    // backslash at 7, so 7 is returned. A search for the zero character finds the terminator at
    // index 4 of "name".
    const struct {
        const char* text;
        char c1, c2;
        int at;  // -1: none
    } cases[] = {
        {"dir/sub\\file.txt", '/', '\\', 7},
        {"dir/sub\\file.txt", '.', '.', 12},
        {"name", '.', '.', -1},
        {"name", '\0', '\0', 4},  // the terminator itself
        {"\xC3\xA9/\xC3\xA9", '/', '/', 2},
        {"\xC3\xA9", '\xA9', '\xA9', -1},  // a byte inside a character is not a character
        {"\x80\x80"
         "a/b",
         '/', '/', 3},  // leading continuation bytes
        {"\x80\x80"
         "ab",
         '\\', '/', -1},
        {"", '/', '/', -1},
    };
    for (const auto& c : cases) {
        const ExactText text(c.text);
        const char* found = UTF8_FindLastOf(text.get(), c.c1, c.c2);
        if (c.at < 0) {
            EXPECT_EQ(found, nullptr) << c.text;
        } else {
            EXPECT_EQ(found, text.get() + c.at) << c.text;
        }
    }
    EXPECT_EQ(UTF8_FindLastOf(nullptr, '/', '/'), nullptr);
}

TEST(UTF8, IsSpaceMatchesExactlyTheTrimSet) {
    const uint32_t spaces[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,
                               0xA0,   0x1680, 0x180E, 0x2000, 0x2005, 0x200D, 0x2028,
                               0x2029, 0x202F, 0x205F, 0x2060, 0x3000, 0xFEFF};
    // Many of these lie just beside an accepted code, such as 0x08 and 0x0E around the range 0x09
    // to 0x0D, or 0x84 and 0x86 around 0x85, so a range that is one too wide fails.
    const uint32_t others[] = {0x00, 0x08, 0x0E,   0x1F,   0x21,   'a',    0x84,
                               0x86, 0x9F, 0x180F, 0x200E, 0x2061, 0xFEFE, 0x1F600};
    for (uint32_t cp : spaces) EXPECT_TRUE(UTF8_IsSpaceCode(cp)) << std::hex << cp;
    for (uint32_t cp : others) EXPECT_FALSE(UTF8_IsSpaceCode(cp)) << std::hex << cp;
    // The same codes go through their encoded form, which checks that the text version decodes
    // two- and three-byte characters before it tests them.
    for (uint32_t cp : spaces) {
        char out[8] = {};
        char* cursor = out;
        UTF8_PutChar(&cursor, cp);
        EXPECT_TRUE(UTF8_IsSpace(out)) << std::hex << cp;
    }
    for (uint32_t cp : others) {
        char out[8] = {};
        char* cursor = out;
        UTF8_PutChar(&cursor, cp);
        EXPECT_FALSE(UTF8_IsSpace(out)) << std::hex << cp;
    }
    for (uint32_t cp = 0x0E; cp <= 0x1F; ++cp) {
        const char text[2] = {static_cast<char>(cp), 0};
        EXPECT_FALSE(UTF8_IsSpace(text)) << cp;
    }
}

}  // namespace

}  // namespace utf8_test
