// Value comparison for sorting and matching: the comparators, deep array equality, the
// merge sort (its fast one-kind paths against the general comparison, stability, raising
// and array-changing comparators) and value sets.
#include "code/value_compare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "array_test_support.h"
#include "code/array.h"
#include "code/method_call.h"
#include "code/operators.h"

namespace compare_value_test {

namespace {

using namespace arrtest;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class CompareTest : public BuiltinTest {};

TEST_F(CompareTest, AscendingFollowsTheEpsilonAndTheKindRules) {
    Pool pool;
    struct Case {
        RValue a, b;
        int expected;
    };
    const Case cases[] = {
        {Num(0.1 + 0.2), Num(0.3), 0},
        {Num(1), Num(1.00002), -1},
        {Num(1e-05), Num(0), 0},  // a difference of exactly the epsilon is equal
        {Num(kNaN), Num(1), 1},
        {Num(1), Num(kNaN), 1},
        {Num(kInf), Num(kInf), 0},
        {Num(kInf), Num(-kInf), 1},
        {Str(pool, "10"), Num(10), 0},
        {Str(pool, "10.000001"), Num(10), 1},  // no epsilon against a string
        {Str(pool, "abc"), Num(10), 1},
        {Str(pool, "true"), BoolValue(true), 0},
        {Str(pool, "yes"), BoolValue(true), 1},
        {Undefined(), Num(0), VALUE_COMPARE_INCOMPARABLE},
        {Num(0), Undefined(), VALUE_COMPARE_INCOMPARABLE},
        {Undefined(), Undefined(), 0},
        {Str(pool, "apple"), Str(pool, "banana"), -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sort_CompareAscending(&c.a, &c.b), c.expected) << Text(c.a) << " vs " << Text(c.b);
        EXPECT_EQ(Sort_CompareDescending(&c.a, &c.b), -c.expected) << Text(c.a) << " vs " << Text(c.b);
    }
    MathEpsilon = 0.0001;
    const RValue one = Num(1), nearOne = Num(1.00002);
    EXPECT_EQ(Sort_CompareAscending(&one, &nearOne), 0);
}

TEST_F(CompareTest, RealsComparatorHasNoEpsilonAndPutsNaNAfter) {
    const double cases[][3] = {{1, 2, -1},         {2, 1, 1},    {1, 1, 0},
                               {1, 1 + 1e-12, -1}, {kNaN, 1, 1}, {1, kNaN, 1}};
    for (const auto& c : cases) EXPECT_EQ(Sort_CompareReals(&c[0], &c[1]), c[2]) << c[0] << " vs " << c[1];
}

TEST_F(CompareTest, DeepEqualityComparesNestedArraysAndEndsOnCycles) {
    Pool pool;
    const RValue inner1 = Numbers(pool, {2, 3});
    const RValue inner2 = Numbers(pool, {2, 3});
    const RValue a = ArrayOf(pool, {Num(1), inner1});
    const RValue b = ArrayOf(pool, {Num(1), inner2});
    EXPECT_EQ(Array_CompareDeep(a.arr, b.arr), 0);
    EXPECT_NE(Value_Compare(&a, &b, MathEpsilon, false), 0);  // identity only
    const RValue shorter = Numbers(pool, {1, 2});
    const RValue longer = Numbers(pool, {1, 2, 3});
    EXPECT_NE(Array_CompareDeep(shorter.arr, longer.arr), 0);
    const RValue empty1 = Numbers(pool, {});
    const RValue empty2 = Numbers(pool, {});
    EXPECT_EQ(Array_CompareDeep(empty1.arr, empty2.arr), 0);
    const RValue nested = ArrayOf(pool, {Num(1), Numbers(pool, {2, 4})});
    EXPECT_NE(Array_CompareDeep(a.arr, nested.arr), 0);

    // x = [1, x] and y = [1, y]: the walk ends and finds them equal.
    const RValue x = Numbers(pool, {1, 0});
    const RValue y = Numbers(pool, {1, 0});
    Value_Assign(&x.arr->elements[1], &x);
    Value_Assign(&y.arr->elements[1], &y);
    EXPECT_EQ(Array_CompareDeep(x.arr, y.arr), 0);
    x.arr->elements[0].real = 5;
    EXPECT_NE(Array_CompareDeep(x.arr, y.arr), 0);
    // Break the cycles so the arrays can go.
    Value_SetReal(&x.arr->elements[1], 0);
    Value_SetReal(&y.arr->elements[1], 0);

    // Nesting far deeper than a native stack would take.
    RValue chain1 = Numbers(pool, {7});
    RValue chain2 = Numbers(pool, {7});
    for (int i = 0; i < 50000; ++i) {
        chain1 = ArrayOf(pool, {chain1});
        chain2 = ArrayOf(pool, {chain2});
    }
    EXPECT_EQ(Array_CompareDeep(chain1.arr, chain2.arr), 0);
}

// The array's numbers in order.
std::vector<double> NumbersOf(const RValue& array) {
    std::vector<double> out;
    for (int32_t i = 0; i < array.arr->length; ++i) out.push_back(array.arr->elements[i].real);
    return out;
}

TEST_F(CompareTest, NumberSortsFollowTheGeneralComparisonAndAreStable) {
    Pool pool;
    std::mt19937 random(12345);
    // Numbers in groups within the epsilon of a whole number (equal inside a group); each
    // record carries its original position in its flags so that stability can be seen.
    for (int round = 0; round < 20; ++round) {
        const int n = 1 + static_cast<int>(random() % 300);
        const RValue array = Numbers(pool, {});
        ASSERT_TRUE(Array_Grow(array.arr, n));
        for (int i = 0; i < n; ++i) {
            array.arr->elements[i].real =
                static_cast<double>(random() % 50) + 1e-6 * static_cast<double>(random() % 10);
            array.arr->elements[i].flags = static_cast<uint32_t>(i);
        }
        const bool ascending = round % 2 == 0;
        Array_SortValues(array.arr, ascending);
        const int sign = ascending ? 1 : -1;
        for (int i = 1; i < n; ++i) {
            const RValue& before = array.arr->elements[i - 1];
            const RValue& after = array.arr->elements[i];
            const int c = sign * Value_Compare(&after, &before, MathEpsilon, false);
            EXPECT_GE(c, 0) << "round " << round << " at " << i;
            // Exactly equal numbers keep their original order (the sort is stable).
            if (before.real == after.real) {
                EXPECT_LT(before.flags, after.flags) << "round " << round << " at " << i;
            }
        }
        for (int i = 0; i < n; ++i) array.arr->elements[i].flags = 0;
    }
}

TEST_F(CompareTest, StringSortsUseByteOrderAndReadAMissingTextAsEmpty) {
    Pool pool;
    std::mt19937 random(777);
    // The sort equals a stable sort with strcmp order.
    std::vector<std::string> words;
    for (int i = 0; i < 500; ++i) words.push_back(std::to_string(random() % 200) + "w");
    const RValue strings = Numbers(pool, {});
    ASSERT_TRUE(Array_Grow(strings.arr, static_cast<int32_t>(words.size())));
    for (size_t i = 0; i < words.size(); ++i) Value_InitString(&strings.arr->elements[i], words[i].c_str());
    Array_SortValues(strings.arr, true);
    std::stable_sort(words.begin(), words.end());
    for (size_t i = 0; i < words.size(); ++i)
        EXPECT_STREQ(strings.arr->elements[i].str->text, words[i].c_str());

    const RValue array =
        ArrayOf(pool, {Str(pool, "b"), Str(pool, "\xC3\xA9"), Str(pool, "B"), Str(pool, "a")});
    RValue noText{};
    noText.kind = VALUE_STRING;  // a string value without a record
    ASSERT_TRUE(Array_Grow(array.arr, 5));
    array.arr->elements[4] = noText;
    Array_SortValues(array.arr, true);
    // (a string without record prints as nothing, not even quotes)
    EXPECT_EQ(Text(array), "[ ,\"B\",\"a\",\"b\",\"\xC3\xA9\" ]");
    Array_SortValues(array.arr, false);
    EXPECT_EQ(Text(array), "[ \"\xC3\xA9\",\"b\",\"a\",\"B\", ]");
}

TEST_F(CompareTest, ExactNumbersSortLikeTheStandardStableSort) {
    Pool pool;
    std::mt19937 random(99);
    MathEpsilon = 1e-11;
    std::vector<double> expected;
    for (int i = 0; i < 5000; ++i) expected.push_back(static_cast<double>(random() % 1000) / 7.0);
    RValue array = Numbers(pool, {});
    ASSERT_TRUE(Array_Grow(array.arr, static_cast<int32_t>(expected.size())));
    for (size_t i = 0; i < expected.size(); ++i) array.arr->elements[i].real = expected[i];
    Array_SortValues(array.arr, false);
    std::stable_sort(expected.begin(), expected.end(), std::greater<double>());
    EXPECT_EQ(NumbersOf(array), expected);

    // NaN compares unequal to everything: NaNs stand apart, last (first when descending).
    const RValue withNaN = Numbers(pool, {kNaN, 2, -kInf, kNaN, 1});
    Array_SortValues(withNaN.arr, true);
    EXPECT_EQ(Text(withNaN), "[ -inf,1,2,NaN,NaN ]");
    Array_SortValues(withNaN.arr, false);
    EXPECT_EQ(Text(withNaN), "[ NaN,NaN,2,1,-inf ]");
}

TEST_F(CompareTest, MixedKindsAndNaNSortWithoutLosingOrDuplicatingElements) {
    Pool pool;
    // Undefined against numbers is -2 both ways, strings against undefined 1 both ways: no
    // consistent order exists, yet the result is a permutation of the input.
    const RValue kinds =
        ArrayOf(pool, {Num(3), Undefined(), Str(pool, "b"), Num(1), Undefined(), Str(pool, "a"),
                       Numbers(pool, {1}), Num(2), BoolValue(true), Num(kNaN), Num(-kInf)});
    // Enough copies that merging runs, not only the insertion sort of short runs.
    const RValue array = Numbers(pool, {});
    ASSERT_TRUE(Array_Grow(array.arr, kinds.arr->length * 10));
    for (int32_t i = 0; i < array.arr->length; ++i)
        Value_Assign(&array.arr->elements[i], &kinds.arr->elements[(i * 7) % kinds.arr->length]);
    std::multiset<std::string> before;
    for (int32_t i = 0; i < array.arr->length; ++i) before.insert(Text(array.arr->elements[i]));
    Array_SortValues(array.arr, true);
    std::multiset<std::string> after;
    for (int32_t i = 0; i < array.arr->length; ++i) after.insert(Text(array.arr->elements[i]));
    EXPECT_EQ(before, after);
}

TEST_F(CompareTest, ARaisingComparisonLeavesTheArrayAsItWas) {
    Pool pool;
    RValue unset{};
    Value_InitUnset(&unset);
    std::vector<double> numbers;
    for (int i = 40; i > 0; --i) numbers.push_back(i);
    RValue array = Numbers(pool, {});
    ASSERT_TRUE(Array_Grow(array.arr, 41));
    for (int i = 0; i < 40; ++i) array.arr->elements[i].real = numbers[static_cast<size_t>(i)];
    array.arr->elements[40] = unset;
    EXPECT_EQ(ErrorOf([&] { Array_SortValues(array.arr, true); }), "Cannot compare unset variables");
    for (int i = 0; i < 40; ++i) EXPECT_EQ(array.arr->elements[i].real, numbers[static_cast<size_t>(i)]);
    EXPECT_EQ(Value_Kind(&array.arr->elements[40]), VALUE_UNSET);
}

// ---- Sorting with a script method -----------------------------------------------------------

struct MethodSortState {
    RValue* array = nullptr;  // the array value being sorted
    int calls = 0;
    int pushAt = -1;   // on this call, push a string onto the array
    int clearAt = -1;  // on this call, resize the array to 0
    int raiseAt = -1;  // on this call, raise a script error
    int nestAt = -1;   // on this call, sort another array by method (nesting)
    int depthSeen = 0;
};
MethodSortState g_sort;

// Returns a - b (numbers), doing the mischief the state asks for.
void SubtractingComparator(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    ++g_sort.calls;
    g_sort.depthSeen = std::max(g_sort.depthSeen, SortContext_Depth());
    if (g_sort.calls == g_sort.raiseAt) Runtime_Error("comparator failed");
    if (g_sort.calls == g_sort.pushAt) {
        RValue text{};
        Value_InitString(&text, "pushed by the comparator");
        Array_SetElementAt(g_sort.array, &text, nullptr, g_sort.array->arr->length);
        Value_Destroy(&text);
    }
    if (g_sort.calls == g_sort.clearAt) Array_Resize(g_sort.array->arr, 0);
    if (g_sort.calls == g_sort.nestAt) {
        Pool pool;
        const RValue inner = Numbers(pool, {3, 1, 2});
        RValue method = Undefined();
        Method_Create(&method, SubtractingComparator, nullptr);
        Array_SortByMethod(inner.arr, &method, nullptr, nullptr);
        Value_Destroy(&method);
        EXPECT_EQ(Text(inner), "[ 1,2,3 ]");
    }
    Value_SetReal(result, argc == 2 ? args[0].real - args[1].real : 0);
}

class MethodSortTest : public CompareTest {
protected:
    void SetUp() override {
        CompareTest::SetUp();
        g_sort = MethodSortState{};
    }
};

TEST_F(MethodSortTest, AMethodOrdersTheArrayAndNestedSortsUseTheirOwnContext) {
    Pool pool;
    RValue array = Numbers(pool, {5, 3, 9, 1, 7, 2, 8, 6, 4, 0, 11, 10, 15, 13, 12, 14, 17, 16, 19, 18});
    g_sort.array = &array;
    g_sort.nestAt = 3;
    const RValue method = NativeMethod(pool, SubtractingComparator);
    Array_SortByMethod(array.arr, &method, nullptr, nullptr);
    EXPECT_EQ(Text(array), "[ 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19 ]");
    EXPECT_EQ(g_sort.depthSeen, 2);
    EXPECT_EQ(SortContext_Depth(), 0);
}

TEST_F(MethodSortTest, AComparatorThatResizesTheArrayCannotCorruptIt) {
    Pool pool;
    // Growing: the sorted elements go back to 0..n-1, what the method appended stays after.
    RValue grown = Numbers(pool, {4, 3, 2, 1, 0, 9, 8, 7, 6, 5, 14, 13, 12, 11, 10, 19, 18, 17, 16, 15});
    g_sort.array = &grown;
    g_sort.pushAt = 2;
    const RValue method = NativeMethod(pool, SubtractingComparator);
    Array_SortByMethod(grown.arr, &method, nullptr, nullptr);
    ASSERT_EQ(grown.arr->length, 21);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(grown.arr->elements[i].real, i);
    EXPECT_EQ(Text(grown.arr->elements[20]), "pushed by the comparator");

    // Shrinking to nothing mid-sort: the sorted elements come back.
    g_sort = MethodSortState{};
    RValue emptied = Numbers(pool, {3, 1, 2, 6, 5, 4, 9, 8, 7, 0, 12, 11, 10, 15, 14, 13, 18, 17, 16});
    g_sort.array = &emptied;
    g_sort.clearAt = 5;
    Array_SortByMethod(emptied.arr, &method, nullptr, nullptr);
    ASSERT_EQ(emptied.arr->length, 19);
    for (int i = 0; i < 19; ++i) EXPECT_EQ(emptied.arr->elements[i].real, i);
}

TEST_F(MethodSortTest, AComparatorErrorPropagatesAndPopsTheContext) {
    Pool pool;
    RValue array = Numbers(pool, {3, 2, 1});
    g_sort.array = &array;
    g_sort.raiseAt = 2;
    const RValue method = NativeMethod(pool, SubtractingComparator);
    EXPECT_EQ(ErrorOf([&] { Array_SortByMethod(array.arr, &method, nullptr, nullptr); }),
              "comparator failed");
    EXPECT_EQ(SortContext_Depth(), 0);
    EXPECT_EQ(Text(array), "[ 3,2,1 ]");  // untouched: nothing was stored back
}

// ---- Value sets -------------------------------------------------------------------------------

TEST_F(CompareTest, ValueSetsMatchWithinTheEpsilonInsideOneIntegerBucket) {
    Pool pool;
    ValueSet set(4);
    const RValue values[] = {Num(1), Num(1.0000001), Num(0.999999), Num(2), Str(pool, "2"), Str(pool, "a")};
    EXPECT_TRUE(set.Insert(&values[0], 7));
    EXPECT_FALSE(set.Insert(&values[1], 8));  // same integer part, within the epsilon
    EXPECT_TRUE(set.Insert(&values[2], 9));   // within the epsilon but another bucket
    EXPECT_TRUE(set.Insert(&values[3], 0));
    EXPECT_TRUE(set.Insert(&values[5], 0));
    ASSERT_NE(set.Find(&values[1]), nullptr);
    EXPECT_EQ(*set.Find(&values[1]), 7);
    // Growth keeps every key findable.
    std::vector<RValue> many;
    for (int i = 0; i < 200; ++i) many.push_back(Num(100 + i));
    for (const RValue& v : many) EXPECT_TRUE(set.Insert(&v, 1));
    for (const RValue& v : many) EXPECT_NE(set.Find(&v), nullptr);
    EXPECT_EQ(*set.Find(&values[2]), 9);
}

}  // namespace

}  // namespace compare_value_test
