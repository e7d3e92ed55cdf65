// Reordering and sets: sort, reverse, shuffle, unique, union and intersection.
#include <utility>
#include <vector>

#include "code/argument_check.h"
#include "code/array.h"
#include "code/script_error.h"
#include "code/value.h"
#include "code/value_compare.h"
#include "function/function_array.h"
#include "function/function_array_handlers.h"
#include "function/function_array_support.h"
#include "function/function_math_args.h"
#include "support/random.h"

namespace {

// Swaps two element records whole (no reference counts change).
void SwapRecords(RValue* a, RValue* b) {
    std::swap(*a, *b);
}

// 8 x count swaps of two positions drawn in [0, count) of block.
void Shuffle(RValue* block, int32_t count) {
    // An empty block may have no memory behind it, and there is no position in [0, 0) to draw.
    if (count <= 0) return;
    // The count is widened before the multiplication: from 268435456 elements on, 8 x count no
    // longer fits in 32 bits. The two positions of a round may coincide, and that swap changes
    // nothing.
    for (int64_t i = 0; i < 8 * static_cast<int64_t>(count); ++i) {
        const uint32_t p = Random_Int(count);
        const uint32_t q = Random_Int(count);
        SwapRecords(&block[p], &block[q]);
    }
}

// Reads argument 0 (writable when inPlace) and its range from argument 1; null after a raise.
RefDynamicArrayOfRValue* RangeArgs(int argc, RValue* args, bool inPlace, ArrayRange* range) {
    RefDynamicArrayOfRValue* array = ArrayArg(argc, args, 0, inPlace);
    // The range is measured against the length at this moment, so a caller must not resize the
    // array before it has finished with the range. After a raise the range stays as the caller
    // declared it.
    if (array != nullptr) *range = ArrayRange_FromArgs(array->length, argc, args, 1);
    return array;
}

// The indices of the distinct elements of the range, first occurrences, in visiting order.
std::vector<int32_t> DistinctIndices(RefDynamicArrayOfRValue* array, const ArrayRange& range) {
    // Indices rather than values are returned, so that each caller decides when to copy. For 5, 7,
    // 5, 9 visited forwards the result is 0, 1, 3; visited backwards it is 3, 2, 1, because the 5
    // at index 2 is then met first.
    std::vector<int32_t> distinct;
    ValueSet seen(static_cast<size_t>(range.count));
    for (int32_t k = 0; k < range.count; ++k) {
        const int32_t index = range.At(k);
        if (seen.Insert(&array->elements[index], 0)) distinct.push_back(index);
    }
    return distinct;
}

// Checks that arguments 0 to argc - 1 are arrays (argument error otherwise) after name's
// count check; result := a new empty array either way. False when the call stops.
bool CheckArrayList(RValue* result, int argc, RValue* args, const char* tooFew, int64_t* total) {
    if (argc < 2) {
        Runtime_ErrorText(tooFew);
        return false;
    }
    Result_NewArray(result, 0);
    *total = 0;
    // The lengths are summed in 64 bits, since several arrays together can exceed the 32-bit
    // range.
    for (int i = 0; i < argc; ++i) {
        const RefDynamicArrayOfRValue* array = ArrayArg(argc, args, i, false);
        if (array == nullptr) return false;
        *total += array->length;
    }
    // From here on the callers read args[i].arr directly, for every i below argc, without checking
    // the kind again.
    return true;
}

// Appends copies of values to the result array (sized for them first).
void FillResult(RValue* result, const std::vector<const RValue*>& values) {
    // The pointers lead into the element blocks of the source arrays, so those must not grow or
    // shrink between collecting the pointers and the last copy here.
    RefDynamicArrayOfRValue* out = Result_NewArray(result, static_cast<int32_t>(values.size()));
    for (int32_t i = 0; i < out->length; ++i) Array_StoreCopy(out, i, values[static_cast<size_t>(i)]);
}

}  // namespace

FUNCTION_HANDLER(F_ArraySort) {
    RefDynamicArrayOfRValue* array = ArrayArg(argc, args, 0, true);
    if (array == nullptr) return;
    const RValue* order = Builtin_Arg(argc, args, 1);
    // A bool selects sorting by value and hands its truth on; any other kind has to resolve to a
    // callable, and without one the array keeps its order.
    if (order->kind == VALUE_BOOL) {
        Array_SortValues(array, order->real != 0.0);
        return;
    }
    const BuiltinArgRef ref = Builtin_ArgRef(argc, args, 1);
    const RValue* method = Arg_GetCallable(ref.list, ref.index, self, other);
    if (method != nullptr) Array_SortByMethod(array, method, self, other);
}
FUNCTION_HANDLER(F_ArrayReverse) {
    ArrayRange range;
    RefDynamicArrayOfRValue* array = RangeArgs(argc, args, false, &range);
    if (array == nullptr) return;
    RefDynamicArrayOfRValue* out = Result_NewArray(result, range.count);
    // The k-th visited element goes to the k-th slot from the end: 1, 2, 3, 4 visited forwards
    // become 4, 3, 2, 1. A range that runs backwards therefore comes out in ascending index order.
    for (int32_t k = 0; k < range.count && k < out->length; ++k)
        Array_StoreCopy(out, range.count - 1 - k, &array->elements[range.At(k)]);
}
FUNCTION_HANDLER(F_ArrayReverseExt) {
    ArrayRange range;
    RefDynamicArrayOfRValue* array = RangeArgs(argc, args, true, &range);
    if (array == nullptr) return;
    // Half the count is enough, as each swap settles two positions. With 5 elements the pairs are
    // 0 and 4, then 1 and 3; the middle one stays.
    for (int32_t k = 0; k < range.count / 2; ++k)
        SwapRecords(&array->elements[range.At(k)], &array->elements[range.At(range.count - 1 - k)]);
    Value_SetReal(result, range.count);
}
FUNCTION_HANDLER(F_ArrayShuffle) {
    ArrayRange range;
    RefDynamicArrayOfRValue* array = RangeArgs(argc, args, false, &range);
    if (array == nullptr) return;
    RefDynamicArrayOfRValue* out = Result_NewArray(result, range.count);
    // Direction has no meaning for a shuffle, so the range is copied as one block upwards from its
    // lowest index. The swaps then touch the new array only.
    const int32_t low = range.Low();
    for (int32_t i = 0; i < out->length; ++i) Array_StoreCopy(out, i, &array->elements[low + i]);
    Shuffle(out->elements, out->length);
}
FUNCTION_HANDLER(F_ArrayShuffleExt) {
    ArrayRange range;
    RefDynamicArrayOfRValue* array = RangeArgs(argc, args, true, &range);
    // With an empty range there is no element whose address could be taken below.
    if (array == nullptr || range.count == 0) return;
    Shuffle(&array->elements[range.Low()], range.count);
}
FUNCTION_HANDLER(F_ArrayUnique) {
    ArrayRange range;
    RefDynamicArrayOfRValue* array = RangeArgs(argc, args, false, &range);
    if (array == nullptr) return;
    std::vector<const RValue*> values;
    for (int32_t index : DistinctIndices(array, range)) values.push_back(&array->elements[index]);
    FillResult(result, values);
}
FUNCTION_HANDLER(F_ArrayUniqueExt) {
    ArrayRange range;
    RefDynamicArrayOfRValue* array = RangeArgs(argc, args, true, &range);
    if (array == nullptr) return;
    const std::vector<int32_t> distinct = DistinctIndices(array, range);
    // Copies first: the writes below overwrite positions that later distinct values come from.
    std::vector<LocalValue> copies(distinct.size());
    for (size_t i = 0; i < distinct.size(); ++i)
        Value_Assign(&copies[i].value, &array->elements[distinct[i]]);
    // The array keeps its length. For 4, 4, 7, 4, 9 visited forwards, 4, 7, 9 go to the first
    // three positions, which leaves 4, 7, 7, 4, 9 and the result 3: the caller learns from it how
    // many leading positions of the range count.
    for (size_t i = 0; i < copies.size(); ++i)
        Array_StoreCopy(array, range.At(static_cast<int32_t>(i)), &copies[i].value);
    Value_SetReal(result, static_cast<double>(distinct.size()));
}
FUNCTION_HANDLER(F_ArrayUnion) {
    int64_t total = 0;
    if (!CheckArrayList(result, argc, args, "array_union :: needs at least 2 arguments to operate on",
                        &total))
        return;
    // The total length is the upper bound for the number of distinct values, reached when nothing
    // repeats.
    ValueSet seen(static_cast<size_t>(total));
    std::vector<const RValue*> values;
    // One set spans all arguments, so values come out in the order of their first occurrence: 1, 2
    // and 2, 3 give 1, 2, 3.
    for (int i = 0; i < argc; ++i) {
        const RefDynamicArrayOfRValue* array = args[i].arr;
        for (int32_t k = 0; k < array->length; ++k)
            if (seen.Insert(&array->elements[k], 0)) values.push_back(&array->elements[k]);
    }
    FillResult(result, values);
}
FUNCTION_HANDLER(F_ArrayIntersection) {
    int64_t total = 0;
    if (!CheckArrayList(result, argc, args, "array_intersection :: needs at least 2 arguments to operate on",
                        &total))
        return;
    // Only the values of argument 1 are ever inserted; the later arrays just look them up. The
    // argument exists because the check above demands at least two.
    ValueSet counters(static_cast<size_t>(args[1].arr->length));
    // The counter of a value reaches i only when it occurs in arguments 1 to i.
    for (int i = 1; i < argc; ++i) {
        const RefDynamicArrayOfRValue* array = args[i].arr;
        // A counter advances only from exactly i - 1. A repeat within the same array finds it
        // already at i and changes nothing, and a value missing from one array falls behind for
        // good.
        for (int32_t k = 0; k < array->length; ++k) {
            if (i == 1) {
                *counters.FindOrInsert(&array->elements[k], 1) = 1;
            } else if (int32_t* counter = counters.Find(&array->elements[k]);
                       counter != nullptr && *counter == i - 1) {
                *counter = i;
            }
        }
    }
    std::vector<const RValue*> values;
    const RefDynamicArrayOfRValue* first = args[0].arr;
    // The first array supplies the output and its order. With 3, 3, 5 and 3, 5 and 3 as arguments,
    // the counter of 3 ends at 2, which is argc - 1, while that of 5 stays at 1; the result is a
    // single 3.
    for (int32_t k = 0; k < first->length; ++k) {
        int32_t* counter = counters.Find(&first->elements[k]);
        if (counter == nullptr || *counter != argc - 1) continue;
        values.push_back(&first->elements[k]);
        *counter = -1;  // repeats in the first array are output once
    }
    FillResult(result, values);
}
