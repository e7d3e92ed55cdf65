// Script asset lib_time: timestamps and the pattern formatter, under two time zones (the
// date built-ins work in local time, so a date-time made and formatted in one zone reads
// the same in any).
#include <cstdlib>
#include <ctime>

#include "game_test_support.h"

namespace time_test {

namespace {

class TimeTest : public gametest::GameTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        const char* previous = std::getenv("TZ");
        if (previous != nullptr) previousZone_ = previous;
        ::setenv("TZ", GetParam(), 1);
        ::tzset();
        gametest::GameTest::SetUp();
    }
    void TearDown() override {
        gametest::GameTest::TearDown();
        if (previousZone_.empty())
            ::unsetenv("TZ");
        else
            ::setenv("TZ", previousZone_.c_str(), 1);
        ::tzset();
    }
    // The Unix timestamp of a local date-time.
    static double Timestamp(double y, double mo, double d, double h, double mi, double s) {
        Local dt, ts;
        CallBuiltin("date_create_datetime", dt, y, mo, d, h, mi, s);
        Call(qvl_Script_unix_timestamp, ts, dt);
        return ts.Real();
    }
    static std::string Format(double timestamp, const char* pattern) {
        Local out, p;
        Value_SetString(&p.v, pattern);
        if (pattern[0] == '\0') Value_SetUndefined(&p.v);
        Call(qvl_Script_unix_timestamp_format, out, timestamp, p);
        return Text(out.v);
    }
    std::string previousZone_;
};

TEST_P(TimeTest, PatternsOfTheExampleDate) {
    const double tuesday = Timestamp(2024, 3, 5, 7, 4, 9);
    const struct {
        const char* pattern;  // "" for the default
        const char* text;
    } kCases[] = {{"", "2024-03-05 07:04:09"},    {"%dd %D %mm %YY, %H:%NN", "Tuesday 5 March 24, 7:04"},
                  {"%d %m %M", "Tue Mar 3"},      {"%MMM", "03M"},
                  {"no tokens", "no tokens"},     {"100%", "100%"},
                  {"<%HH:%NN:%SS>", "<07:04:09>"}};
    for (const auto& c : kCases) EXPECT_EQ(Format(tuesday, c.pattern), c.text) << c.pattern;
    // A Sunday and a Thursday, with the tables' own spelling.
    EXPECT_EQ(Format(Timestamp(2024, 3, 10, 12, 0, 0), "%dd %d"), "Sunday Sun");
    EXPECT_EQ(Format(Timestamp(2024, 3, 7, 12, 0, 0), "%dd %d"), "Thrusday Thr");
}

// Timestamps count real seconds since 1970-01-01 00:00:00 UTC in every zone (east of UTC
// the local 1970-01-01 00:00:00 lies before the epoch, which the date built-ins refuse).
TEST_P(TimeTest, TimestampsCountSecondsFromTheEpoch) {
    const double offset = std::string(GetParam()) == "UTC" ? 0 : 3600;  // Berlin in March: one hour east
    EXPECT_EQ(Timestamp(2024, 3, 5, 7, 4, 9), 1709622249 - offset);
    EXPECT_EQ(Timestamp(1970, 1, 2, 0, 0, 1), 86401 - offset);
    // A timestamp turns back into the same date-time.
    Local dt, year, hour;
    Call(qvl_Script_unix_to_datetime, dt, 86401.0 + 3600);
    CallBuiltin("date_get_year", year, dt);
    CallBuiltin("date_get_hour", hour, dt);
    EXPECT_EQ(year.Real(), 1970);
    EXPECT_EQ(hour.Real(), 1 + offset / 3600);
    // The zone setting is left as it was.
    Local zone;
    CallBuiltin("date_get_timezone", zone);
    EXPECT_EQ(zone.Real(), 0);
    // The clock text now: "<hh:mm:ss>".
    Local clock;
    Call(qvl_Script_datetime_get_timestamp, clock);
    const std::string text = Text(clock.v);
    ASSERT_EQ(text.size(), 10u) << text;
    EXPECT_EQ(text.front(), '<');
    EXPECT_EQ(text[3], ':');
    EXPECT_EQ(text.back(), '>');
}

INSTANTIATE_TEST_SUITE_P(Zones, TimeTest, ::testing::Values("UTC", "Europe/Berlin"));

}  // namespace

}  // namespace time_test
