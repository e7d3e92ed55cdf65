// rand of the general utilities: a real between its bounds in either order, the upper one
// never reached, the second bound 0 when left out.
#include "game_test_support.h"

namespace other_functions_test {

namespace {

using gametest::GameTest;

TEST_F(GameTest, RandStaysBetweenItsBoundsInEitherOrder) {
    const struct {
        double a, b;
        bool twoArguments;
        double low, high;
    } kCases[] = {
        {-0.5, 0.5, true, -0.5, 0.5}, {3, -2, true, -2, 3}, {4, 0, false, 0, 4}, {-4, 0, false, -4, 0}};
    for (const auto& c : kCases) {
        double seenLow = c.high, seenHigh = c.low;
        for (int i = 0; i < 400; ++i) {
            Local out;
            if (c.twoArguments)
                Call(qvl_Script_rand, out, c.a, c.b);
            else
                Call(qvl_Script_rand, out, c.a);
            const double r = out.Real();
            ASSERT_GE(r, c.low) << c.a << ", " << c.b;
            ASSERT_LT(r, c.high) << c.a << ", " << c.b;
            seenLow = std::min(seenLow, r);
            seenHigh = std::max(seenHigh, r);
        }
        // 400 draws spread over most of the range, not stuck at one end.
        const double quarter = (c.high - c.low) / 4;
        EXPECT_LT(seenLow, c.low + quarter) << c.a << ", " << c.b;
        EXPECT_GT(seenHigh, c.high - quarter) << c.a << ", " << c.b;
    }
    Local out;
    Call(qvl_Script_rand, out, 2.5, 2.5);
    EXPECT_EQ(out.Real(), 2.5);
}

}  // namespace

}  // namespace other_functions_test
