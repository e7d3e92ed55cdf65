// The calendar arithmetic behind the date built-ins: dates to seconds and back, breaking a
// time down and rebuilding it in the zone of the setting, the month table and leap rule,
// and reading the built-ins' arguments. Main thread only.
#pragma once

#include <cstdint>
#include <ctime>

struct RValue;

// The earliest and latest seconds since 1 January 1970 00:00 UTC that can be broken down:
// the calendar's range, enforced here whatever the C library would accept.
constexpr int64_t DATE_EARLIEST_SECONDS = -43200;
constexpr int64_t DATE_LATEST_SECONDS = 32536850399;

// The seconds of a date, truncated toward zero; false for a date whose seconds do not fit
// 64 bits (NaN, infinities, far-off dates).
bool Date_ToSeconds(double date, int64_t* seconds);
// The date of the seconds (half a second added, so the way back truncates to the same second).
double Date_FromSeconds(int64_t seconds);
// The seconds broken down in the zone of the setting; false outside the earliest to latest range.
bool Date_BreakDownSeconds(int64_t seconds, std::tm* out);
// Date_ToSeconds then Date_BreakDownSeconds.
bool Date_BreakDown(double date, std::tm* out);
// The seconds of the broken-down time in the zone of the setting, fields out of range
// rolling over into the next unit; -1 when it cannot be rebuilt or lies before 1970.
int64_t Date_Rebuild(std::tm fields);

// True for a leap year: divisible by 4, and by 400 or not by 100.
bool Date_IsLeapYear(int64_t year);
// Days of month (0 January to 11 December) of year: 28 to 31.
int32_t Date_DaysInMonth(int64_t year, int32_t month);
// Seconds since the start of the year of a broken-down time, from its day of the month
// (1-based), its month and its time of day.
int64_t Date_SecondsOfYear(const std::tm& fields);

// Argument i as a real (Arg_GetReal); NaN when the call passed fewer arguments, which no
// calendar function can break down.
double DateArg_Real(int argc, const RValue* args, int i);
// Argument i as a 32-bit integer (Arg_GetInt32); 0 when missing.
int32_t DateArg_Int(int argc, const RValue* args, int i);
