/*
 * Checks the conversions JS_ToNumber, F_JS_ToPrimitive, JS_ToString, JS_ToBoolean, JS_ToInt32 and
 * JS_ToUint32, and the decoder UTF8_DecodeNext. Most tests walk a table of inputs and expected
 * results, and the loop looks at the returned status before the value. Object conversions are
 * driven by small native functions installed as "toString" and "valueOf"; each gives a different
 * result, so the outcome shows which one ran. One of them sets the global unwinding state instead
 * of giving a result, and the fixture clears that state after each test. Out values often start
 * with a marker such as 99 or 7, so that an untouched result can be told from a written one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "code/js_convert.h"
#include "code/js_object.h"
#include "code/js_utf8.h"
#include "code/script_exception.h"
#include "code/value.h"
#include "object/instance.h"
#include "value_cases.h"

namespace js_convert_test {

using namespace valuecases;

namespace {

// Copies the raw bits because NaN never compares equal, not even to itself; two NaNs can be told
// apart only by their patterns.
uint64_t Bits(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

// Native members used as "toString" / "valueOf".
void GiveText(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    // The word is no number, so if this result reached a number conversion it would end as NaN and
    // not as the 5 that GiveFive gives.
    Value_SetString(result, "text");
}
void GiveFive(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    Value_SetReal(result, 5.0);
}
void GiveStruct(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    // The assignment below overwrites the whole value, so whatever result held has to be released
    // first.
    Value_Destroy(result);
    *result = Obj(NewStruct());
}
// Leaves its result alone and reports through the global state only, so a conversion has to look
// at that state after the call instead of trusting the result.
void Throw(RValue*, QBObjectBase*, QBObjectBase*, int, RValue*) {
    Exception_SetUnwinding(true);  // what a throw leaves behind while it looks for a handler
}
// A getter whose result is a method: the accessor member then acts as that method.
void GetFiveMethod(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    // The conversion needs two calls to reach the number: this getter gives a method, and calling
    // that method gives 5.
    Method_Create(result, GiveFive, nullptr);
}

// Throw leaves the unwinding state set, and that state is global. Without the reset in TearDown
// the next test would start as if an exception were already on its way.
class JSConvertTest : public ::testing::Test {
protected:
    void TearDown() override { Exception_Reset(); }
    Pool pool;
};

// ---- To number ------------------------------------------------------------------------

TEST_F(JSConvertTest, ToNumberReadsEveryTextForm) {
    // The kind column decides which of the two last columns counts: real for numbers, i64 for
    // int64 results. The other one is only a filler. For example, "0x10" is 16 in either form, and
    // the flag alone turns it from a real into an int64.
    const struct {
        const char* text;
        bool int64Flag;
        uint32_t kind;
        double real;  // kind number
        int64_t i64;  // kind int64
    } cases[] = {
        // hexadecimal: int32 range gives a real, beyond it (or with the flag) an int64
        {" 0x1F ", false, VALUE_NUMBER, 31.0, 0},
        {"0X1f", false, VALUE_NUMBER, 31.0, 0},
        {"0x", false, VALUE_NUMBER, NaN(), 0},
        {"0xg", false, VALUE_NUMBER, NaN(), 0},
        {"0x1g", false, VALUE_NUMBER, NaN(), 0},
        {"0xFFFFFFFF", false, VALUE_INT64, 0.0, 4294967295LL},
        {"0x10", true, VALUE_INT64, 0.0, 16},
        {"0x7FFFFFFF", false, VALUE_NUMBER, 2147483647.0, 0},
        {"0x7fffffff", false, VALUE_NUMBER, 2147483647.0, 0},
        {"0xFFFFFFFFFFFFFFFF", false, VALUE_NUMBER, -1.0, 0},   // signed -1 is in the int32 range
        {"0x1FFFFFFFFFFFFFFFF", false, VALUE_NUMBER, -1.0, 0},  // digits past 64 bits wrap away
        {"0x8000000000000000", false, VALUE_INT64, 0.0, INT64_MIN},
        // the infinity words, exactly spelt
        {"Infinity", false, VALUE_NUMBER, Inf(), 0},
        {"-Infinity", false, VALUE_NUMBER, -Inf(), 0},
        {"+Infinity", false, VALUE_NUMBER, Inf(), 0},
        {"  Infinity\t", false, VALUE_NUMBER, Inf(), 0},
        {"Infinityx", false, VALUE_NUMBER, NaN(), 0},
        {"Inf", false, VALUE_NUMBER, NaN(), 0},
        {"infinity", false, VALUE_NUMBER, NaN(), 0},
        {"inf", false, VALUE_NUMBER, NaN(), 0},
        // decimal through the C library's reader
        {"12abc", false, VALUE_NUMBER, NaN(), 0},
        {".5", false, VALUE_NUMBER, 0.5, 0},
        {"-.5", false, VALUE_NUMBER, -0.5, 0},
        {"+5", false, VALUE_NUMBER, 5.0, 0},
        {"-0", false, VALUE_NUMBER, -0.0, 0},
        {"1e3", false, VALUE_NUMBER, 1000.0, 0},
        {"-1e3", false, VALUE_NUMBER, -1000.0, 0},
        {"1e", false, VALUE_NUMBER, NaN(), 0},
        {"1e400", false, VALUE_NUMBER, Inf(), 0},
        {"-inf", false, VALUE_NUMBER, -Inf(), 0},  // after a sign the C reader takes its own words
        {"-0x10", false, VALUE_NUMBER, -16.0, 0},  // ... and its hexadecimal form
        {"5 6", false, VALUE_NUMBER, NaN(), 0},
        {"-", false, VALUE_NUMBER, NaN(), 0},
        {"+", false, VALUE_NUMBER, NaN(), 0},
        {".", false, VALUE_NUMBER, NaN(), 0},
        {"abc", false, VALUE_NUMBER, NaN(), 0},
        {"nan", false, VALUE_NUMBER, NaN(), 0},
        {"-nan", false, VALUE_NUMBER, NaN(), 0},
        // empty and blank texts
        {"", false, VALUE_NUMBER, 0.0, 0},
        {" \t ", false, VALUE_NUMBER, 0.0, 0},
        {" \t\n\v\f\r ", false, VALUE_NUMBER, 0.0, 0},
        // white space by Unicode category
        {"\xE3\x80\x80 12 \xC2\xA0", false, VALUE_NUMBER, 12.0, 0},  // U+3000 (Zs), U+00A0
        {"12\xE2\x80\xA8", false, VALUE_NUMBER, 12.0, 0},            // U+2028 (Zl)
        {"12\xE2\x80\xA9", false, VALUE_NUMBER, 12.0, 0},            // U+2029 (Zp)
        {"\xEF\xBB\xBF"
         "7",
         false, VALUE_NUMBER, 7.0, 0},  // U+FEFF (Cf)
        {"\xE1\x9A\x80"
         "7",
         false, VALUE_NUMBER, 7.0, 0},                     // U+1680 (Zs)
        {"12\xE0\xA4\x83", false, VALUE_NUMBER, 12.0, 0},  // U+0903 (Mc)
        {"\xF3\xB0\x80\x80"
         "7",
         false, VALUE_NUMBER, 7.0, 0},                  // U+F0000 (Co)
        {"12\xC2\x85", false, VALUE_NUMBER, NaN(), 0},  // U+0085 is Cc but at or below 160
        {"12\x1C", false, VALUE_NUMBER, NaN(), 0},      // so is the control 0x1C
        {"12\xC2\xB7", false, VALUE_NUMBER, NaN(), 0},  // U+00B7 (Po)
        {"12\xD0\x94", false, VALUE_NUMBER, NaN(), 0},  // U+0414, a letter
        {"12\xE3\x80", false, VALUE_NUMBER, 12.0, 0},   // U+3000 cut short by the end
    };
    for (const auto& c : cases) {
        RValue out = Undef();
        const RValue text = pool.Str(c.text);
        EXPECT_EQ(JS_ToNumber(&out, &text, c.int64Flag), JS_STATUS_OK) << c.text;
        // An ASSERT, because the checks below read either the int64 or the real field, and the
        // field that doesn't belong to the kind says nothing.
        ASSERT_EQ(Value_Kind(&out), c.kind) << c.text;
        if (c.kind == VALUE_INT64) {
            EXPECT_EQ(out.i64, c.i64) << c.text;
        } else {
            // The NaN rows pass through this check too, where a plain == would fail even for a
            // correct result.
            EXPECT_TRUE(SameReal(out.real, c.real)) << c.text << " gave " << out.real;
        }
        // isnan accepts many bit patterns, so the exact one is pinned here: sign bit clear and all
        // other bits set. "-nan" must give it as well, without a sign.
        if (c.kind == VALUE_NUMBER && std::isnan(c.real)) {
            EXPECT_EQ(Bits(out.real), 0x7FFFFFFFFFFFFFFFull) << c.text << ": the parser's one NaN";
        }
    }
    // A string value from NoRecord must convert to 0 with status OK, as blank text does in the
    // table above.
    RValue out = Undef();
    const RValue noRecord = Pool::NoRecord();
    EXPECT_EQ(JS_ToNumber(&out, &noRecord, false), JS_STATUS_OK);
    EXPECT_TRUE(SameReal(out.real, 0.0));
}

TEST_F(JSConvertTest, ToNumberOfTheOtherKinds) {
    // The results are all reals, even for the int64 input: 1LL << 40 comes out as 1099511627776.0.
    // This differs from hexadecimal text, where a number beyond the int32 range stays an int64.
    const struct {
        RValue value;
        double real;
    } cases[] = {
        {Undef(), 0.0},    {Null(), 0.0},   {Bool(1.0), 1.0}, {Bool(0.0), 0.0},
        {Num(-2.5), -2.5}, {I32(-3), -3.0}, {Ref(5), 5.0},    {I64(1LL << 40), 0x1p40},
    };
    for (const auto& c : cases) {
        // None of the expected numbers is 99, so a conversion that writes nothing can't pass as
        // one that gave 0.
        RValue out = Num(99.0);
        EXPECT_EQ(JS_ToNumber(&out, &c.value, false), JS_STATUS_OK);
        EXPECT_EQ(Value_Kind(&out), VALUE_NUMBER);
        EXPECT_TRUE(SameReal(out.real, c.real)) << c.real;
    }
    // Kinds without a number rule leave out as it was.
    const RValue untouched[] = {Unset(), Kind(VALUE_VEC3), Ptr(nullptr)};
    // The status is OK here as well, so a caller can't learn from it that nothing was written.
    // Whoever passes an uninitialised out would go on with garbage.
    for (const RValue& value : untouched) {
        RValue out = Num(99.0);
        EXPECT_EQ(JS_ToNumber(&out, &value, false), JS_STATUS_OK);
        EXPECT_EQ(out.real, 99.0);
    }
    // out may be the converted value itself.
    RValue self{};
    // Writing the number replaces the string being read. The conversion therefore has to finish
    // with the text before it overwrites out.
    Value_InitString(&self, " 42 ");
    EXPECT_EQ(JS_ToNumber(&self, &self, false), JS_STATUS_OK);
    EXPECT_EQ(Value_Kind(&self), VALUE_NUMBER);
    EXPECT_EQ(self.real, 42.0);
}

TEST_F(JSConvertTest, ToNumberOfObjects) {
    // The third constructor argument is the id. The instance gets no "valueOf" here, so the number
    // can't come from a member call.
    auto* instance = new CInstance(0.0f, 0.0f, 100042, -1, false);
    const RValue inst = Obj(instance);
    RValue out = Undef();
    EXPECT_EQ(JS_ToNumber(&out, &inst, false), JS_STATUS_OK);
    EXPECT_EQ(out.real, 100042.0) << "an instance gives its id";

    QBObjectBase* five = NewStruct();
    // Both members are present so that the order matters: had "toString" been asked first, "text"
    // would have given NaN instead of 5.
    AddMethod(five, "valueOf", GiveFive);
    AddMethod(five, "toString", GiveText);
    const RValue fiveValue = Obj(five);
    EXPECT_EQ(JS_ToNumber(&out, &fiveValue, false), JS_STATUS_OK);
    EXPECT_EQ(out.real, 5.0) << "valueOf first for numbers";

    QBObjectBase* textOnly = NewStruct();
    AddMethod(textOnly, "toString", GiveText);
    const RValue textValue = Obj(textOnly);
    // out still holds 5 from the step before, so the NaN also proves that this call wrote a
    // result.
    EXPECT_EQ(JS_ToNumber(&out, &textValue, false), JS_STATUS_OK);
    EXPECT_TRUE(std::isnan(out.real)) << "a struct without valueOf is NaN; toString is not tried";

    QBObjectBase* giveObject = NewStruct();
    // GiveStruct returns normally and the status stays OK; an unusable result shows up only as
    // NaN. Compare the string hint further down, where the same situation gives JS_STATUS_FAILED.
    AddMethod(giveObject, "valueOf", GiveStruct);
    const RValue objectValue = Obj(giveObject);
    EXPECT_EQ(JS_ToNumber(&out, &objectValue, false), JS_STATUS_OK);
    EXPECT_TRUE(std::isnan(out.real)) << "a valueOf giving an object gives no primitive";

    // An accessor member: its getter's result (a method) is what gets called.
    RValue getter{};
    Method_Create(&getter, GetFiveMethod, nullptr);
    QBObjectBase* viaGetter = NewStruct();
    const RValue accessor = Obj(Accessor_Create(getter.obj, nullptr));
    viaGetter->AddValue("valueOf", &accessor, 6);
    // The local hold on the getter is given up only after the accessor has been built from it and
    // stored; from here on it is reached through the member.
    Value_Destroy(&getter);
    const RValue getterValue = Obj(viaGetter);
    EXPECT_EQ(JS_ToNumber(&out, &getterValue, false), JS_STATUS_OK);
    EXPECT_EQ(out.real, 5.0);

    // A throw inside valueOf: status 2 passed on, out untouched.
    QBObjectBase* thrower = NewStruct();
    AddMethod(thrower, "valueOf", Throw);
    const RValue throwerValue = Obj(thrower);
    // The 7 shows that out survives a throw. JS_ToString behaves differently and leaves its out
    // unset in that case.
    RValue kept = Num(7.0);
    EXPECT_EQ(JS_ToNumber(&kept, &throwerValue, false), JS_STATUS_UNWINDING);
    EXPECT_EQ(kept.real, 7.0);
}

// ---- To primitive -------------------------------------------------------------------------

TEST_F(JSConvertTest, ToPrimitiveOrderOfMembersFollowsTheHintAndTheDateClass) {
    // The two objects have the same members, added in the same order, and differ only in
    // className. Any difference in the result therefore comes from the class.
    QBObjectBase* both = NewStruct();
    AddMethod(both, "toString", GiveText);
    AddMethod(both, "valueOf", GiveFive);
    QBObjectBase* date = NewStruct();
    AddMethod(date, "toString", GiveText);
    AddMethod(date, "valueOf", GiveFive);
    date->className = "Date";
    // Only the string hint puts "toString" first for an ordinary object; the other numbers tried,
    // 0, 7 and 10, and the missing hint all start with "valueOf". The class "Date" changes just
    // the case without a hint: {date, JS_HINT_NONE} gives "text" where {both, JS_HINT_NONE} gives
    // 5.
    const struct {
        QBObjectBase* object;
        int hint;
        bool text;  // toString won
    } cases[] = {
        {both, JS_HINT_STRING, true},
        {both, 0, false},
        {both, 7, false},
        {both, 10, false},
        {both, JS_HINT_NONE, false},
        {date, JS_HINT_NONE, true},
        {date, 0, false},
        {date, JS_HINT_STRING, true},
    };
    for (const auto& c : cases) {
        RValue out = Undef();
        const RValue value = Obj(c.object);
        EXPECT_EQ(F_JS_ToPrimitive(&out, &value, c.hint), JS_STATUS_OK) << c.hint;
        if (c.text) {
            ASSERT_EQ(Value_Kind(&out), VALUE_STRING) << c.hint;
            EXPECT_STREQ(out.str->text, "text");
        } else {
            ASSERT_EQ(Value_Kind(&out), VALUE_NUMBER) << c.hint;
            EXPECT_EQ(out.real, 5.0);
        }
        // Rows won by "toString" leave out holding a string, and out is a new local in each round,
        // so it has to be released here.
        Value_Destroy(&out);
    }
}

TEST_F(JSConvertTest, ToPrimitiveFailuresAndPassedOverMembers) {
    // String hint: toString gives no primitive, valueOf is absent: failure.
    QBObjectBase* noPrimitive = NewStruct();
    // A struct as result doesn't end the search, it only moves it on to "valueOf". As that is
    // absent too, no candidate is left and the conversion fails.
    AddMethod(noPrimitive, "toString", GiveStruct);
    const RValue noPrimitiveValue = Obj(noPrimitive);
    RValue out = Undef();
    EXPECT_EQ(F_JS_ToPrimitive(&out, &noPrimitiveValue, JS_HINT_STRING), JS_STATUS_FAILED);
    // On failure JS_ToString doesn't keep the old out: the 1.0 is replaced by an unset value.
    // Callers can't use out as a default.
    RValue noText = Num(1.0);
    EXPECT_EQ(JS_ToString(&noText, &noPrimitiveValue), JS_STATUS_FAILED);
    EXPECT_EQ(Value_Kind(&noText), VALUE_UNSET);

    // A member that is no method (a number) is passed over; valueOf then answers.
    QBObjectBase* plainMember = NewStruct();
    plainMember->AddReal("toString", 3.0, 6);
    AddMethod(plainMember, "valueOf", GiveFive);
    const RValue plainValue = Obj(plainMember);
    EXPECT_EQ(JS_ToString(&out, &plainValue), JS_STATUS_OK);
    ASSERT_EQ(Value_Kind(&out), VALUE_STRING);
    // The text is "5" and not "3": the number stored under "toString" is never taken as an answer.
    // The 5 from "valueOf" then goes through the number-to-text step, as JS_ToString has to end
    // with a string.
    EXPECT_STREQ(out.str->text, "5");
    Value_Destroy(&out);

    // A member of a kind that is neither primitive nor object is reported.
    QBObjectBase* arrayMember = NewStruct();
    // The array kind prints as 2, which is the number at the end of this message and of the next
    // one.
    const RValue array = Arr(NewArray({}));
    arrayMember->AddValue("valueOf", &array, 6);
    const RValue arrayMemberValue = Obj(arrayMember);
    EXPECT_EQ(ErrorOf([&] { F_JS_ToPrimitive(&out, &arrayMemberValue, 0); }),
              "unhandled type for JS_IsCallable 2");

    // Kinds that are neither primitive nor object.
    EXPECT_EQ(ErrorOf([&] { F_JS_ToPrimitive(&out, &array, 0); }), "unhandled type for F_JS_ToPrimitive (2)");
    // 16777215 is 0xFFFFFF, the number under which the unset kind appears in these messages.
    const RValue unset = Unset();
    EXPECT_EQ(ErrorOf([&] { F_JS_ToPrimitive(&out, &unset, 0); }),
              "unhandled type for F_JS_ToPrimitive (16777215)");

    // Primitives are copied with a reference; a null object reads as null.
    const RValue text = pool.Str("abc");
    const int32_t count = text.str->count;
    EXPECT_EQ(F_JS_ToPrimitive(&out, &text, 0), JS_STATUS_OK);
    // The same pointer means the string record is shared and not duplicated. The count must rise
    // by exactly one for that, or the Value_Destroy below would take away the reference the input
    // still uses.
    EXPECT_EQ(out.str, text.str);
    EXPECT_EQ(text.str->count, count + 1);
    Value_Destroy(&out);
    const RValue nullObject = Obj(nullptr);
    EXPECT_EQ(F_JS_ToPrimitive(&out, &nullObject, 0), JS_STATUS_OK);
    EXPECT_EQ(Value_Kind(&out), VALUE_NULL);

    // A throw inside toString stops the conversion at once (valueOf is not tried).
    QBObjectBase* thrower = NewStruct();
    AddMethod(thrower, "toString", Throw);
    // Had the conversion gone on after the throw, this member would have produced "5" with status
    // OK.
    AddMethod(thrower, "valueOf", GiveFive);
    const RValue throwerValue = Obj(thrower);
    RValue kept = Num(7.0);
    EXPECT_EQ(JS_ToString(&kept, &throwerValue), JS_STATUS_UNWINDING);
    EXPECT_EQ(Value_Kind(&kept), VALUE_UNSET) << "no text: out is left unset";
}

// ---- To string and boolean ----------------------------------------------------------------

TEST_F(JSConvertTest, ToStringForms) {
    // The small numbers sit on both sides of the switch to exponent form: 0.000001 is written out,
    // 1e-7 is not. 0.1 + 0.2 needs 17 significant digits to be told from 0.3. Bool(2.0) shows that
    // truth means "not zero" and not "equal to 1".
    const struct {
        RValue value;
        const char* text;
    } cases[] = {
        {Num(1e21), "1e+21"},
        {Num(1.5e21), "1500000000000000000000"},
        {Num(1e-7), "1e-7"},
        {Num(0.000001), "0.000001"},
        {Num(-0.0), "0"},
        {Num(0.1 + 0.2), "0.30000000000000004"},
        {Num(-1.5), "-1.5"},
        {Num(NaN()), "NaN"},
        {Num(Inf()), "Infinity"},
        {Num(-Inf()), "-Infinity"},
        {I32(-5), "-5"},
        {I64(1LL << 53), "9007199254740992"},
        {Ref(12), "12"},
        {Bool(1.0), "true"},
        {Bool(2.0), "true"},
        {Bool(0.0), "false"},
        {Undef(), "undefined"},
        {Null(), "null"},
        {Kind(VALUE_VEC3), "[[unknown]]"},
        {Unset(), "[[unknown]]"},
    };
    for (const auto& c : cases) {
        RValue out = Undef();
        EXPECT_EQ(JS_ToString(&out, &c.value), JS_STATUS_OK);
        ASSERT_EQ(Value_Kind(&out), VALUE_STRING) << c.text;
        EXPECT_STREQ(out.str->text, c.text);
        Value_Destroy(&out);
    }
    QBObjectBase* text = NewStruct();
    AddMethod(text, "toString", GiveText);
    // With GiveFive asked first the result would have been "5".
    AddMethod(text, "valueOf", GiveFive);
    const RValue object = Obj(text);
    RValue out = Undef();
    EXPECT_EQ(JS_ToString(&out, &object), JS_STATUS_OK);
    ASSERT_EQ(Value_Kind(&out), VALUE_STRING);
    EXPECT_STREQ(out.str->text, "text") << "toString first for strings";
    Value_Destroy(&out);
}

TEST_F(JSConvertTest, ToBoolean) {
    // Texts are judged by being empty or not, never by their content, so "0" and "false" are both
    // true although the number 0 and the boolean false are not.
    const RValue text = pool.Str("0");
    const RValue falseText = pool.Str("false");
    const RValue empty = pool.Str("");
    const struct {
        RValue value;
        bool truth;
    } cases[] = {
        {Num(0.0), false},         {Num(-0.0), false}, {Num(NaN()), false}, {Num(0.5), true},
        {Num(-Inf()), true},       {I32(0), false},    {I32(-1), true},     {I64(0), false},
        {I64(1LL << 40), true},    {Ref(0), false},    {Ref(3), true},      {Bool(0.0), false},
        {Bool(1.0), true},         {text, true},       {falseText, true},   {empty, false},
        {Pool::NoRecord(), false}, {Undef(), false},   {Null(), false},     {Obj(NewStruct()), true},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(JS_ToBoolean(&cases[i].value), cases[i].truth) << i;
    // Arrays have no truth value here and raise an error, while an object in the table above is
    // simply true, even without members.
    const RValue array = Arr(NewArray({}));
    EXPECT_EQ(ErrorOf([&] { JS_ToBoolean(&array); }), "unhandled type (2) for JS_ToBoolean");
    const RValue unset = Unset();
    EXPECT_EQ(ErrorOf([&] { JS_ToBoolean(&unset); }), "unhandled type (16777215) for JS_ToBoolean");
}

// ---- 32-bit integers --------------------------------------------------------------------------

TEST_F(JSConvertTest, ToInt32AndToUint32) {
    const RValue hex = pool.Str("0x1F");
    const RValue word = pool.Str("abc");
    const RValue longHex = pool.Str("0x100000005");
    // The fraction is cut towards zero, then the low 32 bits are kept and read as signed or
    // unsigned. -1.5 becomes -1, which is 4294967295 unsigned. 0x1p40 is 256 times 2^32 and drops
    // out, so 0x1p40 + 7 gives 7, and its negative gives -7 or 4294967296 - 7 = 4294967289.
    // 0x100000005 likewise leaves 5.
    const struct {
        RValue value;
        double int32;
        double uint32;
    } cases[] = {
        {Num(4294967295.0), -1.0, 4294967295.0},
        {Num(2147483648.0), -2147483648.0, 2147483648.0},
        {Num(2147483647.0), 2147483647.0, 2147483647.0},
        {Num(-1.5), -1.0, 4294967295.0},
        {Num(-1.0), -1.0, 4294967295.0},
        {Num(1.9), 1.0, 1.0},
        {Num(-0.5), 0.0, 0.0},
        {Num(0x1p40 + 7.0), 7.0, 7.0},
        {Num(-0x1p40 - 7.0), -7.0, 4294967289.0},
        {Num(0x1p63), 0.0, 0.0},  // beyond the 64-bit range
        {Num(1e20), 0.0, 0.0},
        {Num(NaN()), 0.0, 0.0},
        {Num(Inf()), 0.0, 0.0},
        {Num(-Inf()), 0.0, 0.0},
        {Num(-0.0), 0.0, 0.0},
        {hex, 31.0, 31.0},
        {word, 0.0, 0.0},
        {longHex, 5.0, 5.0},  // the int64 result counts as its real
        {I32(-8), -8.0, 4294967288.0},
        {Bool(1.0), 1.0, 1.0},
        {Null(), 0.0, 0.0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        RValue out = Undef();
        EXPECT_EQ(JS_ToInt32(&out, &cases[i].value), JS_STATUS_OK) << i;
        // Both functions answer with a real and not with an int32 value; 4294967295 would not fit
        // into a signed 32-bit field.
        ASSERT_EQ(Value_Kind(&out), VALUE_NUMBER) << i;
        EXPECT_TRUE(SameReal(out.real, cases[i].int32)) << i << " gave " << out.real;
        EXPECT_EQ(JS_ToUint32(&out, &cases[i].value), JS_STATUS_OK) << i;
        EXPECT_TRUE(SameReal(out.real, cases[i].uint32)) << i << " gave " << out.real;
    }
    QBObjectBase* thrower = NewStruct();
    AddMethod(thrower, "valueOf", Throw);
    const RValue throwerValue = Obj(thrower);
    RValue kept = Num(7.0);
    EXPECT_EQ(JS_ToInt32(&kept, &throwerValue), JS_STATUS_UNWINDING);
    // The first call left the unwinding state set. It is cleared so that the second status comes
    // from a throw of its own.
    Exception_SetUnwinding(false);
    EXPECT_EQ(JS_ToUint32(&kept, &throwerValue), JS_STATUS_UNWINDING);
    EXPECT_EQ(kept.real, 7.0);
}

// ---- UTF-8 step -------------------------------------------------------------------------------

TEST(JSUtf8, DecodesOneSequenceAndNeverPassesTheEnd) {
    // The last six bits of each following byte are appended to the lead's bits. C3 gives 3 << 6 =
    // 0xC0, and 'A' (0x41) adds 0x01, hence 0xC1. E2 80 without its third byte gives 2 << 12 =
    // 0x2000 and moves on by 2. D0 and 90 both have bit 0x10 set, yet D0 takes two bytes and 90
    // four, so that bit alone can't decide the length.
    const struct {
        std::vector<char> bytes;  // exactly the text and its NUL: reading past it is caught
        uint32_t codePoint;
        size_t advance;
    } cases[] = {
        {{'A', 0}, 0x41, 1},
        {{0}, 0, 1},  // the NUL is a byte below 0x80: the caller stops before it
        {{'\xC3', '\xA9', 0}, 0xE9, 2},
        {{'\xD0', '\x94', 0}, 0x414, 2},  // a two-byte lead with bit 0x10 set
        {{'\xDF', '\xBF', 0}, 0x7FF, 2},
        {{'\xE2', '\x80', '\xA8', 0}, 0x2028, 3},
        {{'\xF0', '\x9F', '\x98', '\x80', 0}, 0x1F600, 4},
        {{'\xC3', 'A', 0}, 0xC1, 2},                    // continuation bytes are not validated
        {{'\x90', '\x80', '\x80', '\x81', 0}, 0x1, 4},  // a stray byte with bit 0x10: four bytes
        {{'\xA0', '\x81', '\x81', 0}, 0x41, 3},         // ... with bit 0x20: three
        // cut short by the end: the NUL is not consumed, missing bytes are zero bits
        {{'\xE2', '\x80', 0}, 0x2000, 2},
        {{'\xF0', 0}, 0, 1},
        {{'\xC3', 0}, 0xC0, 1},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::vector<char>& bytes = cases[i].bytes;
        // A heap block of exactly this size lets a memory checker catch a read of even one byte
        // too many; a vector may own spare room behind its last element.
        auto* exact = new char[bytes.size()];
        std::memcpy(exact, bytes.data(), bytes.size());
        const char* p = exact;
        EXPECT_EQ(UTF8_DecodeNext(&p), cases[i].codePoint) << i;
        // The decoder moves p itself, so the distance from the start is the number of bytes it
        // consumed.
        EXPECT_EQ(static_cast<size_t>(p - exact), cases[i].advance) << i;
        delete[] exact;
    }
    // A null text gives 0, the same as the end of a text, and the pointer must not be moved off
    // null.
    const char* none = nullptr;
    EXPECT_EQ(UTF8_DecodeNext(&none), 0u);
    EXPECT_EQ(none, nullptr);
}

}  // namespace

}  // namespace js_convert_test
