// Making dates: now, from fields, checking fields, stepping a field; and the zone setting.
#include "function/function_date.h"

#include <climits>

#include "code/script_error.h"
#include "code/value.h"
#include "function/function_date_support.h"

std::tm Date_GetCurrentTm() {
    std::tm fields{};
    if (!Date_BreakDownSeconds(static_cast<int64_t>(std::time(nullptr)), &fields)) {
        // Only the fields that are not zero on 1 January 1970 are set: tm_year counts from 1900,
        // tm_mday starts at 1, and that day was a Thursday, weekday 4.
        fields.tm_year = 70;
        fields.tm_mday = 1;
        fields.tm_wday = 4;
    }
    return fields;
}

// True when value fits a tm field.
static bool FitsField(int64_t value) {
    return value >= INT_MIN && value <= INT_MAX;
}

void F_DateCurrentDatetime(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    Value_SetReal(result, Date_FromSeconds(static_cast<int64_t>(std::time(nullptr))));
}

void F_DateCreateDatetime(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    // Held in 64 bits so that subtracting 1900 or 1 below cannot overflow, even for the smallest
    // int argument.
    const int64_t year = DateArg_Int(argc, args, 0);
    const int64_t month = DateArg_Int(argc, args, 1);
    std::tm fields{};
    // Years before 1900 are clamped to 1900, so 1850 becomes tm_year 0.
    fields.tm_year = static_cast<int>(year - 1900 < 0 ? 0 : year - 1900);
    // tm_mon counts from 0. A month argument of INT_MIN would fall one below the int range, so it
    // is clamped for the cast, and the line that computes seconds turns the same case into a
    // failure without a rebuild.
    fields.tm_mon = static_cast<int>(month - 1 < INT_MIN ? INT_MIN : month - 1);
    // Day, hour, minute and second go in without a range check; F_DateValidDatetime is where
    // scripts can test them.
    fields.tm_mday = DateArg_Int(argc, args, 2);
    fields.tm_hour = DateArg_Int(argc, args, 3);
    fields.tm_min = DateArg_Int(argc, args, 4);
    fields.tm_sec = DateArg_Int(argc, args, 5);
    fields.tm_isdst = -1;
    const int64_t seconds = month - 1 < INT_MIN ? -1 : Date_Rebuild(fields);
    // Written before the error is raised, so a failed conversion leaves 0 as the result.
    Value_SetReal(result, 0.0);
    if (seconds < 0) {
        Runtime_Error("invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
        return;
    }
    Value_SetReal(result, Date_FromSeconds(seconds));
}

void F_DateValidDatetime(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const int32_t year = DateArg_Int(argc, args, 0);
    const int32_t month = DateArg_Int(argc, args, 1);
    const int32_t day = DateArg_Int(argc, args, 2);
    const int32_t hour = DateArg_Int(argc, args, 3);
    const int32_t minute = DateArg_Int(argc, args, 4);
    const int32_t second = DateArg_Int(argc, args, 5);
    // The month is checked before Date_DaysInMonth is called, so that function gets a zero-based
    // month from 0 to 11. 29 February 2023 fails against 28 days, and hour 24 or second 60 is
    // refused too.
    const bool valid = year >= 1970 && month >= 1 && month <= 12 && day >= 1 &&
                       day <= Date_DaysInMonth(year, month - 1) && hour >= 0 && hour <= 23 && minute >= 0 &&
                       minute <= 59 && second >= 0 && second <= 59;
    Value_SetReal(result, valid ? 1.0 : 0.0);
}

// The fields a date_inc built-in steps.
enum class DateField { Year, Month, Day, Hour, Minute, Second };

// result := the date moved by amount units of field (a week is 7 days), or -1 when it
// cannot be broken down or rebuilt.
static void IncrementDate(RValue* result, int argc, RValue* args, DateField field, int64_t unitsPerAmount) {
    const double date = DateArg_Real(argc, args, 0);
    // Widened before multiplying: 400000000 weeks are 2800000000 days, which no int holds. Such a
    // step then fails FitsField instead of wrapping round.
    const int64_t amount = static_cast<int64_t>(DateArg_Int(argc, args, 1)) * unitsPerAmount;
    std::tm fields{};
    // Set up front so that every early return below, and a failed rebuild, leaves -1.
    Value_SetReal(result, -1.0);
    if (!Date_BreakDown(date, &fields)) return;
    // Points into fields, so writing through it changes the structure that Date_Rebuild reads.
    int* slot = nullptr;
    switch (field) {
        case DateField::Year:
            slot = &fields.tm_year;
            break;
        case DateField::Month:
            slot = &fields.tm_mon;
            break;
        case DateField::Day:
            slot = &fields.tm_mday;
            break;
        case DateField::Hour:
            slot = &fields.tm_hour;
            break;
        case DateField::Minute:
            slot = &fields.tm_min;
            break;
        case DateField::Second:
            slot = &fields.tm_sec;
            break;
    }
    // Only the int range is checked here. 31 January plus one day leaves tm_mday at 32, and
    // carrying that into the next month is left to Date_Rebuild.
    const int64_t stepped = static_cast<int64_t>(*slot) + amount;
    if (!FitsField(stepped)) return;
    *slot = static_cast<int>(stepped);
    // The broken-down daylight-saving flag belongs to the old date; the new one may lie on
    // the other side of a change, so the library decides again.
    fields.tm_isdst = -1;
    const int64_t seconds = Date_Rebuild(fields);
    // A negative count is treated as failure, so stepping back to before 1970 also gives -1.
    if (seconds >= 0) Value_SetReal(result, Date_FromSeconds(seconds));
}

// Defines one handler with the common built-in signature; the handlers differ only in the field
// they step and the units per amount.
#define DATE_INC(name, field, units)                                                  \
    void name(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) { \
        IncrementDate(result, argc, args, field, units);                              \
    }
// Weeks have no tm field of their own, so they step the day by 7 per amount: an amount of 2 adds
// 14 days.
DATE_INC(F_DateIncYear, DateField::Year, 1)
DATE_INC(F_DateIncMonth, DateField::Month, 1)
DATE_INC(F_DateIncWeek, DateField::Day, 7)
DATE_INC(F_DateIncDay, DateField::Day, 1)
DATE_INC(F_DateIncHour, DateField::Hour, 1)
DATE_INC(F_DateIncMinute, DateField::Minute, 1)
DATE_INC(F_DateIncSecond, DateField::Second, 1)
#undef DATE_INC

void F_DateSetTimezone(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    // Any non-zero argument selects UTC, negative ones included.
    Date_SetUtc(DateArg_Int(argc, args, 0) != 0);
    Value_SetReal(result, 0.0);
}

void F_DateGetTimezone(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    // The 1 or 0 returned can be passed back to F_DateSetTimezone to restore the setting.
    Value_SetReal(result, Date_IsUtc() ? 1.0 : 0.0);
}
