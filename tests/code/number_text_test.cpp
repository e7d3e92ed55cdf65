/*
 * Turns doubles into decimal text with Real_ToShortestText and checks the result against fixed
 * strings, exact buffer limits and the standard library's own conversions. Most cases go through
 * the Text helper, which supplies a dirty buffer, checks the returned end pointer and turns a
 * refusal into "(null)". A digit count of zero or less asks for the shortest text that reads back
 * to the same double; a positive one rounds to that many significant digits. The last test covers
 * the separate check for infinities and NaN.
 */
#include "code/number_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace number_text_test {

namespace {

// Writes value and checks that the returned pointer is the text's terminator.
std::string Text(double value, int digitCount = 0, int bufferSize = 64) {
    // Filled with a nonzero byte so that a terminator the function forgot to write is noticed; a
    // zeroed buffer would hide it.
    std::string buffer(static_cast<size_t>(bufferSize), '\x7F');
    char* end = Real_ToShortestText(buffer.data(), &value, digitCount, bufferSize);
    if (end == nullptr) return "(null)";
    EXPECT_EQ(*end, '\0');
    EXPECT_EQ(static_cast<size_t>(end - buffer.data()), std::strlen(buffer.c_str()));
    return buffer.c_str();
}

struct ShortestCase {
    double value;
    const char* text;
};

// The large cases switch to an exponent by the number of padding zeros, not by size alone: 1e20
// and 1.5e21 both need 20 zeros and stay plain, while 1e21 and 1.5e22 need 21 and do not. That is
// why a 17-digit value stays plain up to e36. Small values stay plain down to 1e-6 and use an
// exponent from 1e-7.
TEST(RealToShortestText, LaysOutShortestDigitsInEachForm) {
    const ShortestCase cases[] = {
        {1, "1"},
        {-1.5, "-1.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e20, "100000000000000000000"},
        {1e21, "1e+21"},
        {1.5e21, "1500000000000000000000"},
        {1.5e22, "1.5e+22"},
        {1e-6, "0.000001"},
        {1e-7, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {-1.5e-7, "-1.5e-7"},
        {5e-324, "5e-324"},
        {9007199254740992.0, "9007199254740992"},
        {1.2345678901234568e36, "1234567890123456800000000000000000000"},
        {1.2345678901234568e37, "1.2345678901234568e+37"},
        {123.456, "123.456"},
        {0.5, "0.5"},
        {100, "100"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {2.2250738585072014e-308, "2.2250738585072014e-308"},
        {1e100, "1e+100"},
    };
    for (const ShortestCase& c : cases) EXPECT_EQ(Text(c.value), c.text) << c.text;
}

// NaN loses its sign but zero keeps it. "-Infinity" is 9 characters, so with its terminator it
// fills the minimum of 10 bytes exactly.
TEST(RealToShortestText, NonFiniteAndZero) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(Text(std::numeric_limits<double>::quiet_NaN()), "NaN");
    EXPECT_EQ(Text(-std::numeric_limits<double>::quiet_NaN()), "NaN");
    EXPECT_EQ(Text(inf), "Infinity");
    EXPECT_EQ(Text(-inf), "-Infinity");
    EXPECT_EQ(Text(0.0), "0");
    EXPECT_EQ(Text(-0.0), "-0");
    // Exactly the minimum size (digit count + 10) is enough for the longest literal.
    EXPECT_EQ(Text(-inf, 0, 10), "-Infinity");
}

TEST(RealToShortestText, RefusesBuffersTooSmallWithoutWritingPastThem) {
    // Even "1", which needs 2 bytes, is refused here: the minimum depends on the digit count, not
    // on the text.
    for (double v : {1.0, 0.0, std::nan(""), -1e300}) EXPECT_EQ(Text(v, 0, 9), "(null)");
    EXPECT_EQ(Text(1, 5, 14), "(null)");  // digit count 5 needs 15 bytes
    // Each form's smallest accepted size (the text and its NUL, and never below the
    // number of digits + 6) and one byte short.
    struct Fit {
        double value;
        int bytes;
    };
    // The first value gives 22 characters, so 23 bytes with the terminator, and its negative needs
    // one more. The plain form at e36 has 37 digits and so needs 38.
    const Fit fits[] = {
        {1.2345678901234568e37, 23}, {-1.2345678901234568e37, 24},
        {1.2345678901234568e36, 38}, {1.2345e-5, 12},  // "0.000012345"
        {-0.30000000000000004, 23},                    // 21 would hold the text, but 17 digits ask for 17 + 6
    };
    for (const Fit& f : fits) {
        EXPECT_NE(Text(f.value, 0, f.bytes), "(null)") << f.value;
        EXPECT_EQ(Text(f.value, 0, f.bytes - 1), "(null)") << f.value;
    }
    // Nothing is written past the stated size when the text does not fit.
    char guarded[40];
    std::memset(guarded, '#', sizeof guarded);
    const double wide = 1.2345678901234568e36;
    // The text needs 38 bytes but only 30 are offered. The first 30 may hold anything after the
    // refusal; the 10 guard bytes behind them must be intact.
    EXPECT_EQ(Real_ToShortestText(guarded, &wide, 0, 30), nullptr);
    for (size_t i = 30; i < sizeof guarded; ++i) EXPECT_EQ(guarded[i], '#');
}

struct DigitCase {
    double value;
    int digits;
    const char* text;
};

// 2.5, 3.5, 0.125 and 0.375 are stored exactly, so they are true ties and go to the even digit.
// Rounding can carry into a new place (99999 to 100000), dropped integer digits become zeros
// (123456 to 120000), and a count above what the value needs adds no padding (1.5).
TEST(RealToShortestText, DigitCountRoundsCorrectlyTiesToEven) {
    const DigitCase cases[] = {
        {2.5, 1, "2"},
        {3.5, 1, "4"},
        {0.125, 2, "0.12"},
        {0.375, 2, "0.38"},
        {1.0 / 3.0, 5, "0.33333"},
        {2.0 / 3.0, 3, "0.667"},
        {123456, 2, "120000"},
        {0.1, 20, "0.10000000000000000555"},
        {1e21, 3, "1e+21"},
        {-9.995, 3, "-9.99"},  // 9.995 is stored just below the tie
        {99999, 2, "100000"},
        {1.5, 10, "1.5"},
    };
    for (const DigitCase& c : cases) EXPECT_EQ(Text(c.value, c.digits), c.text) << c.text;
    EXPECT_EQ(Text(1.5, -3), "1.5");  // a negative count is the shortest mode
}

// The smallest subnormal has fewer than 1000 significant digits, so this count yields its whole
// decimal expansion. The 1100 bytes exceed the 1010 that such a count demands.
TEST(RealToShortestText, LargeDigitCountGivesTheExactExpansion) {
    const double tiny = 5e-324;
    std::string buffer(1100, '\0');
    char* end = Real_ToShortestText(buffer.data(), &tiny, 1000, 1100);
    ASSERT_NE(end, nullptr);
    const std::string text = buffer.c_str();
    EXPECT_EQ(text.rfind("4.9406564584124654417656879286822137236505980", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 5), "e-324");
    EXPECT_NE(text[text.size() - 6], '0');  // trailing zeros are stripped
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), tiny);
}

TEST(RealToShortestText, RandomRealsReadBackAndUseNoMoreDigitsThanShortest) {
    // A fixed seed repeats the same values on each run, so a failure can be reproduced.
    std::mt19937_64 bits(20240611);
    for (int i = 0; i < 20000; ++i) {
        uint64_t b = bits();
        double v;
        // Using random bits as the double spreads the values over the whole exponent range, which
        // a uniform real distribution would not.
        std::memcpy(&v, &b, sizeof v);
        if (std::isnan(v) || std::isinf(v)) continue;
        // Forty bytes suffice for the longest plain form: a sign, 37 digits and the terminator
        // make 39.
        const std::string text = Text(v, 0, 40);
        ASSERT_NE(text, "(null)");
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
        // Significant digits of the text against the shortest round-trip count.
        char reference[40];
        const auto r = std::to_chars(reference, reference + 40, std::fabs(v), std::chars_format::scientific);
        const std::string ref(reference, r.ptr);
        // Scientific form has one digit before the point, so the position of 'e' less the point is
        // the digit count: "1.5e+22" gives 3 - 1 = 2 and "1e+22" gives 1.
        const size_t refDigits = ref.find('e') - (ref.find('.') == std::string::npos ? 0 : 1);
        std::string digits;
        for (char c : text.substr(0, text.find('e'))) {
            if (c >= '0' && c <= '9') digits += c;
        }
        // Zeros at either end only place the decimal point: "0.0000015" and "1500000" both reduce
        // to "15".
        digits.erase(0, digits.find_first_not_of('0'));
        digits.erase(digits.find_last_not_of('0') + 1);
        EXPECT_EQ(digits.size(), refDigits) << text << " vs " << ref;
    }
}

// The largest finite value and the smallest subnormal sit at the ends of the finite range, where a
// wrong exponent test would show.
TEST(RealIsNonFinite, OnlyInfinitiesAndNaN) {
    const double yes[] = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::signaling_NaN()};
    const double no[] = {0.0, -0.0, 1.0, std::numeric_limits<double>::max(),
                         std::numeric_limits<double>::denorm_min()};
    for (double v : yes) EXPECT_TRUE(Real_IsNonFinite(&v)) << v;
    for (double v : no) EXPECT_FALSE(Real_IsNonFinite(&v)) << v;
}

}  // namespace

}  // namespace number_text_test
