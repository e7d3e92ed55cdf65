// The handlers of the array built-ins, for the registrar's table (function_array.cpp). Each
// has the BuiltinHandler form; function_array.h describes the group.
#pragma once

#include "code/object.h"

struct RValue;

// The form of every handler here: BuiltinHandler without the pointer.
using ArrayHandler = void(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);

// Length, shape and element access (function_array_access.cpp)
ArrayHandler F_ArrayLength, F_ArrayLength2D, F_ArrayHeight2D, F_ArrayGet, F_ArraySet, F_ArraySetPre,
    F_ArraySetPost, F_ArrayGet2D, F_ArraySet2D, F_ArraySet2DPre, F_ArraySet2DPost, F_ArrayFirst, F_ArrayLast,
    F_ArraySetOwner;

// Creation, growing and shrinking (function_array_create.cpp)
ArrayHandler F_ArrayCreate, F_ArrayCreateExt, F_ArrayCopy, F_ArrayResize, F_ArrayPush, F_ArrayPop,
    F_ArrayInsert, F_ArrayDelete, F_ArrayConcat;

// Searches (function_array_search.cpp)
ArrayHandler F_ArrayEquals, F_ArrayFindIndex, F_ArrayGetIndex, F_ArrayContains, F_ArrayContainsExt,
    F_ArrayAny, F_ArrayAll;

// Higher-order functions (function_array_higher.cpp)
ArrayHandler F_ArrayForeach, F_ArrayReduce, F_ArrayFilter, F_ArrayFilterExt, F_ArrayMap, F_ArrayMapExt,
    F_ArrayCopyWhile;

// Reordering and sets (function_array_order.cpp)
ArrayHandler F_ArraySort, F_ArrayShuffle, F_ArrayShuffleExt, F_ArrayUnique, F_ArrayUniqueExt, F_ArrayReverse,
    F_ArrayReverseExt, F_ArrayUnion, F_ArrayIntersection;
