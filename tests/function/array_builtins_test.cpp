// The array built-ins that create, read, write, grow and shrink arrays, and the entry points
// of compiled code.
#include <gtest/gtest.h>

#include <string>

#include "array_test_support.h"
#include "code/array.h"
#include "function/function_array.h"

namespace array_builtins_test {

namespace {

using namespace arrtest;

// Drives the array built-ins by name, the way a running program reaches them, and compares array
// contents, results and error messages as exact text. Arguments are collected in an Args, with the
// array normally in slot 0, and the array is then inspected through the test's own RValue, so a
// store made by a built-in shows up there. Several tests keep one array through many steps, so
// each expected text depends on the calls before it and the steps cannot be reordered freely. The
// last test calls the C++ functions directly and shows where they differ from the named built-ins.
class ArrayBuiltinTest : public BuiltinTest {};

// name(array, numbers...) with the array value passed as argument 0.
Args& ArrayArgs(Args& args, const RValue& array, std::initializer_list<double> numbers) {
    // Appends to whatever args already holds, so args must be fresh for the array to land in slot
    // 0.
    args.Value(array);
    for (double d : numbers) args.Real(d);
    return args;
}

TEST_F(ArrayBuiltinTest, CreateFillsWithZerosOrCopiesAndTakesTheCurrentOwner) {
    // Must come before the calls below, because the owner is stamped on an array when it is
    // created.
    Array_SetCurrentOwner(0x4242);
    struct Case {
        std::initializer_list<double> args;
        const char* text;
    };
    // A missing or negative size gives an empty array rather than an error. The second argument is
    // the fill value, so {2, 7} gives two sevens, and without it the fill is 0.
    const Case cases[] = {
        {{3}, "[ 0,0,0 ]"}, {{0}, "[  ]"}, {{-1}, "[  ]"}, {{}, "[  ]"}, {{2, 7}, "[ 7,7 ]"}};
    for (const Case& c : cases) {
        Args args;
        for (double d : c.args) args.Real(d);
        Result result;
        Call("array_create", result, args);
        // This stops the test on failure, because the checks after it read v.arr, which is only
        // meaningful for an array.
        ASSERT_EQ(Value_Kind(&result.v), VALUE_ARRAY);
        EXPECT_EQ(Text(result.v), c.text);
        EXPECT_EQ(result.v.arr->owner, 0x4242);
    }
    Args texts;
    texts.Real(2).Text("x");
    EXPECT_EQ(CallText("array_create", texts), "[ \"x\",\"x\" ]");
}

TEST_F(ArrayBuiltinTest, ReadingElementsAndTheirErrors) {
    Pool pool;
    // Three kinds of element on purpose: a number at 0, a string at 1 and a nested array at 2. The
    // 2D checks further down rely on these positions.
    const RValue array = ArrayOf(pool, {Num(1), Str(pool, "two"), Numbers(pool, {3, 4})});
    Args get;
    ArrayArgs(get, array, {1});
    EXPECT_EQ(CallText("array_get", get), "two");
    Args outside;
    // Index 3 equals the length, the first index that no longer exists. Reading never grows the
    // array.
    ArrayArgs(outside, array, {3});
    EXPECT_EQ(ErrorOf([&] { CallText("array_get", outside); }), "array_get :: Index [3] out of range [3]");
    Args number;
    number.Real(5).Real(0);
    EXPECT_EQ(ErrorOf([&] { CallText("array_get", number); }),
              "array_get :: argument 0 is not an array 0(00000000)");
    // A pointer value is never followed: any number can be made into one.
    RValue pointer{};
    pointer.kind = VALUE_PTR;
    pointer.ptr = reinterpret_cast<void*>(0x10);
    Args wild;
    wild.Value(pointer).Real(0);
    EXPECT_EQ(ErrorOf([&] { CallText("array_get", wild); }),
              "array_get :: argument 0 is not an array 3(00000003)");

    // By reference: a pointer to the slot; an element that is no array becomes an empty one.
    Args byRef;
    // The trailing true asks for a reference instead of a value. Element 0 holds the number 1
    // here, so the call replaces it and the array is changed by a read.
    ArrayArgs(byRef, array, {0}).Bool(true);
    Result slot;
    Call("array_get", slot, byRef);
    ASSERT_EQ(Value_Kind(&slot.v), VALUE_PTR);
    // The pointer must address the element inside the array's own storage; a pointer to a copy
    // would lose whatever is written through it.
    EXPECT_EQ(slot.v.ptr, &array.arr->elements[0]);
    EXPECT_EQ(Value_Kind(&array.arr->elements[0]), VALUE_ARRAY);

    Args first, last, height, length2d;
    ArrayArgs(first, array, {});
    ArrayArgs(last, array, {});
    // Element 0 is now the empty array left by the by-reference read above, no longer the number
    // 1.
    EXPECT_EQ(CallText("array_first", first), "[  ]");
    EXPECT_EQ(CallText("array_last", last), "[ 3,4 ]");
    ArrayArgs(height, array, {});
    // The height is the length of the outer array, 3, whatever its elements are; the 2D length is
    // that of the one element asked for, here the nested { 3, 4 }.
    EXPECT_EQ(CallReal("array_height_2d", height), 3);
    ArrayArgs(length2d, array, {2});
    EXPECT_EQ(CallReal("array_length_2d", length2d), 2);
    const double length2dCases[] = {1, -1, 3};  // not an array, negative, past the end
    for (double i : length2dCases) {
        Args args;
        ArrayArgs(args, array, {i});
        // None of these raise an error, unlike array_get with an index past the end: the answer is
        // simply 0.
        EXPECT_EQ(CallReal("array_length_2d", args), 0) << i;
    }
    Args notArray;
    notArray.Real(1);
    Result undefinedLength;
    // A value that is no array gives undefined here, where array_get raises an error for the same
    // mistake.
    Call("array_length", undefinedLength, notArray);
    EXPECT_EQ(Value_Kind(&undefinedLength.v), VALUE_UNDEFINED);
    Args empty;
    ArrayArgs(empty, Numbers(pool, {}), {});
    Result none;
    Call("array_last", none, empty);
    EXPECT_EQ(Value_Kind(&none.v), VALUE_UNDEFINED);
}

TEST_F(ArrayBuiltinTest, SetFamilyStoresGrowsAndReportsInItsOwnWords) {
    Pool pool;
    const RValue array = Numbers(pool, {1, 2});
    Args set;
    // Index 5 lies past the end of two elements, so the array grows to length 6 and the gap at 2
    // to 4 is filled with zeros.
    ArrayArgs(set, array, {5, 9});
    Result result;
    Call("array_set", result, set);
    EXPECT_EQ(Text(array), "[ 1,2,0,0,0,9 ]");
    EXPECT_EQ(Value_Kind(&result.v), VALUE_UNDEFINED);

    Args pre;
    ArrayArgs(pre, array, {0, 11});
    // The pre form returns the value just stored, 11; the post form below returns the value it
    // replaced, 2, although 22 is already in the array.
    EXPECT_EQ(CallReal("array_set_pre", pre), 11);
    Args post;
    ArrayArgs(post, array, {1, 22});
    EXPECT_EQ(CallReal("array_set_post", post), 2);
    EXPECT_EQ(Text(array), "[ 11,22,0,0,0,9 ]");

    struct ErrorCase {
        const char* name;
        bool withArray;
        std::initializer_list<double> numbers;
        const char* message;
    };
    // The array has six elements by now, which is the 6 in the range messages. Index 6 fails in
    // array_set_post, which has to read an old value first, while array_set accepted an index past
    // the end above and refuses the negative one.
    const ErrorCase errors[] = {
        {"array_set", true, {1}, "array_set :: takes 3 arguments"},
        {"array_set", false, {1, 2}, "array_set :: argument 0 is not an array"},
        {"array_set", true, {-1, 2}, "array_set :: variable Index [-1] out of range [6]"},
        {"array_set_pre", true, {1}, "array_set_pre :: takes 3 arguments"},
        {"array_set_pre", true, {-2, 0}, "array_set_pre :: variable Index [-2] out of range [6]"},
        {"array_set_post", true, {6, 0}, "array_set_post :: variable Index [6] out of range [6]"},
        {"array_set_post", false, {0, 0}, "array_set_post :: argument 0 is not an array"},
    };
    for (const ErrorCase& e : errors) {
        Args args;
        if (e.withArray) {
            ArrayArgs(args, array, e.numbers);
        } else {
            // The number takes the array's slot, so the remaining arguments keep their positions
            // and the argument count stays right.
            args.Real(0);
            for (double d : e.numbers) args.Real(d);
        }
        EXPECT_EQ(ErrorOf([&] { CallText(e.name, args); }), e.message) << e.name;
    }
    EXPECT_EQ(Text(array), "[ 11,22,0,0,0,9 ]");  // no failed call stored anything

    // Immutable arrays refuse every store.
    array.arr->arrayFlags |= ARRAY_FLAG_IMMUTABLE;
    Args frozen;
    ArrayArgs(frozen, array, {0, 1});
    EXPECT_EQ(ErrorOf([&] { CallText("array_set", frozen); }), "Unable to write to immutable array");
    // Clears the whole flag word, not just the immutable bit. The RValue is const, but that does
    // not protect the array it points to.
    array.arr->arrayFlags = 0;
}

TEST_F(ArrayBuiltinTest, TwoDimensionalAccess) {
    Pool pool;
    // Element 0 is a row and element 1 a plain number, so both a normal access and the conversion
    // of a non-array element can be tried.
    const RValue array = ArrayOf(pool, {Numbers(pool, {1, 2}), Num(5)});
    Args get;
    ArrayArgs(get, array, {0, 1});
    EXPECT_EQ(CallReal("array_get_2D", get), 2);
    Args set;
    // Row 1, column 2, value 9. The number 5 is discarded, and the new row is filled with zeros up
    // to column 2.
    ArrayArgs(set, array, {1, 2, 9});
    Result ignored;
    Call("array_set_2D", ignored, set);
    EXPECT_EQ(Text(array), "[ [ 1,2 ],[ 0,0,9 ] ]");  // element 1 became an array
    Args setFar;
    // Row 3 is past the outer length of 2, so the outer array grows to 4. Only the addressed row
    // becomes an array; element 2 is the filler 0, which the error cases below use as a non-array
    // entry.
    ArrayArgs(setFar, array, {3, 0, 4});
    Call("array_set_2D", ignored, setFar);
    EXPECT_EQ(Text(array), "[ [ 1,2 ],[ 0,0,9 ],0,[ 4 ] ]");
    Args pre;
    ArrayArgs(pre, array, {0, 0, 8});
    EXPECT_EQ(CallReal("array_set_2D_pre", pre), 8);
    Args post;
    ArrayArgs(post, array, {0, 1, 7});
    // Returns the old value 2 of row 0, column 1, and leaves 7 there.
    EXPECT_EQ(CallReal("array_set_2D_post", post), 2);
    EXPECT_EQ(Text(array), "[ [ 8,7 ],[ 0,0,9 ],0,[ 4 ] ]");

    struct ErrorCase {
        const char* name;
        std::initializer_list<double> numbers;
        const char* message;
    };
    // The range in brackets tells which index failed: 4 is the outer length and 2 the length of
    // row 0. Reading through the plain 0 at element 2 is an error, whereas a store would turn it
    // into a row. The comparison is exact, so the change between 2D and 2d in the messages matters
    // too.
    const ErrorCase errors[] = {
        {"array_get_2D", {0}, "array_get_2D :: takes 3 arguments"},
        {"array_get_2D", {2, 0}, "array_get_2D :: first referenced entry is not an array"},
        {"array_get_2D", {4, 0}, "array_get_2d :: variable Index [4] out of range [4]"},
        {"array_get_2D", {0, 2}, "array_get_2d :: variable Index [2] out of range [2]"},
        {"array_set_2D", {0, 0}, "array_set_2d :: takes 4 arguments"},
        {"array_set_2D", {-1, 0, 0}, "array_set_2d :: variable Index [-1] out of range [4]"},
        {"array_set_2D", {0, -3, 0}, "array_set_2d :: variable Index [-3] out of range [2]"},
        {"array_set_2D_pre", {0, 0}, "array_set_2d_pre :: takes 4 arguments"},
        {"array_set_2D_post", {0, -1, 0}, "array_set_2d_post :: variable Index [-1] out of range [2]"},
    };
    for (const ErrorCase& e : errors) {
        Args args;
        ArrayArgs(args, array, e.numbers);
        EXPECT_EQ(ErrorOf([&] { CallText(e.name, args); }), e.message) << e.name;
    }
    Args number;
    // Four arguments are given so that the count is accepted and the check of argument 0 is the
    // one that fails.
    number.Real(1).Real(0).Real(0).Real(0);
    EXPECT_EQ(ErrorOf([&] { CallText("array_set_2D", number); }),
              "array_set_2d :: argument 0 is not an array");
}

TEST_F(ArrayBuiltinTest, GrowingAndShrinking) {
    Pool pool;
    struct Case {
        const char* name;
        std::initializer_list<double> start;
        std::initializer_list<double> args;
        const char* after;
    };
    // Inserting at 4 into two elements first pads indices 2 and 3 with zeros. A delete count past
    // the end is cut off, so {1, 10} removes elements 1 and 2. Deleting at 3, the length itself,
    // is accepted and removes nothing. A negative size in array_resize empties the array.
    const Case cases[] = {
        {"array_push", {1}, {2, 3}, "[ 1,2,3 ]"},
        {"array_insert", {1, 2}, {4, 9}, "[ 1,2,0,0,9 ]"},
        {"array_insert", {1, 2}, {1, 7, 8}, "[ 1,7,8,2 ]"},
        {"array_insert", {1, 2}, {0, 5}, "[ 5,1,2 ]"},
        {"array_delete", {1, 2, 3}, {1, 10}, "[ 1 ]"},
        {"array_delete", {1, 2, 3}, {3, 1}, "[ 1,2,3 ]"},
        {"array_delete", {1, 2, 3, 4}, {0, 2}, "[ 3,4 ]"},
        {"array_resize", {1, 2, 3}, {1}, "[ 1 ]"},
        {"array_resize", {1}, {3}, "[ 1,0,0 ]"},
        {"array_resize", {1}, {-5}, "[  ]"},
    };
    for (const Case& c : cases) {
        // A new array for each case, because these built-ins change it in place.
        const RValue array = Numbers(pool, c.start);
        Args args;
        ArrayArgs(args, array, c.args);
        CallText(c.name, args);
        EXPECT_EQ(Text(array), c.after) << c.name;
    }
    const RValue strings = ArrayOf(pool, {Str(pool, "a"), Str(pool, "b"), Str(pool, "c")});
    Args pop;
    ArrayArgs(pop, strings, {});
    EXPECT_EQ(CallText("array_pop", pop), "c");
    EXPECT_EQ(Text(strings), "[ \"a\",\"b\" ]");
    const RValue empty = Numbers(pool, {});
    Args popEmpty;
    ArrayArgs(popEmpty, empty, {});
    Result none;
    // Popping from an empty array gives undefined and must leave the length at 0 rather than take
    // it below.
    Call("array_pop", none, popEmpty);
    EXPECT_EQ(Value_Kind(&none.v), VALUE_UNDEFINED);
    EXPECT_EQ(empty.arr->length, 0);

    const RValue three = Numbers(pool, {1, 2, 3});
    const struct {
        const char* name;
        std::initializer_list<double> args;
        const char* message;
    } errors[] = {
        {"array_insert", {-1, 5}, "array_insert :: base index cannot be negative"},
        {"array_delete", {-1, 1}, "array_delete :: base index cannot be negative"},
        {"array_delete", {0, -1}, "array_delete :: count delete cannot be negative"},
        {"array_delete", {4, 1}, "array_delete :: index is not within the array bounds"},
    };
    // Index 4 fails for three elements although index 3 was accepted in the table above: the limit
    // for array_delete is the length, inclusive.
    for (const auto& e : errors) {
        Args args;
        ArrayArgs(args, three, e.args);
        EXPECT_EQ(ErrorOf([&] { CallText(e.name, args); }), e.message) << e.name;
    }
    Args notArray;
    notArray.Real(3).Real(1);
    EXPECT_EQ(ErrorOf([&] { CallText("array_push", notArray); }), "array_push :: argument 0 is not an array");
}

TEST_F(ArrayBuiltinTest, CopyAndConcat) {
    Pool pool;
    const RValue dest = Numbers(pool, {9, 9, 9, 9});
    const RValue source = Numbers(pool, {1, 2});
    Args copy;
    // The order is destination, destination index, source, source index, length.
    copy.Value(dest).Real(0).Value(source).Real(0).Real(3);
    CallText("array_copy", copy);
    EXPECT_EQ(Text(dest), "[ 1,2,9,9 ]");  // the missing third source element is skipped

    const RValue overlap = Numbers(pool, {1, 2, 3, 4});
    Args up;
    // Elements 0 to 2 move up by one within the same array. Copying upwards one by one would read
    // values already overwritten and give 1,1,1,1, so the copy has to take the overlap into
    // account.
    up.Value(overlap).Real(1).Value(overlap).Real(0).Real(3);
    CallText("array_copy", up);
    EXPECT_EQ(Text(overlap), "[ 1,1,2,3 ]");

    const RValue grow = Numbers(pool, {});
    Args far;
    // Source index -1 is not counted from the end. It pairs with destination 2 and has no element,
    // so that slot stays 0; source 0 and 1 then land at 3 and 4. Looping over the whole length, or
    // adding it to an index in 32 bits, would hang or overflow.
    far.Value(grow).Real(2).Value(source).Real(-1).Real(2147483647);  // huge length: only 2 copy
    CallText("array_copy", far);
    EXPECT_EQ(Text(grow), "[ 0,0,0,1,2 ]");

    Args four;
    four.Value(dest).Real(0).Value(source).Real(0);
    EXPECT_EQ(ErrorOf([&] { CallText("array_copy", four); }), "array_copy :: takes 5 arguments");

    Args concat;
    // An empty array in the middle adds nothing and does not end the joining.
    concat.Value(source).Value(Numbers(pool, {})).Value(ArrayOf(pool, {Str(pool, "s")}));
    EXPECT_EQ(CallText("array_concat", concat), "[ 1,2,\"s\" ]");
    Args one;
    one.Value(source);
    EXPECT_EQ(ErrorOf([&] { CallText("array_concat", one); }),
              "array_concat :: needs at least 2 arguments to operate on");
    // Two arguments satisfy the count, so the kind check is reached and names position 1.
    Args bad;
    bad.Value(source).Real(4);
    EXPECT_EQ(ErrorOf([&] { CallText("array_concat", bad); }), "array_concat :: argument 1 is not an array");
}

TEST_F(ArrayBuiltinTest, EntryPointsOfCompiledCode) {
    Pool pool;
    RValue array = Numbers(pool, {1, 2});
    Result result;
    Array_Get(&result.v, &array, 1, false);
    EXPECT_EQ(result.v.real, 2);
    RValue number = Num(3);
    // Unlike the named array_get, this entry point answers undefined for a value that is no array.
    Array_Get(&result.v, &number, 0, false);
    EXPECT_EQ(Value_Kind(&result.v), VALUE_UNDEFINED);
    // An index past the end of a real array is still an error, with the same wording as the
    // built-in.
    EXPECT_EQ(ErrorOf([&] { Array_Get(&result.v, &array, 2, false); }),
              "array_get :: Index [2] out of range [2]");
    const RValue text = Str(pool, "t");
    // Grows like array_set: index 3 on two elements fills index 2 with 0.
    Array_Set(&array, 3, &text);
    EXPECT_EQ(Text(array), "[ 1,2,0,\"t\" ]");
    // Writing to a number is an error even though reading from one gave undefined above.
    EXPECT_EQ(ErrorOf([&] { Array_Set(&number, 0, &text); }), "array_set :: argument 0 is not an array");
    EXPECT_EQ(ErrorOf([&] { Array_Set(&array, -1, &text); }),
              "array_set :: variable Index [-1] out of range [4]");

    Args owner;
    owner.Real(77);
    // Set through the built-in and read back through the C++ function: both must work on the same
    // current owner.
    CallText("@@array_set_owner@@", owner);
    EXPECT_EQ(Array_GetCurrentOwner(), 77);
}

}  // namespace

}  // namespace array_builtins_test
