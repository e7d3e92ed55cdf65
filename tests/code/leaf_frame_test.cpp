// The frame of a script that only reads its arguments: what its body sees (each argument,
// the stack frame, the depth, the array owner, the static object, the result) must be what
// the full frame shows it for the same call, for every form of argument list, and both must
// leave the runtime as they found it, a script error passing through included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/array.h"
#include "code/compiled_support.h"
#include "code/object.h"
#include "code/script_error.h"
#include "code/script_exception.h"
#include "code/stack_trace.h"
#include "code/struct.h"

namespace leaf_frame_test {

namespace {

constexpr int kRead = 5;  // arguments each body reads, more than any case passes

// What a body saw while it ran.
struct Seen {
    uint32_t kinds[kRead];
    int64_t bits[kRead];  // the payload as it is (a number's bits, a text's record)
    std::string texts[kRead];
    std::string frameName;
    int32_t frameLine;
    int32_t depth;
    ArrayOwner owner;
    QBObjectBase* staticObject;
    uint32_t resultKind;

    bool operator==(const Seen&) const = default;
};

Seen g_seen;
bool g_raise = false;

template <class Frame>
void Note(Frame& f) {
    for (int i = 0; i < kRead; ++i) {
        g_seen.kinds[i] = Value_Kind(&f.arg(i));
        g_seen.bits[i] = f.arg(i).i64;
        g_seen.texts[i] = Value_Kind(&f.arg(i)) == VALUE_STRING ? f.arg(i).str->text : "";
    }
    const StackTraceFrame* head = StackTrace_GetHead();
    g_seen.frameName = head != nullptr ? head->name : "";
    g_seen.frameLine = head != nullptr ? head->line : -1;
    g_seen.depth = CompiledCall_GetDepth();
    g_seen.owner = Array_GetCurrentOwner();
    g_seen.staticObject = CompiledCall_GetStaticObject();
    g_seen.resultKind = f.result != nullptr ? Value_Kind(f.result) : VALUE_UNSET;
}

// Both bodies under one trace name, so that what they show can be compared whole.
RValue* Full(QBObjectBase* self, QBObjectBase* other, RValue* result, int argc, RValue** args) {
    CompiledFrame f("qvl_Script_leaf_probe", self, other, result, argc, args, 3);
    f.line(2);
    Note(f);
    if (g_raise) Runtime_Error("probe failed");
    if (result != nullptr) Value_SetReal(result, 1.0);
    return result;
}

RValue* Leaf(QBObjectBase* self, QBObjectBase* other, RValue* result, int argc, RValue** args) {
    LeafFrame f("qvl_Script_leaf_probe", self, other, result, argc, args);
    f.line(2);
    Note(f);
    if (g_raise) Runtime_Error("probe failed");
    if (result != nullptr) Value_SetReal(result, 1.0);
    return result;
}

class LeafFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        Exception_Reset();
        Error_ResetStateForTest();
        g_raise = false;
    }
    void TearDown() override {
        Exception_Reset();
        Error_ResetStateForTest();
    }
};

// The state a call must leave as it found it.
struct Around {
    StackTraceFrame* head;
    int32_t depth;
    ArrayOwner owner;
    QBObjectBase* staticObject;
    ScriptArguments arguments;

    static Around Now() {
        return Around{StackTrace_GetHead(), CompiledCall_GetDepth(), Array_GetCurrentOwner(),
                      CompiledCall_GetStaticObject(), g_ScriptArguments};
    }
    void Expect() const {
        EXPECT_EQ(StackTrace_GetHead(), head);
        EXPECT_EQ(CompiledCall_GetDepth(), depth);
        EXPECT_EQ(Array_GetCurrentOwner(), owner);
        EXPECT_EQ(CompiledCall_GetStaticObject(), staticObject);
        EXPECT_EQ(g_ScriptArguments.values, arguments.values);
        EXPECT_EQ(g_ScriptArguments.count, arguments.count);
        EXPECT_EQ(g_ScriptArguments.length, arguments.length);
    }
};

TEST_F(LeafFrameTest, TheBodySeesWhatTheFullFrameShowsItForEveryFormOfArguments) {
    RValue number{}, text{}, undefined{}, boolean{};
    Value_InitReal(&number, 0.75);
    text.flags = 0;
    Value_InitString(&text, "probe");
    Value_InitUndefined(&undefined);
    Value_InitBool(&boolean, true);
    RValue* three[] = {&number, &text, &boolean};
    RValue* gaps[] = {nullptr, &number, nullptr};
    RValue* four[] = {&boolean, &undefined, &text, &number};
    struct Case {
        const char* what;
        int argc;
        RValue** args;
    };
    const Case cases[] = {
        {"three passed", 3, three},
        {"fewer than read", 2, three},
        {"none", 0, three},
        {"null pointers", 3, gaps},
        {"more than declared", 4, four},
        {"a count without pointers", 3, nullptr},
        {"a negative count", -2, three},
    };
    QBObjectBase* self = Struct_CreateObject();
    // The result passed as an argument, holding a number and then a text (made anew for
    // each frame, so only its text can be compared).
    RValue passedResult{};
    RValue* aliased[] = {&number, &passedResult, &passedResult};
    for (bool holdsText : {false, true}) {
        SCOPED_TRACE(holdsText ? "the result as an argument, holding a text" : "the result as an argument");
        std::vector<Seen> seen;
        for (auto* body : {Full, Leaf}) {
            passedResult.flags = 0;
            if (holdsText) {
                Value_InitString(&passedResult, "was the result");
            } else {
                Value_InitReal(&passedResult, 5.0);
            }
            const Around around = Around::Now();
            body(self, self, &passedResult, 3, aliased);
            around.Expect();
            seen.push_back(g_seen);
            for (int a = 0; a < kRead; ++a)
                if (seen.back().kinds[a] == VALUE_STRING) seen.back().bits[a] = 0;
            EXPECT_EQ(passedResult.real, 1.0);
        }
        EXPECT_TRUE(seen[0] == seen[1]);
        EXPECT_EQ(seen[1].kinds[1], holdsText ? VALUE_STRING : VALUE_NUMBER) << "read as it was passed";
        if (holdsText) {
            EXPECT_EQ(seen[1].texts[2], "was the result");
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool withResult : {true, false}) {
            Array_SetCurrentOwner(77);
            RValue result{};
            Value_InitReal(&result, 5.0);
            const Around around = Around::Now();
            Full(self, self, withResult ? &result : nullptr, c.argc, c.args);
            const Seen full = g_seen;
            around.Expect();
            Value_InitReal(&result, 5.0);
            Leaf(self, self, withResult ? &result : nullptr, c.argc, c.args);
            around.Expect();
            EXPECT_TRUE(g_seen == full);
            EXPECT_EQ(g_seen.frameName, "qvl_Script_leaf_probe");
            EXPECT_EQ(g_seen.frameLine, 2);
            EXPECT_EQ(g_seen.depth, around.depth + 1);
            EXPECT_EQ(g_seen.owner, reinterpret_cast<ArrayOwner>(self));
            EXPECT_EQ(g_seen.resultKind, withResult ? VALUE_UNDEFINED : VALUE_UNSET);
            if (withResult) {
                EXPECT_EQ(result.real, 1.0);
            }
        }
    }
    // The text is read in place: no reference was taken or left behind.
    EXPECT_EQ(text.str->count, 1);
    Value_Destroy(&text);
    Array_SetCurrentOwner(0);
}

// The thrown error's innermost stack-trace line, or "".
std::string InnermostFrame(const QBQVLException& e) {
    if (Value_Kind(&e.value()) != VALUE_OBJECT) return "";
    const RValue* stack = e.value().obj->FindVarRefByName("stacktrace");
    if (stack == nullptr || Value_Kind(stack) != VALUE_ARRAY || stack->arr == nullptr ||
        stack->arr->length < 1)
        return "";
    const RValue* first = Array_GetElementPtr(stack->arr, 0);
    return first != nullptr && Value_Kind(first) == VALUE_STRING ? first->str->text : "";
}

TEST_F(LeafFrameTest, AnErrorNamesTheSameFrameAndLeavesTheRuntimeAsItWas) {
    RValue number{};
    Value_InitReal(&number, 1.0);
    RValue* args[] = {&number};
    g_raise = true;
    std::vector<std::string> frames;
    for (auto* body : {Full, Leaf}) {
        const Around around = Around::Now();
        try {
            body(nullptr, nullptr, nullptr, 1, args);
            ADD_FAILURE() << "no error";
        } catch (const QBQVLException& e) {
            frames.push_back(InnermostFrame(e));
        }
        around.Expect();
    }
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], frames[1]);
    EXPECT_EQ(frames[1], "qvl_Script_leaf_probe (line 2)");
}

}  // namespace

}  // namespace leaf_frame_test
