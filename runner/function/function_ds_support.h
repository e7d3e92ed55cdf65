// Argument reading shared by the data-structure built-ins: arguments a call did not give
// read as undefined, and structure arguments are found in their index table or refused
// with "Data structure with index does not exist.".
#pragma once

#include <cstdint>

#include "code/value.h"

class CDS_List;
class CDS_Map;

// Argument i, or a shared undefined value when the call gave fewer arguments.
const RValue* DsArg(int argc, RValue* args, int i);
// Argument i by the type-testing 32-bit integer conversion.
int32_t DsArg_Int32(int argc, RValue* args, int i);
// Argument i as a truth value.
bool DsArg_Bool(int argc, RValue* args, int i);
// Argument i as a real.
double DsArg_Real(int argc, RValue* args, int i);
// Argument i as a text (never null; valid until the end of the frame).
const char* DsArg_String(int argc, RValue* args, int i);

// Raises "Data structure with index does not exist.".
void Ds_RaiseMissing();
// The list (map) named by argument i; raises and gives null when there is none, also when
// the call gave no argument i. *index (may be null) receives the index read.
CDS_List* DsArg_List(int argc, RValue* args, int i, int32_t* index = nullptr);
CDS_Map* DsArg_Map(int argc, RValue* args, int i, int32_t* index = nullptr);

// The definition form of a data-structure built-in handler (not every handler reads every
// parameter).
#define DS_BUILTIN(name)                                                            \
    void name([[maybe_unused]] RValue* result, [[maybe_unused]] QBObjectBase* self, \
              [[maybe_unused]] QBObjectBase* other, [[maybe_unused]] int argc,      \
              [[maybe_unused]] RValue* args)
