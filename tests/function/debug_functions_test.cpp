// The collector built-ins, show_debug_message(_ext) and the overlay switch, called through
// the built-in table; console output is captured.
#include <gtest/gtest.h>

#include <string>

#include "../code/internal_call_support.h"
#include "../header_test_support.h"
#include "code/array.h"
#include "code/console.h"
#include "code/gc.h"
#include "code/global_struct.h"
#include "code/member_names.h"
#include "code/struct.h"
#include "datafile/chunk_header.h"
#include "datafile/image_builder.h"
#include "function/function_debug.h"
#include "function/function_misc.h"
#include "option/header.h"

namespace debug_functions_test {

namespace {

using inttest::Args;
using inttest::ErrorOf;

// Reads a header that selects the newer runtime (the collector built-ins exist only then).
void UseNewerRuntimeHeader() {
    // Fields not set here keep the chunk's default values. ASSERT_TRUE returns from the function
    // it stands in, which therefore has to return void.
    datafile::Gen8Chunk header;
    header.runtimeGeneration = 2;
    TestHeader_Use(header);
    ASSERT_TRUE(Header_IsNewerRuntime());
}

class DebugFunctionsTest : public inttest::InternalFunctionTest {
protected:
    void SetUp() override {
        inttest::InternalFunctionTest::SetUp();
        // The header comes before the registration, because the collector built-ins exist only
        // under the newer runtime.
        UseNewerRuntimeHeader();
        Misc_RegisterFunctions();
        Console_BeginCapture();
    }
    void TearDown() override {
        Console_EndCapture();
        Header_Reset();
        // The collector switch, its time budget and the overlay flags outlive a single test, so
        // whatever a test set is put back here.
        GC_SetAutomatic(true);
        GC_SetTargetFrameTime(GC_DEFAULT_TARGET_FRAME_TIME);
        DebugDisplay_SetFlags(0);
        inttest::InternalFunctionTest::TearDown();
    }
    static void Run(const char* name, Args& args, RValue* out) {
        inttest::Call(name, out, nullptr, nullptr, args);
    }
    // What show_debug_message(_ext) printed for args.
    static std::string Printed(const char* name, Args& args) {
        // Ending and restarting the capture drops what was printed earlier, so the result holds
        // this call's output alone. The capture is off on return, so a second call and TearDown
        // both end a capture that has already ended.
        Console_EndCapture();
        Console_BeginCapture();
        LocalValue out;
        Run(name, args, &out.value);
        return Console_EndCapture();
    }
    // A member of a struct by name (null when absent).
    static const RValue* Member(QBObjectBase* object, const char* name) {
        const int32_t id = Variable_FindSlotId(name);
        // A negative id means that no variable has this name, so the struct is not searched with
        // it.
        return id >= 0 ? object->FindOwnVar(id) : nullptr;
    }
};

TEST_F(DebugFunctionsTest, ShowDebugMessageFormatsOnlyWhenTheFirstOfSeveralIsAString) {
    Args format, single, number, lone, percent;
    // Each call to Text or Real appends one argument, so each case needs its own Args. Only a
    // string followed by further values is treated as a format; a number in front prints alone and
    // the rest is ignored. A fraction shows two decimals (0.50), a whole number none (5).
    format.Text("{0}+{1}").Real(1).Real(2);
    EXPECT_EQ(Printed("show_debug_message", format), "1+2\n");
    single.Real(0.5);
    EXPECT_EQ(Printed("show_debug_message", single), "0.50\n");
    number.Real(5).Text("ignored {0}");
    EXPECT_EQ(Printed("show_debug_message", number), "5\n");
    lone.Text("{0} stays");
    EXPECT_EQ(Printed("show_debug_message", lone), "{0} stays\n");
    // A script's text is printed as it is, never read as a format.
    percent.Text("%s %d %n %%");
    EXPECT_EQ(Printed("show_debug_message", percent), "%s %d %n %%\n");
}

TEST_F(DebugFunctionsTest, LongTextsArePrintedWholeWithOneLineBreak) {
    for (size_t length : {1024u, 1025u, 2046u, 2047u, 2500u}) {
        std::string text;
        // The letters run through the alphabet in a cycle, so a lost or repeated piece changes the
        // text or its length, which a text of one repeated letter would show only by length.
        for (size_t i = 0; i < length; ++i) text.push_back(static_cast<char>('a' + i % 26));
        Args args;
        args.Text(text.c_str());
        EXPECT_EQ(Printed("show_debug_message", args), text + "\n") << length;
    }
}

TEST_F(DebugFunctionsTest, ShowDebugMessageExtTakesItsValuesFromAnArray) {
    Args args;
    args.Text("{0}-{1}-{2}");
    {
        LocalValue array;
        // The array value is put together by hand: record, kind and flags first, then two
        // elements. The format asks for index 2 as well, which the array lacks, so {2} stays in
        // the output. array leaves scope before the call, so what args holds has to outlast it.
        RefDynamicArrayOfRValue* record = Array_Create();
        array.value.arr = record;
        array.value.kind = VALUE_ARRAY;
        array.value.flags = 0;
        Array_Grow(record, 2);
        Value_SetString(&record->elements[0], "a");
        Value_SetReal(&record->elements[1], 2);
        args.Value(array.value);
    }
    EXPECT_EQ(Printed("show_debug_message_ext", args), "a-2-{2}\n");

    LocalValue out;
    Args numberFirst, notArray;
    numberFirst.Real(1).Real(2);
    // Both arguments are wrong here, and the error names argument 0, so the format is checked
    // before the array. Unlike show_debug_message, this function does not accept a number in
    // front.
    EXPECT_EQ(ErrorOf([&] { Run("show_debug_message_ext", numberFirst, &out.value); }),
              "string_build_ext :: argument 0 is not a string");
    notArray.Text("{0}").Real(2);
    EXPECT_EQ(ErrorOf([&] { Run("show_debug_message_ext", notArray, &out.value); }),
              "string_build_ext :: argument 1 is not an array");
}

TEST_F(DebugFunctionsTest, OverlaySwitchTouchesOnlyItsBit) {
    LocalValue out;
    // The overlay bit has the value 2. Switching it off turns 0xFF into 0xFD, and switching it on
    // turns 0x10 into 0x12, with the other bits left as they were. The number 1 works as true.
    DebugDisplay_SetFlags(0xFF);
    Args off, on;
    off.Bool(false);
    Run("show_debug_overlay", off, &out.value);
    EXPECT_EQ(DebugDisplay_GetFlags(), 0xFDu);
    on.Real(1);
    Run("show_debug_overlay", on, &out.value);
    EXPECT_EQ(DebugDisplay_GetFlags(), 0xFFu);
    DebugDisplay_SetFlags(0x10);
    Run("show_debug_overlay", on, &out.value);
    EXPECT_EQ(DebugDisplay_GetFlags(), 0x12u);
}

TEST_F(DebugFunctionsTest, CollectorSwitchesAndBudget) {
    LocalValue out;
    Args none, off, on, negative, budget;
    Run("gc_get_target_frame_time", none, &out.value);
    EXPECT_EQ(out.value.kind, VALUE_INT64);
    EXPECT_EQ(out.value.i64, GC_DEFAULT_TARGET_FRAME_TIME);
    // A negative budget is stored as 0, and a numeric string is converted, so "250" becomes 250.
    // The getter answers with a 64-bit integer, while gc_is_enabled answers with a plain number, 0
    // or 1.
    negative.Real(-5);
    Run("gc_target_frame_time", negative, &out.value);
    Run("gc_get_target_frame_time", none, &out.value);
    EXPECT_EQ(out.value.i64, 0);
    budget.Text("250");
    Run("gc_target_frame_time", budget, &out.value);
    EXPECT_EQ(GC_GetTargetFrameTime(), 250);

    off.Bool(false);
    Run("gc_enable", off, &out.value);
    EXPECT_FALSE(GC_IsAutomatic());
    Run("gc_is_enabled", none, &out.value);
    EXPECT_EQ(out.value.kind, VALUE_NUMBER);
    EXPECT_EQ(out.value.real, 0.0);
    on.Real(1);
    Run("gc_enable", on, &out.value);
    Run("gc_is_enabled", none, &out.value);
    EXPECT_EQ(out.value.real, 1.0);
}

TEST_F(DebugFunctionsTest, StatisticsAfterARequestedCollection) {
    GC_SetCollectorOn(true);
    GC_Reset();
    // The collector starts from a reset, so a global struct is made if there is none. That gives
    // the generation counts at least one object to report.
    if (GlobalStruct_Get() == nullptr) GlobalStruct_Create(0, 0);
    LocalValue stats;
    Args none;
    Run("gc_get_stats", none, &stats.value);
    ASSERT_EQ(stats.value.kind, VALUE_OBJECT);
    QBObjectBase* object = stats.value.obj;
    const char* members[] = {"objects_touched", "objects_collected",    "traversal_time", "collection_time",
                             "gc_frame",        "generation_collected", "num_generations"};
    for (const char* name : members) {
        const RValue* member = Member(object, name);
        ASSERT_NE(member, nullptr) << name;
        EXPECT_EQ(member->kind, VALUE_NUMBER) << name;
    }
    EXPECT_EQ(Member(object, "num_generations")->real, 5.0);
    const RValue* counts = Member(object, "num_objects_in_generation");
    ASSERT_NE(counts, nullptr);
    // The kind is asserted before arr is read, since the pointer has a meaning only for an array.
    // The length of 5 must agree with num_generations.
    ASSERT_EQ(Value_Kind(counts), VALUE_ARRAY);
    ASSERT_EQ(counts->arr->length, 5);
    double total = 0;
    for (int32_t g = 0; g < 5; ++g) {
        EXPECT_EQ(counts->arr->elements[g].kind, VALUE_NUMBER);
        total += counts->arr->elements[g].real;
    }
    EXPECT_GT(total, 0.0) << "the global struct at least is in the table";

    // gc_collect asks for generation 3; the next collection step takes it.
    LocalValue out;
    Run("gc_collect", none, &out.value);
    GC_SetTargetFrameTime(10'000'000);
    // gc_collect only leaves a request, so a step has to be run by hand. The wait comes before the
    // second gc_get_stats so that the figures describe the finished collection; the target time
    // raised above is put back by TearDown.
    GC_Collect(-1);
    GC_WaitForThread();
    LocalValue after;
    Run("gc_get_stats", none, &after.value);
    ASSERT_EQ(after.value.kind, VALUE_OBJECT);
    EXPECT_EQ(Member(after.value.obj, "generation_collected")->real, 3.0);
    EXPECT_GT(Member(after.value.obj, "objects_touched")->real, 0.0);
}

}  // namespace

}  // namespace debug_functions_test
