// Whether a value can be called: method values, built-in indices and script references.
#include <gtest/gtest.h>

#include <cmath>

#include "code/script_ref.h"
#include "code/struct.h"
#include "code/value.h"
#include "code/value_callable.h"
#include "function/function_registry.h"
#include "script/script.h"

namespace value_callable_test {

namespace {

// An empty native with the signature that Function_Add and Method_Create take. The tests only need
// it to be registered, not to do anything.
void Nothing(RValue*, QBObjectBase*, QBObjectBase*, int, RValue*) {}

RValue Real(double d) {
    RValue v{};
    Value_InitReal(&v, d);
    return v;
}

class ValueCallable : public ::testing::Test {
protected:
    // Both registries are global. Clearing them on each side of a test keeps a leftover built-in
    // or script from making index 0 callable.
    void SetUp() override {
        Function_Clear();
        Script_Clear();
    }
    void TearDown() override {
        Function_Clear();
        Script_Clear();
    }
};

TEST_F(ValueCallable, AScriptReferenceIsCallableOnlyWhenItsScriptExists) {
    // Script references start at 100000, so this value names script 0.
    const RValue ref = Real(100000);
    EXPECT_FALSE(Value_IsCallable(&ref)) << "no script 0";
    // Three empty slots, 0 to 2. A slot in range is not enough until Script_Add fills it, and
    // 100003 names slot 3, the first one outside.
    Script_Reset(3);
    EXPECT_FALSE(Value_IsCallable(&ref)) << "index 0 holds no script";
    Script_Add(0, "qvl_Script_first", 0);
    EXPECT_TRUE(Value_IsCallable(&ref));
    const RValue past = Real(100003);
    EXPECT_FALSE(Value_IsCallable(&past)) << "outside the table";
    RValue asInt64{};
    Value_InitInt64(&asInt64, 100000);
    EXPECT_TRUE(Value_IsCallable(&asInt64));
}

TEST_F(ValueCallable, ABuiltinIndexIsCallableBelowTheBuiltinCount) {
    // 99999 is the last value below the script references, so it is still judged against the
    // number of built-ins.
    const RValue zero = Real(0), one = Real(1), gap = Real(99999), minusOne = Real(-1);
    EXPECT_FALSE(Value_IsCallable(&zero)) << "no built-ins yet";
    ASSERT_TRUE(Function_Add("first_builtin", Nothing, 0));
    EXPECT_TRUE(Value_IsCallable(&zero));
    EXPECT_FALSE(Value_IsCallable(&one));
    EXPECT_FALSE(Value_IsCallable(&gap));
    EXPECT_FALSE(Value_IsCallable(&minusOne));
    RValue i32{}, truth{}, lie{};
    i32.i32 = 0;
    i32.kind = VALUE_INT32;
    Value_InitBool(&truth, true);
    Value_InitBool(&lie, false);
    EXPECT_TRUE(Value_IsCallable(&i32));
    EXPECT_TRUE(Value_IsCallable(&lie)) << "false is index 0";
    EXPECT_FALSE(Value_IsCallable(&truth)) << "true is index 1, not registered";
    // NaN compares false with every bound, and converting it to an integer is undefined in C++, so
    // it needs refusing before it is used as an index.
    const RValue nan = Real(std::nan(""));
    EXPECT_FALSE(Value_IsCallable(&nan));
}

TEST_F(ValueCallable, OnlyMethodObjectsAmongOtherKindsAreCallable) {
    // With index 0 registered, a check that read a payload without looking at its kind would
    // accept the text "0" or the zeroed undefined value below.
    ASSERT_TRUE(Function_Add("first_builtin", Nothing, 0));
    RValue method{};
    method.kind = VALUE_UNDEFINED;
    Method_Create(&method, Nothing, nullptr);
    EXPECT_TRUE(Value_IsCallable(&method));
    // The copy differs from the callable method only in its kind word, so the refusal comes from
    // the mark alone.
    RValue marked = method;
    marked.kind |= 0x01000000;  // a kind word with a mark is not exactly object
    EXPECT_FALSE(Value_IsCallable(&marked));

    RValue text{}, structValue{}, undefined{};
    Value_InitString(&text, "0");
    Struct_Create(&structValue);
    undefined.i64 = 0;
    undefined.flags = 0;
    undefined.kind = VALUE_UNDEFINED;
    EXPECT_FALSE(Value_IsCallable(&text)) << "a string naming index 0 is still a string";
    EXPECT_FALSE(Value_IsCallable(&structValue));
    EXPECT_FALSE(Value_IsCallable(&undefined));
    EXPECT_FALSE(Value_IsCallable(nullptr));
    Value_Free(&text);
}

}  // namespace

}  // namespace value_callable_test
