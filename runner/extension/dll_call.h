// Calling defined external functions with script values: arguments are converted by the
// types the definition declared (numbers as doubles, texts as their characters) and the
// result comes back as a real or a copied text.
#pragma once

#include <cstdint>

struct QBObjectBase;
struct RValue;

// Calls the defined function index with count arguments (contiguous copies, not released
// here). result becomes the real 0 first and stays so when index names no loaded function,
// when count differs from the definition's, or when "-ext" turned native calls off;
// functions of the built-in handler's form are called as handlers (always, with their
// count unchecked).
void DLL_Call(QBObjectBase* self, QBObjectBase* other, int32_t index, int32_t count, RValue* args,
              RValue* result);
