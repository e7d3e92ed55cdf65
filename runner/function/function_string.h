// The string built-ins of the "Math.." group: conversion of values to text, formatting,
// access by character position, searching, building, splitting, joining, trimming,
// placeholder substitution and iteration over characters. Main thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Adds the string built-ins to the built-in table in their fixed order (their table
// indices are what compiled code calls): `string` first, `string_foreach` last.
void StringFunctions_Register();

// The text of format with each "{i}" (i below values.size()) replaced by values[i]: the
// substitution of `string` with a format, `string_ext` and the debug output.
std::string String_SubstitutePlaceholders(std::string_view format,
                                          const std::vector<std::string_view>& values);
