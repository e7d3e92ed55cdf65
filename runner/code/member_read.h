// Reading a named member through the prototype chain without creating anything: the
// read half of the variable-access layer in its least form (the conversions need it for
// "toString" and "valueOf"; instance built-in variables and the static object of the
// running code arrive with that layer).
#pragma once

struct QBObjectBase;
struct RValue;

// out := member name of object, from the object itself or the first prototype that has it
// (the slot array for ids below the slot count, else the member map); a property member is
// read through its getter with object as self. False, out untouched, when no object of the
// chain has the member (unset cells count as absent). out's old content is released.
bool Object_ReadMember(QBObjectBase* object, const char* name, RValue* out);
