// Whether a value can be called (least form of the runtime lookups' test): a method
// value is callable. Function indices (numbers naming a built-in or a script) become
// callable once the built-in table and the script records exist; until then they are not.
#pragma once

struct RValue;

// True when the value's kind word is exactly object and it holds a method object.
bool Value_IsCallable(const RValue* value);
