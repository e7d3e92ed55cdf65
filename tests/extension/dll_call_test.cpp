// Calling defined external functions through the function-pointer seam: every call shape
// receives its doubles and texts in their places, arguments are converted by declared
// type, and definitions are refused where the format cannot carry them.
#include "extension/dll_call.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "code/console.h"
#include "code/value.h"
#include "extension/dll_function.h"
#include "run/command_line.h"

namespace dll_call_test {

namespace {

// What the exports received.
std::vector<std::string> g_received;

// A null text gets its own marker, because building a std::string from a null pointer is
// undefined; the marker also lets the expectations tell a null argument from an empty one.
std::string Text(const char* text) {
    return text != nullptr ? text : "(null)";
}

double NoArguments() {
    g_received.push_back("none");
    return 42;
}
double OneNumber(double a) {
    g_received.push_back(std::to_string(a));
    return a * 2;
}
const char* TextToText(const char* a) {
    g_received.push_back(Text(a));
    return "answer";
}
double TextThenNumber(const char* a, double b) {
    g_received.push_back(Text(a) + "|" + std::to_string(b));
    return b + 1;
}
// Mixes numbers and texts so that an argument passed in the wrong place shows up in the logged
// string, and returns null to exercise a text result that has no text.
const char* Alternating(double a, const char* b, double c, const char* d) {
    g_received.push_back(std::to_string(a) + "|" + Text(b) + "|" + std::to_string(c) + "|" + Text(d));
    return nullptr;
}
// Each argument has its own decimal place: 1, 2, 3, 4, 5 give 1 + 20 + 300 + 4000 + 50000 = 54321,
// so two swapped arguments would swap two digits.
double FiveNumbers(double a, double b, double c, double d, double e) {
    return a + 10 * b + 100 * c + 1000 * d + 10000 * e;
}
// The weight on a15 singles out the last argument: for 1 to 16 the first fifteen add up to 120 and
// the sixteenth contributes 16000, giving 16120.
double SixteenNumbers(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7,
                      double a8, double a9, double a10, double a11, double a12, double a13, double a14,
                      double a15) {
    return a0 + a1 + a2 + a3 + a4 + a5 + a6 + a7 + a8 + a9 + a10 + a11 + a12 + a13 + a14 + a15 * 1000;
}
// Unlike the plain exports, this one gets the argument count and the RValue list directly and
// writes its own result: the first argument plus 0.5, or -1 when there are no arguments.
void Handler(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    g_received.push_back("handler " + std::to_string(argc));
    Value_SetReal(result, argc > 0 ? Value_AsReal(&args[0]) + 0.5 : -1);
}
std::vector<void*> g_callbacks;
void MyRegisterCallbacks(void* a, void* b, void* c, void* d) {
    g_callbacks = {a, b, c, d};
}

// The template deduces each export's signature, so functions of different shapes can all be handed
// to Define as the untyped entry pointer it takes.
template <typename F>
void* Entry(F* function) {
    return reinterpret_cast<void*>(function);
}

// Definitions, options and the log are global, so each test has to start without what an earlier
// one left. The definition count checked further down relies on DLL_Reset having run after every
// test before it.
class DllCallTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_received.clear();
        g_CommandLineOptions = CommandLineOptions{};
    }
    void TearDown() override {
        DLL_Reset();
        g_CommandLineOptions = CommandLineOptions{};
    }
    // In the type list 0 declares a number and 1 a text; textResult says that the entry returns
    // text instead of a double. The parameter count comes from the list's own length, so the two
    // cannot disagree. Returns the index to pass to DLL_Call, or -1 when the definition is
    // refused.
    static int32_t Define(const char* name, void* entry, std::vector<int32_t> types, bool textResult,
                          int32_t decoration = DLL_EXPORT_PLAIN) {
        return DLL_DefineEntryPoint(name, entry, decoration, static_cast<int32_t>(types.size()), types.data(),
                                    textResult);
    }
};

// One argument list of each kind the conversion knows.
struct Args {
    // Sixteen slots match the largest parameter count a definition may have.
    RValue v[16];
    Args() {
        // Every slot has to hold a valid value before a setter or the destructor touches it; tests
        // then fill only the slots they need.
        for (RValue& r : v) Value_InitReal(&r, 0);
    }
    ~Args() {
        for (RValue& r : v) Value_Destroy(&r);
    }
};

TEST_F(DllCallTest, EachShapeGetsItsNumbersAndTexts) {
    const int32_t none = Define("none", Entry(NoArguments), {}, false);
    const int32_t one = Define("one", Entry(OneNumber), {0}, false);
    const int32_t text = Define("text", Entry(TextToText), {1}, true);
    const int32_t mixed = Define("mixed", Entry(TextThenNumber), {1, 0}, false);
    const int32_t alternating = Define("alt", Entry(Alternating), {0, 1, 0, 1}, true);
    Args args;
    LocalValue result;

    DLL_Call(nullptr, nullptr, none, 0, args.v, &result.value);
    EXPECT_EQ(Value_AsReal(&result.value), 42);

    Value_SetReal(&args.v[0], 3.5);
    DLL_Call(nullptr, nullptr, one, 1, args.v, &result.value);
    EXPECT_EQ(Value_AsReal(&result.value), 7);

    Value_SetString(&args.v[0], "question");
    DLL_Call(nullptr, nullptr, text, 1, args.v, &result.value);
    ASSERT_EQ(Value_Kind(&result.value), VALUE_STRING);
    EXPECT_STREQ(result.value.str->text, "answer");

    // Slot 0 still holds "question" from the previous call, so only the number is set here; the
    // export logs both and returns 9 + 1.
    Value_SetReal(&args.v[1], 9);
    DLL_Call(nullptr, nullptr, mixed, 2, args.v, &result.value);
    EXPECT_EQ(Value_AsReal(&result.value), 10);

    Value_SetReal(&args.v[0], 1);
    Value_SetString(&args.v[1], "b");
    Value_SetReal(&args.v[2], 3);
    Value_SetString(&args.v[3], "d");
    DLL_Call(nullptr, nullptr, alternating, 4, args.v, &result.value);
    // A null text result is a text value without text.
    EXPECT_EQ(Value_Kind(&result.value), VALUE_STRING);
    // Either form is accepted: no string object at all, or one whose text pointer is null.
    EXPECT_TRUE(result.value.str == nullptr || result.value.str->text == nullptr);

    EXPECT_EQ(g_received, (std::vector<std::string>{"none", "3.500000", "question", "question|9.000000",
                                                    "1.000000|b|3.000000|d"}));
}

TEST_F(DllCallTest, FiveToSixteenNumbersKeepTheirOrder) {
    const int32_t five = Define("five", Entry(FiveNumbers), {0, 0, 0, 0, 0}, false);
    const int32_t sixteen = Define("sixteen", Entry(SixteenNumbers), std::vector<int32_t>(16, 0), false);
    ASSERT_GE(five, 0);
    ASSERT_GE(sixteen, 0);
    Args args;
    for (int i = 0; i < 16; ++i) Value_SetReal(&args.v[i], i + 1);
    LocalValue result;
    DLL_Call(nullptr, nullptr, five, 5, args.v, &result.value);
    EXPECT_EQ(Value_AsReal(&result.value), 54321);
    DLL_Call(nullptr, nullptr, sixteen, 16, args.v, &result.value);
    EXPECT_EQ(Value_AsReal(&result.value), 120 + 16 * 1000);
}

TEST_F(DllCallTest, ArgumentsAreConvertedByKindAndDeclaredType) {
    const int32_t one = Define("one", Entry(OneNumber), {0}, false);
    const int32_t text = Define("text", Entry(TextToText), {1}, true);
    struct Case {
        const char* what;
        void (*make)(RValue*);
        const char* asNumber;
        const char* asText;
    };
    // Static, so the lambda below can use it without a capture; a capturing lambda would not
    // convert to the plain function pointer in Case.
    static char pointee[] = "through a pointer";
    // Each row gives what a number parameter and a text parameter should receive for the same
    // value. The int64 row uses 2^40, which would be lost in 32 bits. The string "12" is not
    // parsed and arrives as 0 where a number is declared, while kinds that carry no text arrive as
    // a null pointer.
    const Case cases[] = {
        {"int32",
         [](RValue* v) {
             v->i64 = 0;
             v->i32 = -7;
             v->kind = VALUE_INT32;
         },
         "-7.000000", "(null)"},
        {"int64", [](RValue* v) { Value_SetInt64(v, 1LL << 40); }, "1099511627776.000000", "(null)"},
        {"bool", [](RValue* v) { Value_SetBool(v, 1); }, "1.000000", "(null)"},
        {"ref",
         [](RValue* v) {
             v->i64 = 0;
             v->i32 = 12;
             v->kind = VALUE_REF;
         },
         "12.000000", "(null)"},
        {"string", [](RValue* v) { Value_SetString(v, "12"); }, "0.000000", "12"},
        {"pointer",
         [](RValue* v) {
             v->ptr = pointee;
             v->kind = VALUE_PTR;
         },
         "0.000000", "through a pointer"},
        {"undefined",
         [](RValue* v) {
             v->i64 = 0;
             v->kind = VALUE_UNDEFINED;
         },
         "0.000000", "(null)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_received.clear();
        Args args;
        // The make functions may write the raw fields directly, so the slot's old value is
        // destroyed and its flags cleared first.
        Value_Destroy(&args.v[0]);
        args.v[0].flags = 0;
        c.make(&args.v[0]);
        LocalValue result;
        DLL_Call(nullptr, nullptr, one, 1, args.v, &result.value);
        DLL_Call(nullptr, nullptr, text, 1, args.v, &result.value);
        // Each call logs one entry, so the number conversion comes first and the text conversion
        // second.
        EXPECT_EQ(g_received, (std::vector<std::string>{c.asNumber, c.asText}));
    }
}

TEST_F(DllCallTest, CallsThatCannotBeMadeLeaveTheRealZero) {
    const int32_t one = Define("one", Entry(OneNumber), {0}, false);
    Args args;
    Value_SetReal(&args.v[0], 5);
    LocalValue result;
    // Starts with a string so that the check proves the failed call replaced both the kind and the
    // value.
    Value_SetString(&result.value, "stale");
    DLL_Call(nullptr, nullptr, one, 2, args.v, &result.value);  // count differs
    EXPECT_EQ(Value_Kind(&result.value), VALUE_NUMBER);
    EXPECT_EQ(result.value.real, 0);
    // Below the range, just past the only definition so far, and far outside it.
    for (int32_t index : {-1, one + 1, 1000}) {
        // A nonzero value is put back each time; otherwise the 0 left by the previous call would
        // satisfy the check.
        Value_SetReal(&result.value, 9);
        DLL_Call(nullptr, nullptr, index, 1, args.v, &result.value);
        EXPECT_EQ(result.value.real, 0) << index;
    }
    DLL_Call(nullptr, nullptr, one, 1, nullptr, &result.value);  // no argument list
    // OneNumber logs every call, so an empty log shows that none of the five attempts reached it.
    EXPECT_TRUE(g_received.empty());

    // "-ext": plain exports are not called; handlers still are.
    const int32_t handler = Define("handler", Entry(Handler), {}, false, DLL_EXPORT_BUILTIN);
    g_CommandLineOptions.extensionCallsOff = true;
    DLL_Call(nullptr, nullptr, one, 1, args.v, &result.value);
    EXPECT_EQ(result.value.real, 0);
    // The handler was defined with no parameters yet is called with three arguments: the count
    // check that stopped OneNumber above does not apply to it. Slot 0 still holds 5, hence 5.5.
    DLL_Call(nullptr, nullptr, handler, 3, args.v, &result.value);
    EXPECT_EQ(result.value.real, 5.5);
    EXPECT_EQ(g_received, (std::vector<std::string>{"handler 3"}));
}

TEST_F(DllCallTest, DefinitionsTheFormatCannotCarryAreRefused) {
    Console_BeginCapture();
    // The entry's real signature does not matter in the refused cases, since a refused definition
    // is never called.
    EXPECT_EQ(Define("wide", Entry(SixteenNumbers), std::vector<int32_t>(17, 0), false), -1);
    EXPECT_EQ(Define("texty", Entry(FiveNumbers), {0, 0, 1, 0, 0}, false), -1);
    EXPECT_GE(Define("fine", Entry(FiveNumbers), {0, 0, 0, 0, 0}, false), 0);
    // Texts among the parameters are accepted up to four; beyond that, every parameter has to be a
    // number, as in "fine" above.
    EXPECT_GE(Define("four", Entry(Alternating), {0, 1, 0, 1}, true), 0);
    const std::string log = Console_EndCapture();
    EXPECT_NE(log.find("ERROR :: DLL_Define :: function wide has too many parameters (limit 16) - has 17\n"),
              std::string::npos)
        << log;
    EXPECT_NE(
        log.find("ERROR :: DLL_Define :: function texty has more than 4 parameters and they are not all "
                 "numbers\n"),
        std::string::npos)
        << log;
    // Refused definitions take up no entry, so only "fine" and "four" are counted.
    EXPECT_EQ(DLL_GetFunctionCount(), 2);
}

TEST_F(DllCallTest, RegisterCallbacksExportsReceiveTheFourCallbacksAtOnce) {
    g_callbacks.clear();
    // There is no DLL_Call in this test: the definition itself has to invoke the export, which
    // fills g_callbacks. SetUp does not clear that vector, so the test does so first.
    ASSERT_GE(Define("MyRegisterCallbacks", Entry(MyRegisterCallbacks), {0, 0, 0, 0}, false), 0);
    ASSERT_EQ(g_callbacks.size(), 4u);
    for (void* callback : g_callbacks) EXPECT_NE(callback, nullptr);
}

}  // namespace

}  // namespace dll_call_test
