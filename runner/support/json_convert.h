// JSON values (json-c objects) and engine values, both ways: objects become ds_maps or
// structs, arrays ds_lists or arrays, and three string markers carry what JSON cannot hold:
// "@i64@<hex>$i64$" a 64-bit integer, "@@nan$$" NaN and "@@infinity$$" / "@@-infinity$$"
// the infinities. Maps and lists nested in maps and lists are held as marked indices.
//
// Integers: a JSON integer within the 32-bit range becomes a real; a larger one is kept
// whole (a real while it is exact, up to 2^53, else a 64-bit integer) instead of being cut
// to the 32-bit range, so ids and times read from JSON keep their value.
#pragma once

#include <cstdint>
#include <string>

class CDS_List;
class CDS_Map;
struct RValue;
struct json_object;

// Parses the whole text (NUL-terminated at text[length]) as one JSON value (white space may follow it) into
// *out (JSON null is a null pointer); false (and *out null) when the text is not JSON or has anything else
// after the value. The caller releases *out (json_object_put).
bool Json_ParseWhole(const char* text, size_t length, json_object** out);

// A JSON scalar (null, bool, number, string) as a value into out (released first); JSON null
// is the null pointer value, or undefined when inList. Objects and arrays give undefined.
void Json_ScalarToValue(json_object* json, RValue* out, bool inList);
// Any JSON value as a value for json_parse: objects as new structs (class "___struct___"),
// arrays as new arrays, scalars as Json_ScalarToValue.
void Json_ToValue(json_object* json, RValue* out);
// A new ds_map of a JSON object's members (nested objects and arrays as new marked maps and
// lists); its index. Holds "DsMutex".
int32_t Json_ToMap(json_object* object);
// A new ds_list of a JSON array's elements; its index. Holds "DsMutex".
int32_t Json_ToList(json_object* array);
// Adds the members of a JSON object to map (a present key keeps its value). Holds "DsMutex".
void Json_FillMap(CDS_Map* map, json_object* object);
// Appends the elements of a JSON array to list. Holds "DsMutex".
void Json_FillList(CDS_List* list, json_object* array);

// A new JSON value for an engine value (see the conversion table of json_stringify; structs
// through Struct_ToJson); null (JSON null) for what JSON cannot show and for a map, list,
// array or struct already being converted further up (a cycle). Holds "DsMutex". The caller
// releases the result.
json_object* Json_FromValue(const RValue* value);
// A new JSON object of a map's entries in its iteration order. Holds "DsMutex".
json_object* Json_MapToObject(CDS_Map* map);
// The JSON text of the map at index (pretty: json-c's pretty layout); false and the text
// left as it was when there is no such map. Written directly: the same text as
// Json_ToText(Json_MapToObject(map)), without the intermediate json-c objects.
bool Json_MapToText(int32_t index, bool pretty, std::string* text);
// The JSON text of a value: the same text as Json_ToText(Json_FromValue(value)), written
// directly. Holds "DsMutex".
std::string Json_ValueToText(const RValue* value, bool pretty);
// The JSON text of a JSON value (flags 0, or pretty); "null" for a null value.
std::string Json_ToText(json_object* json, bool pretty);
// Parses text (a JSON object): with a negative index, a new map of its members and its
// index; otherwise adds the members to the map at index and gives -1. -1 when the text is
// not a JSON object or the map does not exist.
int32_t Json_DecodeInto(const char* text, int32_t index);
