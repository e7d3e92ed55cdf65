// Script asset playtime_get_string: TIME_PLAYED as hh:mm:ss, seconds from the fraction of an
// hour (so rounding drops a second for some values), hours without a two-digit limit.
#include "game_test_support.h"

namespace playtime_test {

namespace {

using gametest::GameTest;

TEST_F(GameTest, PlayTimeTexts) {
    const struct {
        double seconds;
        const char* text;
    } kCases[] = {{0, "00:00:00"},    {59, "00:00:59"},    {60, "00:01:00"},      {13, "00:00:12"},
                  {3661, "01:01:00"}, {86399, "23:59:58"}, {360000, "100:00:00"}, {36000, "10:00:00"}};
    for (const auto& c : kCases) {
        Local played(c.seconds);
        Global_Set(gv::TIME_PLAYED, played);
        Local out;
        Call(qvl_Script_playtime_get_string, out);
        EXPECT_EQ(Text(out.v), c.text) << c.seconds;
    }
}

TEST_F(GameTest, PlayTimeIsBoundToItsGlobalAsAMethod) {
    Local played(125.0);
    Global_Set(gv::TIME_PLAYED, played);
    Local method, out;
    Global_Get(gv::playtime_get_string, method);
    Method_CallValue(nullptr, nullptr, &out.v, 0, &method.v, nullptr);
    EXPECT_EQ(Text(out.v), "00:02:05");
}

TEST_F(GameTest, PlayTimeNotANumberReportsStepOne) {
    Local played("soon");
    Global_Set(gv::TIME_PLAYED, played);
    try {
        Local out;
        Call(qvl_Script_playtime_get_string, out);
        FAIL() << "no error";
    } catch (const QBQVLException& e) {
        EXPECT_EQ(TraceOf(e), (std::vector<std::string>{"qvl_Script_playtime_get_string (line 1)"}));
    }
    EXPECT_EQ(CompiledCall_GetDepth(), 0);
}

}  // namespace

}  // namespace playtime_test
