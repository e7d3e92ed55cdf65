// The JSON built-ins: json_decode and json_encode between JSON text and ds_maps (nested
// objects and arrays as marked maps and lists), json_parse and json_stringify between JSON
// text and structs, arrays and scalars.
#pragma once

#include <cstdint>

// Registers json_encode (-1), json_decode (1), json_stringify (-1), json_parse (1) in this
// order; part of the file group.
void JsonFunctions_Register();
// What json_decode makes of a text: a new map's index (text that is not a JSON object is
// kept whole under the key "default"); -1 only for a null text.
int32_t JsonFunctions_Decode(const char* text);
