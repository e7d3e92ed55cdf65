/*
 * Table tests for turning script values and text into native numbers, booleans, pointers, strings
 * and hashes. Each getter table goes through CheckConversions, and a row holds a label, the input
 * value, the expected result and the expected error text, which is empty where the getter must
 * accept the input. The tables run per target type because the same input can be accepted by one
 * getter and refused by another. Later tests cover the text readers underneath, including a run
 * under a comma-decimal locale, and the script-style string conversion.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "code/crc32.h"
#include "code/js_convert.h"
#include "code/string_parse.h"
#include "code/value.h"
#include "code/value_convert.h"
#include "code/value_text.h"
#include "value_cases.h"

namespace convert_test {

using namespace valuecases;

namespace {

// 2^63 is exact as a double, while INT64_MAX is not. It is the first double too large for int64_t;
// the neighbour below it is 1024 smaller.
constexpr double kTwo63 = 9223372036854775808.0;

// Same real, NaN included, and zeros told apart by sign.
TEST(RealToInteger, TruncatesTowardZeroAndGivesTheMostNegativeOutsideTheRange) {
    struct Case {
        double d;
        int32_t i32;
        int64_t i64;
    };
    // The range is judged after truncation: 2147483647.9 becomes 2147483647 and still fits, and
    // -2147483648.9 becomes INT32_MIN as a true result. One step further, 2147483648.0 also gives
    // INT32_MIN, this time as the out-of-range answer. A caller therefore can't tell overflow from
    // a real minimum by the result alone. NaN and both infinities take the same out-of-range path.
    const Case cases[] = {
        {0.0, 0, 0},
        {-0.0, 0, 0},
        {1.9, 1, 1},
        {-1.9, -1, -1},
        {2147483647.9, INT32_MAX, 2147483647},
        {-2147483648.9, INT32_MIN, -2147483648LL},
        {2147483648.0, INT32_MIN, 2147483648LL},
        {-2147483649.0, INT32_MIN, -2147483649LL},
        {9223372036854774784.0, INT32_MIN, 9223372036854774784LL},  // largest double below 2^63
        {kTwo63, INT32_MIN, INT64_MIN},
        {-kTwo63, INT32_MIN, INT64_MIN},
        {1e300, INT32_MIN, INT64_MIN},
        {NaN(), INT32_MIN, INT64_MIN},
        {Inf(), INT32_MIN, INT64_MIN},
        {-Inf(), INT32_MIN, INT64_MIN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Real_TruncToInt32(c.d), c.i32) << c.d;
        EXPECT_EQ(Real_TruncToInt64(c.d), c.i64) << c.d;
    }
}

// valueOf handlers of the structs that convert as numbers.
void ValueOf12_7(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    // The fraction matters: the integer getters must turn this into 12, while the real getter must
    // hand back 12.7 unchanged.
    Value_SetReal(result, 12.7);
}

// Builds a new struct on each call, so no two rows share one. The getters reach its number through
// the valueOf method added here.
QBObjectBase* NumberStruct() {
    QBObjectBase* s = NewStruct();
    AddMethod(s, "valueOf", ValueOf12_7);
    return s;
}

TEST(ValueGetBool, RulePerKindAndRefusals) {
    Pool pool;
    // This string value has a record whose text pointer is null. It differs from Pool::NoRecord(),
    // and both must read as false without an error.
    RValue recordWithoutText = pool.Str(nullptr);
    int anything = 0;
    // Reals count as true above one half, so 0.7 is true and exactly 0.5 is false; a NaN fails
    // that comparison and is false. Int32 follows the same sign-aware idea: 1 is true and -1 is
    // false. The int64 row uses 2^40, whose low 32 bits are zero, so a getter that looked at the
    // low half alone would fail. Undefined reads as false here, although the integer and real
    // getters refuse it.
    CheckConversions<bool>(Value_GetBool,
                           {
                               {"0.7", Num(0.7), true, ""},
                               {"0.5", Num(0.5), false, ""},
                               {"NaN", Num(NaN()), false, ""},
                               {"bool", Bool(1.0), true, ""},
                               {"true any case", pool.Str("TrUe"), true, ""},
                               {"false", pool.Str("false"), false, ""},
                               {"numeric text", pool.Str("0.7"), true, ""},
                               {"after ref", pool.Str("ref 1"), true, ""},
                               {"ref small", pool.Str("ref 0.2"), false, ""},
                               {"no record", Pool::NoRecord(), false, ""},
                               {"no text", recordWithoutText, false, ""},
                               {"int32 -1", I32(-1), false, ""},
                               {"int32 1", I32(1), true, ""},
                               {"ref 5", Ref(5), true, ""},
                               {"ref 0", Ref(0), false, ""},
                               {"int64", I64(1LL << 40), true, ""},
                               {"ptr", Ptr(&anything), true, ""},
                               {"null ptr", Ptr(nullptr), false, ""},
                               {"struct", Obj(NewStruct()), true, ""},
                               {"undefined", Undef(), false, ""},
                               {"word", pool.Str("yes"), false, "unable to convert string \"yes\" to bool"},
                               {"array", Arr(NewArray({})), false, "bool argument is array"},
                               {"unset", Unset(), false, "bool argument is unset"},
                               {"null", Null(), false, "bool argument incorrect type 12"},
                               {"vec3", Kind(VALUE_VEC3), false, "bool argument incorrect type 4"},
                               {"kind 16", Kind(16), false, "bool argument incorrect type 16"},
                           });
}

TEST(ValueGetInt32, RulePerKindAndRefusals) {
    Pool pool;
    // Out-of-range input depends on the source. The real 3e9 gives INT32_MIN, text beyond the
    // range stops at INT32_MAX, and an int64 is cut to its low half, so 0x100000005 gives 5. A
    // struct without valueOf counts as NaN and so ends as INT32_MIN rather than as an error. A
    // string value with no record gives 0 quietly, whereas an empty text is refused.
    CheckConversions<int32_t>(Value_GetInt32,
                              {
                                  {"3.9", Num(3.9), 3, ""},
                                  {"-3.9", Num(-3.9), -3, ""},
                                  {"above range", Num(3e9), INT32_MIN, ""},
                                  {"NaN", Num(NaN()), INT32_MIN, ""},
                                  {"trailing text", pool.Str("42abc"), 42, ""},
                                  {"blank and sign", pool.Str(" -7"), -7, ""},
                                  {"saturates", pool.Str("99999999999"), INT32_MAX, ""},
                                  {"no record", Pool::NoRecord(), 0, ""},
                                  {"int64 low half", I64(0x100000005LL), 5, ""},
                                  {"ref", Ref(100007), 100007, ""},
                                  {"struct valueOf", Obj(NumberStruct()), 12, ""},
                                  {"struct without valueOf is NaN", Obj(NewStruct()), INT32_MIN, ""},
                                  {"word", pool.Str("abc"), 0, "unable to convert string \"abc\" to integer"},
                                  {"empty text", pool.Str(""), 0, "unable to convert string \"\" to integer"},
                                  {"array", Arr(NewArray({})), 0, "I32 argument is array"},
                                  {"undefined", Undef(), 0, "I32 argument is undefined"},
                                  {"unset", Unset(), 0, "I32 argument is unset"},
                                  {"null", Null(), 0, "I32 argument incorrect type 12"},
                              });
}

TEST(ValueGetInt64, NaNIsZeroInfinitiesSaturateOtherOverflowIsMostNegative) {
    Pool pool;
    int anything = 0;
    // NaN gives 0 here, unlike Real_TruncToInt64, which gives INT64_MIN for it. Infinities
    // saturate by sign, but a finite overflow such as 1e19 gives INT64_MIN even when positive. The
    // ref row has other bits in its upper half: just the low half 0xFFFFFFFE is used and
    // sign-extended, giving -2. The array message starts with INT64 and the others with I64, and
    // the tests pin that exact wording.
    CheckConversions<int64_t>(
        Value_GetInt64,
        {
            {"NaN", Num(NaN()), 0, ""},
            {"+inf", Num(Inf()), INT64_MAX, ""},
            {"-inf", Num(-Inf()), INT64_MIN, ""},
            {"1e19", Num(1e19), INT64_MIN, ""},
            {"-1e19", Num(-1e19), INT64_MIN, ""},
            {"2^53", Num(9007199254740992.0), 9007199254740992LL, ""},
            {"-2.5", Num(-2.5), -2, ""},
            {"min text", pool.Str("-9223372036854775808"), INT64_MIN, ""},
            {"max text", pool.Str("9223372036854775807"), INT64_MAX, ""},
            {"beyond text saturates", pool.Str("99999999999999999999"), INT64_MAX, ""},
            {"decimal text", pool.Str("12.5"), 12, ""},
            {"int32", I32(-1), -1, ""},
            {"ref sign-extended", Kind(VALUE_REF, 0x7FF80000FFFFFFFELL), -2, ""},
            {"ptr", Ptr(&anything), static_cast<int64_t>(reinterpret_cast<uintptr_t>(&anything)), ""},
            {"struct", Obj(NumberStruct()), 12, ""},
            {"word", pool.Str("x"), 0, "unable to convert string \"x\" to int64"},
            {"array", Arr(NewArray({})), 0, "INT64 argument is array"},
            {"undefined", Undef(), 0, "I64 argument is undefined"},
            {"unset", Unset(), 0, "I64 argument is unset"},
            {"vec4", Kind(VALUE_VEC4), 0, "I64 argument incorrect type 8"},
        });
}

TEST(ValueGetReal, RulePerKindAndKindNamedRefusals) {
    Pool pool;
    int anything = 0;
    // Text too large for a double becomes infinity and text too small becomes a zero that keeps
    // its sign, so neither is an error. Refusals name the kind in words instead of by number, and
    // a kind with no name, such as 20, reads as unknown. A pointer is refused here although the
    // int64 getter accepts it.
    CheckConversions<double>(
        Value_GetReal, {
                           {"number", Num(-2.25), -2.25, ""},
                           {"bool", Bool(1.0), 1.0, ""},
                           {"int64", I64(1LL << 40), 1099511627776.0, ""},
                           {"ref", Ref(100003), 100003.0, ""},
                           {"exponent", pool.Str("1.5e3"), 1500.0, ""},
                           {"after ref", pool.Str("ref 7"), 7.0, ""},
                           {"hexadecimal", pool.Str("0x10"), 16.0, ""},
                           {"overflow", pool.Str("1e400"), Inf(), ""},
                           {"underflow keeps sign", pool.Str("-1e-400"), -0.0, ""},
                           {"inf word", pool.Str("INF"), Inf(), ""},
                           {"nan word", pool.Str("nan"), NaN(), ""},
                           {"no record", Pool::NoRecord(), 0.0, ""},
                           {"struct", Obj(NumberStruct()), 12.7, ""},
                           {"word", pool.Str("abc"), 0.0, "unable to convert string \"abc\" to number"},
                           {"unset", Unset(), 0.0, "REAL argument is unset"},
                           {"undefined", Undef(), 0.0, "REAL argument incorrect type undefined"},
                           {"array", Arr(NewArray({})), 0.0, "REAL argument incorrect type array"},
                           {"ptr", Ptr(&anything), 0.0, "REAL argument incorrect type ptr"},
                           {"null", Null(), 0.0, "REAL argument incorrect type null"},
                           {"accessor", Kind(VALUE_ACCESSOR), 0.0, "REAL argument incorrect type accessor"},
                           {"vec44", Kind(VALUE_VEC44), 0.0, "REAL argument incorrect type vec44"},
                           {"kind 20", Kind(20), 0.0, "REAL argument incorrect type unknown"},
                       });
}

TEST(ValueGetPtr, RulePerKind) {
    Pool pool;
    RefDynamicArrayOfRValue* array = NewArray({});
    // Pointers are compared as 64-bit integers, so the table can state results such as UINT64_MAX
    // that are no real address.
    auto bits = [](const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); };
    auto asBits = [&](const RValue* v) { return bits(Value_GetPtr(v)); };
    // A real is truncated to a signed 64-bit integer first: 255.9 gives 255, -1.0 gives all one
    // bits, and NaN gives the bit pattern of INT64_MIN, not the 0 that Value_GetInt64 returns.
    // Text is read as hexadecimal with or without a prefix, so "ff" gives 255, and text with no
    // hex digit gives null without an error. An int32 is sign-extended, so -1 also becomes all
    // ones.
    CheckConversions<uint64_t>(asBits, {
                                           {"real", Num(255.9), 255, ""},
                                           {"negative real", Num(-1.0), UINT64_MAX, ""},
                                           {"NaN", Num(NaN()), 0x8000000000000000ull, ""},
                                           {"hex text", pool.Str("ff"), 255, ""},
                                           {"prefixed hex", pool.Str("0x1A"), 26, ""},
                                           {"not hex", pool.Str("zz"), 0, ""},
                                           {"no record", Pool::NoRecord(), 0, ""},
                                           {"array", Arr(array), bits(array), ""},
                                           {"int32 sign-extended", I32(-1), UINT64_MAX, ""},
                                           {"int64", I64(0x123456789LL), 0x123456789ull, ""},
                                           {"undefined", Undef(), 0, "PTR argument is undefined"},
                                           {"unset", Unset(), 0, "PTR argument is unset"},
                                           {"null", Null(), 0, "PTR argument incorrect type 12"},
                                       });
}

TEST(ValueKindName, NamesEveryKindAndMethodsApart) {
    RValue method{};
    // The method must exist before the table below is filled, because a row copies this value. It
    // is destroyed after the loop has used that copy.
    Method_Create(&method, nullptr, nullptr);
    // A method is stored as an object, so its name needs a look into the object itself. The row
    // with a null object checks that this look is skipped and the answer stays "struct". In the
    // last row a high bit is set above the kind number 1, and the name must still be "string".
    const struct {
        RValue value;
        const char* name;
    } cases[] = {
        {Num(1), "number"},
        {Pool::NoRecord(), "string"},
        {Arr(nullptr), "array"},
        {Ptr(nullptr), "ptr"},
        {Kind(VALUE_VEC3), "vec3"},
        {Undef(), "undefined"},
        {Obj(NewStruct()), "struct"},
        {method, "method"},
        {Obj(nullptr), "struct"},
        {I32(1), "int32"},
        {Kind(VALUE_VEC4), "vec4"},
        {Kind(VALUE_VEC44), "vec44"},
        {I64(1), "int64"},
        {Kind(VALUE_ACCESSOR), "accessor"},
        {Null(), "null"},
        {Bool(1), "bool"},
        {Kind(VALUE_ITERATOR), "iterator"},
        {Ref(1), "ref"},
        {Unset(), "unknown"},
        {Kind(16), "unknown"},
        {Kind(0x01000001), "string"},
    };
    for (const auto& c : cases) EXPECT_STREQ(Value_KindName(&c.value), c.name) << c.value.kind;
    Value_Destroy(&method);
}

TEST(ValueHash, NumbersTruncateStringsUseTheRuntimeCrcArraysTheirBlock) {
    Pool pool;
    RValue a = pool.Str("abc");
    RValue b = pool.Str("abc");
    // The two texts must sit in separate records. With a shared record, equal hashes would not
    // show that the hash depends on the characters.
    ASSERT_NE(a.str, b.str);
    EXPECT_EQ(Value_Hash(&a), 0xCADBBE3Du) << "the complement of the standard CRC-32 of \"abc\"";
    EXPECT_EQ(Value_Hash(&a), Value_Hash(&b));
    const RValue noRecord = Pool::NoRecord();
    // A string without a record hashes to 0, which is not the CRC of an empty text: that one is
    // 0xFFFFFFFF in this unfinished form.
    EXPECT_EQ(Value_Hash(&noRecord), 0u);
    const RValue seven = Num(7.9);
    EXPECT_EQ(Value_Hash(&seven), 7u);
    const RValue minus = Num(-2.5);
    // The real is truncated toward zero before its low 32 bits are taken, so -2.5 becomes -2 and
    // then 0xFFFFFFFE.
    EXPECT_EQ(Value_Hash(&minus), static_cast<uint32_t>(-2));
    RefDynamicArrayOfRValue* x = NewArray({Num(1)});
    RefDynamicArrayOfRValue* y = NewArray({Num(1)});
    const RValue ax = Arr(x), ay = Arr(y), none = Arr(nullptr);
    // The hash is the low half of the address of the element block. Two arrays with equal elements
    // therefore hash apart, as the next check expects.
    EXPECT_EQ(Value_Hash(&ax), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(x->elements)));
    EXPECT_NE(Value_Hash(&ax), Value_Hash(&ay));
    EXPECT_EQ(Value_Hash(&none), 0u);
    const RValue undefined = Undef();
    // Undefined has a fixed hash of 1, which keeps it apart from the 0 of an array value without
    // an array.
    EXPECT_EQ(Value_Hash(&undefined), 1u);
    const RValue i64 = I64(0x1234567800000009LL);
    EXPECT_EQ(Value_Hash(&i64), 9u) << "other kinds: the payload's low half";
    const RValue boolean = Bool(1.0);
    EXPECT_EQ(Value_Hash(&boolean), 0u) << "1.0's low 32 bits are zero";
    // The payload has a usable low half of 7, so the refusal must come from the kind and not from
    // an empty payload.
    const RValue unset = Kind(VALUE_UNSET, 0x500000007LL);
    uint32_t hash = 99;
    EXPECT_EQ(ErrorOf([&] { hash = Value_Hash(&unset); }), "HASH argument is unset");
}

TEST(ValueReadTyped, ReadsEachDataTypeAndAdvancesByItsSize) {
    // The longest item is a whole value of 16 bytes. Written from offset 1 it ends before byte 17,
    // well inside the buffer.
    uint8_t data[32] = {};
    auto put = [&](const void* bytes, size_t n) { std::memcpy(data + 1, bytes, n); };  // unaligned
    const double d = -2.5;
    const float f = 1.25f;
    const int32_t i = -7;
    const int64_t l = 1LL << 40;
    CountedString record{};
    // For a string the data stream holds the pointer to the record, not the text, so the table
    // needs the address of a pointer variable to copy from.
    CountedString* recordPointer = &record;
    const RValue whole = I64(0x55);
    struct Case {
        int32_t type;
        const void* bytes;
        size_t size;
        uint32_t kind;  // expected kind; VALUE_UNSET: the destination is unchanged
        double real;
        size_t advance;
    };
    // All numeric types widen to a real, so the int64 2^40 arrives as 1099511627776.0. The bool
    // type reads four bytes and keeps the number as it is: -7 stays -7.0 and is not reduced to 1.
    // Type 9 yields undefined without using any data. Types 7, 8, 10 and -1 neither write the
    // destination nor advance.
    const Case cases[] = {
        {0, &d, 8, VALUE_NUMBER, -2.5, 8},
        {1, &f, 4, VALUE_NUMBER, 1.25, 4},
        {2, &i, 4, VALUE_NUMBER, -7.0, 4},
        {3, &l, 8, VALUE_NUMBER, 1099511627776.0, 8},
        {4, &i, 4, VALUE_BOOL, -7.0, 4},
        {5, &whole, 16, VALUE_INT64, 0.0, 16},
        {6, &recordPointer, 8, VALUE_STRING, 0.0, 8},
        {9, nullptr, 0, VALUE_UNDEFINED, 0.0, 0},
        {7, nullptr, 0, VALUE_UNSET, 0.0, 0},
        {8, nullptr, 0, VALUE_UNSET, 0.0, 0},
        {10, nullptr, 0, VALUE_UNSET, 0.0, 0},
        {-1, nullptr, 0, VALUE_UNSET, 0.0, 0},
    };
    for (const Case& c : cases) {
        if (c.bytes != nullptr) put(c.bytes, c.size);
        // The destination starts with a recognizable payload and flags, so a read that must leave
        // it alone can be told from one that wrote zeros.
        RValue out = Kind(VALUE_UNSET, 0x77);
        out.flags = 5;
        const uint8_t* next = Value_ReadTyped(&out, c.type, data + 1);
        EXPECT_EQ(next, data + 1 + c.advance) << "type " << c.type;
        EXPECT_EQ(Value_Kind(&out), c.kind) << "type " << c.type;
        if (c.kind == VALUE_UNSET) {
            EXPECT_EQ(out.i64, 0x77) << "type " << c.type;
        }
        if (c.kind == VALUE_NUMBER || c.kind == VALUE_BOOL) {
            EXPECT_EQ(out.real, c.real) << "type " << c.type;
        }
        if (c.type == 5) {
            EXPECT_EQ(out.i64, 0x55);
        }
        if (c.type == 6) {
            EXPECT_EQ(out.str, &record) << "no reference is taken";
        }
        // Type 5 copies a whole value over the destination, so it is left out of the rule that the
        // old flags survive.
        if (c.type != 5) {
            EXPECT_EQ(out.flags, 5u) << "flags untouched, type " << c.type;
        }
    }
    RValue out = Undef();
    EXPECT_EQ(Value_ReadTyped(&out, 0, nullptr), nullptr) << "no data reads nothing";
}

TEST(StringParse, RealsReadAsTheCLibraryReadsThemInTheCLocale) {
    // A number is accepted when a valid prefix exists, and the rest is ignored: "1e" reads as 1
    // because the exponent has no digits, and "0x" reads as the zero before the x. Hexadecimal
    // floats work too: "0x1p4" is 1 times 2^4, or 16. After a "ref " prefix the reader still needs
    // a number, so "ref x" is refused. A second sign, as in "--1", is refused as well.
    const struct {
        const char* text;
        bool accepted;
        double value;
    } cases[] = {
        {"1.5", true, 1.5},     {"  -2.25x", true, -2.25}, {"ref 3", true, 3.0},      {"ref x", false, 0.0},
        {"", false, 0.0},       {"abc", false, 0.0},       {"0x1p4", true, 16.0},     {"-0X.8", true, -0.5},
        {"1e999", true, Inf()}, {"-1e-999", true, -0.0},   {"INFINITY", true, Inf()}, {"-nan", true, -NaN()},
        {"+.5", true, 0.5},     {"--1", false, 0.0},       {"+-1", false, 0.0},       {"1e", true, 1.0},
        {"0x", true, 0.0},      {".", false, 0.0},         {"5e-324", true, 5e-324},  {"\t\n12", true, 12.0},
    };
    for (const auto& c : cases) {
        double value = 99.0;
        EXPECT_EQ(String_ParseReal(c.text, &value), c.accepted) << c.text;
        if (c.accepted) {
            EXPECT_TRUE(SameReal(value, c.value)) << c.text << " read as " << value;
        }
    }
    double ignored = 0.0;
    const char* text = "12.5kg";
    // "12.5" is four characters long, so the returned pointer must stand on the "k".
    EXPECT_EQ(Text_ReadReal(text, &ignored), text + 4) << "the reader stops where the number ends";
}

TEST(StringParse, IntegersBoolsAndHexadecimal) {
    const struct {
        const char* text;
        bool accepted;
        int32_t i32;
        int64_t i64;
    } integers[] = {
        {"12abc", true, 12, 12},
        {"+5", true, 5, 5},
        {" -7", true, -7, -7},
        {"-", false, 0, 0},
        {"x1", false, 0, 0},
        {"2147483648", true, INT32_MAX, 2147483648LL},
        {"-2147483649", true, INT32_MIN, -2147483649LL},
        {"9223372036854775808", true, INT32_MAX, INT64_MAX},
        {"-9223372036854775809", true, INT32_MIN, INT64_MIN},
        {"0x10", true, 0, 0},
    };
    for (const auto& c : integers) {
        // Both outputs start at 99, and the refused rows expect 0. A refused parse must therefore
        // write zero and may not leave the old value.
        int32_t i32 = 99;
        int64_t i64 = 99;
        EXPECT_EQ(String_ParseInt32(c.text, &i32), c.accepted) << c.text;
        EXPECT_EQ(String_ParseInt64(c.text, &i64), c.accepted) << c.text;
        EXPECT_EQ(i32, c.i32) << c.text;
        EXPECT_EQ(i64, c.i64) << c.text;
    }
    const struct {
        const char* text;
        bool accepted;
        bool value;
    } bools[] = {
        {"TRUE", true, true},  {"False", true, false},  {"0.7", true, true},   {"0.5", true, false},
        {"ref 2", true, true}, {"true ", false, false}, {"yes", false, false}, {"inf", true, true},
    };
    for (const auto& c : bools) {
        // Starting from the opposite of the expected answer makes a parse that reports success
        // without writing its result fail.
        bool value = !c.value;
        EXPECT_EQ(String_ParseBool(c.text, &value), c.accepted) << c.text;
        if (c.accepted) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    const struct {
        const char* text;
        uint64_t value;
        size_t used;
    } hex[] = {
        {"ff", 255, 2},
        {"0xFF", 255, 4},
        {"0x", 0, 1},
        {"-1", UINT64_MAX, 2},
        {"1ffffffffffffffff", UINT64_MAX, 17},
        {"g", 0, 0},
        {" +a", 10, 3},
    };
    for (const auto& c : hex) {
        uint64_t value = 99;
        EXPECT_EQ(Text_ReadHex(c.text, &value), c.text + c.used) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

// A locale whose decimal separator is a comma, when the machine has one.
bool UseCommaLocale() {
    // Locale names are spelled differently between systems, so several are tried. The first one
    // that works stays set for the whole process, and the caller has to restore it.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE", "fr_FR"})
        if (std::setlocale(LC_ALL, name) != nullptr) return true;
    return false;
}

TEST(StringParse, NumbersDoNotDependOnTheProcessLocale) {
    if (!UseCommaLocale()) GTEST_SKIP() << "no locale with a decimal comma is installed";
    Pool pool;
    const RValue text = pool.Str("1.5");
    const double read = Value_GetReal(&text);
    TextBuffer printed;
    const RValue real = Num(2.5);
    TextBuffer_AppendValue(&printed, &real);
    // The text is copied out before the buffer is freed, because the comparison happens later.
    const std::string printedText = printed.text;
    TextBuffer_Free(&printed);
    // The locale goes back to "C" before the checks, so that the checks and later tests don't run
    // with a decimal comma.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(read, 1.5);
    EXPECT_EQ(printedText, "2.50");
}

// ---- Script-object conversions (least form) -------------------------------------------

void ToStringHello(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    Value_SetString(result, "hello");
}

TEST(JSToString, ShortestRoundTripNumbersAndObjectsThroughTheirPrimitive) {
    // Negative zero prints without its sign, and small numbers switch to an exponent between
    // 0.000001 and 1e-7. The sum 0.1 + 0.2 needs seventeen digits to read back as the same double,
    // so it must not be shortened to 0.3. A kind with no text form gives a marker text and still
    // returns JS_STATUS_OK.
    const struct {
        RValue value;
        const char* text;
    } cases[] = {
        {Num(1e21), "1e+21"}, {Num(1.5e21), "1500000000000000000000"},
        {Num(1e-7), "1e-7"},  {Num(0.000001), "0.000001"},
        {Num(-0.0), "0"},     {Num(0.1 + 0.2), "0.30000000000000004"},
        {Num(NaN()), "NaN"},  {Num(-Inf()), "-Infinity"},
        {I32(-5), "-5"},      {Bool(1.0), "true"},
        {Bool(0.0), "false"}, {Undef(), "undefined"},
        {Null(), "null"},     {Kind(VALUE_VEC3), "[[unknown]]"},
    };
    for (const auto& c : cases) {
        RValue out = Undef();
        EXPECT_EQ(JS_ToString(&out, &c.value), JS_STATUS_OK);
        // This one must stop the test on failure, since the next line follows the string pointer.
        ASSERT_EQ(Value_Kind(&out), VALUE_STRING);
        EXPECT_STREQ(out.str->text, c.text);
        Value_Destroy(&out);
    }
    // This struct has toString but no valueOf, so the same object gives a text in one conversion
    // and NaN in the other.
    QBObjectBase* greeter = NewStruct();
    AddMethod(greeter, "toString", ToStringHello);
    const RValue object = Obj(greeter);
    RValue out = Undef();
    EXPECT_EQ(JS_ToString(&out, &object), JS_STATUS_OK);
    EXPECT_STREQ(out.str->text, "hello");
    JS_ToNumber(&out, &object, false);
    EXPECT_TRUE(std::isnan(out.real)) << "a struct without valueOf is NaN as a number";
    RValue none = Undef();
    const RValue plain = Obj(NewStruct());
    EXPECT_EQ(JS_ToString(&none, &plain), JS_STATUS_FAILED) << "no toString and no valueOf";
}

}  // namespace

}  // namespace convert_test
