// Extension options: the named values a package carries (Base64 text in the data file,
// read as a bool, a number or a text by the option's kind), as the extension_* built-ins
// and the runner interface read them. Packages are addressed by their index in the
// package array (Extension_FindByName maps a name to it).
#pragma once

#include <cstdint>

struct RValue;

// The package's option count; -1 for an index without package.
int32_t Extension_GetOptionCount(int32_t packageIndex);
// out := an array of the option names as texts; undefined for an index without package.
void Extension_GetOptionNames(int32_t packageIndex, RValue* out);
// out := a new struct with one member per option, named after it, holding its decoded
// value; undefined for an index without package.
void Extension_GetOptions(int32_t packageIndex, RValue* out);
// out := the decoded value of the option called name (kind 0: the bool true exactly when
// the text is "True"; kind 1: the real the text starts with; kind 2: the text; other
// kinds undefined); undefined when there is no such package or option.
void Extension_GetOptionValueByIndex(int32_t packageIndex, const char* name, RValue* out);
// Extension_GetOptionValueByIndex of the package called extensionName.
void Extension_GetOptionValue(const char* extensionName, const char* optionName, RValue* out);
// The option's value as a real (a bool reads 1 or 0, a text the real it starts with); 0
// when there is no such option.
double Extension_GetOptionReal(const char* extensionName, const char* optionName);
// The option's decoded text; "" when there is no such option. Valid until the next call on
// the same thread.
const char* Extension_GetOptionText(const char* extensionName, const char* optionName);
