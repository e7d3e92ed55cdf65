// Plain structs (kind 0) for compiled code (least form): creation and the shared
// plain-struct prototype "[[Object]]".
#pragma once

#include <cstdint>

struct QBObjectBase;
struct RValue;

// value := kind object holding a new struct (members in its map, missing ones unset).
// The old content of value is released.
void Struct_Create(RValue* value);
// A new struct as Struct_Create makes it.
QBObjectBase* Struct_CreateObject();
// Gives the struct held by value the class text "Object", the three ordinary script-object
// hooks and the shared plain-struct prototype (made once with class text "[[Object]]", kept alive by the
// object container). Nothing when value holds no object.
void Object_InitPlainStruct(RValue* value);
// The shared plain-struct prototype, or null before the first Object_InitPlainStruct.
QBObjectBase* Struct_GetPlainPrototype();
// Forgets the shared prototype (shutdown; the collector frees it).
void Struct_ForgetPlainPrototype();
