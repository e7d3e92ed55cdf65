// The general utilities: rand and irand between their bounds in either order, choose_rate
// by the pairs' rates, the range tests is_between and in_room_view, and sleep's wait.
#include <chrono>
#include <map>

#include "game_room_support.h"

namespace other_functions_test {

namespace {

using gametest::GameRoomTest;
using gametest::GameTest;

// A single argument is one bound with 0 as the other, so {-4, 0, false} expects -4 to 0; the b
// column of those rows only labels failures. The lower bound may come out, the upper one may not,
// even when the larger bound is passed first.
TEST_F(GameTest, RandStaysBetweenItsBoundsInEitherOrder) {
    const struct {
        double a, b;
        bool twoArguments;
        double low, high;
    } kCases[] = {
        {-0.5, 0.5, true, -0.5, 0.5}, {3, -2, true, -2, 3}, {4, 0, false, 0, 4}, {-4, 0, false, -4, 0}};
    for (const auto& c : kCases) {
        // Each extreme starts at the opposite end of the range, so the first draw replaces both.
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
        // For 3 and -2 a quarter is 1.25, so some draw must fall below -0.75 and another above
        // 1.75. With an even spread, 400 draws miss a given quarter with a chance of 0.75 to the
        // power 400, so this does not fail by bad luck.
        EXPECT_LT(seenLow, c.low + quarter) << c.a << ", " << c.b;
        EXPECT_GT(seenHigh, c.high - quarter) << c.a << ", " << c.b;
    }
    // Equal bounds leave an empty half-open range, which the strict upper check in the loop could
    // not accept, so this case stands apart and expects the bound itself.
    Local out;
    Call(qvl_Script_rand, out, 2.5, 2.5);
    EXPECT_EQ(out.Real(), 2.5);
}

TEST_F(GameTest, TheUtilitiesAreBound) {
    gametest::ExpectBound({{"rand", qvl_Script_rand},
                           {"irand", qvl_Script_irand},
                           {"layer_tilemap_get_id_fixed", qvl_Script_layer_tilemap_get_id_fixed},
                           {"common_get", qvl_Script_common_get},
                           {"common_get_array", qvl_Script_common_get_array},
                           {"ds_list_fill", qvl_Script_ds_list_fill},
                           {"sleep", qvl_Script_sleep},
                           {"choose_rate", qvl_Script_choose_rate},
                           {"is_between", qvl_Script_is_between},
                           {"in_room_view", qvl_Script_in_room_view}});
}

// Each bound is rounded first (halves to the even neighbour), then every whole number
// between them comes out, both bounds included, in either order.
TEST_F(GameTest, IrandRoundsItsBoundsAndIncludesBoth) {
    // The ties show the rounding: 1.5 becomes 2 and 0.4 becomes 0, giving 0 to 2, while 2.5 also
    // becomes 2 and 3.5 becomes 4. Rounding halves upwards would add a 3 to the second row.
    const struct {
        double a, b;
        bool twoArguments;
        std::vector<double> values;
    } kCases[] = {{1.5, 0.4, true, {0, 1, 2}},   {2.5, 0, false, {0, 1, 2}}, {3.5, 3.5, true, {4}},
                  {-2, 2, true, {-2, -1, 0, 1, 2}}, {3, 0, false, {0, 1, 2, 3}}, {2, -1, true, {-1, 0, 1, 2}}};
    for (const auto& c : kCases) {
        std::map<double, int> seen;
        // The widest row has five values, so an even draw misses a given one with a chance of 0.8
        // to the power 400; the exact comparison below can rely on seeing them all.
        for (int i = 0; i < 400; ++i) {
            Local out;
            if (c.twoArguments)
                Call(qvl_Script_irand, out, c.a, c.b);
            else
                Call(qvl_Script_irand, out, c.a);
            ++seen[out.Real()];
        }
        // The map hands out its keys in ascending order, so the expected lists must be written
        // ascending too, even for 2 and -1. A fraction or a value beyond the bounds would show up
        // as an extra key.
        std::vector<double> values;
        for (const auto& [value, count] : seen) values.push_back(value);
        EXPECT_EQ(values, c.values) << c.a << ", " << c.b;
    }
}

// One draw against the running total of the rates: each pair comes out about as often as its
// rate says; when the rates leave a gap, the last pair takes it.
TEST_F(GameTest, ChooseRateTakesEachPairWithItsRate) {
    // The fixed seed makes the frequencies below repeatable from run to run.
    Local seed(7.0), out;
    CallBuiltin("random_set_seed", out, seed);
    // Calls the script directly because the number of pairs, and so of arguments, varies. An
    // undefined result is turned into -1, a value that no pair here uses.
    const auto choose = [](const std::vector<std::vector<double>>& pairs) {
        // Sized once before the loop, because the pointers collected below point into its elements
        // and would dangle if the vector grew.
        std::vector<Local> arrays(pairs.size());
        std::vector<RValue*> pointers;
        for (size_t i = 0; i < pairs.size(); ++i) {
            MakeArray(arrays[i], pairs[i]);
            pointers.push_back(&arrays[i].v);
        }
        Local result;
        qvl_Script_choose_rate(nullptr, nullptr, &result.v, static_cast<int>(pointers.size()), pointers.data());
        return IsUndefined(result.v) ? -1.0 : result.Real();
    };
    constexpr int kDraws = 20000;
    std::map<double, int> counts;
    // At 20000 draws the standard deviation of a frequency is at most about 0.0035, so the
    // tolerance of 0.02 is more than five of them.
    for (int i = 0; i < kDraws; ++i) ++counts[choose({{10, 0.2}, {20, 0.3}, {30, 0.5}})];
    for (const auto& [value, rate] : {std::pair{10.0, 0.2}, {20.0, 0.3}, {30.0, 0.5}})
        EXPECT_NEAR(counts[value] / static_cast<double>(kDraws), rate, 0.02) << value;
    counts.clear();
    // The running total stops at 0.25, so about three quarters of the draws pass every rate and
    // fall to the last pair, although its own rate is 0.
    for (int i = 0; i < 2000; ++i) ++counts[choose({{10, 0.25}, {20, 0}, {30, 0}})];
    // The size has to be checked before counts[30] is read, since the map's index operator inserts
    // a missing key.
    EXPECT_EQ(counts.size(), 2u) << "the middle pair, rate 0, never";
    EXPECT_NEAR(counts[30] / 2000.0, 0.75, 0.04) << "the last pair takes the rest";
    // A rate of 1 covers the whole draw, so the second pair is never reached.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(choose({{10, 1}, {20, 1}}), 10);
    EXPECT_EQ(choose({}), -1) << "undefined without pairs";
}

TEST_F(GameTest, IsBetweenIncludesItsBoundsWithinTheEpsilon) {
    Local undefined;
    Value_SetUndefined(&undefined.v);
    const struct {
        double value;
        bool defined;
        bool between;
    } kCases[] = {{5, true, true},  {10, true, true},   {4.999999, true, true},
                  {11, true, false}, {4.9, true, false}, {0, false, false}};
    // 4.999999 lies a millionth under the lower bound and still counts as inside, while 4.9 does
    // not. The last row passes undefined in place of its 0 and must still give a real boolean, not
    // undefined.
    for (const auto& c : kCases) {
        Local out, value(c.value);
        Call(qvl_Script_is_between, out, c.defined ? value.v : undefined.v, 5.0, 10.0);
        EXPECT_EQ(Value_Kind(&out.v), VALUE_BOOL);
        EXPECT_EQ(out.Truthy(), c.between) << c.value;
    }
}

// The room's rectangle, edges included, for an instance or a struct; false when x or y is
// missing or no instance is named.
TEST_F(GameRoomTest, InRoomViewTestsTheRoomsRectangle) {
    // The corners 320, 0 and 0, 180 count as inside, while 320.5 is already outside, so positions
    // are not rounded before the test.
    room_->width = 320;
    room_->height = 180;
    const struct {
        double x, y;
        bool inside;
    } kCases[] = {{320, 0, true}, {0, 180, true}, {160, 90, true}, {-1, 0, false}, {320.5, 10, false}, {5, 181, false}};
    for (const auto& c : kCases) {
        Local made, out;
        CallBuiltin("instance_create_depth", made, c.x, c.y, 0.0, kCallerObject);
        Call(qvl_Script_in_room_view, out, made);
        EXPECT_EQ(out.Truthy(), c.inside) << c.x << ", " << c.y;
    }
    Local point, out;
    CallBuiltin("json_parse", point, "{\"x\": 10, \"y\": 20}");
    Call(qvl_Script_in_room_view, out, point);
    EXPECT_TRUE(out.Truthy());
    CallBuiltin("json_parse", point, "{\"x\": 10}");
    Call(qvl_Script_in_room_view, out, point);
    EXPECT_FALSE(out.Truthy());
    // -4 is the engine's value for no instance.
    Call(qvl_Script_in_room_view, out, -4.0);
    EXPECT_FALSE(out.Truthy());
}

TEST_F(GameTest, SleepWaitsTheTimeAndNoLonger) {
    // Measures with the steady clock, which changes to the system time do not move.
    const auto waited = [](double milliseconds) {
        const auto start = std::chrono::steady_clock::now();
        Local out;
        Call(qvl_Script_sleep, out, milliseconds);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    const double slept = waited(30);
    // One millisecond of slack below allows for timer granularity; the wide upper limit allows for
    // a busy machine waking the thread late.
    EXPECT_GE(slept, 29);
    EXPECT_LT(slept, 1000);
    EXPECT_LT(waited(0), 20);
    // A negative time must return at once like 0; waiting for its size, 50 milliseconds, would
    // break the limit of 20.
    EXPECT_LT(waited(-50), 20);
}

}  // namespace

}  // namespace other_functions_test
