// The date and time built-ins of the "Misc.." group: a date is one real number of days
// since 30 December 1899 00:00 (25569 is 1 January 1970 00:00 UTC; the fraction is the
// time of day). Dates are made, taken apart, stepped, compared, measured and printed in
// local time or in UTC, by one process-wide setting. Main thread only.
#pragma once

#include <cstdint>
#include <ctime>

struct QBObjectBase;
struct RValue;

// The date of 1 January 1970 00:00 UTC.
constexpr double DATE_UNIX_EPOCH = 25569.0;

// The current time broken down in the zone of the setting (what the built-in variables
// current_year ... current_second read: tm_year + 1900, tm_mon + 1). A clock the calendar
// cannot take apart gives 1 January 1970 00:00.
std::tm Date_GetCurrentTm();
// The zone setting: false local time (the default), true UTC.
void Date_SetUtc(bool utc);
bool Date_IsUtc();

// ---- Built-in handlers (the misc registrar adds them in its order) ------------------------
void F_DateCurrentDatetime(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_DateCreateDatetime(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_DateValidDatetime(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_DateIncYear(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_DateIncMonth(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_DateIncWeek(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_DateIncDay(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_DateIncHour(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_DateIncMinute(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_DateIncSecond(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_DateGetYear(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_DateGetMonth(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_DateGetWeek(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_DateGetDay(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_DateGetHour(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_DateGetMinute(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_DateGetSecond(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_DateGetWeekday(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_DateGetDayOfYear(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_DateGetHourOfYear(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_DateGetMinuteOfYear(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_DateGetSecondOfYear(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_DateYearSpan(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_DateMonthSpan(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_DateWeekSpan(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_DateDaySpan(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_DateHourSpan(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_DateMinuteSpan(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_DateSecondSpan(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_DateCompareDatetime(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_DateCompareDate(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_DateCompareTime(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_DateDateOf(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_DateTimeOf(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_DateDatetimeString(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_DateDateString(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_DateTimeString(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_DateDaysInMonth(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_DateDaysInYear(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_DateLeapYear(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_DateIsToday(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_DateSetTimezone(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_DateGetTimezone(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
