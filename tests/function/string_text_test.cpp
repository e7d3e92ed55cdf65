/*
 * Checks the string functions against literal inputs, with positions that count characters from 1
 * rather than bytes. Searches compare raw bytes but may start a match only at a character start,
 * so a byte from the middle of a character matches nothing. Functions that return pieces hand back
 * views into the input, so the helpers here copy the pieces or keep the input alive while it is
 * read. The last test feeds in text that breaks off inside a character and checks sizes and counts
 * rather than exact output.
 */
#include "function/function_string_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace string_text_test {

namespace {

using Parts = std::vector<std::string>;

// The bytes in a heap block of exactly their size, so the address sanitizer reports any
// read past the end of the view.
class ExactView {
public:
    explicit ExactView(const std::string& bytes) : block_(new char[bytes.size() + 1]), size_(bytes.size()) {
        std::copy(bytes.begin(), bytes.end(), block_.get());
    }
    // The view borrows block_, so the ExactView must outlive each use of it; a named local does
    // that, a temporary would not.
    std::string_view get() const { return {block_.get(), size_}; }

private:
    std::unique_ptr<char[]> block_;
    size_t size_;
};

// Copies the pieces into owned strings, because callers pass literals and the std::string made
// from one is gone once the call's full expression ends. The default maxSplits is large enough to
// mean no limit in these tests.
Parts Split(const std::string& text, const std::vector<std::string_view>& delimiters, bool removeEmpty,
            int64_t maxSplits = INT32_MAX) {
    std::vector<std::string_view> parts;
    StringText_Split(text, delimiters, removeEmpty, maxSplits, &parts);
    return Parts(parts.begin(), parts.end());
}

const char kHello[] = "h\xC3\xA9llo";  // héllo: 5 characters, 6 bytes

TEST(StringText, AccessByCharacterPosition) {
    // Position 2 skips only the h and returns both bytes of é. Position 0 is treated as 1, while
    // 6, one past the five characters, gives an empty string.
    EXPECT_EQ(StringText_CharAt(kHello, 2), "\xC3\xA9");
    EXPECT_EQ(StringText_CharAt(kHello, 0), "h");
    EXPECT_EQ(StringText_CharAt(kHello, 6), "");
    EXPECT_EQ(StringText_CharAt(kHello, 99), "");
    EXPECT_EQ(StringText_OrdAt("ab", 1), 97);
    EXPECT_EQ(StringText_OrdAt("ab", 3), 0);   // lands on the end
    EXPECT_EQ(StringText_OrdAt("ab", 4), -1);  // the end is reached while skipping
    // The result is the decoded code point: C3 gives 3 and A9 gives 0x29, and 3 * 64 + 0x29 is
    // 0xE9.
    EXPECT_EQ(StringText_OrdAt(kHello, 2), 0xE9);
    EXPECT_EQ(StringText_CountChars(kHello), 5);

    // A start below 1 is moved to 1 without shortening the count, so -5 with count 2 still yields
    // two characters. A count past the end is cut there, and a negative one gives nothing.
    const struct {
        int64_t index, count;
        const char* copy;
    } copies[] = {{2, 3, "ell"}, {9, 1, ""},     {2, -1, ""},
                  {-5, 2, "he"}, {4, 100, "lo"}, {1, INT32_MAX, "hello"}};
    for (const auto& c : copies) EXPECT_EQ(StringText_Copy("hello", c.index, c.count), c.copy) << c.index;

    // Unlike Copy, Delete does not move a start below 1: index 0 leaves the text as it was, and so
    // does index 6, one past the end.
    const struct {
        int64_t index, count;
        const char* result;
    } deletes[] = {{0, 2, "hello"}, {2, 2, "hlo"},   {4, 100, "hel"},
                   {6, 1, "hello"}, {2, 0, "hello"}, {1, 5, ""}};
    for (const auto& d : deletes)
        EXPECT_EQ(StringText_Delete("hello", d.index, d.count), d.result) << d.index;
    EXPECT_EQ(StringText_Delete(kHello, 2, 1), "hllo");  // a whole 2-byte character goes

    EXPECT_EQ(StringText_Insert("X", "abc", 99), "abcX");
    EXPECT_EQ(StringText_Insert("X", "abc", 1), "Xabc");
    EXPECT_EQ(StringText_Insert("X", "abc", -3), "Xabc");
    // Position 3 lies after two characters, which is byte offset 3 here, so the insertion goes
    // behind both bytes of é and does not split it.
    EXPECT_EQ(StringText_Insert("X", kHello, 3), "h\xC3\xA9Xllo");
}

TEST(StringText, SearchesCompareBytesAtCharacterStarts) {
    EXPECT_EQ(StringText_Pos("lo", "hello"), 4);
    EXPECT_EQ(StringText_Pos("", "hello"), 1);
    EXPECT_EQ(StringText_Pos("hello!", "hello"), 0);
    EXPECT_EQ(StringText_Pos("l", kHello), 3);  // positions count characters, not bytes
    // The start position is included in the search, so starting at 4 finds the l at 4. A start of
    // -1 gives 0 and is not moved to 1, which would have found the l at 3.
    EXPECT_EQ(StringText_PosExt("l", "hello", 4), 4);
    EXPECT_EQ(StringText_PosExt("l", "hello", 5), 0);
    EXPECT_EQ(StringText_PosExt("l", "hello", -1), 0);
    EXPECT_EQ(StringText_LastPos("l", "hello"), 4);
    // An empty needle gives the length of the text here, hence 0 for empty text, while Pos gives 1
    // for it.
    EXPECT_EQ(StringText_LastPos("", "hello"), 5);
    EXPECT_EQ(StringText_LastPos("", ""), 0);
    // The extra argument is the last position where a match may begin. From 3 the l at 3 counts,
    // from 2 neither l does, and 50 is cut to the end.
    EXPECT_EQ(StringText_LastPosExt("l", "hello", 3), 3);
    EXPECT_EQ(StringText_LastPosExt("l", "hello", 2), 0);
    EXPECT_EQ(StringText_LastPosExt("l", "hello", 50), 4);
    EXPECT_EQ(StringText_LastPosExt("h", "hello", 0), 0);
    // Matches may overlap when counting: aa begins at positions 1, 2 and 3 of aaaa. Replace, in
    // contrast, finds only two there.
    EXPECT_EQ(StringText_Count("aa", "aaaa"), 3);
    EXPECT_EQ(StringText_Count("", kHello), 5);
    EXPECT_EQ(StringText_Count("x", "abc"), 0);

    // The byte A9 lies inside é: it is no character start, so it is never found.
    EXPECT_EQ(StringText_Pos("\xA9", kHello), 0);
    EXPECT_EQ(StringText_Count("\xA9", kHello), 0);
    // Long ASCII runs are passed eight bytes at a time; positions must still be exact.
    const std::string longText = std::string(37, 'a') + "\xE2\x82\xAC" + std::string(20, 'b') + "cd";
    // The three-byte euro sign counts once, so cd starts at 59; counting bytes would give 61.
    EXPECT_EQ(StringText_Pos("cd", longText), 37 + 1 + 20 + 1);
    EXPECT_EQ(StringText_LastPos("b", longText), 37 + 1 + 20);
    EXPECT_EQ(StringText_CharAt(longText, 38), "\xE2\x82\xAC");
}

TEST(StringText, ReplaceNeverOverlapsOrRescans) {
    EXPECT_EQ(StringText_Replace("aXbXc", "X", "ZZ", false), "aZZbXc");
    EXPECT_EQ(StringText_Replace("aXbXc", "X", "ZZ", true), "aZZbZZc");
    EXPECT_EQ(StringText_Replace("aXbXc", "", "ZZ", true), "aXbXc");
    // The two pairs each become a and the result is left alone; scanning it again would shrink it
    // to a single a.
    EXPECT_EQ(StringText_Replace("aaaa", "aa", "a", true), "aa");
    // The replacement contains the needle, so a search that went back over inserted text would
    // never finish.
    EXPECT_EQ(StringText_Replace("abab", "ab", "abab", true), "abababab");
    EXPECT_EQ(StringText_Replace(kHello, "\xA9", "!", true), kHello);
    EXPECT_EQ(StringText_Replace("x", "xyz", "!", true), "x");
}

TEST(StringText, SplitByOneOrSeveralDelimiters) {
    EXPECT_EQ(Split("a,,b", {","}, false), (Parts{"a", "", "b"}));
    EXPECT_EQ(Split("a,,b", {","}, true), (Parts{"a", "b"}));
    // One cut is allowed, so the second comma stays in the last piece.
    EXPECT_EQ(Split("a,,b", {","}, false, 1), (Parts{"a", ",b"}));
    // Empty text is one empty piece, which removeEmpty then drops, leaving no pieces at all.
    EXPECT_EQ(Split("", {","}, false), (Parts{""}));
    EXPECT_EQ(Split("", {","}, true), (Parts{}));
    EXPECT_EQ(Split(",a,", {","}, false), (Parts{"", "a", ""}));
    // Skipped empty parts still count as cuts.
    EXPECT_EQ(Split(",,a,b", {","}, true, 2), (Parts{"a,b"}));
    EXPECT_EQ(Split("a-b_c", {"-", "_"}, false), (Parts{"a", "b", "c"}));
    EXPECT_EQ(Split("a--b", {"-", "--"}, false), (Parts{"a", "", "b"}));  // the first delimiter in order wins
    EXPECT_EQ(Split("abc", {"", ""}, false), (Parts{"abc"}));             // no usable delimiter
    // A9 is the second byte of é, so no cut is made there. The literals are broken before b
    // because b is a hex digit and would otherwise be read as part of the escape.
    EXPECT_EQ(Split("a\xC3\xA9"
                    "b",
                    {"\xA9"}, false),
              (Parts{"a\xC3\xA9"
                     "b"}));
}

TEST(StringText, TrimSpaceAndTrimStrings) {
    // The two flags choose the left and the right end. C2 A0 is the no-break space U+00A0, which
    // counts as space; the control bytes 01 and 02 below do not.
    EXPECT_EQ(StringText_TrimSpace(" \ttext\xC2\xA0", true, true), "text");
    EXPECT_EQ(StringText_TrimSpace(" \ttext\xC2\xA0", true, false), "text\xC2\xA0");
    EXPECT_EQ(StringText_TrimSpace(" \ttext\xC2\xA0", false, true), " \ttext");
    EXPECT_EQ(StringText_TrimSpace(" a b ", true, true), "a b");
    EXPECT_EQ(StringText_TrimSpace("\xE3\x80\x80", true, true), "");  // U+3000 only
    EXPECT_EQ(StringText_TrimSpace("\x01\x02", true, true), "\x01\x02");
    // Trimming repeats over the whole list until nothing matches: ab, ab and then c are removed
    // before x stops it.
    EXPECT_EQ(StringText_TrimStrings("ababcx", {"ab", "c"}, true, false), "x");
    EXPECT_EQ(StringText_TrimStrings("xabab", {"ab"}, false, true), "x");
    EXPECT_EQ(StringText_TrimStrings("abxab", {"ab"}, true, true), "x");
    // An empty string in the list removes nothing and must not stall the loop.
    EXPECT_EQ(StringText_TrimStrings("abxab", {"", "ab"}, true, true), "x");
}

TEST(StringText, FiltersCaseAndHashes) {
    // Only ASCII letters and digits pass the filters, so é is dropped by all three.
    EXPECT_EQ(StringText_Filter("a1-B2\xC3\xA9z", STRING_FILTER_LETTERS), "aBz");
    EXPECT_EQ(StringText_Filter("a1-B2\xC3\xA9z", STRING_FILTER_DIGITS), "12");
    EXPECT_EQ(StringText_Filter("a1-B2\xC3\xA9z", STRING_FILTER_LETTERS_DIGITS), "a1B2z");
    // A bare # becomes CR LF, an escaped one loses its backslash and stays #, and a backslash
    // before another character is kept.
    EXPECT_EQ(StringText_HashToNewline("a#b\\#c\\d"), "a\r\nb#c\\d");
    EXPECT_EQ(StringText_ChangeCase("\xC3\x80"
                                    "B",
                                    false),
              "\xC3\xA0"
              "b");  // ÀB -> àb
    EXPECT_EQ(StringText_ChangeCase("\xC3\xA0x", true), "\xC3\x80X");
    EXPECT_EQ(StringText_ChangeCase("\xF0\x9D\x90\x80", false),
              "\xF0\x9D\x90\x80");  // above U+FFFF: unchanged
    // A malformed character that maps to nothing keeps its bytes.
    EXPECT_EQ(StringText_ChangeCase("\x80"
                                    "A",
                                    false),
              "\x80"
              "A");
}

TEST(StringText, RepeatChecksTheSizeBeforeAllocating) {
    std::string out;
    EXPECT_TRUE(StringText_Repeat("ab", 3, 100, &out));
    EXPECT_EQ(out, "ababab");
    EXPECT_TRUE(StringText_Repeat("ab", 0, 100, &out));
    EXPECT_EQ(out, "");
    EXPECT_TRUE(StringText_Repeat("ab", -4, 100, &out));
    EXPECT_EQ(out, "");
    EXPECT_TRUE(StringText_Repeat("ab", 50, 100, &out));
    // The limit is inclusive: 50 copies of 2 bytes make exactly 100 and pass, 51 make 102 and are
    // refused.
    EXPECT_FALSE(StringText_Repeat("ab", 51, 100, &out));
    EXPECT_FALSE(StringText_Repeat("abc", INT32_MAX, 0x7FFFFFFE, &out));
    EXPECT_FALSE(StringText_Repeat("abc", INT64_MAX, SIZE_MAX, &out));  // n x length would wrap
    // After the refusals the 100 bytes of the last success are gone, so callers do not see stale
    // text.
    EXPECT_EQ(out, "");
}

TEST(StringText, PlaceholderSubstitution) {
    // An index without a value leaves its placeholder as written, and braces have no escape form,
    // so {{0}} keeps its outer pair. All digits are read before the lookup: {10} is value ten, not
    // value one followed by 0.
    const struct {
        const char* format;
        std::vector<std::string_view> values;
        const char* result;
    } cases[] = {
        {"{1}-{0}", {"x", "y"}, "y-x"},
        {"{0}{0}", {"7"}, "77"},
        {"{2}", {"a"}, "{2}"},
        {"{0}", {}, "{0}"},
        {"{0", {"a"}, "{0"},
        {"{{0}}", {"a"}, "{a}"},
        {"{00}{01}", {"a", "b"}, "{00}{01}"},  // only the "%d" spelling is a placeholder
        {"{0}", {"{0}"}, "{0}"},               // inserted text is not rescanned
        {"{10}{1}", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "ten"}, "ten1"},
        {"{99999999999999999999}", {"a"}, "{99999999999999999999}"},
        {"\xC3\xA9{0}", {"!"}, "\xC3\xA9!"},
    };
    for (const auto& c : cases) EXPECT_EQ(StringText_Substitute(c.format, c.values), c.result) << c.format;
    const std::string longFormat(300, 'x');
    EXPECT_EQ(StringText_Substitute(longFormat + "{0}", {"y"}), longFormat + "y");
}

TEST(StringText, FormatFixed) {
    // The total width is the integer width, the point and the decimals: 5 + 1 + 2 = 8, padded on
    // the left.
    EXPECT_EQ(StringText_FormatFixed(3.14159, 5, 2, 65535), "    3.14");
    EXPECT_EQ(StringText_FormatFixed(1234.5678, 2, 2, 65535), "1234.57");
    // With no decimals there is no point, so the width is 3. 2.5 is exact in binary, and the tie
    // goes to the even 2.
    EXPECT_EQ(StringText_FormatFixed(2.5, 3, 0, 65535), "  2");
    EXPECT_EQ(StringText_FormatFixed(-1.5, 1, 1, 65535), "-1.5");
    // Negative widths and decimal counts act as 0.
    EXPECT_EQ(StringText_FormatFixed(1, -5, -2, 65535), "1");
    // Widths far past any fixed area are sized, not overrun; the clamp bounds memory.
    EXPECT_EQ(StringText_FormatFixed(1, 300, 300, 65535).size(), 601u);
    // Both sizes are cut to 1000, so the result has 1000 + 1 + 1000 characters.
    EXPECT_EQ(StringText_FormatFixed(1, INT32_MAX, INT32_MAX, 1000).size(), 2001u);
}

TEST(StringText, SequenceWindows) {
    // A negative start counts from the end, so -1 of 3 is index 2, and a start out of range moves
    // to the nearest element: 7 becomes 2, -9 becomes 0. A negative length walks backwards from
    // the start, so {3, 2, -2} visits 2 and 1.
    const struct {
        int64_t n;
        double start, length;
        int64_t first, count;
        int step;
    } cases[] = {
        {3, 1, 3, 1, 2, 1},   {3, -1, 3, 2, 1, 1},    {3, 2, -2, 2, 2, -1},      {3, 0, 0, 0, 0, 1},
        {0, 0, 5, 0, 0, 1},   {3, 7, 3, 2, 1, 1},     {3, -9, 3, 0, 3, 1},       {3, 0, -9, 0, 1, -1},
        {5, 4, -2, 4, 2, -1}, {3, NAN, NAN, 2, 0, 1}, {3, 0, INFINITY, 0, 3, 1},
    };
    for (const auto& c : cases) {
        const SequenceWindow w = StringText_Window(c.n, c.start, c.length);
        // For an empty window only the count is fixed; callers must not rely on first or step
        // then, and the values listed for them are not compared.
        if (c.count == 0) {
            EXPECT_EQ(w.count, 0) << c.n << " " << c.start << " " << c.length;
            continue;
        }
        EXPECT_EQ(w.first, c.first) << c.n << " " << c.start << " " << c.length;
        EXPECT_EQ(w.count, c.count) << c.n << " " << c.start << " " << c.length;
        EXPECT_EQ(w.step, c.step) << c.n << " " << c.start << " " << c.length;
    }
}

TEST(StringText, CutCharactersNeverLeadPastTheView) {
    // Each text ends inside a multi-byte character; views sit in exact heap blocks.
    const char* texts[] = {"a\xE2\x82", "\xF0\x9F", "\xC3", "ab\xF0", "\xFF\x80"};
    for (const char* bytes : texts) {
        const ExactView text(bytes);
        const std::string_view v = text.get();
        // A character cut short by the end still counts as at least one.
        EXPECT_GE(StringText_CountChars(v), 1);
        EXPECT_LE(StringText_Copy(v, 1, 100).size(), v.size());
        EXPECT_EQ(StringText_CharAt(v, 100), "");
        // The result is not compared; the call is here because decoding the last, incomplete
        // character is where a read could leave the view.
        StringText_OrdAt(v, StringText_CountChars(v));
        EXPECT_EQ(StringText_Count("", v), StringText_CountChars(v));
        // Needle and replacement are both one byte, so the size must hold whether or not the text
        // has an a.
        EXPECT_EQ(StringText_Replace(v, "a", "b", true).size(), v.size());
        EXPECT_EQ(StringText_TrimSpace(v, true, true), v);
        EXPECT_EQ(StringText_ChangeCase(v, true).size(), v.size());
        StringText_LastPos("\x82", v);
        std::vector<std::string_view> parts;
        // Even when nothing matches, the whole text comes back as one piece, so the list is not
        // empty.
        StringText_Split(v, {"\x82", "b"}, false, INT32_MAX, &parts);
        EXPECT_FALSE(parts.empty());
    }
}

}  // namespace

}  // namespace string_text_test
