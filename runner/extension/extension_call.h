// Calling extension functions by id: through the per-id tables to the defined external
// function, with the arguments converted by its declared types. Script-visible ids of
// extension functions are 500000 + id. Main thread only.
#pragma once

#include <cstdint>

struct QBObjectBase;
struct RValue;

// Calls the extension function with the given id (0 to the highest id): a defined external
// function runs through DLL_Call and gives true (result the real 0 when it has no loaded
// export); a function bound to script code runs nothing and gives true; an id outside the
// tables or without function gives false with result untouched.
bool Extension_Call(QBObjectBase* self, QBObjectBase* other, int32_t id, int32_t argc, RValue* args,
                    RValue* result);
// Extension_Call of a script-visible id (500000 + id); false for an id below 500000.
bool Extension_CallById(QBObjectBase* self, QBObjectBase* other, int32_t id, int32_t argc, RValue* args,
                        RValue* result);
