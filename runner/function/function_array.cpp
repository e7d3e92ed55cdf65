/*
 * Lists the array built-ins as rows of script name, handler and registered argument count, and
 * hands them to the function registry in one call. A row's position is part of its contract:
 * inserting, removing or sorting rows moves every later index, and compiled code would then call
 * the wrong function. Taking out array_length_1d, for example, would move array_length_2d from
 * offset 2 to 1, although array_length shares the same handler. The registered count can differ
 * from what a handler demands: array_get_2D registers 2, yet its handler raises an error unless it
 * receives 3.
 */
#include "function/function_array.h"

#include <cstdint>

#include "function/function_array_handlers.h"
#include "function/function_registry.h"

namespace {

// In registration order: the order is the table index that compiled code calls.
constexpr BuiltinRow kArrayFunctions[] = {
    {"array_length", F_ArrayLength, 1},
    {"array_length_1d", F_ArrayLength, 1},
    {"array_length_2d", F_ArrayLength2D, 2},
    {"array_height_2d", F_ArrayHeight2D, 1},
    {"array_get", F_ArrayGet, 2},
    {"array_set", F_ArraySet, 3},
    {"array_set_pre", F_ArraySetPre, 3},
    {"array_set_post", F_ArraySetPost, 3},
    // The 2D element functions read one argument more than they register.
    {"array_get_2D", F_ArrayGet2D, 2},
    {"array_set_2D", F_ArraySet2D, 3},
    {"array_set_2D_pre", F_ArraySet2DPre, 3},
    {"array_set_2D_post", F_ArraySet2DPost, 3},
    {"array_equals", F_ArrayEquals, 2},
    {"array_create", F_ArrayCreate, -1},
    {"array_copy", F_ArrayCopy, 5},
    {"array_resize", F_ArrayResize, 2},
    {"array_push", F_ArrayPush, -1},
    {"array_pop", F_ArrayPop, 1},
    {"array_insert", F_ArrayInsert, -1},
    {"array_delete", F_ArrayDelete, 3},
    {"array_sort", F_ArraySort, 2},
    {"array_shuffle", F_ArrayShuffle, -1},
    {"array_shuffle_ext", F_ArrayShuffleExt, -1},
    {"array_first", F_ArrayFirst, 1},
    {"array_last", F_ArrayLast, 1},
    {"array_create_ext", F_ArrayCreateExt, 2},
    {"array_find_index", F_ArrayFindIndex, -1},
    {"array_get_index", F_ArrayGetIndex, -1},
    {"array_contains", F_ArrayContains, -1},
    {"array_contains_ext", F_ArrayContainsExt, -1},
    {"array_any", F_ArrayAny, -1},
    {"array_all", F_ArrayAll, -1},
    {"array_foreach", F_ArrayForeach, -1},
    {"array_reduce", F_ArrayReduce, -1},
    {"array_filter", F_ArrayFilter, -1},
    {"array_filter_ext", F_ArrayFilterExt, -1},
    {"array_map", F_ArrayMap, -1},
    {"array_map_ext", F_ArrayMapExt, -1},
    {"array_copy_while", F_ArrayCopyWhile, -1},
    {"array_unique", F_ArrayUnique, -1},
    {"array_unique_ext", F_ArrayUniqueExt, -1},
    {"array_reverse", F_ArrayReverse, -1},
    {"array_reverse_ext", F_ArrayReverseExt, -1},
    {"array_concat", F_ArrayConcat, -1},
    {"array_union", F_ArrayUnion, -1},
    {"array_intersection", F_ArrayIntersection, -1},
    {"@@array_set_owner@@", F_ArraySetOwner, 1},
};

}  // namespace

void ArrayFunctions_Register() {
    // The final indexes also depend on what was registered earlier, so moving this call ahead of
    // MathFunctions_Register would shift both groups.
    Function_AddRows(kArrayFunctions);
}
