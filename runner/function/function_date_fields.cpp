// Taking dates apart: fields, positions in the year, spans, comparisons, the date and time
// parts, month and year lengths, and the dates as text in the user's locale.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <string>

#include "code/value.h"
#include "function/function_date.h"
#include "function/function_date_support.h"
#include "host/system.h"

namespace {

// A field of a broken-down date; each built-in gives failure when the date cannot be taken apart.
using FieldReader = double (*)(const std::tm& fields);

void ReadField(RValue* result, int argc, RValue* args, FieldReader read, double failure) {
    std::tm fields{};
    const bool ok = Date_BreakDown(DateArg_Real(argc, args, 0), &fields);
    Value_SetReal(result, ok ? read(fields) : failure);
}

double DayOfYear(const std::tm& f) {
    // The seconds of the year counted with the day one higher: 1 on 1 January.
    return std::floor(static_cast<double>(Date_SecondsOfYear(f) + 86400) / 86400.0);
}

// Span factors: units per day.
constexpr double kDaysPerYear = 365.25;
constexpr double kDaysPerMonth = 30.4375;

void Span(RValue* result, int argc, RValue* args, double unitsPerDay) {
    const double a = DateArg_Real(argc, args, 0);
    const double b = DateArg_Real(argc, args, 1);
    Value_SetReal(result, std::fabs(a - b) * unitsPerDay);
}

// -1, 0 or 1 as a is below, equal to or above b (NaN compares below).
double CompareReals(double a, double b) {
    if (a == b) return 0.0;
    return a > b ? 1.0 : -1.0;
}

using CompareKey = int64_t (*)(const std::tm& fields);

// Compares the keys of two broken-down dates. A date that cannot be taken apart has no key;
// the two are then ordered as plain dates.
void CompareByKey(RValue* result, int argc, RValue* args, CompareKey key) {
    const double a = DateArg_Real(argc, args, 0);
    const double b = DateArg_Real(argc, args, 1);
    std::tm fa{};
    std::tm fb{};
    if (!Date_BreakDown(a, &fa) || !Date_BreakDown(b, &fb)) {
        Value_SetReal(result, CompareReals(a, b));
        return;
    }
    const int64_t ka = key(fa);
    const int64_t kb = key(fb);
    Value_SetReal(result, ka > kb ? 1.0 : (ka == kb ? 0.0 : -1.0));
}

int64_t DateKey(const std::tm& f) {
    return static_cast<int64_t>(f.tm_year) * 366 + static_cast<int64_t>(f.tm_mon) * 31 + f.tm_mday;
}

int64_t TimeKey(const std::tm& f) {
    return static_cast<int64_t>(f.tm_hour) * 3600 + static_cast<int64_t>(f.tm_min) * 60 + f.tm_sec;
}

// Breaks down, lets change adjust the fields, rebuilds: the date of the result, or -1.
void Rebuilt(RValue* result, int argc, RValue* args, void (*change)(std::tm* fields)) {
    std::tm fields{};
    Value_SetReal(result, -1.0);
    if (!Date_BreakDown(DateArg_Real(argc, args, 0), &fields)) return;
    change(&fields);
    fields.tm_isdst = -1;
    const int64_t seconds = Date_Rebuild(fields);
    if (seconds >= 0) Value_SetReal(result, Date_FromSeconds(seconds));
}

// The environment's locale settings that the user's default locale is made from.
constexpr const char* kLocaleVariables[] = {"LC_ALL", "LC_TIME", "LC_CTYPE", "LANG"};
constexpr int kLocaleVariableCount = 4;

// The user's default locale for formatting, without touching the process locale; the
// classic one when the environment names a locale the system does not have. Made again only
// when the environment's settings change: making one loads the system's locale data, which
// cost milliseconds on every date text (and the game stamps each log line with one). The
// settings are read in one pass and compared in place, so a date text that finds them
// unchanged allocates nothing for the check.
struct UserLocaleRecord {
    std::locale locale = std::locale::classic();
    std::string name;  // locale.name(), kept with it
    std::string madeFor[kLocaleVariableCount];  // each setting's text when made ("" unset)
    bool made = false;
};

const UserLocaleRecord& UserLocale() {
    static UserLocaleRecord record;
    const char* values[kLocaleVariableCount];
    Host_GetEnvs(kLocaleVariables, values, kLocaleVariableCount);
    bool same = record.made;
    for (int i = 0; i < kLocaleVariableCount && same; ++i)
        same = record.madeFor[i] == (values[i] != nullptr ? values[i] : "");
    if (!same) {
        try {
            record.locale = std::locale("");
        } catch (const std::runtime_error&) {
            record.locale = std::locale::classic();
        }
        record.name = record.locale.name();
        for (int i = 0; i < kLocaleVariableCount; ++i) record.madeFor[i] = values[i] != nullptr ? values[i] : "";
        record.made = true;
    }
    return record;
}

// True when two broken-down times agree in every field a format can show, the zone's offset
// and name included.
bool SameFields(const std::tm& a, const std::tm& b) {
    const bool sameZone = a.tm_zone == b.tm_zone ||
                          (a.tm_zone != nullptr && b.tm_zone != nullptr && std::strcmp(a.tm_zone, b.tm_zone) == 0);
    return a.tm_sec == b.tm_sec && a.tm_min == b.tm_min && a.tm_hour == b.tm_hour && a.tm_mday == b.tm_mday &&
           a.tm_mon == b.tm_mon && a.tm_year == b.tm_year && a.tm_wday == b.tm_wday && a.tm_yday == b.tm_yday &&
           a.tm_isdst == b.tm_isdst && a.tm_gmtoff == b.tm_gmtoff && sameZone;
}

// The text of a date in the user's locale with a strftime format; "invalid time" when the
// date cannot be taken apart.
void Format(RValue* result, int argc, RValue* args, const char* format) {
    std::tm fields{};
    if (!Date_BreakDown(DateArg_Real(argc, args, 0), &fields)) {
        Value_SetString(result, "invalid time");
        return;
    }
    // The text depends only on the fields, the format and the locale, and a run of dates in
    // one second (a game stamping each log line) asks for the same one: the last is kept.
    static std::tm lastFields{};
    static std::string lastFormat, lastLocale, lastText;
    static bool formatted = false;
    const UserLocaleRecord& user = UserLocale();
    const std::string& localeName = user.name;
    if (formatted && SameFields(fields, lastFields) && lastFormat == format && lastLocale == localeName) {
        Value_SetString(result, lastText.c_str());
        return;
    }
    std::ostringstream out;
    out.imbue(user.locale);
    out << std::put_time(&fields, format);
    lastText = out.str();
    lastFields = fields;
    lastFormat = format;
    lastLocale = localeName;
    formatted = true;
    Value_SetString(result, lastText.c_str());
}

}  // namespace

#define DATE_FIELD(name, failure, expression)                                                    \
    void name(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {            \
        ReadField(                                                                               \
            result, argc, args, [](const std::tm& f) -> double { return expression; }, failure); \
    }
DATE_FIELD(F_DateGetYear, -1.0, f.tm_year + 1900.0)
DATE_FIELD(F_DateGetMonth, -1.0, f.tm_mon + 1.0)
DATE_FIELD(F_DateGetWeek, -1.0, std::floor(DayOfYear(f) / 7.0))
DATE_FIELD(F_DateGetDay, -1.0, f.tm_mday)
DATE_FIELD(F_DateGetHour, -1.0, f.tm_hour)
DATE_FIELD(F_DateGetMinute, -1.0, f.tm_min)
DATE_FIELD(F_DateGetSecond, -1.0, f.tm_sec)
DATE_FIELD(F_DateGetWeekday, -1.0, f.tm_wday)
DATE_FIELD(F_DateGetDayOfYear, 0.0, DayOfYear(f))
DATE_FIELD(F_DateGetHourOfYear, 0.0, static_cast<double>(Date_SecondsOfYear(f) / 3600))
DATE_FIELD(F_DateGetMinuteOfYear, 0.0, static_cast<double>(Date_SecondsOfYear(f) / 60))
DATE_FIELD(F_DateGetSecondOfYear, 0.0, static_cast<double>(Date_SecondsOfYear(f)))
DATE_FIELD(F_DateDaysInMonth, 0.0, Date_DaysInMonth(f.tm_year + 1900LL, f.tm_mon))
DATE_FIELD(F_DateDaysInYear, 365.0, Date_IsLeapYear(f.tm_year + 1900LL) ? 366.0 : 365.0)
DATE_FIELD(F_DateLeapYear, 0.0, Date_IsLeapYear(f.tm_year + 1900LL) ? 1.0 : 0.0)
#undef DATE_FIELD

#define DATE_SPAN(name, unitsPerDay)                                                  \
    void name(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) { \
        Span(result, argc, args, unitsPerDay);                                        \
    }
DATE_SPAN(F_DateYearSpan, 1.0 / kDaysPerYear)
DATE_SPAN(F_DateMonthSpan, 1.0 / kDaysPerMonth)
DATE_SPAN(F_DateWeekSpan, 1.0 / 7.0)
DATE_SPAN(F_DateDaySpan, 1.0)
DATE_SPAN(F_DateHourSpan, 24.0)
DATE_SPAN(F_DateMinuteSpan, 1440.0)
DATE_SPAN(F_DateSecondSpan, 86400.0)
#undef DATE_SPAN

void F_DateCompareDatetime(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    Value_SetReal(result, CompareReals(DateArg_Real(argc, args, 0), DateArg_Real(argc, args, 1)));
}

void F_DateCompareDate(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    CompareByKey(result, argc, args, DateKey);
}

void F_DateCompareTime(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    CompareByKey(result, argc, args, TimeKey);
}

void F_DateDateOf(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    Rebuilt(result, argc, args, [](std::tm* f) {
        f->tm_hour = 0;
        f->tm_min = 0;
        f->tm_sec = 0;
    });
}

void F_DateTimeOf(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    Rebuilt(result, argc, args, [](std::tm* f) {
        f->tm_year = 70;
        f->tm_mon = 0;
        f->tm_mday = 1;
    });
}

void F_DateDatetimeString(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    Format(result, argc, args, "%c");
}

void F_DateDateString(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    Format(result, argc, args, "%x");
}

void F_DateTimeString(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    Format(result, argc, args, "%X");
}

void F_DateIsToday(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    std::tm fields{};
    const bool ok = Date_BreakDown(DateArg_Real(argc, args, 0), &fields);
    const std::tm now = Date_GetCurrentTm();
    const bool today =
        ok && fields.tm_year == now.tm_year && fields.tm_mon == now.tm_mon && fields.tm_yday == now.tm_yday;
    Value_SetReal(result, today ? 1.0 : 0.0);
}
