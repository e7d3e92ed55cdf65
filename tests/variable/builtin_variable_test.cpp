// The built-in variable table: ids by registration, lookups by hash and text, the
// 500-entry limit, reads and writes by id, the registered start-up set, and the
// conversions that getters and setters share.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "code/array.h"
#include "code/script_error.h"
#include "code/str_hash_map.h"
#include "code/value.h"
#include "host/message_box.h"
#include "variable/builtin_variable.h"

namespace builtin_variable_test {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A test variable: a 32-bit float field with four slots, and the last index its accessors saw.
float g_field[4] = {};
int32_t g_lastIndex = 0;

// Notes the raw index before folding it, so a test can tell what the table passed on from the slot
// it became: index 2 reads slot 2, while ARRAY_NO_INDEX is recorded unchanged and reads slot 0.
bool GetField(CInstance*, int32_t index, RValue* out) {
    g_lastIndex = index;
    Variable_ReturnFloat(out, g_field[Variable_SlotIndex(index, 4)]);
    return true;
}
// Folds the index as GetField does, so a write and a read at one index meet in the same slot. The
// number is narrowed before it is stored, which makes a written 0.1 come back as
// 0.10000000149011612.
bool SetField(CInstance*, int32_t index, RValue* value) {
    g_lastIndex = index;
    g_field[Variable_SlotIndex(index, 4)] = Variable_NarrowToFloat(Variable_ValueToNumber(value));
    return true;
}
// Leaves out untouched, so whatever a caller finds there after the failure was put there by
// Variable_GetBuiltin.
bool GetFails(CInstance*, int32_t, RValue*) {
    return false;
}

// An empty table before and after each test; message boxes answered by a script that
// keeps their texts.
class BuiltinTable : public ::testing::Test {
protected:
    // Ids follow registration order in a table that outlives a test, so the literal ids 0, 1 and 2
    // used below hold only if the table starts empty.
    void SetUp() override {
        Variable_FreeBuiltins();
        MessageBoxScript script;
        // The script captures the fixture by pointer, so it must not stay installed once the
        // fixture is gone; TearDown replaces it. Returning 0 answers the box at once.
        script.show = [this](const char*, const char* text, const std::vector<MessageBoxButton>&) {
            boxes.emplace_back(text);
            return 0;
        };
        MessageBox_SetScript(script);
    }
    void TearDown() override {
        Variable_FreeBuiltins();
        MessageBox_SetScript({});
    }
    std::vector<std::string> boxes;
};

RValue Number(double d) {
    RValue v{};
    Value_InitReal(&v, d);
    return v;
}

}  // namespace

// A lookup that finds nothing gives -1, for an unknown name and for a null one alike. The name
// getter answers ids out of range with a placeholder text instead of null.
TEST_F(BuiltinTable, IdsFollowRegistrationAndNamesAreFoundByText) {
    ASSERT_TRUE(Variable_AddBuiltin("x", GetField, SetField));
    ASSERT_TRUE(Variable_AddBuiltin("fps", GetField, nullptr));
    EXPECT_EQ(Variable_FindBuiltinId("x"), 0);
    EXPECT_EQ(Variable_FindBuiltinId("fps"), 1);
    EXPECT_EQ(Variable_FindBuiltinId("not_a_builtin"), -1);
    EXPECT_EQ(Variable_FindBuiltinId(nullptr), -1);
    EXPECT_STREQ(Variable_GetBuiltinName(1), "fps");
    EXPECT_STREQ(Variable_GetBuiltinName(-1), "<unknown built-in variable>");
    // The count is one past the last id: with x and fps registered, id 2 is the first invalid one.
    EXPECT_STREQ(Variable_GetBuiltinName(Variable_GetBuiltinCount()), "<unknown built-in variable>");
    EXPECT_TRUE(Variable_GetBuiltinEntry(0)->canSet);
    // canSet follows from the setter given at registration; fps was added with a null one.
    EXPECT_FALSE(Variable_GetBuiltinEntry(1)->canSet);

    // Two names of one hash: only the registered one is a built-in.
    ASSERT_EQ(String_Hash("name_24149"), String_Hash("name_60718"));
    ASSERT_TRUE(Variable_AddBuiltin("name_24149", GetField, nullptr));
    // A lookup that stopped at equal hashes would answer 2 for both names, so the text has to be
    // compared as well.
    EXPECT_EQ(Variable_FindBuiltinId("name_24149"), 2);
    EXPECT_EQ(Variable_FindBuiltinId("name_60718"), -1);

    // A missing name or getter is refused without using up an id, hence the count of 3: x, fps and
    // name_24149.
    EXPECT_FALSE(Variable_AddBuiltin(nullptr, GetField, nullptr));
    EXPECT_FALSE(Variable_AddBuiltin("no_getter", nullptr, SetField));
    EXPECT_EQ(Variable_GetBuiltinCount(), 3);
}

TEST_F(BuiltinTable, HoldsFiveHundredAndRefusesMore) {
    std::vector<std::string> names;
    // The vector is filled before the first c_str() is handed over, because growing it later could
    // move the strings and leave earlier pointers dangling.
    for (int i = 0; i < BUILTIN_VARIABLE_MAX; ++i) names.push_back("bv_" + std::to_string(i));
    for (int i = 0; i < BUILTIN_VARIABLE_MAX; ++i) {
        ASSERT_TRUE(Variable_AddBuiltin(names[i].c_str(), GetField, nullptr)) << i;
        // The name map doubles past 60 % of its slots: 128 up to 76 names, 256 from 78 ...
        if (i + 1 == 76) {
            EXPECT_EQ(Variable_GetBuiltinMapCapacity(), 128u);
        }
        // 60 % of 128 is 76.8, so 91 names need the next size; 60 % of 256 is 153.6, so they fit
        // there.
        if (i + 1 == 91) {
            EXPECT_EQ(Variable_GetBuiltinMapCapacity(), 256u);
        }
        // 250 names are past the 153.6 that 256 slots allow and below the 307.2 of 512.
        if (i + 1 == 250) {
            EXPECT_EQ(Variable_GetBuiltinMapCapacity(), 512u);
        }
    }
    // The 500th name is still accepted silently; the 501st is the first to be refused and to show
    // a box.
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(Variable_AddBuiltin("one_too_many", GetField, nullptr));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "INTERNAL ERROR: Adding too many variables");
    EXPECT_EQ(Variable_GetBuiltinCount(), BUILTIN_VARIABLE_MAX);
    EXPECT_EQ(Variable_FindBuiltinId("one_too_many"), -1);
    // Looks every name up again after the map has grown, since moving entries to a larger map must
    // not change their ids.
    for (int i = 0; i < BUILTIN_VARIABLE_MAX; ++i) EXPECT_EQ(Variable_FindBuiltinId(names[i].c_str()), i);
}

TEST_F(BuiltinTable, ReadsAndWritesByIdWithTheArrayIndex) {
    ASSERT_TRUE(Variable_AddBuiltin("field", GetField, SetField));
    ASSERT_TRUE(Variable_AddBuiltin("read_only", GetField, nullptr));
    ASSERT_TRUE(Variable_AddBuiltin("failing", GetFails, nullptr));
    g_field[0] = g_field[2] = 0.0f;

    RValue value = Number(0.1);
    ASSERT_TRUE(Variable_SetBuiltin(nullptr, 0, 2, &value));
    EXPECT_EQ(g_lastIndex, 2);
    // Starts out at 99 so that a getter which stored nothing could not pass.
    RValue out = Number(99.0);
    ASSERT_TRUE(Variable_GetBuiltin(nullptr, 0, 2, &out));
    EXPECT_EQ(out.kind, VALUE_NUMBER);
    EXPECT_EQ(out.real, 0.10000000149011612) << "a float field reads back the single-precision value";
    // Slot 0 still holds 0, which shows that the write with index 2 went to slot 2 alone.
    EXPECT_EQ(g_field[0], 0.0f);

    value = Number(7.0);
    ASSERT_TRUE(Variable_SetBuiltin(nullptr, 0, ARRAY_NO_INDEX, &value));
    EXPECT_EQ(g_lastIndex, ARRAY_NO_INDEX) << "the no-index marker reaches the setter";
    EXPECT_EQ(g_field[0], 7.0f) << "an index outside the slots uses slot 0";

    value = Number(5.0);
    EXPECT_FALSE(Variable_SetBuiltin(nullptr, 1, ARRAY_NO_INDEX, &value)) << "read-only";
    // The refused 5.0 left the field at the 7.0 stored through id 0.
    EXPECT_EQ(g_field[0], 7.0f);

    // With ids 0 to 2 registered, 3 is the first one past the end; 10000 lies beyond even the
    // table's limit.
    for (int32_t bad : {-1, 3, 10000, INT32_MIN}) {
        SCOPED_TRACE(bad);
        // Refilled with a number on each pass, so the unset kind checked below must come from this
        // failed read.
        out = Number(1.0);
        EXPECT_FALSE(Variable_GetBuiltin(nullptr, bad, ARRAY_NO_INDEX, &out));
        EXPECT_EQ(out.kind, VALUE_UNSET);
        EXPECT_FALSE(Variable_SetBuiltin(nullptr, bad, ARRAY_NO_INDEX, &value));
    }
    out = Number(1.0);
    EXPECT_FALSE(Variable_GetBuiltin(nullptr, 2, ARRAY_NO_INDEX, &out)) << "the getter's own result";
    EXPECT_EQ(out.kind, VALUE_UNSET);
}

TEST_F(BuiltinTable, InitRegistersTheSameIdsOnEveryRun) {
    Variable_BuiltIn_Init();
    const int32_t count = Variable_GetBuiltinCount();
    const int32_t firstGlobal = Variable_GetFirstGlobalId();
    // The names are copied into strings because the table they come from is freed before they are
    // looked up again.
    std::vector<std::string> names;
    for (int32_t id = 0; id < count; ++id) names.emplace_back(Variable_GetBuiltinName(id));

    Variable_FreeBuiltins();
    EXPECT_EQ(Variable_GetBuiltinCount(), 0);
    EXPECT_EQ(Variable_FindBuiltinId("undefined"), -1);
    Variable_BuiltIn_Init();  // a relaunch
    ASSERT_EQ(Variable_GetBuiltinCount(), count);
    EXPECT_EQ(Variable_GetFirstGlobalId(), firstGlobal);
    for (int32_t id = 0; id < count; ++id) EXPECT_EQ(Variable_FindBuiltinId(names[id].c_str()), id);
    // The instance group comes first (x is id 0); the globals follow it.
    EXPECT_GT(firstGlobal, 0);
    // Id 0 and firstGlobal are the first ids of the two groups, so the pair checks the boundary
    // from both sides.
    EXPECT_TRUE(Variable_IsInstanceBuiltin(0));
    EXPECT_FALSE(Variable_IsInstanceBuiltin(firstGlobal));
}

TEST_F(BuiltinTable, RegisteredFixedValuesAndErrorFlag) {
    Variable_BuiltIn_Init();
    // Values are compared by their raw 64 bits, so one check serves pointers, undefined and
    // numbers. NaN needs this: it equals nothing, itself included, and a comparison as double
    // would fail.
    struct Case {
        const char* name;
        uint32_t kind;
        int64_t bits;
    };
    const Case cases[] = {
        {"pointer_invalid", VALUE_PTR, -1},
        {"pointer_null", VALUE_PTR, 0},
        {"undefined", VALUE_UNDEFINED, 0},
        {"NaN", VALUE_NUMBER, 0x7FF8000000000000},
        {"infinity", VALUE_NUMBER, std::bit_cast<int64_t>(kInf)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t id = Variable_FindBuiltinId(c.name);
        ASSERT_GE(id, 0);
        RValue out{};
        ASSERT_TRUE(Variable_GetBuiltin(nullptr, id, ARRAY_NO_INDEX, &out));
        EXPECT_EQ(out.kind, c.kind);
        EXPECT_EQ(out.i64, c.bits);
        RValue value = Number(1.0);
        EXPECT_FALSE(Variable_SetBuiltin(nullptr, id, ARRAY_NO_INDEX, &value)) << "read-only";
    }

    const int32_t time = Variable_FindBuiltinId("current_time");
    RValue first{};
    RValue second{};
    ASSERT_TRUE(Variable_GetBuiltin(nullptr, time, ARRAY_NO_INDEX, &first));
    ASSERT_TRUE(Variable_GetBuiltin(nullptr, time, ARRAY_NO_INDEX, &second));
    EXPECT_EQ(first.kind, VALUE_NUMBER);
    EXPECT_EQ(first.real, std::trunc(first.real)) << "whole milliseconds";
    // Two reads in a row can fall within the same millisecond, so equal times are accepted.
    EXPECT_GE(second.real, first.real);

    const int32_t occurred = Variable_FindBuiltinId("error_occurred");
    Error_SetOccurred(false);
    // This flag is set from 0.5 upwards: 0.5 gives true and 0.4 false, and a negative number
    // clears it. The R, S and H rules tested further down all turn 0.5 into false.
    const std::pair<double, bool> writes[] = {{0.5, true}, {0.4, false}, {7.0, true}, {-1.0, false}};
    for (const auto& [number, set] : writes) {
        RValue value = Number(number);
        ASSERT_TRUE(Variable_SetBuiltin(nullptr, occurred, ARRAY_NO_INDEX, &value));
        RValue out{};
        ASSERT_TRUE(Variable_GetBuiltin(nullptr, occurred, ARRAY_NO_INDEX, &out));
        EXPECT_EQ(out.real, set ? 1.0 : 0.0) << number;
    }
    RValue undefinedValue{};
    undefinedValue.kind = VALUE_UNDEFINED;
    EXPECT_THROW(Variable_SetBuiltin(nullptr, occurred, ARRAY_NO_INDEX, &undefinedValue), QBQVLException)
        << "a value without a number raises the conversion error";
    // The error state is shared by the whole process, so the flag written here is put back before
    // another test runs.
    Error_ResetStateForTest();
}

// ---- Conversions -------------------------------------------------------------------------

TEST(BuiltinConversions, RoundingHalvesToEvenAndRangeToMostNegative) {
    // Out-of-range input and NaN give INT32_MIN instead of wrapping, so 4294967295 does not become
    // -1. The range is checked on the rounded value: 2147483647.5 ties to the even 2147483648, one
    // too many, while 2147483646.5 goes down to 2147483646. 0.49999999999999994 is there because
    // adding 0.5 and flooring would give 1.
    const struct {
        double in;
        int32_t out;
    } cases[] = {
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {-0.5, 0},
        {-1.5, -2},
        {-2.5, -2},
        {0.49999999999999994, 0},
        {2.4999999999999996, 2},
        {-0.6, -1},
        {2147483647.4, 2147483647},
        {2147483647.5, INT32_MIN},
        {2147483646.5, 2147483646},
        {-2147483647.5, -2147483647 - 1},  // rounds to -2147483648, which is in range
        {-2147483648.6, INT32_MIN},
        {4294967295.0, INT32_MIN},
        {1e300, INT32_MIN},
        {kInf, INT32_MIN},
        {-kInf, INT32_MIN},
        {kNaN, INT32_MIN},
    };
    for (const auto& c : cases) EXPECT_EQ(Variable_RoundToInt32(c.in), c.out) << c.in;

    // Truncation drops the fraction toward zero first, so -2147483648.9 becomes -2147483648, which
    // is in range; 3e9 and NaN give the same number because they do not fit.
    const struct {
        double in;
        int32_t out;
    } truncations[] = {{2.9, 2}, {-2.9, -2}, {kNaN, INT32_MIN}, {3e9, INT32_MIN}, {-2147483648.9, INT32_MIN}};
    for (const auto& c : truncations) EXPECT_EQ(Variable_TruncToInt32(c.in), c.out) << c.in;
}

// R's answers are those of rounding to int32 and asking for more than 0, so 1e10 turns into
// INT32_MIN and reads false. S narrows to float, rounds and asks for nonzero, which makes -1 and
// NaN true. H matches a plain comparison with 0.5: 1e10 is true, NaN and negatives are false.
TEST(BuiltinConversions, FlagRulesRSAndH) {
    const struct {
        double in;
        bool r, s, h;
    } cases[] = {
        {0.0, false, false, false},      {0.4, false, false, false}, {0.5, false, false, false},
        {0.50000001, true, false, true},  // S narrows to 0.5 first
        {0.6, true, true, true},         {1.5, true, true, true},    {-1.0, false, true, false},
        {-0.6, false, true, false},      {1e10, false, true, true},  {kNaN, false, true, false},
        {kInf, false, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Variable_FlagRuleR(c.in), c.r) << "R " << c.in;
        EXPECT_EQ(Variable_FlagRuleS(c.in), c.s) << "S " << c.in;
        EXPECT_EQ(Variable_FlagRuleH(c.in), c.h) << "H " << c.in;
    }
}

TEST(BuiltinConversions, NarrowingToFloatAndSlotIndices) {
    EXPECT_EQ(static_cast<double>(Variable_NarrowToFloat(0.1)), 0.10000000149011612);
    EXPECT_EQ(Variable_NarrowToFloat(1e39), std::numeric_limits<float>::infinity());
    EXPECT_EQ(Variable_NarrowToFloat(-1e39), -std::numeric_limits<float>::infinity());
    // The excess is far less than half a step between floats at this size, so the nearest float is
    // still FLT_MAX.
    EXPECT_EQ(Variable_NarrowToFloat(static_cast<double>(FLT_MAX) * (1 + 1e-9)), FLT_MAX) << "rounds down";
    // This value lies exactly halfway between FLT_MAX and 2 to the 128th; the tie goes to the even
    // side, which overflows to infinity.
    EXPECT_EQ(Variable_NarrowToFloat(0x1.ffffffp127), std::numeric_limits<float>::infinity())
        << "tie to even";
    EXPECT_TRUE(std::isnan(Variable_NarrowToFloat(kNaN)));

    EXPECT_EQ(Variable_SlotIndex(ARRAY_NO_INDEX, 12), 0);
    // With 12 slots the last valid index is 11; 12 and anything negative fall back to slot 0 and
    // are not clamped to the nearest end.
    EXPECT_EQ(Variable_SlotIndex(12, 12), 0);
    EXPECT_EQ(Variable_SlotIndex(-1, 12), 0);
    EXPECT_EQ(Variable_SlotIndex(11, 12), 11);

    RValue text{};
    Value_InitString(&text, "3.5");
    // Text is parsed as a number, and a bool counts as 1 or 0.
    EXPECT_EQ(Variable_ValueToNumber(&text), 3.5);
    Value_Destroy(&text);
    RValue flag{};
    Value_InitBool(&flag, true);
    EXPECT_EQ(Variable_ValueToNumber(&flag), 1.0);
}

}  // namespace builtin_variable_test
