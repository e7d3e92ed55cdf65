// The date built-ins called through the built-in table, in UTC and in local time zones
// given by TZ rules (no time-zone database needed), with the calendar's range limits.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <ctime>
#include <initializer_list>
#include <limits>
#include <string>

#include "../code/internal_call_support.h"
#include "../host/scoped_env.h"
#include "function/function_date.h"
#include "function/function_misc.h"

namespace date_functions_test {

namespace {

using inttest::Args;
using inttest::ErrorOf;

// A zone one hour east of UTC with summer time from the last Sunday of March to the last
// Sunday of October.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

// The date of a UTC time, from the C library's own UTC conversion (not the code under test).
double UtcDate(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    // Zeroing the whole struct first leaves tm_isdst and the other unset fields at 0. tm_year
    // counts from 1900 and tm_mon from 0, so 5 March 2024 is stored as 124, 2, 5.
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // A date is a count of days in which 25569 stands for 1 January 1970. The half second is added
    // before the division, so second 0 of 1970 becomes 25569.0000058. Many checks compare with
    // EXPECT_DOUBLE_EQ, which allows only a tiny rounding difference, so an expected value without
    // the half second would not match.
    return (static_cast<double>(timegm(&fields)) + 0.5) / 86400.0 + 25569.0;
}

// The date of seconds since 1970 without the half second.
double DateOfSeconds(double seconds) {
    // Callers that want the half second add it themselves, which lets the range test place a date
    // at an exact fraction of a second.
    return seconds / 86400.0 + 25569.0;
}

// Each test starts in UTC, so expected values do not depend on the machine's zone. Tests about
// local time switch with Date_SetUtc(false) or date_set_timezone, and TearDown puts the setting
// back to local time whatever the test left.
class DateFunctionsTest : public inttest::InternalFunctionTest {
protected:
    void SetUp() override {
        inttest::InternalFunctionTest::SetUp();
        Misc_RegisterFunctions();
        Date_SetUtc(true);
    }
    void TearDown() override {
        Date_SetUtc(false);
        inttest::InternalFunctionTest::TearDown();
    }
    // The number a built-in gives for number arguments (NaN for any other result kind).
    static double Num(const char* name, std::initializer_list<double> values) {
        // The arguments are passed in the order of the list, and an empty list makes a call
        // without arguments, as for date_get_timezone. NaN equals nothing, so a result of the
        // wrong kind fails the caller's EXPECT_EQ or EXPECT_DOUBLE_EQ instead of passing by
        // chance.
        Args args;
        for (double v : values) args.Real(v);
        LocalValue out;
        inttest::Call(name, &out.value, nullptr, nullptr, args);
        return Value_Kind(&out.value) == VALUE_NUMBER ? out.value.real : NAN;
    }
    static std::string Text(const char* name, double date) {
        Args args;
        args.Real(date);
        LocalValue out;
        inttest::Call(name, &out.value, nullptr, nullptr, args);
        // The text is copied into the returned std::string before out goes out of scope, so the
        // caller holds no pointer into the value.
        return Value_Kind(&out.value) == VALUE_STRING ? out.value.str->text : "<not a string>";
    }
};

TEST_F(DateFunctionsTest, CreatingDatesAddsHalfASecondAndRollsFieldsOver) {
    // The expected fraction is 0.5 / 86400 = 0.000005787 of a day. It is small enough that the
    // hour still reads 0.
    const double epoch = Num("date_create_datetime", {1970, 1, 1, 0, 0, 0});
    EXPECT_NEAR(epoch, 25569.000005787, 1e-9);
    EXPECT_EQ(Num("date_get_hour", {epoch}), 0.0);
    // Fields past their limit carry into the next larger one: February 2024 has 29 days, so day 30
    // is 1 March; second 60 of the last minute of 2023 is the new year; month 13 is January of the
    // next year.
    EXPECT_DOUBLE_EQ(Num("date_create_datetime", {2024, 2, 30, 0, 0, 0}), UtcDate(2024, 3, 1));
    EXPECT_DOUBLE_EQ(Num("date_create_datetime", {2023, 12, 31, 23, 59, 60}), UtcDate(2024, 1, 1));
    EXPECT_DOUBLE_EQ(Num("date_create_datetime", {2024, 13, 1, 0, 0, 0}), UtcDate(2025, 1, 1));

    // A result before 1970 is refused with the error, and the result is 0.
    Args before;
    // Second -1 of 1 January 1970 rolls back to the last second of 1969, the nearest whole second
    // that must be refused.
    for (double v : {1970.0, 1.0, 1.0, 0.0, 0.0, -1.0}) before.Real(v);
    LocalValue out;
    EXPECT_EQ(ErrorOf([&] { inttest::Call("date_create_datetime", &out.value, nullptr, nullptr, before); }),
              "invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
}

TEST_F(DateFunctionsTest, ValidDatetimeChecksEveryFieldAndTheLeapRule) {
    struct Case {
        double y, mo, d, h, mi, s;
        double expected;
    };
    // The fields that date_create_datetime would roll over make a date invalid here, such as 30
    // February or second 60. 2000 has a 29 February because it divides by 400, while 2100 divides
    // by 100 but not by 400 and has none. 31 December 1969 is a real day but gives 0, since valid
    // dates start at 1970.
    const Case cases[] = {
        {2024, 2, 29, 23, 59, 59, 1}, {2024, 2, 30, 0, 0, 0, 0}, {2023, 2, 29, 0, 0, 0, 0},
        {2000, 2, 29, 0, 0, 0, 1},    {2100, 2, 29, 0, 0, 0, 0}, {1969, 12, 31, 0, 0, 0, 0},
        {1970, 1, 1, 0, 0, 0, 1},     {2024, 0, 1, 0, 0, 0, 0},  {2024, 13, 1, 0, 0, 0, 0},
        {2024, 4, 31, 0, 0, 0, 0},    {2024, 4, 0, 0, 0, 0, 0},  {2024, 4, 1, 24, 0, 0, 0},
        {2024, 4, 1, 0, 60, 0, 0},    {2024, 4, 1, 0, 0, 60, 0}, {2024, 4, 1, -1, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Num("date_valid_datetime", {c.y, c.mo, c.d, c.h, c.mi, c.s}), c.expected)
            << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << ":" << c.s;
}

TEST_F(DateFunctionsTest, FieldsAndPositionsInTheYear) {
    struct Case {
        const char* name;
        double date;
        double expected;
    };
    // Week 0 holds 1 January, and each later Sunday starts a new week: 6 January 2024 is a
    // Saturday (0) and the 7th a Sunday (1). 2023 began on a Sunday, so its last day, 364 days
    // later, is in week 364 / 7 = 52. The day of the year counts from 1, but hours, minutes and
    // seconds of the year count from 0 and drop the remainder: 02:03:59 is minute 2 * 60 + 3 =
    // 123.
    const Case cases[] = {
        {"date_get_year", UtcDate(2024, 3, 5, 10, 20, 30), 2024},
        {"date_get_month", UtcDate(2024, 3, 5, 10, 20, 30), 3},
        {"date_get_day", UtcDate(2024, 3, 5, 10, 20, 30), 5},
        {"date_get_hour", UtcDate(2024, 3, 5, 10, 20, 30), 10},
        {"date_get_minute", UtcDate(2024, 3, 5, 10, 20, 30), 20},
        {"date_get_second", UtcDate(2024, 3, 5, 10, 20, 30), 30},
        {"date_get_weekday", UtcDate(2024, 3, 5), 2},  // a Tuesday
        {"date_get_week", UtcDate(2024, 1, 6), 0},
        {"date_get_week", UtcDate(2024, 1, 7), 1},
        {"date_get_week", UtcDate(2023, 12, 31), 52},
        {"date_get_day_of_year", UtcDate(2024, 1, 1), 1},
        {"date_get_day_of_year", UtcDate(2024, 12, 31, 23, 59, 59), 366},
        {"date_get_second_of_year", UtcDate(2024, 1, 1, 0, 0, 10), 10},
        {"date_get_minute_of_year", UtcDate(2024, 1, 1, 2, 3, 59), 123},
        {"date_get_hour_of_year", UtcDate(2024, 1, 2, 5, 59, 0), 29},
        {"date_get_hour_of_year", UtcDate(2024, 3, 1), (31 + 29) * 24},
        {"date_days_in_month", UtcDate(2024, 2, 10), 29},
        {"date_days_in_month", UtcDate(2023, 2, 10), 28},
        {"date_days_in_month", UtcDate(2023, 4, 10), 30},
        {"date_days_in_year", UtcDate(2024, 6, 1), 366},
        {"date_days_in_year", UtcDate(2100, 6, 1), 365},
        {"date_leap_year", UtcDate(2000, 6, 1), 1},
        {"date_leap_year", UtcDate(2100, 6, 1), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Num(c.name, {c.date}), c.expected) << c.name << " " << c.date;
}

TEST_F(DateFunctionsTest, SteppingAFieldRollsOverLikeTheCalendar) {
    struct Case {
        const char* name;
        double date;
        double amount;
        double expected;
    };
    // A step changes one field and then lets it carry. 31 January 2023 plus a month is 31
    // February, three days past the 28th, so 3 March; 29 February 2024 plus a year lands on 1
    // March 2025. In the last row, 1 January 2024 is second 1,704,067,200, and taking
    // 2,147,483,648 from it gives a time before 1970, hence -1.
    const Case cases[] = {
        {"date_inc_month", UtcDate(2023, 1, 31), 1, UtcDate(2023, 3, 3)},
        {"date_inc_year", UtcDate(2024, 2, 29), 1, UtcDate(2025, 3, 1)},
        {"date_inc_week", UtcDate(2024, 12, 28), 1, UtcDate(2025, 1, 4)},
        {"date_inc_day", UtcDate(2024, 3, 1), -1, UtcDate(2024, 2, 29)},
        {"date_inc_hour", UtcDate(2024, 3, 1, 23), 2, UtcDate(2024, 3, 2, 1)},
        {"date_inc_minute", UtcDate(2024, 3, 1, 23, 59), 1, UtcDate(2024, 3, 2)},
        {"date_inc_second", UtcDate(2024, 3, 1, 23, 59, 59), 1, UtcDate(2024, 3, 2)},
        // Before 1970, and beyond what a field holds: the failure value.
        {"date_inc_second", UtcDate(1970, 1, 1), -1, -1},
        {"date_inc_year", UtcDate(2024, 1, 1), 2147483647, -1},
        {"date_inc_second", UtcDate(2024, 1, 1), -2147483648.0, -1},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(Num(c.name, {c.date, c.amount}), c.expected) << c.name;
}

TEST_F(DateFunctionsTest, SpansAndComparisons) {
    const double a = UtcDate(2024, 1, 1);
    // Month and year spans use mean lengths, not the calendar: a year is 365.25 days and a month a
    // twelfth of that, 30.4375. The year span is asked with the later date first and still comes
    // out positive, so the order of the arguments does not matter.
    EXPECT_DOUBLE_EQ(Num("date_month_span", {a, a + 30.4375}), 1.0);
    EXPECT_DOUBLE_EQ(Num("date_year_span", {a + 365.25, a}), 1.0);
    EXPECT_DOUBLE_EQ(Num("date_day_span", {a, a + 2.5}), Num("date_day_span", {a + 2.5, a}));
    // Spans keep their fraction: 3.5 days are half a week, not 0 whole weeks.
    EXPECT_DOUBLE_EQ(Num("date_week_span", {a, a + 3.5}), 0.5);
    EXPECT_DOUBLE_EQ(Num("date_hour_span", {a, a + 0.25}), 6.0);
    EXPECT_DOUBLE_EQ(Num("date_minute_span", {a, a + 0.5}), 720.0);
    EXPECT_DOUBLE_EQ(Num("date_second_span", {a, a + 1.0}), 86400.0);

    const double ten = UtcDate(2024, 3, 5, 10);
    const double eight = UtcDate(2024, 3, 5, 8);
    struct Case {
        const char* name;
        double first, second, expected;
    };
    // The result is 1 when the first date is later, -1 when it is earlier and 0 when they are
    // equal. date_compare_date ignores the hours, so ten and eight on one day give 0. In the last
    // row 1 April is later than 5 March although its day number is smaller, so the month must
    // weigh more than the day.
    const Case cases[] = {
        {"date_compare_date", ten, eight, 0},      {"date_compare_time", ten, eight, 1},
        {"date_compare_time", eight, ten, -1},     {"date_compare_datetime", ten, eight, 1},
        {"date_compare_datetime", ten, ten, 0},    {"date_compare_datetime", eight, ten, -1},
        {"date_compare_date", eight, ten + 1, -1}, {"date_compare_date", UtcDate(2024, 4, 1), ten, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(Num(c.name, {c.first, c.second}), c.expected) << c.name;
}

TEST_F(DateFunctionsTest, DatePartAndTimePart) {
    const double when = UtcDate(2024, 3, 5, 10, 30, 15);
    EXPECT_DOUBLE_EQ(Num("date_date_of", {when}), UtcDate(2024, 3, 5));
    // The time part is still a full date, placed on 1 January 1970 and carrying the half second,
    // so date_get_hour and the other field functions can read it.
    EXPECT_DOUBLE_EQ(Num("date_time_of", {when}), UtcDate(1970, 1, 1, 10, 30, 15));
}

TEST_F(DateFunctionsTest, DatesTheCalendarCannotTakeApartGiveEachFailureValue) {
    // The range ends at 43,200 seconds before 1970 and at 32,536,850,399 seconds after.
    const double first = DateOfSeconds(-43200.0 + 0.5);
    // The step below the limit is two seconds, not one. -43201.5 lies outside whether the fraction
    // is dropped or rounded, while -43200.5 would become -43200 when the fraction is dropped and
    // count as inside.
    const double beforeFirst = DateOfSeconds(-43202.0 + 0.5);
    const double last = DateOfSeconds(32536850399.0 + 0.5);
    const double afterLast = DateOfSeconds(32536850400.0 + 0.5);
    // 43,200 seconds before 1970 is noon on 31 December 1969, so the lowest date still has the
    // year 1969.
    EXPECT_EQ(Num("date_get_year", {first}), 1969.0);
    EXPECT_EQ(Num("date_get_year", {last}), 3001.0);
    const double inf = std::numeric_limits<double>::infinity();
    // 25568 is midnight on 31 December 1969, 86,400 seconds before 1970 and so below the limit of
    // 43,200. C++ leaves the conversion of NaN, an infinity or 1e300 to an integer undefined, so
    // such values have to be turned away before any conversion.
    const double bads[] = {beforeFirst, afterLast, 25568.0, std::nan(""), inf, -inf, 1e300};
    for (double bad : bads) {
        SCOPED_TRACE(bad);
        // The failure value differs by function: -1 for fields, stepped dates and the two parts, 0
        // for positions in the year, and 365 for the length of the year, as for a common year. A 0
        // from date_get_second_of_year is also the answer for the first second of a year, so it
        // does not prove a failure.
        EXPECT_EQ(Num("date_get_year", {bad}), -1.0);
        EXPECT_EQ(Num("date_get_week", {bad}), -1.0);
        EXPECT_EQ(Num("date_get_weekday", {bad}), -1.0);
        EXPECT_EQ(Num("date_get_day_of_year", {bad}), 0.0);
        EXPECT_EQ(Num("date_get_second_of_year", {bad}), 0.0);
        EXPECT_EQ(Num("date_days_in_month", {bad}), 0.0);
        EXPECT_EQ(Num("date_days_in_year", {bad}), 365.0);
        EXPECT_EQ(Num("date_leap_year", {bad}), 0.0);
        EXPECT_EQ(Num("date_is_today", {bad}), 0.0);
        EXPECT_EQ(Num("date_inc_day", {bad, 1}), -1.0);
        EXPECT_EQ(Num("date_date_of", {bad}), -1.0);
        EXPECT_EQ(Num("date_time_of", {bad}), -1.0);
        EXPECT_EQ(Text("date_date_string", bad), "invalid time");
    }
}

TEST_F(DateFunctionsTest, StringsUseTheUsersLocaleWithoutChangingTheProcessLocale) {
    // Kept as a std::string because later setlocale calls may overwrite the buffer it returns.
    // With a null locale, setlocale only asks and changes nothing.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    {
        // LC_ALL outranks the other locale variables, so the expected texts do not depend on the
        // user's settings. In the C locale the day is padded to two places (two spaces before the
        // 1) and the short date puts the month first.
        ScopedEnv locale("LC_ALL", "C");
        const double epoch = UtcDate(1970, 1, 1);
        EXPECT_EQ(Text("date_datetime_string", epoch), "Thu Jan  1 00:00:00 1970");
        EXPECT_EQ(Text("date_date_string", UtcDate(2024, 3, 5)), "03/05/24");
        EXPECT_EQ(Text("date_time_string", UtcDate(2024, 3, 5, 13, 4, 5)), "13:04:05");
    }
    {
        // A locale the system does not have falls back to the plain one.
        ScopedEnv locale("LC_ALL", "xx_NOWHERE.UTF-8");
        EXPECT_EQ(Text("date_time_string", UtcDate(2024, 3, 5, 13, 4, 5)), "13:04:05");
    }
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
}

TEST_F(DateFunctionsTest, TimezoneSettingSelectsLocalTimeOrUtc) {
    // The sign in a TZ rule counts westward, so CET-1 is one hour east of UTC. The fixture has
    // already chosen UTC, which is why date_get_timezone answers 1 until it is set to 0.
    ScopedEnv zone("TZ", kCentralEurope);
    EXPECT_EQ(Num("date_get_timezone", {}), 1.0);
    EXPECT_EQ(Num("date_set_timezone", {0}), 0.0);
    EXPECT_EQ(Num("date_get_timezone", {}), 0.0);

    // Local time: 12:00 in summer is 10:00 UTC, in winter 11:00 UTC.
    const double summer = Num("date_create_datetime", {2024, 7, 1, 12, 0, 0});
    const double winter = Num("date_create_datetime", {2024, 1, 1, 12, 0, 0});
    EXPECT_DOUBLE_EQ(summer, UtcDate(2024, 7, 1, 10));
    EXPECT_DOUBLE_EQ(winter, UtcDate(2024, 1, 1, 11));
    EXPECT_EQ(Num("date_get_hour", {summer}), 12.0);

    // A day added across the change to summer time keeps the local time of day.
    const double beforeChange = Num("date_create_datetime", {2024, 3, 30, 12, 0, 0});
    const double afterChange = Num("date_inc_day", {beforeChange, 1});
    EXPECT_EQ(Num("date_get_hour", {afterChange}), 12.0);
    EXPECT_EQ(Num("date_get_day", {afterChange}), 31.0);
    // Midnight of a summer day is 22:00 UTC of the day before.
    EXPECT_DOUBLE_EQ(Num("date_date_of", {summer}), UtcDate(2024, 6, 30, 22));

    EXPECT_EQ(Num("date_set_timezone", {1}), 0.0);
    EXPECT_EQ(Num("date_get_timezone", {}), 1.0);
    // The stored number does not change with the setting, only its reading: the summer date shown
    // as 12 in local time is 10 in UTC.
    EXPECT_EQ(Num("date_get_hour", {summer}), 10.0);
}

// The zone is not read afresh at every call, but a change of TZ shows at the very next one,
// back and forth.
TEST_F(DateFunctionsTest, LocalTimesFollowAChangeOfZoneAtOnce) {
    Date_SetUtc(false);
    const double noonUtc = UtcDate(2024, 1, 15, 12);
    // Offsets in TZ count westward: <+05>-5 is five hours ahead of UTC, so noon reads 17, and
    // <-03>3 reads 9. In January the last zone is on winter time, one hour ahead. Neighbouring
    // rows need different hours, because the loop also expects the text to differ from the row
    // before.
    const struct {
        const char* tz;
        double hour;
    } kZones[] = {{"UTC0", 12}, {"<+05>-5", 17}, {"UTC0", 12}, {"<-03>3", 9}, {kCentralEurope, 13}};
    std::string previousText;
    for (const auto& z : kZones) {
        ScopedEnv zone("TZ", z.tz);
        EXPECT_EQ(Num("date_get_hour", {noonUtc}), z.hour) << z.tz;
        EXPECT_EQ(Num("date_get_hour", {noonUtc}), z.hour) << z.tz << ", asked again";
        // The same date written as text in the next zone is that zone's time, not the last text.
        const std::string text = Text("date_time_string", noonUtc);
        EXPECT_NE(text, previousText) << z.tz;
        previousText = text;
    }
}

TEST_F(DateFunctionsTest, CurrentTimeFollowsTheZoneSetting) {
    ScopedEnv zone("TZ", kCentralEurope);
    const std::time_t start = std::time(nullptr);
    const double now = Num("date_current_datetime", {});
    const std::time_t end = std::time(nullptr);
    // The bounds use the same formula as a date, half second included. When all three clock
    // readings fall in one second, now equals both bounds, so the comparisons have to allow
    // equality.
    EXPECT_GE(now, (static_cast<double>(start) + 0.5) / 86400.0 + 25569.0);
    EXPECT_LE(now, (static_cast<double>(end) + 0.5) / 86400.0 + 25569.0);
    EXPECT_EQ(Num("date_is_today", {now}), 1.0);
    EXPECT_EQ(Num("date_is_today", {now - 1.0}), 0.0);

    // In UTC the hour of now is the UTC hour, and the current broken-down time agrees.
    std::tm utc{};
    gmtime_r(&start, &utc);
    const std::tm current = Date_GetCurrentTm();
    // start was read earlier than current, so an hour may have turned in between. The fields are
    // compared only when both readings show the same hour.
    if (utc.tm_hour == current.tm_hour) {  // not across an hour boundary
        EXPECT_EQ(Num("date_get_hour", {now}), utc.tm_hour);
        EXPECT_EQ(current.tm_year, utc.tm_year);
    }
    Date_SetUtc(false);
    std::tm local{};
    localtime_r(&start, &local);
    const std::tm currentLocal = Date_GetCurrentTm();
    if (local.tm_hour == currentLocal.tm_hour) {
        // now is the same number as before, but after the switch it is read in the zone from TZ,
        // so it must match the hour from localtime_r.
        EXPECT_EQ(Num("date_get_hour", {now}), local.tm_hour);
    }
}

}  // namespace

}  // namespace date_functions_test
