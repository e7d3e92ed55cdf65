// The fast forms of the built-ins compiled code calls every frame (clamp, merge_colour,
// gpu_set_blendmode), against their handlers: BuiltinFast, which runs a fast form, gives for
// every number the result (kind, flags and bits) and the render state that Builtin gives
// through the handler, and arguments that are no plain number reach the handler with its
// results and errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "../header_test_support.h"
#include "../script_error_support.h"
#include "code/compiled_support.h"
#include "code/script_exception.h"
#include "function/function_gpu.h"
#include "function/function_graphics.h"
#include "function/function_math.h"
#include "function/function_registry.h"
#include "graphics/draw_state.h"
#include "graphics_api/render_state.h"

namespace fast_forms_test {

namespace {

using errortest::ErrorOf;

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");

// Numbers at the edges of the readers' conversions: zero signs, fractions, the float range,
// the 32- and 64-bit integer ranges, infinities and NaN.
const std::vector<double> kNumbers = {0.0,        -0.0,         1.0,           -1.0,   0.5,    255.75,
                                      16777215.0, 4294967296.5, -2147483649.0, 3.4e38, 3.5e38, -1e300,
                                      1e300,      9.3e18,       kInf,          -kInf,  kNaN};

// The whole value, bit for bit.
bool SameValue(const RValue& a, const RValue& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string Text(const RValue& v) {
    char text[96];
    std::snprintf(text, sizeof text, "kind %u flags %u real %.17g", Value_Kind(&v), v.flags, v.real);
    return text;
}

class FastFormsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Function_Clear();
        TestHeader_UseRuntime(true);
        MathFunctions_Register();
        Graphics_Register();
        GPU_Register();
        RenderStateCache::Reset(RenderState_Cache());
        Exception_Reset();
        Error_ResetStateForTest();
    }
    void TearDown() override {
        RenderStateCache::Reset(RenderState_Cache());
        Exception_Reset();
        Error_ResetStateForTest();
        Function_Clear();
    }
    static SlotRef Ref(const char* name) {
        int32_t id = -1;
        EXPECT_TRUE(Function_Find(name, &id)) << name;
        const BuiltinFunction* entry = Function_GetEntry(id);
        EXPECT_TRUE(entry != nullptr && entry->fast != nullptr) << name << " has a fast form";
        return SlotRef{name, id};
    }
};

TEST_F(FastFormsTest, ClampAndMergeColourGiveTheHandlersResultForEveryNumber) {
    CompiledFrame f("qvl_Script_fast_forms", nullptr, nullptr);
    for (const char* name : {"clamp", "merge_colour", "merge_color"}) {
        const SlotRef fn = Ref(name);
        for (double a : kNumbers)
            for (double b : kNumbers)
                for (double c : kNumbers) {
                    Local x(a), y(b), z(c), slow, fast;
                    Builtin(f, fn, &slow.v, x, y, z);
                    BuiltinFast(f, fn, &fast.v, x, y, z);
                    ASSERT_TRUE(SameValue(slow.v, fast.v))
                        << name << "(" << a << ", " << b << ", " << c << "): handler " << Text(slow.v)
                        << ", fast form " << Text(fast.v);
                }
    }
    // The result passed as an argument (x = clamp(x, ...)) is read before it is replaced.
    Local x(7.0), low(0.0), high(5.0);
    BuiltinFast(f, Ref("clamp"), &x.v, x, low, high);
    EXPECT_EQ(x.v.real, 5.0);
}

TEST_F(FastFormsTest, BlendModesSetTheHandlersStatesForEveryNumber) {
    CompiledFrame f("qvl_Script_fast_forms", nullptr, nullptr);
    const SlotRef fn = Ref("gpu_set_blendmode");
    const int32_t states[] = {RS_srcblend, RS_destblend, RS_srcblendalpha, RS_destblendalpha,
                              RS_sepalphaenable};
    std::vector<double> modes = kNumbers;
    for (double m : {2.0, 3.0, 3.9, 7.0, -4294967295.0}) modes.push_back(m);
    for (double mode : modes) {
        std::vector<int32_t> slowStates, fastStates;
        Local mode_(mode), slow, fast;
        // From a separate-alpha state, so that every state the call writes shows.
        RenderStateCache::SetBlendStates(RenderState_Cache(), 9, 9, 9, 9, 1);
        Builtin(f, fn, &slow.v, mode_);
        for (int32_t s : states)
            slowStates.push_back(RenderStateCache::GetRenderState(RenderState_Cache(), s));
        RenderStateCache::SetBlendStates(RenderState_Cache(), 9, 9, 9, 9, 1);
        BuiltinFast(f, fn, &fast.v, mode_);
        for (int32_t s : states)
            fastStates.push_back(RenderStateCache::GetRenderState(RenderState_Cache(), s));
        EXPECT_EQ(fastStates, slowStates) << "mode " << mode;
        EXPECT_TRUE(SameValue(slow.v, fast.v)) << "mode " << mode << ": " << Text(fast.v);
        EXPECT_EQ(fast.v.real, -1.0);
    }
    // A literal mode and a dropped result, as the trail copies call it.
    BuiltinFast(f, fn, nullptr, 1.0);
    EXPECT_EQ(RenderStateCache::GetRenderState(RenderState_Cache(), RS_destblend), 2);
    BuiltinFast(f, fn, nullptr, 0);
    EXPECT_EQ(RenderStateCache::GetRenderState(RenderState_Cache(), RS_destblend), 6);
}

// Arguments that are no plain number (strings, undefined, bools, 64-bit integers) and
// results that hold a string take the handler: the same results, the same errors.
TEST_F(FastFormsTest, OtherArgumentsTakeTheHandlerWithItsResultsAndErrors) {
    CompiledFrame f("qvl_Script_fast_forms", nullptr, nullptr);
    Local text("text"), undefined, yes, big, half(0.5), one(1.0);
    Value_InitUndefined(&undefined.v);
    Value_InitBool(&yes.v, true);
    Value_InitInt64(&big.v, int64_t{1} << 40);
    const Local* odd[] = {std::addressof(text), std::addressof(undefined), std::addressof(yes),
                          std::addressof(big)};
    for (const char* name : {"clamp", "merge_colour"}) {
        const SlotRef fn = Ref(name);
        for (const Local* arg : odd)
            for (int at = 0; at < 3; ++at) {
                const Local* a[3] = {std::addressof(half), std::addressof(one), std::addressof(half)};
                a[at] = arg;
                Local slow, fast;
                const std::string slowError = ErrorOf([&] { Builtin(f, fn, &slow.v, *a[0], *a[1], *a[2]); });
                Exception_Reset();
                Error_ResetStateForTest();
                const std::string fastError =
                    ErrorOf([&] { BuiltinFast(f, fn, &fast.v, *a[0], *a[1], *a[2]); });
                Exception_Reset();
                Error_ResetStateForTest();
                EXPECT_EQ(fastError, slowError)
                    << name << " argument " << at << " of kind " << Value_Kind(&arg->v);
                EXPECT_TRUE(SameValue(slow.v, fast.v)) << name << " argument " << at << ": " << Text(fast.v);
            }
    }
    // A result holding a string is released by the handler's path, then set.
    Local result("held");
    BuiltinFast(f, Ref("clamp"), &result.v, 2.0, 0.0, 1.0);
    EXPECT_EQ(Value_Kind(&result.v), static_cast<uint32_t>(VALUE_NUMBER));
    EXPECT_EQ(result.v.real, 1.0);
}

}  // namespace

}  // namespace fast_forms_test
