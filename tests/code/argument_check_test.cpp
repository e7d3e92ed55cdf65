/*
 * Pins down how the readers of a built-in's arguments convert each kind of script value, which
 * exact message a refused value raises, and how the arena for temporary texts and values grows and
 * resets. Most conversion tests hand a table of cases to Check, which runs one reader on each
 * value as argument 1. The fixture sets CurrentBuiltinName first because the refusal messages
 * begin with it. The function table, the trapped flag and the arena outlive a single test, so the
 * tests that change them also put them back. The arena tests begin and end with
 * TempArena_Shutdown, so capacity left by earlier work cannot shift their numbers.
 */
#include "code/argument_check.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "code/script_error.h"
#include "code/script_ref.h"
#include "code/temp_arena.h"
#include "code/value.h"
#include "code/value_convert.h"
#include "function/function_registry.h"
#include "object/instance.h"
#include "value_cases.h"

namespace argument_check_test {

using namespace valuecases;

namespace {

// Every check runs as the built-in "draw_text".
class ArgumentCheck : public ::testing::Test {
protected:
    // The messages in the tables below are compared whole, name included, so a test that runs
    // under another name fails on its refused cases.
    void SetUp() override { CurrentBuiltinName = "draw_text"; }
    // Null is an accepted state: messages then show <unknown> in place of the name.
    void TearDown() override { CurrentBuiltinName = nullptr; }
};

// Runs each case as argument 1 (index 0) and checks the result or the message.
template <class T, class F>
void Check(F check, const std::vector<ConversionCase<T>>& cases) {
    // A reader takes an argument list and an index. Fixing the index at 0 makes the single value
    // under test the whole list, and a refusal then names argument 1.
    CheckConversions<T>([&](const RValue* value) { return check(value, 0); }, cases);
}

// Builds the whole refusal text: Expecting("array", "Number (QBGR)") gives "draw_text argument 1
// incorrect type (array) expecting a Number (QBGR)". The position is fixed, so it fits calls that
// pass index 0 while the fixture's name is set.
std::string Expecting(const char* kind, const char* what) {
    return std::string("draw_text argument 1 incorrect type (") + kind + ") expecting a " + what;
}

// Ignores both objects and the arguments and leaves 9 in result. It serves as the valueOf method
// of a struct and also as a recognisable handler address for the method tests.
void ValueOfNine(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    Value_SetReal(result, 9.0);
}

// A reader that consults valueOf gets 9 from this struct, whereas a plain NewStruct() gives the
// int32 reader 0, so the two tell whether the method was really called.
QBObjectBase* NineStruct() {
    QBObjectBase* s = NewStruct();
    AddMethod(s, "valueOf", ValueOfNine);
    return s;
}

// Truth follows two rules. A bool-kinded value of 0.3 or NaN is true, while a number has to exceed
// 0.5, so 0.5 is false and 0.6 is true. An int32 of -1 is false. Undefined is accepted as false,
// but null, unset, arrays and texts are refused, even the text "true".
TEST_F(ArgumentCheck, Bool) {
    Pool pool;
    int anything = 0;
    const std::string text = Expecting("string", "Boolean (QBGB)");
    const std::string array = Expecting("array", "Boolean (QBGB)");
    const std::string null = Expecting("null", "Boolean (QBGB)");
    // An unset value has no kind name of its own in messages and is reported as unknown.
    const std::string unset = Expecting("unknown", "Boolean (QBGB)");
    Check<bool>(Arg_GetBool, {
                                 {"bool NaN is true", Bool(NaN()), true, ""},
                                 {"bool 0", Bool(0.0), false, ""},
                                 {"bool 0.3", Bool(0.3), true, ""},
                                 {"number 0.6", Num(0.6), true, ""},
                                 {"number 0.5", Num(0.5), false, ""},
                                 {"int64", I64(1), true, ""},
                                 {"int32 -1", I32(-1), false, ""},
                                 {"ref", Ref(3), true, ""},
                                 {"ptr", Ptr(&anything), true, ""},
                                 {"null ptr", Ptr(nullptr), false, ""},
                                 {"struct", Obj(NewStruct()), true, ""},
                                 {"undefined", Undef(), false, ""},
                                 {"string", pool.Str("true"), false, text.c_str()},
                                 {"array", Arr(NewArray({})), false, array.c_str()},
                                 {"null", Null(), false, null.c_str()},
                                 {"unset", Unset(), false, unset.c_str()},
                             });
}

// A text must begin like a number to be accepted: "-2.5" and "7" pass, "-x" and ".5" are refused.
// Junk after a leading digit is no refusal: "7kg" is accepted and converts to NaN. Doubles outside
// the float range become an infinity of the same sign, so 1e300 gives INFINITY.
TEST_F(ArgumentCheck, FloatAcceptsMinusLedTexts) {
    Pool pool;
    int anything = 0;
    // One text serves both refused strings, because the message names the kind of the value and
    // not its content.
    const std::string minusWord = Expecting("string", "Number (QBGF)");
    const std::string undefined = Expecting("undefined", "Number (QBGF)");
    const std::string ptr = Expecting("ptr", "Number (QBGF)");
    Check<float>(Arg_GetFloat, {
                                   {"number", Num(1.5), 1.5f, ""},
                                   {"beyond float", Num(1e300), INFINITY, ""},
                                   {"below float", Num(-1e300), -INFINITY, ""},
                                   {"int64", I64(1 << 20), 1048576.0f, ""},
                                   {"ref", Ref(7), 7.0f, ""},
                                   {"minus text", pool.Str("-2.5"), -2.5f, ""},
                                   {"digit text", pool.Str("7"), 7.0f, ""},
                                   {"digit text with junk is NaN", pool.Str("7kg"), NAN, ""},
                                   {"struct valueOf", Obj(NineStruct()), 9.0f, ""},
                                   {"minus word", pool.Str("-x"), 0.0f, minusWord.c_str()},
                                   {"point first", pool.Str(".5"), 0.0f, minusWord.c_str()},
                                   {"undefined", Undef(), 0.0f, undefined.c_str()},
                                   {"ptr", Ptr(&anything), 0.0f, ptr.c_str()},
                               });
}

// A real is cut toward zero to 64 bits and the low 32 bits are kept: 4294967301 is 2^32 + 5 and
// leaves 5, and 2^31 sets just the top bit, which reads as INT32_MIN. Texts follow other rules
// than in the float reader: "-5" is refused here, and "12abc" gives 0 without an error. A struct
// without valueOf also gives 0 quietly.
TEST_F(ArgumentCheck, Int32KeepsTheLowHalfOfThe64BitTruncation) {
    Pool pool;
    const std::string minus = Expecting("string", "Number (QBGI32)");
    const std::string undefined = Expecting("undefined", "Number (QBGI32)");
    Check<int32_t>(Arg_GetInt32, {
                                     {"3.9", Num(3.9), 3, ""},
                                     {"-3.9", Num(-3.9), -3, ""},
                                     {"2^32 + 5", Num(4294967301.0), 5, ""},
                                     {"2^31", Num(2147483648.0), INT32_MIN, ""},
                                     {"NaN", Num(NaN()), 0, ""},
                                     {"bool", Bool(1.0), 1, ""},
                                     {"int64 low half", I64(0x100000007LL), 7, ""},
                                     {"ref", Ref(100001), 100001, ""},
                                     {"digit text", pool.Str("12"), 12, ""},
                                     {"hexadecimal text", pool.Str("0x10"), 16, ""},
                                     {"digit text with junk", pool.Str("12abc"), 0, ""},
                                     {"struct valueOf", Obj(NineStruct()), 9, ""},
                                     {"struct without valueOf", Obj(NewStruct()), 0, ""},
                                     {"minus text", pool.Str("-5"), 0, minus.c_str()},
                                     {"undefined", Undef(), 0, undefined.c_str()},
                                 });
    // The same real through the value conversion gives the most negative integer.
    const RValue above = Num(4294967301.0);
    // Swapping one conversion for the other would turn 5 into -2147483648 without raising
    // anything.
    EXPECT_EQ(Value_GetInt32(&above), INT32_MIN);
}

// Negative numbers take another route than positive ones. -3e9 is not reduced modulo 2^32, which
// would give 1294967296; it stops at INT32_MIN, whose bits are 0x80000000. From zero upward the
// low 32 bits of a wider integer count, so 2^32 - 1 stays whole and 2^32 becomes 0.
TEST_F(ArgumentCheck, UInt32WrapsNegativesThroughA32BitInteger) {
    Pool pool;
    const std::string text = Expecting("string", "Number (QBGU32)");
    Check<uint32_t>(Arg_GetUInt32, {
                                       {"-1", Num(-1.0), 0xFFFFFFFFu, ""},
                                       {"-3e9", Num(-3e9), 0x80000000u, ""},
                                       {"2^32 - 1", Num(4294967295.0), 0xFFFFFFFFu, ""},
                                       {"2^32", Num(4294967296.0), 0u, ""},
                                       {"int32 -2", I32(-2), 0xFFFFFFFEu, ""},
                                       {"digit text", pool.Str("4294967295"), 0xFFFFFFFFu, ""},
                                       {"word", pool.Str("x"), 0u, text.c_str()},
                                   });
}

// 1e19 lies above the largest int64, about 9.22e18, and gives INT64_MIN. Sixteen hexadecimal F
// digits fill all 64 bits and read back as -1, and 0x100000000 keeps bit 32. The refusal says
// plain Number, without the bracketed suffix the narrower readers add.
TEST_F(ArgumentCheck, NumberIs64BitsAndKeepsLongHexadecimalTexts) {
    Pool pool;
    const std::string undefined = Expecting("undefined", "Number");
    Check<int64_t>(Arg_GetNumber, {
                                      {"1e19", Num(1e19), INT64_MIN, ""},
                                      {"-2.5", Num(-2.5), -2, ""},
                                      {"int64", I64(INT64_MAX), INT64_MAX, ""},
                                      {"int32", I32(-1), -1, ""},
                                      {"long hex", pool.Str("0xFFFFFFFFFFFFFFFF"), -1, ""},
                                      {"hex keeps 64 bits", pool.Str("0x100000000"), 4294967296LL, ""},
                                      {"decimal", pool.Str("123"), 123, ""},
                                      {"undefined", Undef(), 0, undefined.c_str()},
                                  });
}

// A double holds these integers exactly, so 2^40 comes back as 1099511627776 with no rounding, and
// a ref gives its whole number.
TEST_F(ArgumentCheck, RealPointerAndPointerOrNumber) {
    Pool pool;
    int anything = 0;
    const std::string real = Expecting("array", "Number (QBGR)");
    Check<double>(Arg_GetReal, {
                                   {"int64", I64(1LL << 40), 1099511627776.0, ""},
                                   {"ref", Ref(100002), 100002.0, ""},
                                   {"text", pool.Str("2.5"), 2.5, ""},
                                   {"array", Arr(NewArray({})), 0.0, real.c_str()},
                               });
    // This reader is narrower than the real reader above: it refuses the text "1", and a bool as
    // well, and its neutral result is -1, not 0. A pointer comes back as its address widened to 64
    // bits, and 5.9 is cut to 5.
    const std::string boolRefused = Expecting("bool", "Number or Pointer");
    const std::string text = Expecting("string", "Number or Pointer");
    Check<int64_t>(Arg_GetPtrOrNumber, {
                                           {"number", Num(5.9), 5, ""},
                                           {"ptr", Ptr(&anything),
                                            static_cast<int64_t>(reinterpret_cast<uintptr_t>(&anything)), ""},
                                           {"int32", I32(-1), -1, ""},
                                           {"bool", Bool(1.0), -1, boolRefused.c_str()},
                                           {"string", pool.Str("1"), -1, text.c_str()},
                                       });
    // A number is not taken as an address here, and the refusal leaves a null pointer.
    const std::string number = Expecting("number", "Pointer");
    Check<void*>(Arg_GetPointer, {
                                     {"ptr", Ptr(&anything), &anything, ""},
                                     {"number", Num(1), nullptr, number.c_str()},
                                 });
}

// The readers take a plain number inline and everything else through the full reader: over
// the numbers where the conversions have edges (halves, the ends of the 32- and 64-bit and
// float ranges, infinities, NaN, a number-kinded word with flags), both give the same
// bits. A bool and an int64 only take the full reader, so they are the control cases.
TEST_F(ArgumentCheck, NumberReadersAgreeWithTheFullReaders) {
    // The nextafter values sit one step past a limit. The double just above 0.5 must be true where
    // 0.5 is false, and the one just above FLT_MAX still rounds to FLT_MAX as a float, unlike
    // 1e300. 9223372036854775807.0 has no exact double and is really 2^63, the first value an
    // int64 cannot hold.
    const double edges[] = {0.0,
                            -0.0,
                            0.5,
                            std::nextafter(0.5, 1.0),
                            -0.5,
                            1.5,
                            -3.9,
                            2147483647.5,
                            2147483648.0,
                            -2147483649.0,
                            4294967295.0,
                            4294967301.0,
                            -1.0,
                            -3e9,
                            9223372036854775807.0,
                            -9223372036854775808.0,
                            1e19,
                            FLT_MAX,
                            std::nextafter(static_cast<double>(FLT_MAX), INFINITY),
                            -FLT_MAX,
                            std::nextafter(-static_cast<double>(FLT_MAX), -INFINITY),
                            1e300,
                            INFINITY,
                            -INFINITY,
                            NaN(),
                            4.9e-324};
    std::vector<RValue> values;
    for (double d : edges) values.push_back(Num(d));
    // The kind stays number while flags is not zero. An inline path that tests both fields
    // together may pass this value on to the full reader, and the two results still have to agree.
    RValue flagged = Num(7.25);
    flagged.flags = 7;
    values.push_back(flagged);
    values.push_back(Bool(1.0));
    values.push_back(I64(-5));
    // Floats are compared by their bits, because == calls NaN unequal to itself and -0.0 equal to
    // 0.0: the first would fail wrongly, the second would hide a lost sign. b starts at zero since
    // a float fills just four of its eight bytes.
    auto bits = [](auto x) {
        uint64_t b = 0;
        std::memcpy(&b, &x, sizeof x);
        return b;
    };
    for (const RValue& v : values) {
        const std::string name = std::to_string(v.real) + " kind " + std::to_string(v.kind);
        EXPECT_EQ(Arg_GetBool(&v, 0), Arg_ReadBool(&v, 0)) << name;
        EXPECT_EQ(bits(Arg_GetFloat(&v, 0)), bits(Arg_ReadFloat(&v, 0))) << name;
        EXPECT_EQ(Arg_GetInt32(&v, 0), Arg_ReadInt32(&v, 0)) << name;
        EXPECT_EQ(Arg_GetUInt32(&v, 0), Arg_ReadUInt32(&v, 0)) << name;
        EXPECT_EQ(bits(Arg_GetReal(&v, 0)), bits(Arg_ReadReal(&v, 0))) << name;
    }
    // Not a list: both read the missing argument and raise the same refusal.
    EXPECT_EQ(ErrorOf([] { Arg_GetReal(nullptr, 0); }), ErrorOf([] { Arg_ReadReal(nullptr, 0); }));
    // The fixed text is needed as well: the comparison above would also hold if neither call
    // raised anything.
    EXPECT_EQ(ErrorOf([] { Arg_GetReal(nullptr, 0); }), Expecting("unknown", "Number (QBGR)"));
}

// The reader lends its text out instead of giving it away. The seven pointers are collected first
// and compared afterwards, so a reader that reused one buffer would show "4", the last text, in
// all of them. 3.5 is written with two decimals, while whole numbers get none, also inside an
// array.
TEST_F(ArgumentCheck, StringGivesTextsValidUntilTheEndOfTheFrame) {
    Pool pool;
    const RValue text = pool.Str("hello");
    // EXPECT_EQ on two char pointers compares addresses; EXPECT_STREQ would let a copy pass.
    EXPECT_EQ(Arg_GetString(&text, 0), text.str->text) << "a string's own text, not a copy";
    // A string value without a string record reads as the empty text, so the caller gets a usable
    // pointer and not null.
    const RValue noRecord = Pool::NoRecord();
    EXPECT_STREQ(Arg_GetString(&noRecord, 0), "");
    const RValue values[] = {Num(3.5), Arr(NewArray({Num(1)})), Undef(), Bool(1.0), Ref(5), I64(-9), I32(4)};
    const char* expected[] = {"3.50", "[ 1 ]", "undefined", "1", "ref 5", "-9", "4"};
    std::vector<const char*> texts;
    for (const RValue& v : values) texts.push_back(Arg_GetString(&v, 0));
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_STREQ(texts[i], expected[i]) << "all still valid";
    TempArena_Reset();

    int anything = 0;
    // Undefined had a text above, but null and unset are refused: for this reader the three are
    // not interchangeable.
    const RValue refused[] = {Ptr(&anything), Null(), Kind(VALUE_VEC3), Unset()};
    const char* kinds[] = {"ptr", "null", "vec3", "unknown"};
    for (size_t i = 0; i < 4; ++i) {
        const char* result = "(untouched)";
        EXPECT_EQ(ErrorOf([&] { result = Arg_GetString(&refused[i], 0); }),
                  Expecting(kinds[i], "String (QBGS)"));
    }
}

// The object kind alone is not enough. An instance, a null object and a kind word with an extra
// upper bit are all refused, and since the message names the value's kind it then reads "(struct)
// needs to be a struct". A number gets the same sentence with its own kind.
TEST_F(ArgumentCheck, StructNeedsAnObjectKindWordThatIsNoInstance) {
    QBObjectBase* structure = NewStruct();
    QBObjectBase* instance = new CInstance(0.0f, 0.0f, 100001, -1, false);
    RValue marked = Obj(structure);
    marked.kind |= 0x01000000;  // a data structure's mark in the upper byte
    const std::string instanceRefused = "draw_text argument 1 incorrect type (struct) needs to be a struct";
    const std::string numberRefused = "draw_text argument 1 incorrect type (number) needs to be a struct";
    Check<QBObjectBase*>(Arg_GetStruct, {
                                            {"struct", Obj(structure), structure, ""},
                                            {"instance", Obj(instance), nullptr, instanceRefused.c_str()},
                                            {"marked kind word", marked, nullptr, instanceRefused.c_str()},
                                            {"null object", Obj(nullptr), nullptr, instanceRefused.c_str()},
                                            {"number", Num(1), nullptr, numberRefused.c_str()},
                                        });
}

// These two readers write the index as it was passed, starting at 0, in the form "draw_text ::
// argument 2", while the typed readers add one. The third parameter of Arg_GetArray tells whether
// the caller means to write: the immutable array passes with false and is refused with true. An
// array value without an array counts as no array.
TEST_F(ArgumentCheck, ArrayAndCallableNameTheZeroBasedIndex) {
    RefDynamicArrayOfRValue* array = NewArray({Num(1)});
    RefDynamicArrayOfRValue* frozen = NewArray({Num(1)});
    frozen->arrayFlags |= ARRAY_FLAG_IMMUTABLE;
    const RValue args[] = {Num(1), Arr(array), Arr(frozen), Arr(nullptr)};
    EXPECT_EQ(Arg_GetArray(args, 1, true), array);
    EXPECT_EQ(Arg_GetArray(args, 2, false), frozen) << "reading an immutable array is fine";
    EXPECT_EQ(ErrorOf([&] { Arg_GetArray(args, 2, true); }),
              "draw_text :: argument 2 cannot be an immutable array");
    EXPECT_EQ(ErrorOf([&] { Arg_GetArray(args, 0, false); }), "draw_text :: argument 0 is not an array");
    EXPECT_EQ(ErrorOf([&] { Arg_GetArray(args, 3, false); }), "draw_text :: argument 3 is not an array");

    RValue method{};
    Method_Create(&method, ValueOfNine, nullptr);
    const RValue callables[] = {Num(3), method, Obj(NewStruct())};
    // A method value is returned in place, so the result points into the caller's own list.
    EXPECT_EQ(Arg_GetCallable(callables, 1, nullptr, nullptr), &callables[1]);
    EXPECT_EQ(ErrorOf([&] { Arg_GetCallable(callables, 2, nullptr, nullptr); }),
              "draw_text :: argument 2 is neither a method or a function");
    EXPECT_EQ(ErrorOf([&] { Arg_GetCallable(callables, 0, nullptr, nullptr); }),
              "draw_text :: argument 0 is neither a method or a function")
        << "3 names no built-in while the table is empty";
    Value_Destroy(&method);
}

// The built-in method as registered: records its arguments, then makes the method.
struct MethodCallLog {
    int calls = 0;
    // Kind of args[0], the place of the object to bind. The test expects undefined there, which is
    // how an unbound method is asked for.
    uint32_t firstKind = 0;
    // -1 stands for a call without a second argument, so a missing index cannot pass for built-in
    // 0.
    int32_t index = -1;
} g_methodLog;

// Reads args[0] without looking at argc, so it needs at least one argument. It makes the same
// method whatever index it gets; the test learns the index from the log.
void FakeMethodBuiltin(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    ++g_methodLog.calls;
    g_methodLog.firstKind = Value_Kind(&args[0]);
    g_methodLog.index = argc > 1 ? Value_GetInt32(&args[1]) : -1;
    Method_Create(result, ValueOfNine, nullptr);
}

TEST_F(ArgumentCheck, CallableNumbersBecomeUnboundMethodsThroughTheMethodBuiltin) {
    // A number names a built-in by its place in the table, given by the order of Function_Add.
    // Starting empty makes ac_nine number 0 and, further down, method number 1; a leftover entry
    // would shift both.
    Function_Clear();
    Function_Add("ac_nine", ValueOfNine, 0);
    const RValue numbers[] = {Num(0), I32(0), I64(0), Bool(0), Num(1), Num(-1)};
    // Without the built-in method the runtime makes the method itself.
    for (int i = 0; i < 4; ++i) {
        const RValue* got = Arg_GetCallable(numbers, i, nullptr, nullptr);
        ASSERT_NE(got, nullptr) << i;
        EXPECT_NE(got, &numbers[i]) << "a method value, not the number";
        ASSERT_EQ(Value_Kind(got), VALUE_OBJECT) << i;
        ASSERT_EQ(got->obj->objectKind, OBJECT_KIND_METHOD);
        // The two asserts above have to stop the test first, since this cast is unchecked and
        // holds just for a method object.
        EXPECT_EQ(static_cast<CScriptRef*>(got->obj)->nativeHandler, ValueOfNine);
    }
    // From here on Arg_GetCallable no longer makes the method itself but calls this built-in with
    // undefined and the number.
    Function_Add("method", FakeMethodBuiltin, 2);
    g_methodLog = MethodCallLog{};
    const RValue* got = Arg_GetCallable(numbers, 4, nullptr, nullptr);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(Value_Kind(got), VALUE_OBJECT);
    EXPECT_EQ(g_methodLog.calls, 1);
    EXPECT_EQ(g_methodLog.firstKind, static_cast<uint32_t>(VALUE_UNDEFINED));
    EXPECT_EQ(g_methodLog.index, 1);
    EXPECT_STREQ(CurrentBuiltinName, "draw_text") << "the caller's name is put back";
    // -1 names no built-in and gets the same refusal as a value of the wrong kind.
    EXPECT_EQ(ErrorOf([&] { Arg_GetCallable(numbers, 5, nullptr, nullptr); }),
              "draw_text :: argument 5 is neither a method or a function");
    TempArena_Reset();
    Function_Clear();
}

// The name is replaced twice here without being restored, which TearDown makes up for.
TEST_F(ArgumentCheck, MessagesCountPositionsFromOneAndNeverReadTextAsAFormat) {
    const RValue args[] = {Num(1), Num(2), Undef()};
    EXPECT_EQ(ErrorOf([&] { Arg_GetPointer(args, 2); }),
              "draw_text argument 3 incorrect type (undefined) expecting a Pointer");
    // Used as a printf format, this name would make %s and %d read arguments that were not passed
    // and %n write through one. It has to come out letter for letter.
    CurrentBuiltinName = "%s%n%d";
    EXPECT_EQ(ErrorOf([&] { Arg_GetPointer(args, 0); }),
              "%s%n%d argument 1 incorrect type (number) expecting a Pointer");
    CurrentBuiltinName = nullptr;
    EXPECT_EQ(ErrorOf([&] { Arg_GetPointer(args, 0); }),
              "<unknown> argument 1 incorrect type (number) expecting a Pointer");
}

// With trapping on, a refusal sets the raised flag and the reader returns a neutral value: -1, the
// empty text, 0, false or null. Since 0 or false can also be a proper result, only the flag tells
// a caller that something was refused.
TEST_F(ArgumentCheck, TrappedErrorsGiveTheNeutralResults) {
    Pool pool;
    const RValue args[] = {Kind(VALUE_VEC3), Undef(), Num(1), pool.Str("word")};
    Error_SetTrapped(true);
    // Clearing the flag first makes the EXPECT_TRUE below prove that a call in this block raised
    // it.
    Error_SetRaised(false);
    EXPECT_EQ(Arg_GetPtrOrNumber(args, 0), -1);
    EXPECT_STREQ(Arg_GetString(args, 0), "");
    EXPECT_EQ(Arg_GetReal(args, 1), 0.0);
    EXPECT_FALSE(Arg_GetBool(args, 0));
    EXPECT_EQ(Arg_GetStruct(args, 2), nullptr);
    EXPECT_EQ(Arg_GetArray(args, 2, false), nullptr);
    EXPECT_EQ(Value_GetReal(&args[1]), 0.0);
    EXPECT_EQ(Value_GetInt32(&args[3]), 0);
    EXPECT_TRUE(Error_WasRaised());
    Error_SetRaised(false);
    EXPECT_EQ(Arg_GetReal(args, 2), 1.0);
    EXPECT_FALSE(Error_WasRaised()) << "an accepted argument raises nothing";
    // The setting outlives the test, and left on it would change how errors behave in later ones.
    Error_SetTrapped(false);
}

// ---- The frame arena ---------------------------------------------------------------------

TEST(TempArena, AllocationsAreAlignedDistinctAndServedAcrossOverflowBlocks) {
    TempArena_Shutdown();
    std::vector<uint8_t*> blocks;
    // The small sizes are mostly not multiples of 16, so they test the rounding. 20000 exceeds the
    // 16384 bytes of the base block and needs an overflow block, and the 3 after it shows that
    // small requests are still served.
    for (size_t n : {1, 7, 16, 33, 100, 5000, 20000, 3}) {
        auto* p = static_cast<uint8_t*>(TempArena_Alloc(n));
        ASSERT_NE(p, nullptr) << n;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << n;
        std::memset(p, 0xAB, n);  // the sanitizer checks the block really holds n bytes
        blocks.push_back(p);
    }
    for (size_t i = 1; i < blocks.size(); ++i) EXPECT_NE(blocks[i], blocks[i - 1]);
    // Rounding SIZE_MAX up to 16 would wrap to 0, and SIZE_MAX / 2 times 3 would wrap too. Both
    // must give null, not a block far smaller than asked for.
    EXPECT_EQ(TempArena_Alloc(SIZE_MAX), nullptr);
    EXPECT_EQ(TempArena_Alloc(SIZE_MAX / 2), nullptr);
    TempArena_Shutdown();
}

TEST(TempArena, CapacityGrowsByHalfOrTheRequestAndSettlesAtTheFramesNeed) {
    TempArena_Shutdown();
    EXPECT_EQ(TempArena_Capacity(), 16384u);
    ASSERT_NE(TempArena_Alloc(20000), nullptr);
    EXPECT_EQ(TempArena_Capacity(), 30000u) << "max(16384 x 3 / 2, 20000 x 3 / 2)";
    // 29000 is below the reported 30000 and still overflows, because the larger base block comes
    // only with the next reset.
    ASSERT_NE(TempArena_Alloc(29000), nullptr);
    EXPECT_EQ(TempArena_Capacity(), 45000u) << "max(30000 x 3 / 2, 29000 x 3 / 2)";
    auto* cleared = static_cast<uint8_t*>(TempArena_Alloc(40000));
    ASSERT_NE(cleared, nullptr);
    // 45000 x 3 / 2 beats 40000 x 3 / 2 = 60000.
    EXPECT_EQ(TempArena_Capacity(), 67500u);
    // The OR is zero only if the first and the last byte both are.
    EXPECT_EQ(cleared[0] | cleared[39999], 0) << "overflow blocks are cleared";

    // The next frames ask for the same and fit in the base block, now of that capacity.
    for (int frame = 0; frame < 3; ++frame) {
        TempArena_Reset();
        const size_t settled = TempArena_Capacity();
        // Together 67000 bytes, or 67008 once each is rounded up to 16, which stays under 67500,
        // so no overflow block is needed and the capacity stands still.
        for (size_t n : {20000, 29000, 18000}) ASSERT_NE(TempArena_Alloc(n), nullptr);
        EXPECT_EQ(TempArena_Capacity(), settled) << "frame " << frame;
    }
    TempArena_Shutdown();
}

// Cells are full values that the arena owns: a caller may assign counted content and need not
// destroy it, since the reset does so. After the reset the collected pointers must not be used.
// The count goes from 1 to 2001 and back to 1.
TEST(TempArena, ValuesAreReleasedAtTheReset) {
    TempArena_Shutdown();
    RValue text{};
    Value_InitString(&text, "shared");
    std::vector<RValue*> cells;
    for (int i = 0; i < 2000; ++i) {  // more than the base block holds
        RValue* cell = TempArena_AllocValue();
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(Value_Kind(cell), VALUE_UNDEFINED);
        Value_Set(cell, &text);
        cells.push_back(cell);
    }
    EXPECT_EQ(text.str->count, 2001);
    TempArena_Reset();
    EXPECT_EQ(text.str->count, 1) << "every cell dropped its reference";
    Value_Destroy(&text);
    TempArena_Shutdown();
}

}  // namespace

}  // namespace argument_check_test
