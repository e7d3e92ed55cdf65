// Calls of method values from bytecode: a bound method's self and leading arguments, and a
// script method's "length" padding its argument list.
#include <gtest/gtest.h>

#include "code/array.h"
#include "code/script_arguments.h"
#include "code/script_ref.h"
#include "code/struct.h"
#include "vm_test_support.h"

namespace vm_callv_test {

namespace {

using vmtest::MakeCode;
using vmtest::Outcome;
using vmtest::RunCode;

// Used for both members the tests add to a method object, "[[BoundArgs]]" and "length".
constexpr uint32_t kFlags = VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;

struct Seen {
    QBObjectBase* self = nullptr;
    std::vector<double> args;
};
Seen g_seen;

// Stands in for a method's native body. An argument that is not a number is noted as -1, so a
// wrong kind shows up in the list comparison, and the result is argc, which lets a test check the
// argument count through the program's return value too.
void Record(RValue* result, QBObjectBase* self, QBObjectBase*, int argc, RValue* args) {
    g_seen.self = self;
    g_seen.args.clear();
    for (int i = 0; i < argc; ++i) g_seen.args.push_back(Value_Kind(&args[i]) == VALUE_NUMBER ? args[i].real : -1);
    Value_SetReal(result, argc);
}

// Answers from g_ScriptArguments and not from its own argc, because the script below calls it with
// no arguments; the count wanted is that of the script around it.
void ArgumentCount(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    Value_SetReal(result, g_ScriptArguments.count);
}

// Runs "callee(3)" with the callee in args[0] and the stack's self value undefined.
void CallWithOne(std::vector<RValue>* args, Outcome* out) {
    // The argument goes on the stack first, then the self value, then the callee on top; the 1 of
    // callv.v counts only the argument.
    auto code = MakeCode("push.d 3\nconv.d.v\npush.v argslot:1\npush.v argslot:0\ncallv.v 1\nret.v\n", "vm_callv",
                         2);
    RunCode(code.get(), out, args);
}

class VMCallvTest : public vmtest::VMTest {};

TEST_F(VMCallvTest, BoundMethodCallsWithItsSelfAndLeadingArguments) {
    QBObjectBase* bound = Struct_CreateObject();
    std::vector<RValue> args(2);
    Value_InitUndefined(&args[0]);
    Value_InitUndefined(&args[1]);
    Method_Create(&args[0], Record, bound);
    RValue leading{};
    Value_InitUndefined(&leading);
    Array_CreateInValue(&leading);
    Array_Grow(leading.arr, 2);
    Value_InitReal(Array_GetElementPtr(leading.arr, 0), 1);
    Value_InitReal(Array_GetElementPtr(leading.arr, 1), 2);
    args[0].obj->AddValue("[[BoundArgs]]", &leading, kFlags);
    Value_Destroy(&leading);

    Outcome out;
    CallWithOne(&args, &out);
    EXPECT_EQ(out.error, "");
    // Two leading arguments and the one from the stack make 3, and the list below shows that the
    // leading ones come first.
    EXPECT_EQ(out.Real(), 3.0);
    EXPECT_EQ(g_seen.self, bound);
    EXPECT_EQ(g_seen.args, (std::vector<double>{1, 2, 3}));

    // Unbound, the same method takes the stack's list and the run's self.
    static_cast<CScriptRef*>(args[0].obj)->boundSelf.kind = VALUE_UNDEFINED;
    Outcome unbound;
    CallWithOne(&args, &unbound);
    EXPECT_EQ(unbound.error, "");
    // "[[BoundArgs]]" is still on the method object here, yet 1 and 2 are gone: without a bound
    // self the leading arguments are not used.
    EXPECT_EQ(g_seen.args, (std::vector<double>{3}));
    for (RValue& v : args) Value_Destroy(&v);
}

TEST_F(VMCallvTest, ScriptMethodLengthPadsTheArguments) {
    Function_Add("vm_callv_count", ArgumentCount, 0);
    int32_t count = -1;
    ASSERT_TRUE(Function_Find("vm_callv_count", &count));
    // The script's code names the function by number, so the number is looked up first and written
    // into the text.
    AddScript(0, "qvl_Script_counted", "call.i " + std::to_string(count) + " 0\nret.v\n");
    struct Case {
        double length;  // < 0: no "length" member
        double expected;
    };
    // The call always passes one argument. Without "length" the script sees 1, with length 3 the
    // list is padded to 3, and with length 0 it still sees 1, since a short length does not cut
    // arguments off.
    const Case cases[] = {{-1, 1}, {3, 3}, {0, 1}};
    for (const Case& c : cases) {
        std::vector<RValue> args(2);
        Value_InitUndefined(&args[0]);
        Value_InitUndefined(&args[1]);
        // Made with neither a native function nor a self; the script set on the next line is what
        // the call runs.
        Method_Create(&args[0], nullptr, nullptr);
        static_cast<CScriptRef*>(args[0].obj)->script = Script_GetByIndex(0);
        if (c.length >= 0) args[0].obj->AddReal("length", c.length, kFlags);
        Outcome out;
        CallWithOne(&args, &out);
        EXPECT_EQ(out.error, "") << c.length;
        EXPECT_EQ(out.Real(), c.expected) << c.length;
        for (RValue& v : args) Value_Destroy(&v);
    }
}

}  // namespace

}  // namespace vm_callv_test
