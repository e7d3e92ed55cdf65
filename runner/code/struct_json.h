// Values and structs as JSON objects of the JSON library (json-c), for the JSON text
// built-ins. Every result is a new json-c object that the caller releases with
// json_object_put; a null pointer is JSON null.
#pragma once

struct QBObjectBase;
struct RValue;
struct json_object;

// A new JSON object holding the struct's members and then those of each prototype, read
// with the struct as self (property members through their getters); unset members and
// method values are left out; an own member wins over a prototype member of the same name.
// A struct or array that contains itself raises "Struct_ToJson: recursive struct found";
// nesting past 1000 levels raises "Struct_ToJson: nesting is too deep".
json_object* Struct_ToJson(QBObjectBase* object);
// The JSON form of a value: reals as numbers (NaN, +infinity and -infinity as the texts
// "@@nan$$", "@@infinity$$" and "@@-infinity$$"), int32 and int64 as integers, bools as
// booleans, strings, arrays as JSON arrays, structs through Struct_ToJson; method values,
// undefined, null and every other kind as JSON null (data-structure references too, until
// the data structures have their own conversion).
json_object* Value_ToJsonObject(const RValue* value);
