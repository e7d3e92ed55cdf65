// Script assets lib_arrays and lib_structs: writes that reach the caller's own array, the
// text form, lists and structs made from arrays and back, a shuffle replayed against the
// runner's seeded generator, struct merging, and what a value that is no array gives.
#include <algorithm>
#include <functional>

#include "game_test_support.h"

namespace lib_arrays_test {

namespace {

// Calls the array and struct scripts with hand-built values and checks what comes back, what the
// caller's array or struct then holds, or the text of the error raised. MakeValues builds arrays
// of mixed kinds, Numbers and Member turn results into plain C++ values, and ErrorOf turns a
// raised error into a string. The fixture has no fields, so a test makes its own inputs. The
// shuffle test also depends on the random generator's state, which it seeds twice so that its own
// replay and the script get the same draws.
class LibArraysTest : public gametest::GameTest {
protected:
    // out := a new array of the values in order (through the array-literal function).
    static void MakeValues(Local& out, std::initializer_list<const RValue*> values) {
        // The builtin wants an array of non-const pointers, hence the cast. An empty list passes a
        // count of 0 and gives an array without elements.
        std::vector<RValue*> pointers;
        for (const RValue* v : values) pointers.push_back(const_cast<RValue*>(v));
        Builtin_CallByIndex(nullptr, nullptr, &out.v, static_cast<int>(pointers.size()), g_NewQVLArrayRef.id,
                            pointers.data());
    }
    static std::vector<double> Numbers(const RValue& array) {
        std::vector<double> out;
        EXPECT_EQ(Value_Kind(&array), VALUE_ARRAY);
        // EXPECT_EQ records a failure but does not stop the function, so the kind is tested again
        // before arr is read.
        if (Value_Kind(&array) != VALUE_ARRAY) return out;
        for (int32_t i = 0; i < array.arr->length; ++i) out.push_back(Value_AsReal(&array.arr->elements[i]));
        return out;
    }
    // A member that is absent and one that holds undefined both give "<missing>"; the struct merge
    // test relies on this for "u".
    static std::string Member(const Local& record, const char* name) {
        Local value;
        Object_GetVar(record.v.obj, Variable_FindSlotId(name), ARRAY_NO_INDEX, &value.v);
        return IsUndefined(value.v) ? "<missing>" : Text(value.v);
    }
    // Only the runtime's own exception is caught. The "<no error>" result makes a search for an
    // expected message fail when nothing was raised.
    static std::string ErrorOf(const std::function<void()>& call) {
        try {
            call();
        } catch (const QBQVLException& e) {
            return e.what();
        }
        return "<no error>";
    }
};

TEST_F(LibArraysTest, ArrayWriteQuotesOnlyTopLevelStrings) {
    Local one(1.0), twoAndAHalf(2.5), abc("abc"), quoted("a\"b"), inner, empty, out;
    MakeArray(inner, {1, 2});
    // The expected texts pin the exact format: 2.5 gets two decimals, a quote inside a string is
    // not escaped, and a nested array has spaces inside its brackets.
    const struct {
        std::initializer_list<const RValue*> elements;
        const char* text;
    } kCases[] = {
        {{}, "[]"},
        {{&one, &twoAndAHalf}, "[1,2.50]"},
        {{&abc}, "[\"abc\"]"},
        {{&quoted, &one}, "[\"a\"b\",1]"},
        {{&inner, &abc}, "[[ 1,2 ],\"abc\"]"},
    };
    for (const auto& c : kCases) {
        Local array;
        MakeValues(array, c.elements);
        Call(qvl_Script_array_write, out, array);
        EXPECT_EQ(Text(out.v), c.text);
    }
    // A number gives the same text as an empty array, without an error.
    Call(qvl_Script_array_write, out, 3.0);
    EXPECT_EQ(Text(out.v), "[]");
}

TEST_F(LibArraysTest, FindIndexUsesTheRuntimesEquality) {
    Local array, tenth(0.1), fifth(0.2), sum, text("x"), out;
    // In doubles 0.1 + 0.2 is slightly more than 0.3, so finding it by 0.3 needs a tolerant
    // comparison, while 0.30002 is too far off. The sum is stored at 1 and 2, and the expected
    // index 1 shows that the first match wins.
    Add(sum, tenth, fifth);
    MakeValues(array, {&text, &sum, &sum});
    const struct {
        double value;
        double index;
    } kCases[] = {{0.3, 1}, {0.30002, -1}, {5, -1}};
    for (const auto& c : kCases) {
        Call(qvl_Script_array_find_index_by_value, out, array, c.value);
        EXPECT_EQ(out.Real(), c.index) << c.value;
    }
    Call(qvl_Script_array_find_index_by_value, out, array, text);
    EXPECT_EQ(out.Real(), 0);
    Local none;
    MakeArray(none, {});
    Call(qvl_Script_array_find_index_by_value, out, none, 0.0);
    EXPECT_EQ(out.Real(), -1);
    // The value equals the thing searched, yet a plain number is not treated as a one-element
    // array.
    Call(qvl_Script_array_find_index_by_value, out, 7.0, 7.0);  // no array
    EXPECT_EQ(out.Real(), -1);
}

TEST_F(LibArraysTest, FillAndClearChangeTheCallersOwnArray) {
    Local array, copy, out, seven(7.0);
    MakeArray(array, {1, 2, 3});
    copy = array;  // a second holder of the same array sees the writes too
    Call(qvl_Script_array_fill, out, array, seven);
    EXPECT_TRUE(IsUndefined(out.v));
    EXPECT_EQ(Numbers(copy.v), (std::vector<double>{7, 7, 7}));
    Call(qvl_Script_array_fill, out, array);  // no value: undefined everywhere
    for (int32_t i = 0; i < 3; ++i) EXPECT_TRUE(IsUndefined(copy.v.arr->elements[i])) << i;
    // The length is read through copy, which shows that the shared array itself was emptied and
    // not replaced by a new one.
    Call(qvl_Script_array_clear, out, array);
    EXPECT_EQ(copy.v.arr->length, 0);

    Call(qvl_Script_array_fill, out, 5.0, seven);  // no array: no step, no error
    EXPECT_TRUE(IsUndefined(out.v));
    // Unlike array_fill, array_clear raises an error for a value that is no array.
    EXPECT_NE(ErrorOf([&] { Call(qvl_Script_array_clear, out, 5.0); }).find("argument 0 is not an array"),
              std::string::npos);
}

TEST_F(LibArraysTest, ArrayEmptyIsTrueOnlyForAnArrayWithoutElements) {
    Local none, some, out, nothing;
    MakeArray(none, {});
    // One element of value 0: emptiness goes by the length, not by what the elements hold.
    MakeArray(some, {0});
    Value_SetUndefined(&nothing.v);
    const struct {
        const RValue* value;
        bool empty;
    } kCases[] = {{&none, true}, {&some, false}, {&nothing, false}};
    for (const auto& c : kCases) {
        Call(qvl_Script_array_empty, out, *c.value);
        EXPECT_EQ(Value_Kind(&out.v), VALUE_BOOL);
        EXPECT_EQ(out.Truthy(), c.empty);
    }
    Call(qvl_Script_array_empty, out, 0.0);  // a number, even 0, is no empty array
    EXPECT_FALSE(out.Truthy());
}

TEST_F(LibArraysTest, ListsAndStructsFromArraysKeepTheOrder) {
    Local array, list, back, out, size;
    MakeArray(array, {4, 5, 6});
    Call(qvl_Script_array_to_ds_list, list, array);
    CallBuiltin("ds_list_size", size, list);
    EXPECT_EQ(size.Real(), 3);
    Call(qvl_Script_ds_list_to_array, back, list);
    EXPECT_EQ(Numbers(back.v), (std::vector<double>{4, 5, 6}));
    EXPECT_NE(back.v.arr, array.v.arr);  // a new array
    // The Local holds only the list's id, so the list has to be destroyed explicitly.
    CallBuiltin("ds_list_destroy", out, list);

    Call(qvl_Script_array_to_ds_list, list, 2.0);  // no array: a new empty list
    CallBuiltin("ds_list_size", size, list);
    EXPECT_EQ(size.Real(), 0);
    CallBuiltin("ds_list_destroy", out, list);
    EXPECT_NE(ErrorOf([&] {
                  Call(qvl_Script_ds_list_to_array, out, 9999.0);
              }).find("Data structure with index does not exist."),
              std::string::npos);

    Local x("x"), y("y"), pair, record, names;
    MakeValues(pair, {&x, &y});
    // Members are named by position, so "x" at index 0 becomes member "0".
    Call(qvl_Script_array_to_struct, record, pair);
    EXPECT_EQ(Member(record, "0"), "x");
    EXPECT_EQ(Member(record, "1"), "y");
    Call(qvl_Script_array_to_struct, record, 1.0);
    Call(qvl_Script_struct_keys, names, record);
    EXPECT_EQ(names.v.arr->length, 0);
}

TEST_F(LibArraysTest, ShuffleSwapsPositionsDrawnInPairsFromTheGenerator) {
    for (const int n : {0, 1, 2, 5, 8}) {
        std::vector<double> values;
        for (int i = 0; i < n; ++i) values.push_back(10 + i);
        Local seed(42.0), ignored, array, out;
        // The expected order: ceil(n / 2) swaps of a, then b, drawn with irandom(n - 1).
        CallBuiltin("random_set_seed", ignored, seed);
        std::vector<double> expected = values;
        // For n = 5 this makes 3 swaps and 6 draws. For n = 0 it makes none, so irandom is never
        // asked for a top of -1; for n = 1 it still draws twice, swapping position 0 with itself.
        for (int i = 0; i < (n + 1) / 2; ++i) {
            Local a, b, top(static_cast<double>(n - 1));
            CallBuiltin("irandom", a, top);
            CallBuiltin("irandom", b, top);
            std::swap(expected[static_cast<size_t>(a.Real())], expected[static_cast<size_t>(b.Real())]);
        }
        Local after;
        CallBuiltin("irandom", after, 1000.0);  // the draw after the last swap

        // Seeding again rewinds the generator, so the script starts from the same draw as the
        // replay above.
        CallBuiltin("random_set_seed", ignored, seed);
        MakeArray(array, values);
        Call(qvl_Script_array_shuffle, out, array);
        EXPECT_EQ(Numbers(out.v), expected) << n;
        Local next;
        CallBuiltin("irandom", next, 1000.0);
        EXPECT_EQ(next.Real(), after.Real()) << n << ": two draws a swap, no more";
        // The values were built in ascending order, so sorting the result must give them back if
        // none was lost or duplicated.
        std::vector<double> sorted = Numbers(out.v);
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, values) << n;
    }
    Local out;
    EXPECT_NE(ErrorOf([&] { Call(qvl_Script_array_shuffle, out, 3.0); }), "<no error>");
}

TEST_F(LibArraysTest, StructMergeCopiesOverTheTargetInPlace) {
    Local source, target, result, one(1.0), two(2.0), three(3.0), nothing, no;
    Value_SetUndefined(&nothing.v);
    Value_SetBool(&no.v, false);
    for (const bool addMissing : {true, false}) {
        // Both structs are rebuilt on each pass because the merge writes into target.
        CallBuiltin("json_parse", source, Local("{\"a\": 1, \"b\": 2}"));
        CallBuiltin("json_parse", target, Local("{\"b\": 9, \"c\": 3}"));
        CallBuiltin("variable_struct_set", result, source, Local("u"), three);
        CallBuiltin("variable_struct_set", result, target, Local("u"), nothing);  // held as undefined
        // Leaving out the last argument must act like true: members the target lacks are added.
        // Passing false updates only those it already has.
        if (addMissing)
            Call(qvl_Script_struct_merge, result, target, source);
        else
            Call(qvl_Script_struct_merge, result, target, source, no);
        ASSERT_EQ(Value_Kind(&result.v), VALUE_OBJECT);
        EXPECT_EQ(result.v.obj, target.v.obj);  // the target itself
        EXPECT_EQ(Member(target, "a"), addMissing ? "1" : "<missing>");
        // The target's "u" holds undefined and counts as lacking, so it takes the source's 3 only
        // when missing members are added.
        EXPECT_EQ(Member(target, "u"), addMissing ? "3" : "<missing>");
        // "b" is in both structs, so 9 becomes 2 in either mode; "c" is only in the target and
        // keeps its 3.
        EXPECT_EQ(Member(target, "b"), "2");
        EXPECT_EQ(Member(target, "c"), "3");
    }
}

TEST_F(LibArraysTest, TheGameStartBindsEveryScript) {
    // The last two scripts are checked here for their binding alone.
    gametest::ExpectBound({{"array_fill", qvl_Script_array_fill},
                           {"array_clear", qvl_Script_array_clear},
                           {"array_empty", qvl_Script_array_empty},
                           {"array_find_index_by_value", qvl_Script_array_find_index_by_value},
                           {"array_to_ds_list", qvl_Script_array_to_ds_list},
                           {"ds_list_to_array", qvl_Script_ds_list_to_array},
                           {"array_to_struct", qvl_Script_array_to_struct},
                           {"array_write", qvl_Script_array_write},
                           {"array_shuffle", qvl_Script_array_shuffle},
                           {"struct_keys", qvl_Script_struct_keys},
                           {"struct_merge", qvl_Script_struct_merge},
                           {"layer_get_element_ids_fixed", qvl_Script_layer_get_element_ids_fixed},
                           {"image_loop_index", qvl_Script_image_loop_index}});
}

}  // namespace

}  // namespace lib_arrays_test
