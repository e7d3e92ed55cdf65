// The text handlers behind the "toString" members of the shared prototypes (least form of
// the script-object view's printers): the struct printer that plain structs inherit and
// the method printer. Both are built-in handlers, so they are stored as method values.
#pragma once

#include "code/object.h"

// result := "{ " + self's own members in member-map order as name + " : " + value text,
// separated by ", ", + " }". Unset members are skipped; a struct already being printed
// gives "\"Warning: recursive struct found\""; property members are read through their
// getters. A null self gives "{  }".
void Object_ToString(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
// result := "function", followed by a blank and the name of the function self runs when
// it has one: its script's name, or the built-in's name for a native handler.
void Method_ToString(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
