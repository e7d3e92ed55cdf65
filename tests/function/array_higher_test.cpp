// The visited range, searches and the higher-order array built-ins, including methods that
// change the array while it is being visited.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "array_test_support.h"
#include "code/array.h"
#include "function/function_array.h"
#include "function/function_array_support.h"

namespace array_higher_test {

namespace {

using namespace arrtest;

// Checks which indices an offset and length select, how searches compare values, and how the
// built-ins that take a method call it. The native methods log their arguments in g_state and can
// resize the visited array from inside a call, which is how the tests reach the case of elements
// vanishing during a visit. A test sets g_state up before the call and reads the log afterwards;
// call numbers come from the size of that log, so clearing it restarts the count.
class ArrayHigherTest : public BuiltinTest {};

// What the native methods below saw and do.
struct CallbackState {
    std::vector<std::string> calls;  // the arguments of each call, as text
    // Must point to a live value before shrinkAt or emptyAt can match, because Record follows it
    // without a check.
    RValue* array = nullptr;         // the array value the mischief applies to
    // Calls are numbered from 1, so the default -1 matches none of them. The same holds for
    // emptyAt.
    int shrinkAt = -1;               // on this call, resize the array to 1 element
    int emptyAt = -1;                // on this call, resize the array to 0
};
CallbackState g_state;

// Records the call and does the mischief asked for.
void Record(int argc, RValue* args) {
    std::string text;
    // The text is taken before any resize, so the log shows the arguments as the method received
    // them.
    for (int i = 0; i < argc; ++i) text += (i ? "," : "") + Text(args[i]);
    g_state.calls.push_back(text);
    const int n = static_cast<int>(g_state.calls.size());
    // The methods go on to read args after this returns. The arguments must therefore outlive the
    // element they came from; pointers into the array's storage would be left dangling here.
    if (n == g_state.shrinkAt) Array_Resize(g_state.array->arr, 1);
    if (n == g_state.emptyAt) Array_Resize(g_state.array->arr, 0);
}
// Returns its first argument.
void Identity(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    Record(argc, args);
    if (argc > 0) Value_Assign(result, &args[0]);
}
// True for an even number.
void IsEven(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    Record(argc, args);
    // Reads the number field without looking at the kind, so this method suits arrays of numbers
    // only. Add and TimesTen work the same way.
    Value_SetBool(result, std::fmod(args[0].real, 2) == 0);
}
// The sum of the first two arguments.
void Add(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    Record(argc, args);
    // In a reduction the first argument is the value so far and the second the element; the index
    // that follows is ignored.
    Value_SetReal(result, args[0].real + args[1].real);
}
// Ten times the first argument.
void TimesTen(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    Record(argc, args);
    Value_SetReal(result, args[0].real * 10);
}

// Resets g_state before each test. Otherwise the log, and a shrinkAt or emptyAt left set, would
// carry over from the test before.
class ArrayCallbackTest : public ArrayHigherTest {
protected:
    void SetUp() override {
        ArrayHigherTest::SetUp();
        g_state = CallbackState{};
    }
};

TEST(ArrayRangeTest, OffsetsAndLengthsChooseTheVisitedIndices) {
    struct Case {
        bool hasOffset;
        double offset;
        bool hasLength;
        double length;
        std::vector<int32_t> visited;  // of an array of 5
    };
    const double nan = std::nan("");
    // A negative offset counts from the end, so -2 of 5 starts at 3, and an offset beyond either
    // end is pulled to the nearest element. A negative length visits backwards: offset 10 becomes
    // 4, and -10 then runs down to 0. A NaN length counts as not given, and infinite lengths stop
    // at the array's ends. With offset 2.9 and length 1.9, adding before truncating would give an
    // end of 4 and visit index 3 as well.
    const Case cases[] = {
        {false, 0, false, 0, {0, 1, 2, 3, 4}},
        {true, 1, true, 2, {1, 2}},
        {true, -2, false, 0, {3, 4}},
        {true, 3, true, -2, {3, 2}},
        {true, 10, true, -10, {4, 3, 2, 1, 0}},
        {true, 2, true, 0, {}},
        {true, -10, true, 2, {0, 1}},  // below -len: the first element
        {true,
         2.9,
         true,
         1.9,
         {2}},  // offset truncated first: 2 + 1.9 truncates to 3         {true, nan, true, 2, {0, 1}},
        {true, 1, true, nan, {1, 2, 3, 4}},
        {true, 0, true, -INFINITY, {0}},
        {true, 4, true, INFINITY, {4}},
    };
    for (const Case& c : cases) {
        const ArrayRange range = ArrayRange_Make(5, c.hasOffset, c.offset, c.hasLength, c.length);
        std::vector<int32_t> visited;
        for (int32_t k = 0; k < range.count; ++k) visited.push_back(range.At(k));
        EXPECT_EQ(visited, c.visited) << c.offset << ", " << c.length;
        for (int32_t index : visited) {
            // Low is the smallest visited index, also for a backwards visit: offset 3 with length
            // -2 visits 3 and 2, so Low must be 2 and the span is 2 to 3.
            EXPECT_GE(index, range.Low());
            EXPECT_LT(index, range.Low() + range.count);
        }
    }
    // No offset can be valid in an empty array, so the count has to be 0 whatever else is asked
    // for.
    EXPECT_EQ(ArrayRange_Make(0, true, -1, true, -1).count, 0);
}

TEST_F(ArrayHigherTest, SearchesCompareWithTheEpsilon) {
    Pool pool;
    // The value 2 stands at 1 and at 3, so the result shows from which end the search started.
    const RValue array = Numbers(pool, {1, 2, 3, 2});
    struct Case {
        const char* name;
        double value;
        std::initializer_list<double> range;
        double expected;
    };
    // 2.000001 is close enough to match 2, while 1.1 does not match 1. The result is an index into
    // the whole array, not into the range. The range {0, 2} covers indices 0 and 1, so the 3 at
    // index 2 is not found.
    const Case cases[] = {
        {"array_get_index", 2.000001, {}, 1}, {"array_get_index", 2, {-1, -4}, 3},  // backwards from the last
        {"array_get_index", 5, {}, -1},       {"array_contains", 3, {}, 1},
        {"array_contains", 3, {0, 2}, 0},     {"array_contains", 1.1, {}, 0},
    };
    for (const Case& c : cases) {
        Args args;
        args.Value(array).Real(c.value);
        for (double d : c.range) args.Real(d);
        EXPECT_EQ(CallReal(c.name, args), c.expected) << c.name << " " << c.value;
    }

    struct ExtCase {
        std::initializer_list<double> values;
        int all;  // -1: not given
        double expected;
    };
    // Without the flag, or with false, one match is enough, and an empty list of values counts as
    // contained. For {2, 7} two elements of the array match, as many as there are values, so
    // counting matching elements would wrongly answer yes; each value must be looked up for
    // itself.
    const ExtCase extCases[] = {
        {{}, -1, 1},    {{9, 3}, -1, 1}, {{9, 8}, 0, 0},
        {{3, 1}, 1, 1}, {{3, 9}, 1, 0},  {{2, 2}, 1, 1},  // every value occurs
        {{2, 7}, 1, 0},  // 2 occurs twice in the array, 7 never: not all of them
    };
    for (const ExtCase& c : extCases) {
        Args args;
        args.Value(array).Value(Numbers(pool, c.values));
        if (c.all >= 0) args.Bool(c.all == 1);
        EXPECT_EQ(CallReal("array_contains_ext", args), c.expected);
    }

    Args equal;
    // The nested arrays are separate objects with the same contents, so equality has to compare
    // them element by element rather than by address.
    equal.Value(ArrayOf(pool, {Num(1), Numbers(pool, {2, 3})}))
        .Value(ArrayOf(pool, {Num(1), Numbers(pool, {2, 3})}));
    EXPECT_EQ(CallReal("array_equals", equal), 1);
    Args unequal;
    unequal.Value(Numbers(pool, {1, 2})).Value(Numbers(pool, {1, 2, 3}));
    EXPECT_EQ(CallReal("array_equals", unequal), 0);
    Args one;
    one.Value(array);
    EXPECT_EQ(ErrorOf([&] { CallReal("array_equals", one); }), "array_equals :: takes 2 arguments");
    Args notArray;
    notArray.Value(array).Real(1);
    EXPECT_EQ(ErrorOf([&] { CallReal("array_equals", notArray); }),
              "array_equals :: argument 1 is not an array");
}

TEST_F(ArrayCallbackTest, MethodsSeeElementAndIndexInVisitingOrder) {
    Pool pool;
    const RValue array = Numbers(pool, {1, 2, 3, 4});
    const RValue identity = NativeMethod(pool, Identity);
    const RValue isEven = NativeMethod(pool, IsEven);
    Args map;
    // Offset 3 and length -3 visit 3, 2 and 1. The result follows the visiting order, not the
    // order in the source array.
    map.Value(array).Value(identity).Real(3).Real(-3);
    EXPECT_EQ(CallText("array_map", map), "[ 4,3,2 ]");
    EXPECT_EQ(g_state.calls, (std::vector<std::string>{"4,3", "3,2", "2,1"}));

    const struct {
        const char* name;
        double expected;
    } finds[] = {{"array_find_index", 1}, {"array_any", 1}, {"array_all", 0}};
    // The first even element is the 2 at index 1, which answers both of the first two; 1 and 3
    // make array_all fail.
    for (const auto& f : finds) {
        Args args;
        args.Value(array).Value(isEven);
        EXPECT_EQ(CallReal(f.name, args), f.expected) << f.name;
    }
    Args emptyAll;
    emptyAll.Value(Numbers(pool, {})).Value(isEven);
    // With no elements there is nothing to contradict the method, so the answer is true.
    EXPECT_EQ(CallReal("array_all", emptyAll), 1);
    Args noneEven;
    noneEven.Value(Numbers(pool, {1, 3})).Value(isEven);
    EXPECT_EQ(CallReal("array_find_index", noneEven), -1);

    Args filter;
    filter.Value(array).Value(isEven);
    EXPECT_EQ(CallText("array_filter", filter), "[ 2,4 ]");
    Args copyWhile;
    // The 6 is even too but comes after the 5, the first element to fail, so it is not copied.
    copyWhile.Value(Numbers(pool, {2, 4, 5, 6})).Value(isEven);
    EXPECT_EQ(CallText("array_copy_while", copyWhile), "[ 2,4 ]");

    const RValue inPlace = Numbers(pool, {1, 2, 3, 4});
    Args filterExt;
    filterExt.Value(inPlace).Value(isEven);
    // The kept elements 2 and 4 move to the front and their count is returned. The length stays 4,
    // and the old 3 and 4 remain behind them.
    EXPECT_EQ(CallReal("array_filter_ext", filterExt), 2);
    EXPECT_EQ(Text(inPlace), "[ 2,4,3,4 ]");
    Args mapExt;
    // Works on the array left by the filter above: indices 1 and 2 hold 4 and 3, and become 40 and
    // 30.
    mapExt.Value(inPlace).Value(NativeMethod(pool, TimesTen)).Real(1).Real(2);
    EXPECT_EQ(CallReal("array_map_ext", mapExt), 2);
    EXPECT_EQ(Text(inPlace), "[ 2,40,30,4 ]");

    // Drops the calls logged so far, so that only those of array_create_ext are compared.
    g_state.calls.clear();
    Args create;
    create.Real(3).Value(NativeMethod(pool, TimesTen));
    EXPECT_EQ(CallText("array_create_ext", create), "[ 0,10,20 ]");
    // The method gets the index alone and is called from the last index down, yet each result is
    // stored at its own index.
    EXPECT_EQ(g_state.calls, (std::vector<std::string>{"2", "1", "0"}));

    Args notCallable;
    notCallable.Value(array).Text("f");
    EXPECT_EQ(ErrorOf([&] { CallText("array_foreach", notCallable); }),
              "array_foreach :: argument 1 is neither a method or a function");
}

TEST_F(ArrayCallbackTest, ReduceStartsFromTheInitialValueOrTheFirstElement) {
    Pool pool;
    const RValue add = NativeMethod(pool, Add);
    Args sum;
    sum.Value(Numbers(pool, {1, 2, 3})).Value(add);
    EXPECT_EQ(CallReal("array_reduce", sum), 6);
    // With no initial value, element 0 seeds the sum and the first call is for index 1: 1 + 2 = 3,
    // then 3 + 3 = 6.
    EXPECT_EQ(g_state.calls, (std::vector<std::string>{"1,2,1", "3,3,2"}));
    g_state.calls.clear();
    Args seven;
    seven.Value(Numbers(pool, {7})).Value(add);
    EXPECT_EQ(CallReal("array_reduce", seven), 7);
    Args initial;
    initial.Value(Numbers(pool, {})).Value(add).Real(5);
    EXPECT_EQ(CallReal("array_reduce", initial), 5);
    // Covers both calls since the log was cleared: a lone element and a lone initial value are
    // returned without calling the method.
    EXPECT_TRUE(g_state.calls.empty());
    Args backwards;
    // Starts from 100 and visits the last two elements backwards: 100 + 3 + 2 = 105.
    backwards.Value(Numbers(pool, {1, 2, 3})).Value(add).Real(100).Real(-1).Real(-2);
    EXPECT_EQ(CallReal("array_reduce", backwards), 105);
    Args empty;
    empty.Value(Numbers(pool, {})).Value(add);
    EXPECT_EQ(ErrorOf([&] { CallReal("array_reduce", empty); }),
              "array_reduce :: called with both empty array and no initial value");
}

TEST_F(ArrayCallbackTest, AMethodThatShrinksTheArrayStopsTheVisitSafely) {
    Pool pool;
    // The call in progress still counts, but no later element is visited. array_map had its
    // six-element result ready, so 20 is stored and the rest stays 0. array_map_ext has lost index
    // 1 and drops the 20, yet counts both calls. The filters still keep the 2 although its slot is
    // gone, and array_filter_ext writes it to slot 0.
    const struct {
        const char* name;
        BuiltinHandler method;
        const char* result;  // the built-in's result, as text
        const char* after;   // the array afterwards
    } cases[] = {
        {"array_foreach", Identity, "undefined", "[ 1 ]"},
        {"array_map", TimesTen, "[ 10,20,0,0,0,0 ]", "[ 1 ]"},
        {"array_map_ext", TimesTen, "2", "[ 10 ]"},
        {"array_filter", IsEven, "[ 2 ]", "[ 1 ]"},
        {"array_filter_ext", IsEven, "1", "[ 2 ]"},
        {"array_find_index", IsEven, "1", "[ 1 ]"},
        {"array_reduce", Add, "3", "[ 1 ]"},
    };
    for (const auto& c : cases) {
        g_state = CallbackState{};
        RValue array = Numbers(pool, {1, 2, 3, 4, 5, 6});
        g_state.array = &array;
        // array_reduce uses element 0 as its start, so its first call already handles index 1,
        // which the others reach on their second. The comparison is of text because one side is a
        // std::string.
        g_state.shrinkAt = c.name == std::string("array_reduce") ? 1 : 2;
        Args args;
        args.Value(array).Value(NativeMethod(pool, c.method));
        EXPECT_EQ(CallText(c.name, args), c.result) << c.name;
        EXPECT_EQ(Text(array), c.after) << c.name;
    }
    // Emptied during a backwards visit.
    g_state = CallbackState{};
    RValue array = Numbers(pool, {1, 2, 3});
    g_state.array = &array;
    g_state.emptyAt = 1;
    Args args;
    // Visits from index 2 down. Smaller indices would normally still exist after a shrink, but
    // here none are left, so the visit must check against the current length after each call. One
    // call was made, and its result has nowhere to go.
    args.Value(array).Value(NativeMethod(pool, TimesTen)).Real(-1).Real(-3);
    EXPECT_EQ(CallText("array_map_ext", args), "1");
    EXPECT_EQ(array.arr->length, 0);
}

}  // namespace

}  // namespace array_higher_test
