// Values and structs as JSON objects of the JSON library (json-c), for the JSON text
// built-ins. Every result is a new json-c object that the caller releases with
// json_object_put; a null pointer is JSON null.
#pragma once

struct QBObjectBase;
struct RValue;
struct json_object;

// A new JSON object holding the struct's members and then those of each prototype, read
// with the struct as self (property members through their getters, each converted with
// Value_ToJsonObject); unset members and method values are left out; an own member wins
// over a prototype member of the same name. A struct already being converted further up
// the same conversion (a cycle) gives null (JSON null).
json_object* Struct_ToJson(QBObjectBase* object);
// The JSON form of a value, the one conversion every JSON writer uses (the same as
// Json_FromValue): reals as numbers (NaN, +infinity and -infinity as the texts "@@nan$$",
// "@@infinity$$" and "@@-infinity$$"), 64-bit integers as integers, doubles or the
// "@i64@<hex>$i64$" text, strings, arrays as JSON arrays, structs through Struct_ToJson,
// values marked as ds_map or ds_list references as the JSON of that map or list; undefined,
// null and kinds JSON cannot show as JSON null. Holds "DsMutex".
json_object* Value_ToJsonObject(const RValue* value);

// One map, list, array or struct on the path of the JSON conversion running on this thread,
// for a scope: a structure met again further down (a cycle) is not entered and is written as
// JSON null. Nesting past 1000 levels is not entered either and raises "JSON conversion:
// nesting is too deep" (the conversion recurses once per level and must not exhaust the
// native stack).
class JsonPathEntry {
public:
    explicit JsonPathEntry(const void* structure);
    ~JsonPathEntry();
    JsonPathEntry(const JsonPathEntry&) = delete;
    JsonPathEntry& operator=(const JsonPathEntry&) = delete;
    // True when the structure was entered (and so is to be written out).
    bool Entered() const { return entered_; }

private:
    bool entered_;
};
