// The script properties of a nine-slice struct, read and written as compiled code does
// (by slot id, with or without an index): margins and the switch, which writes mark the
// mesh for rebuilding, the tile modes whole and by index, and every refusal.
#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <string>
#include <vector>

#include "../script_error_support.h"
#include "code/array.h"
#include "code/console.h"
#include "code/member_names.h"
#include "code/value.h"
#include "code/value_convert.h"
#include "code/variable_access.h"
#include "sprite/sprite.h"

namespace nineslice_properties_test {

namespace {

using errortest::ErrorOf;

RValue Num(double d) {
    RValue v{};
    Value_SetReal(&v, d);
    return v;
}
// Builds a script array value. Growing comes first because it gives the element pointers something
// to point at; an empty list yields an array of length 0. The caller must release the result with
// Value_Free or pass it to Set, which does so.
RValue Reals(std::initializer_list<double> values) {
    RValue v{};
    v.kind = VALUE_UNDEFINED;
    RefDynamicArrayOfRValue* array = Array_CreateInValue(&v);
    Array_Grow(array, static_cast<int32_t>(values.size()));
    int32_t i = 0;
    for (double d : values) Value_SetReal(Array_GetElementPtr(array, i++), d);
    return v;
}

// Reaches the properties by slot id through Object_GetVar and Object_SetVar, while the tests look
// at data_ directly to see what was stored. ARRAY_NO_INDEX, the default, addresses a property as a
// whole.
class NineSlicePropertiesTest : public ::testing::Test {
protected:
    RValue Get(const char* name, int32_t index = ARRAY_NO_INDEX) {
        RValue out{};
        Object_GetVar(data_, Variable_GetSlotId(name), index, &out);
        return out;
    }
    double Real(const char* name, int32_t index = ARRAY_NO_INDEX) {
        RValue v = Get(name, index);
        const double d = Value_GetReal(&v);
        Value_Free(&v);
        return d;
    }
    // Frees the value after the write, so callers pass one they no longer need.
    void Set(const char* name, RValue value, int32_t index = ARRAY_NO_INDEX) {
        Object_SetVar(data_, Variable_GetSlotId(name), index, &value);
        Value_Free(&value);
    }
    std::vector<int32_t> Modes() const { return {data_->tileModes, data_->tileModes + 5}; }

    // Unreferenced after the test: the collector frees it.
    CNineSliceData* data_ = new CNineSliceData();
};

TEST_F(NineSlicePropertiesTest, MarginsAndTheSwitchReadBackAndOnlyMarginsDirtyTheMesh) {
    EXPECT_STREQ(data_->className, "NineSlice");
    const char* margins[] = {"left", "top", "right", "bottom"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(margins[i]);
        // Cleared before each write, so the flag seen afterwards comes from this margin and not
        // from an earlier one.
        data_->meshDirty = false;
        // The fraction is dropped, not rounded: 3.9 reads back as 3, and the last margin, 6.9, as
        // 6.
        Set(margins[i], Num(3.9 + i));
        EXPECT_EQ(Real(margins[i]), 3 + i) << "stored as a 32-bit integer";
        EXPECT_TRUE(data_->meshDirty);
    }
    EXPECT_EQ(data_->left, 3);
    EXPECT_EQ(data_->bottom, 6);
    data_->meshDirty = false;
    Set("enabled", Num(1));
    EXPECT_TRUE(data_->enabled);
    EXPECT_FALSE(data_->meshDirty) << "switching on does not change the mesh";
    RValue enabled = Get("enabled");
    // Written as the real 1 but read back as a bool.
    EXPECT_EQ(Value_Kind(&enabled), uint32_t{VALUE_BOOL});
    EXPECT_TRUE(Value_GetBool(&enabled));
    Set("enabled", Num(0));
    EXPECT_FALSE(data_->enabled);

    for (const char* name : {"left", "top", "right", "bottom", "enabled"}) {
        SCOPED_TRACE(name);
        // Index 0 is refused as well; a scalar property does not pass for an array of one element.
        EXPECT_EQ(ErrorOf([&] { Get(name, 0); }), "trying to index a property which is not an array");
        EXPECT_EQ(ErrorOf([&] { Set(name, Num(1), 2); }), "trying to index a property which is not an array");
    }
    EXPECT_EQ(data_->left, 3) << "an indexed write changes nothing";
}

TEST_F(NineSlicePropertiesTest, TileModesWholeAreCheckedAndByIndexAreStoredAsGiven) {
    Console_BeginCapture();
    // Modes 0 to 4 are accepted. Here 9 and -1 each become 0, the stretch mode, with one console
    // line apiece in element order, and the valid neighbours are still stored.
    Set("tilemode", Reals({1, 2, 9, -1, 0}));
    const std::string lines = Console_EndCapture();
    EXPECT_EQ(Modes(), (std::vector<int32_t>{1, 2, 0, 0, 0}));
    EXPECT_EQ(lines,
              "Invalid mode (9) passed to tilemode property in nineslice, defaulting to stretch mode\n"
              "Invalid mode (-1) passed to tilemode property in nineslice, defaulting to stretch mode\n");

    data_->meshDirty = false;
    Set("tilemode", Num(9), 2);
    EXPECT_EQ(data_->tileModes[2], 9) << "an indexed write is not range-checked";
    EXPECT_TRUE(data_->meshDirty);
    EXPECT_EQ(Real("tilemode", 1), 2);
    EXPECT_EQ(Real("tilemode", 4), 0);

    // Each whole read is a new array holding the modes; changing it leaves the struct alone.
    RValue first = Get("tilemode");
    // The first array is still held during this read, so differing pointers prove two separate
    // arrays, not one freed and reused.
    RValue second = Get("tilemode");
    ASSERT_EQ(Value_Kind(&first), uint32_t{VALUE_ARRAY});
    ASSERT_EQ(first.arr->length, 5);
    EXPECT_NE(first.arr, second.arr);
    EXPECT_EQ(Value_GetReal(Array_GetElementPtr(first.arr, 2)), 9);
    // Element 0 of the struct keeps the 1 from the whole write above, although the array now holds
    // 4 there.
    Value_SetReal(Array_GetElementPtr(first.arr, 0), 4);
    EXPECT_EQ(data_->tileModes[0], 1);
    Value_Free(&first);
    Value_Free(&second);
}

TEST_F(NineSlicePropertiesTest, TileModeRefusals) {
    // Five different valid modes, so that a refused write which altered any element would show in
    // the final comparison with kept.
    Set("tilemode", Reals({1, 2, 3, 4, 0}));
    const std::vector<int32_t> kept = {1, 2, 3, 4, 0};
    // 5 is the first index past the end. -1 is refused like any other bad index, so it does not
    // stand for the whole property.
    for (int32_t index : {5, -1, 100}) {
        SCOPED_TRACE(index);
        const std::string expected =
            "trying to access index " + std::to_string(index) + " from an array with 5 elements";
        EXPECT_EQ(ErrorOf([&] { Get("tilemode", index); }), expected);
        EXPECT_EQ(ErrorOf([&] { Set("tilemode", Num(1), index); }), expected);
    }
    EXPECT_EQ(ErrorOf([&] {
                  Set("tilemode", Reals({1, 1, 1, 1}));
              }),
              "Array passed to tilemode property is too small - should have 5 elements");
    // An array that claims elements but has no element block.
    RValue hollow = Reals({});
    // The length is forged on an empty array. Though 3 is also fewer than 5, the error is about an
    // invalid array, so the missing block is noticed before the length is judged.
    hollow.arr->length = 3;
    // Calls Object_SetVar directly because Set would free the array while its length is still
    // forged.
    EXPECT_EQ(ErrorOf([&] { Object_SetVar(data_, Variable_GetSlotId("tilemode"), ARRAY_NO_INDEX, &hollow); }),
              "Invalid array passed to tilemode property");
    // The true length must be restored before freeing, or the release could walk three elements
    // that do not exist.
    hollow.arr->length = 0;
    Value_Free(&hollow);
    // Anything but an array changes nothing and raises nothing.
    EXPECT_EQ(ErrorOf([&] { Set("tilemode", Num(3)); }), "<no error>");
    // Covers all the refusals above at once, including the four-element array whose modes were
    // valid in themselves: none of it was copied.
    EXPECT_EQ(Modes(), kept);
}

}  // namespace

}  // namespace nineslice_properties_test
