// Sorting, reversing, shuffling and the set operations of the array built-ins.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "array_test_support.h"
#include "code/array.h"
#include "code/value_compare.h"
#include "support/random.h"

namespace array_order_test {

namespace {

using namespace arrtest;

// Checks the built-ins that rearrange an array or combine several: sorting, reversing, shuffling,
// and removing or matching repeated values. Those that work in place are judged by the array
// afterwards, the others by the new array they return. Native methods serve as sort orders,
// including one with a fractional result and one with no result. The sort tests also require the
// sort context depth to be back at 0, after a normal sort and after one ended by an error.
class ArrayOrderTest : public BuiltinTest {};

// a - b of two numbers.
void Subtract(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    Value_SetReal(result, argc == 2 ? args[0].real - args[1].real : 0);
}
// 0.7 whatever the arguments: read as the integer 0, "equal".
void AlmostZero(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    Value_SetReal(result, 0.7);
}
// Nothing: an undefined result cannot be read as an integer.
void ReturnsNothing(RValue*, QBObjectBase*, QBObjectBase*, int, RValue*) {}

TEST_F(ArrayOrderTest, SortByFlagMethodOrBuiltinIndex) {
    Pool pool;
    ASSERT_TRUE(Function_Add("test_subtract", Subtract, 2));
    // The id is looked up after registering, so the test does not depend on how many built-ins
    // were added before.
    int32_t subtractId = -1;
    ASSERT_TRUE(Function_Find("test_subtract", &subtractId));
    struct Case {
        RValue order;
        const char* sorted;
    };
    // AlmostZero calls all pairs equal, so the starting order 3, 1, 2 must survive, which needs a
    // sort that keeps equal elements in place. Rounding 0.7 up, or testing only for more than
    // zero, would reorder them.
    const Case cases[] = {
        {BoolValue(true), "[ 1,2,3 ]"},
        {BoolValue(false), "[ 3,2,1 ]"},
        {NativeMethod(pool, Subtract), "[ 1,2,3 ]"},
        {Num(subtractId), "[ 1,2,3 ]"},  // a number naming a built-in
        {NativeMethod(pool, AlmostZero), "[ 3,1,2 ]"},
    };
    for (const Case& c : cases) {
        // Sorting works in place, so each case needs its own unsorted array.
        const RValue array = Numbers(pool, {3, 1, 2});
        Args args;
        args.Value(array).Value(c.order);
        Result result;
        Call("array_sort", result, args);
        EXPECT_EQ(Text(array), c.sorted) << Text(c.order);
        EXPECT_EQ(Value_Kind(&result.v), VALUE_UNDEFINED);
    }
    EXPECT_EQ(SortContext_Depth(), 0);

    const RValue strings = ArrayOf(pool, {Str(pool, "pear"), Str(pool, "apple"), Str(pool, "fig")});
    Args byText;
    byText.Value(strings).Bool(true);
    CallText("array_sort", byText);
    EXPECT_EQ(Text(strings), "[ \"apple\",\"fig\",\"pear\" ]");

    const RValue frozen = Numbers(pool, {2, 1});
    frozen.arr->arrayFlags |= ARRAY_FLAG_IMMUTABLE;
    Args immutable;
    immutable.Value(frozen).Bool(true);
    EXPECT_EQ(ErrorOf([&] { CallText("array_sort", immutable); }),
              "array_sort :: argument 0 cannot be an immutable array");
    frozen.arr->arrayFlags = 0;
    Args noOrder;
    // A missing order is an error; there is no default of ascending.
    noOrder.Value(strings);
    EXPECT_EQ(ErrorOf([&] { CallText("array_sort", noOrder); }),
              "array_sort :: argument 1 is neither a method or a function");
    Args undefinedResult;
    // Two elements are needed for the method to be called at all.
    undefinedResult.Value(Numbers(pool, {2, 1})).Value(NativeMethod(pool, ReturnsNothing));
    EXPECT_EQ(ErrorOf([&] { CallText("array_sort", undefinedResult); }), "I32 argument is undefined");
    // The error left the sort halfway through, and its context must have been removed all the
    // same.
    EXPECT_EQ(SortContext_Depth(), 0);
}

TEST_F(ArrayOrderTest, ReverseAndShuffleWorkOnTheRange) {
    Pool pool;
    Args reverse;
    // Offset 2 and length -2 visit 3 and then 2; reversing that sequence gives 2, 3.
    reverse.Value(Numbers(pool, {1, 2, 3})).Real(2).Real(-2);
    EXPECT_EQ(CallText("array_reverse", reverse), "[ 2,3 ]");
    const RValue inPlace = Numbers(pool, {1, 2, 3, 4, 5});
    Args reverseExt;
    // Only indices 1 to 3 are turned round, 2,3,4 becoming 4,3,2, and the number of elements
    // covered is returned.
    reverseExt.Value(inPlace).Real(1).Real(3);
    EXPECT_EQ(CallReal("array_reverse_ext", reverseExt), 3);
    EXPECT_EQ(Text(inPlace), "[ 1,4,3,2,5 ]");

    // A fixed seed makes the shuffles below repeatable.
    Random_SetSeed(5);
    const RValue source = Numbers(pool, {1, 2, 3, 4, 5, 6, 7, 8});
    Args shuffle;
    shuffle.Value(source).Real(5).Real(-4);  // the span [2, 5]
    Result shuffled;
    Call("array_shuffle", shuffled, shuffle);
    std::vector<double> span;
    for (int32_t i = 0; i < shuffled.v.arr->length; ++i) span.push_back(shuffled.v.arr->elements[i].real);
    // The order is random, so the values are sorted first; the check is that the span's elements
    // are all there, each once.
    std::sort(span.begin(), span.end());
    EXPECT_EQ(span, (std::vector<double>{3, 4, 5, 6}));
    EXPECT_EQ(Text(source), "[ 1,2,3,4,5,6,7,8 ]");

    // Shuffling four elements can give back the same order, 1 time in 24, so up to five rounds are
    // allowed. The elements outside indices 2 to 5 must stay put in each round.
    bool moved = false;
    for (int round = 0; round < 5 && !moved; ++round) {
        Args shuffleExt;
        shuffleExt.Value(source).Real(2).Real(4);
        CallText("array_shuffle_ext", shuffleExt);
        EXPECT_EQ(source.arr->elements[0].real, 1);
        EXPECT_EQ(source.arr->elements[1].real, 2);
        EXPECT_EQ(source.arr->elements[6].real, 7);
        EXPECT_EQ(source.arr->elements[7].real, 8);
        moved = Text(source) != "[ 1,2,3,4,5,6,7,8 ]";
    }
    EXPECT_TRUE(moved);
}

TEST_F(ArrayOrderTest, SetOperationsKeepFirstOccurrences) {
    Pool pool;
    Args unique;
    // 1.0000001 equals 1 within the epsilon, and the earlier of the two is kept.
    unique.Value(Numbers(pool, {1, 1.0000001, 2}));
    EXPECT_EQ(CallText("array_unique", unique), "[ 1,2 ]");
    Args mixed;
    // Values of different kinds can stand side by side, and two undefined values count as equal.
    mixed.Value(ArrayOf(pool, {Str(pool, "a"), Num(1), Str(pool, "a"), Undefined(), Undefined()}));
    EXPECT_EQ(CallText("array_unique", mixed), "[ \"a\",1,undefined ]");

    const RValue inPlace = Numbers(pool, {3, 1, 3, 2, 1, 9});
    Args uniqueExt;
    // The range 3,1,3,2,1 has three distinct values, which move to indices 0 to 2. Indices 3 and 4
    // keep their old contents, and the 9 lies outside the range.
    uniqueExt.Value(inPlace).Real(0).Real(5);
    EXPECT_EQ(CallReal("array_unique_ext", uniqueExt), 3);
    EXPECT_EQ(Text(inPlace), "[ 3,1,2,2,1,9 ]");
    const RValue backwards = Numbers(pool, {5, 4, 4, 5});
    Args uniqueBack;
    uniqueBack.Value(backwards).Real(-1).Real(-4);
    EXPECT_EQ(CallReal("array_unique_ext", uniqueBack), 2);
    EXPECT_EQ(Text(backwards), "[ 5,4,4,5 ]");

    Args union2;
    union2.Value(Numbers(pool, {1, 2})).Value(Numbers(pool, {2, 3}));
    EXPECT_EQ(CallText("array_union", union2), "[ 1,2,3 ]");
    Args intersection;
    // The result follows the order of the first array, whatever the order in the others, and its
    // repeated 2 appears once.
    intersection.Value(Numbers(pool, {1, 2, 2, 3}))
        .Value(Numbers(pool, {2, 3, 4}))
        .Value(Numbers(pool, {3, 2}));
    EXPECT_EQ(CallText("array_intersection", intersection), "[ 2,3 ]");
    Args repeats;  // repeats inside a later array count once
    // The 2 occurs twice in the second array and not in the third. Adding up occurrences would
    // reach two, the number of later arrays, and wrongly keep it.
    repeats.Value(Numbers(pool, {1, 2})).Value(Numbers(pool, {2, 2})).Value(Numbers(pool, {1}));
    EXPECT_EQ(CallText("array_intersection", repeats), "[  ]");

    Args one;
    one.Value(Numbers(pool, {1}));
    EXPECT_EQ(ErrorOf([&] { CallText("array_union", one); }),
              "array_union :: needs at least 2 arguments to operate on");
    EXPECT_EQ(ErrorOf([&] { CallText("array_intersection", one); }),
              "array_intersection :: needs at least 2 arguments to operate on");
    Args notArray;
    notArray.Value(Numbers(pool, {1})).Text("x");
    EXPECT_EQ(ErrorOf([&] { CallText("array_union", notArray); }),
              "array_union :: argument 1 is not an array");
    // With errors trapped, the call returns instead of raising, so what it left in the result can
    // be examined. The 1 of the first array must not appear in it, although that argument was
    // valid.
    Error_SetTrapped(true);
    Result trapped;
    Call("array_union", trapped, notArray);
    EXPECT_EQ(Text(trapped.v), "[  ]");  // the result stays the empty new array
}

}  // namespace

}  // namespace array_order_test
