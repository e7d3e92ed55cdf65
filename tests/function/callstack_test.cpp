// debug_get_callstack over real stack-trace frames: one text per frame from the innermost
// outward, lines counted from 1, the bare name for a frame without a line, a closing 0,
// and the maximum argument.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../code/internal_call_support.h"
#include "code/array.h"
#include "code/stack_trace.h"
#include "function/function_callstack.h"
#include "function/function_misc.h"
#include "option/header.h"

namespace callstack_test {

namespace {

using inttest::Args;

// The array's elements as texts, the closing number as "0" (anything else as "?").
std::vector<std::string> Texts(const RValue& value) {
    std::vector<std::string> texts;
    if (Value_Kind(&value) != VALUE_ARRAY) return {"<not an array>"};
    for (int32_t i = 0; i < Array_GetLength(value.arr); ++i) {
        const RValue& e = value.arr->elements[i];
        if (Value_Kind(&e) == VALUE_STRING)
            texts.emplace_back(e.str->text);
        else
            texts.emplace_back(Value_Kind(&e) == VALUE_NUMBER && e.real == 0 ? "0" : "?");
    }
    return texts;
}

class CallstackTest : public inttest::InternalFunctionTest {
protected:
    void SetUp() override {
        inttest::InternalFunctionTest::SetUp();
        Header_Reset();
        Misc_RegisterFunctions();
    }
    // debug_get_callstack with the given arguments, as texts.
    static std::vector<std::string> Call(Args& args) {
        LocalValue out;
        inttest::Call("debug_get_callstack", &out.value, nullptr, nullptr, args);
        return Texts(out.value);
    }
};

TEST_F(CallstackTest, FramesFromTheInnermostWithLinesCountedFromOne) {
    StackTraceFrame outer{};
    StackTraceFrame middle{};
    StackTraceFrame inner{};
    StackTrace_Push(&outer, "qvl_Script_outer", 0);
    StackTrace_Push(&middle, "qvl_Script_b", -1);
    StackTrace_Push(&inner, "qvl_Script_a", 4);

    Args none;
    EXPECT_EQ(Call(none),
              (std::vector<std::string>{"qvl_Script_a:5", "qvl_Script_b", "qvl_Script_outer:1", "0"}));
    struct Case {
        double max;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {2, {"qvl_Script_a:5", "qvl_Script_b", "0"}},
        {1, {"qvl_Script_a:5", "0"}},
        {0, {"0"}},
        {-5, {"0"}},  // a negative maximum shows no frame rather than failing
        {1000, {"qvl_Script_a:5", "qvl_Script_b", "qvl_Script_outer:1", "0"}},
    };
    for (const Case& c : cases) {
        Args args;
        args.Real(c.max);
        EXPECT_EQ(Call(args), c.expected) << c.max;
    }
    // The line the running code last stored is the one shown.
    inner.line = 41;
    Args one;
    one.Real(1);
    EXPECT_EQ(Call(one), (std::vector<std::string>{"qvl_Script_a:42", "0"}));

    StackTrace_Pop(&inner);
    StackTrace_Pop(&middle);
    StackTrace_Pop(&outer);
}

TEST_F(CallstackTest, NoRunningCodeGivesOnlyTheClosingZero) {
    ASSERT_EQ(StackTrace_GetHead(), nullptr);
    Args none;
    EXPECT_EQ(Call(none), std::vector<std::string>{"0"});
}

TEST_F(CallstackTest, TheDefaultShowsAtMostOneHundredFrames) {
    std::vector<StackTraceFrame> frames(CALLSTACK_DEFAULT_FRAMES + 20);
    for (StackTraceFrame& frame : frames) StackTrace_Push(&frame, "qvl_Script_deep", 9);
    Args none;
    const std::vector<std::string> texts = Call(none);
    ASSERT_EQ(texts.size(), static_cast<size_t>(CALLSTACK_DEFAULT_FRAMES + 1));
    EXPECT_EQ(texts.front(), "qvl_Script_deep:10");
    EXPECT_EQ(texts.back(), "0");
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) StackTrace_Pop(&*it);
    EXPECT_EQ(StackTrace_GetHead(), nullptr);
}

}  // namespace

}  // namespace callstack_test
