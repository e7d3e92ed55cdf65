// Script asset lib_time: Unix timestamps over the runtime's date-time numbers, a pattern
// formatter of %-tokens, the clock text, and the month and day name tables.
#include <algorithm>
#include <string>
#include <vector>

#include "qvl.h"

namespace {

// global := a new array of the texts.
void NameTable(CompiledFrame& f, const SlotRef& global, std::initializer_list<const char*> names) {
    Local table, name;
    NewArray(f, &table.v);
    for (const char* text : names) {
        Value_SetString(&name.v, text);
        Builtin(f, bi::array_push, nullptr, table, name);
    }
    Global_Set(global, table);
}

// record[key] := value.
void Put(CompiledFrame& f, Local& record, const char* key, const RValue& value) {
    Local k;
    Value_SetString(&k.v, key);
    Builtin(f, bi::variable_struct_set, nullptr, record, k, value);
}
// out := record[key].
RValue* Get(CompiledFrame& f, const Local& record, const char* key, Local& out) {
    Local k;
    Value_SetString(&k.v, key);
    return Builtin(f, bi::variable_struct_get, &out.v, record, k);
}

// out := string_fill_zero(string(value), 2).
void Padded(CompiledFrame& f, const RValue& value, Local& out) {
    Local text;
    Builtin(f, bi::string, &text.v, value);
    Script(f, qvl_Script_string_fill_zero, &out.v, text, 2.0);
}

// out := table[index] of the global name table.
void FromTable(const SlotRef& table, const RValue& index, Local& out) {
    Local names;
    Global_Get(table, names);
    Element_Get(names, Value_AsInt32(&index), out);
}

// out := the date-time of 1 January 1970 00:00:00 UTC plus seconds. The date built-ins read
// their fields in the zone of the time-zone setting; the epoch is taken in UTC (the setting
// put back afterwards, also when the built-in fails), since east of UTC the local
// 1 January 1970 00:00:00 lies before the epoch, which the date built-ins refuse.
void UtcDateTime(CompiledFrame& f, const RValue& seconds, Local& out) {
    Local zone, utc(1.0);
    Builtin(f, bi::date_get_timezone, &zone.v);
    struct Restore {
        CompiledFrame& f;
        Local& zone;
        ~Restore() { Builtin(f, bi::date_set_timezone, nullptr, zone); }
    } restore{f, zone};
    Builtin(f, bi::date_set_timezone, nullptr, utc);
    Builtin(f, bi::date_create_datetime, &out.v, 1970.0, 1.0, 1.0, 0.0, 0.0, seconds);
}

}  // namespace

RValue* qvl_GlobalScript_lib_time(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript_lib_time", self, other, result, argc, args, 0);
    f.line(1);
    NameTable(f, gv::__MONTH_NAMES,
              {"January", "February", "March", "April", "May", "June", "July", "August", "September",
               "October", "November", "December"});
    NameTable(f, gv::__MONTH_ABBR,
              {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"});
    NameTable(f, gv::__DAY_NAMES,
              {"Monday", "Tuesday", "Wednesday", "Thrusday", "Friday", "Saturday", "Sunday"});
    NameTable(f, gv::__DAY_ABBR, {"Mon", "Tue", "Wed", "Thr", "Fri", "Sat", "Sun"});
    f.line(2);
    BindMethod(gv::now, qvl_Script_now);
    BindMethod(gv::unix_timestamp, qvl_Script_unix_timestamp);
    BindMethod(gv::unix_to_datetime, qvl_Script_unix_to_datetime);
    BindMethod(gv::unix_timestamp_format, qvl_Script_unix_timestamp_format);
    BindMethod(gv::datetime_get_timestamp, qvl_Script_datetime_get_timestamp);
    return result;
}

// now(): the current date-time as a Unix timestamp.
RValue* qvl_Script_now(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_now", self, other, result, argc, args, 0);
    Local current;
    f.line(1);
    Builtin(f, bi::date_current_datetime, &current.v);
    return Script(f, qvl_Script_unix_timestamp, result, current);
}

// unix_timestamp(datetime): whole seconds between the epoch and the date-time.
RValue* qvl_Script_unix_timestamp(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_unix_timestamp", self, other, result, argc, args, 1);
    Local epoch, span, zero(0.0);
    f.line(1);
    UtcDateTime(f, zero, epoch);
    Builtin(f, bi::floor, &epoch.v, epoch);
    f.line(2);
    Builtin(f, bi::date_second_span, &span.v, epoch, f.arg(0));
    return Builtin(f, bi::floor, result, span);
}

// unix_to_datetime(timestamp): the date-time of the epoch plus that many seconds.
RValue* qvl_Script_unix_to_datetime(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_unix_to_datetime", self, other, result, argc, args, 1);
    Local dt;
    f.line(1);
    UtcDateTime(f, f.arg(0), dt);
    return Return(f, dt);
}

// unix_timestamp_format(timestamp, pattern = "%YYYY-%MM-%DD %HH:%NN:%SS"): the pattern with
// every %-token replaced by its part of the date-time, the longest tokens first.
RValue* qvl_Script_unix_timestamp_format(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_unix_timestamp_format", self, other, result, argc, args, 2);
    Local pattern("%YYYY-%MM-%DD %HH:%NN:%SS"), dt, values, formats, v, text, one(1.0), six(6.0), seven(7.0),
        token, replacement;
    f.line(1);
    Default(f, 1, pattern);
    f.line(2);
    Script(f, qvl_Script_unix_to_datetime, &dt.v, f.arg(0));
    f.line(3);
    Builtin(f, bi::json_parse, &values.v, "{}");
    const struct {
        const char* name;
        const SlotRef* getter;
    } kParts[] = {{"year", &bi::date_get_year},      {"month", &bi::date_get_month},
                  {"day", &bi::date_get_day},        {"hour", &bi::date_get_hour},
                  {"minute", &bi::date_get_minute},  {"second", &bi::date_get_second},
                  {"weekday", &bi::date_get_weekday}};
    for (const auto& part : kParts) {
        Builtin(f, *part.getter, &v.v, dt);
        Put(f, values, part.name, v);
    }
    f.line(4);
    Local year, month, day, hour, minute, second, weekday, dayIndex;
    Get(f, values, "year", year);
    Get(f, values, "month", month);
    Get(f, values, "day", day);
    Get(f, values, "hour", hour);
    Get(f, values, "minute", minute);
    Get(f, values, "second", second);
    Get(f, values, "weekday", weekday);
    Add(dayIndex, weekday, six);  // (weekday + 6) mod 7: Monday first
    Value_ModAssign(&dayIndex.v, &seven.v);
    Local monthIndex;
    Sub(monthIndex, month, one);
    Builtin(f, bi::json_parse, &formats.v, "{}");
    Put(f, formats, "YYYY", year);
    Builtin(f, bi::string, &text.v, year);
    Builtin(f, bi::string_copy, &v.v, text, 3.0, 2.0);
    Put(f, formats, "YY", v);
    Padded(f, month, v);
    Put(f, formats, "MM", v);
    Padded(f, day, v);
    Put(f, formats, "DD", v);
    FromTable(gv::__MONTH_NAMES, monthIndex, v);
    Put(f, formats, "mm", v);
    FromTable(gv::__DAY_NAMES, dayIndex, v);
    Put(f, formats, "dd", v);
    Padded(f, hour, v);
    Put(f, formats, "HH", v);
    Padded(f, minute, v);
    Put(f, formats, "NN", v);
    Padded(f, second, v);
    Put(f, formats, "SS", v);
    Put(f, formats, "M", month);
    Put(f, formats, "D", day);
    FromTable(gv::__MONTH_ABBR, monthIndex, v);
    Put(f, formats, "m", v);
    FromTable(gv::__DAY_ABBR, dayIndex, v);
    Put(f, formats, "d", v);
    Put(f, formats, "H", hour);
    f.line(5);
    // The keys, longest first (keys of one length never overlap, so their order is free).
    Local keys;
    Script(f, qvl_Script_struct_keys, &keys.v, formats);
    std::vector<std::string> ordered;
    for (int32_t i = 0; i < keys.v.arr->length; ++i) ordered.emplace_back(keys.v.arr->elements[i].str->text);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    f.line(6);
    Local out;
    out = f.arg(1);
    for (const std::string& key : ordered) {
        Value_SetString(&token.v, ("%" + key).c_str());
        Get(f, formats, key.c_str(), replacement);
        Builtin(f, bi::string_replace_all, &out.v, out, token, replacement);
    }
    f.line(7);
    return Return(f, out);
}

// datetime_get_timestamp(): the time of day now as "<hh:mm:ss>".
RValue* qvl_Script_datetime_get_timestamp(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_datetime_get_timestamp", self, other, result, argc, args, 0);
    Local now, pattern("<%HH:%NN:%SS>");
    f.line(1);
    Script(f, qvl_Script_now, &now.v);
    return Script(f, qvl_Script_unix_timestamp_format, result, now, pattern);
}
