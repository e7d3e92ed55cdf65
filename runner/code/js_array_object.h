// The script-object view's "Array" and "Arguments" objects: plain objects whose elements
// live in an element store held in internal slot 1. The element store is a plain object
// whose slot array holds the elements; its count of slots in use is the length.
// Numeric names ("0", "12"; the empty name reads as index 0) address elements.
#pragma once

#include <cstdint>

#include "code/object.h"

struct RValue;

// The element store of an "Array" or "Arguments" object (internal slot 1), or null.
QBObjectBase* JS_GetElementStore(const QBObjectBase* object);

// ---- "Array" --------------------------------------------------------------------------

// out := a new "Array" object of length elements, all undefined: a plain object whose own
// member lookup and define also answer element names. out's old content is released.
void JSArray_Create(RValue* out, uint32_t length);
// The number of elements (the element store's slots in use); 0 without a store.
uint32_t JSArray_GetLength(const QBObjectBase* object);
// Stores a copy of value at index of the element store with flags 6, growing the slot block
// (to the larger of capacity x 3 / 2 and index + 1) and filling the slots between the old
// length and index with undefined. False, nothing stored, past the element cap or when
// memory runs out.
bool JSArray_SetElement(QBObjectBase* store, uint32_t index, const RValue* value);
// Assignment to an "Array": a numeric name stores the element (the script error
// "JSArray_SetElement: index %u is too large" when it cannot be stored); other names go to
// the define hook with the throw flag clear. True when stored.
bool JSArray_Put(QBObjectBase* object, RValue* value, const char* name);
// Own-member hook of "Array": an element for a numeric name below the length (raw copy),
// else the ordinary lookup.
void JSArray_GetOwnProperty(QBObjectBase* object, RValue* out, const char* name);
// Define hook of "Array": a numeric name stores the element (1; an index that cannot be
// stored raises as JSArray_Put does, then 0); other names the ordinary define.
int JSArray_DefineOwnProperty(QBObjectBase* object, const char* name, RValue* value, bool throwFlag);

// ---- "Arguments" ----------------------------------------------------------------------

// out := the "Arguments" object of a call of function with argc arguments: member "length"
// (flags 6), an element store of max(function's "length", argc) slots holding copies of the
// arguments (flags 7, the rest undefined) and, unless strict, member "callee" (flags 6) =
// the function. A null function has length 0 and no callee. out's old content is released.
void Arguments_Create(RValue* out, QBObjectBase* function, int argc, const RValue* args, bool strict);
// Own-member hook of "Arguments": an element for a numeric name below the store's slots in
// use (raw copy, like every own-member hook), else the ordinary lookup.
void Arguments_GetOwnProperty(QBObjectBase* object, RValue* out, const char* name);
// Assignment to "Arguments": a numeric name inside the store replaces that element with a
// copy; any other name (an index past the store included: the store does not grow) goes to
// the define hook with the throw flag clear. True when stored.
bool Arguments_Put(QBObjectBase* object, RValue* value, const char* name);
