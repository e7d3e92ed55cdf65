/*
 * Converts dates, counted in days, to seconds since 1970 and back, and breaks those seconds into
 * calendar fields or rebuilds them. One shared flag picks UTC or local time for both directions,
 * so it must not change between a break-down and its rebuild. Local time goes through the host and
 * the C library; the UTC rebuild uses the integer arithmetic here. Failures come back as false or
 * -1, and a missing real argument becomes NaN, which fails the range test.
 */
#include "function/function_date_support.h"

#include <cmath>

#include "code/argument_check.h"
#include "function/function_date.h"
#include "host/local_time.h"

static bool s_utc = false;

void Date_SetUtc(bool utc) {
    s_utc = utc;
}

bool Date_IsUtc() {
    return s_utc;
}

bool Date_ToSeconds(double date, int64_t* seconds) {
    const double t = (date - DATE_UNIX_EPOCH) * 86400.0;
    // 2^63 is exactly representable; anything at or beyond it (or NaN) has no 64-bit value.
    if (!(t > -9223372036854775808.0 && t < 9223372036854775808.0)) return false;
    *seconds = static_cast<int64_t>(t);
    return true;
}

// Without the half second, rounding in the division could bring second 10 back as 9.99 and
// truncate it to 9.
double Date_FromSeconds(int64_t seconds) {
    return (static_cast<double>(seconds) + 0.5) / 86400.0 + DATE_UNIX_EPOCH;
}

bool Date_BreakDownSeconds(int64_t seconds, std::tm* out) {
    if (seconds < DATE_EARLIEST_SECONDS || seconds > DATE_LATEST_SECONDS) return false;
    const std::time_t t = static_cast<std::time_t>(seconds);
    if (!s_utc) return Host_LocalTime(t, out);
    // The C library's shared result area: copied at once.
    const std::tm* fields = std::gmtime(&t);
    if (fields == nullptr) return false;
    *out = *fields;
    return true;
}

bool Date_BreakDown(double date, std::tm* out) {
    int64_t seconds = 0;
    return Date_ToSeconds(date, &seconds) && Date_BreakDownSeconds(seconds, out);
}

// Floor division and its remainder (the remainder never negative).
static int64_t FloorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

// Days from 1 January 1970 to the first of month (1-12) of year in the proleptic
// Gregorian calendar.
static int64_t DaysFromCivil(int64_t year, int64_t month) {
    year -= month <= 2 ? 1 : 0;
    const int64_t era = FloorDiv(year, 400);
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The UTC form of mktime, in 64-bit arithmetic so that no field can overflow.
static int64_t RebuildUtc(const std::tm& f) {
    // Floor division carries months both ways: tm_mon -1 in 1970 gives year 1969 and month 11,
    // December.
    const int64_t months = static_cast<int64_t>(f.tm_mon);
    const int64_t year = static_cast<int64_t>(f.tm_year) + 1900 + FloorDiv(months, 12);
    const int64_t month = months - FloorDiv(months, 12) * 12;
    const int64_t days = DaysFromCivil(year, month + 1) + (static_cast<int64_t>(f.tm_mday) - 1);
    return days * 86400 + static_cast<int64_t>(f.tm_hour) * 3600 + static_cast<int64_t>(f.tm_min) * 60 +
           static_cast<int64_t>(f.tm_sec);
}

int64_t Date_Rebuild(std::tm fields) {
    int64_t seconds = -1;
    if (s_utc) {
        seconds = RebuildUtc(fields);
    } else {
        // mktime normalises its argument, which here is only the by-value copy; it also reads
        // tm_isdst, so callers set that first.
        const std::time_t t = std::mktime(&fields);
        seconds = static_cast<int64_t>(t);
    }
    return seconds < 0 ? -1 : seconds;
}

bool Date_IsLeapYear(int64_t year) {
    return year % 4 == 0 && (year % 400 == 0 || year % 100 != 0);
}

int32_t Date_DaysInMonth(int64_t year, int32_t month) {
    static constexpr int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 0 || month > 11) return 0;
    return month == 1 && Date_IsLeapYear(year) ? 29 : kDays[month];
}

int64_t Date_SecondsOfYear(const std::tm& fields) {
    const int64_t year = static_cast<int64_t>(fields.tm_year) + 1900;
    int64_t days = static_cast<int64_t>(fields.tm_mday) - 1;
    // Adds the whole months before this one: 1 March 1970 gives 31 + 28 = 59 days, or 5097600
    // seconds.
    for (int32_t m = 0; m < fields.tm_mon && m < 12; ++m) days += Date_DaysInMonth(year, m);
    return days * 86400 + static_cast<int64_t>(fields.tm_hour) * 3600 +
           static_cast<int64_t>(fields.tm_min) * 60 + static_cast<int64_t>(fields.tm_sec);
}

double DateArg_Real(int argc, const RValue* args, int i) {
    return args != nullptr && i < argc ? Arg_GetReal(args, i) : std::nan("");
}

int32_t DateArg_Int(int argc, const RValue* args, int i) {
    return args != nullptr && i < argc ? Arg_GetInt32(args, i) : 0;
}
