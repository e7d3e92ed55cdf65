// Calling method objects: native handlers and compiled functions with their self, other
// and arguments, bound selves, the holder stack, callbacks of values that are no methods,
// accessor getters and setters, and the unwinding status.
#include <gtest/gtest.h>

#include <vector>

#include "code/gc.h"
#include "code/js_object.h"
#include "code/method_call.h"
#include "code/object_prototype.h"
#include "code/script_exception.h"
#include "code/script_ref.h"
#include "code/value_text.h"
#include "value_cases.h"

namespace method_call_test {

namespace {

using namespace valuecases;

// What the last call saw.
struct CallLog {
    // Counts only handlers that go through Record; PointerGetter, PointerSetter and Raises leave
    // it alone.
    int calls = 0;
    QBObjectBase* self = nullptr;
    QBObjectBase* other = nullptr;
    // Read while the handler runs, because a balanced call has already popped it by the time the
    // test can look.
    QBObjectBase* holderTop = nullptr;
    std::vector<double> args;
};
// Shared by all the handlers below. SetUp clears it, and a test that makes several calls must
// clear it again before it relies on the count or on fresh fields.
CallLog g_call;

// Takes an array of pointers, the layout compiled bodies get. With argc 0 the array is not read,
// so null is allowed.
void Record(QBObjectBase* self, QBObjectBase* other, int argc, RValue* const* args) {
    ++g_call.calls;
    g_call.self = self;
    g_call.other = other;
    g_call.holderTop = GCRoot_Top();
    g_call.args.clear();
    for (int i = 0; i < argc; ++i) g_call.args.push_back(args[i]->real);
}

// Native handlers get their arguments as one contiguous array, so pointers to its entries are
// built for Record. The result is 100 + argc: 103 for three arguments tells both which body ran
// and how many arguments it was given.
void NativeHandler(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args) {
    std::vector<RValue*> pointers;
    for (int i = 0; i < argc; ++i) pointers.push_back(&args[i]);
    Record(self, other, argc, pointers.data());
    Value_SetReal(result, 100 + argc);
}

// Answers 200 + argc, a range apart from the native handler's, and returns the result pointer it
// was given.
RValue* CompiledBody(QBObjectBase* self, QBObjectBase* other, RValue* result, int argc, RValue** args) {
    Record(self, other, argc, args);
    Value_SetReal(result, 200 + argc);
    return result;
}

// Leaves the result untouched, so anything found there after the call was put there by the caller
// or by the calling code.
void WritesNothing(RValue*, QBObjectBase* self, QBObjectBase* other, int, RValue*) {
    Record(self, other, 0, nullptr);
}

// Returns normally with the unwinding flag set, so the calling code can learn of it only by
// checking the flag after the handler. Nothing here clears it again.
void StartsUnwinding(RValue*, QBObjectBase* self, QBObjectBase* other, int, RValue*) {
    Record(self, other, 0, nullptr);
    Exception_SetUnwinding(true);
}

void Raises(RValue*, QBObjectBase*, QBObjectBase*, int, RValue*) {
    Runtime_Error("handler failed");
}

QBObjectBase* NewPlain() {
    RValue out = Undef();
    Object_CreatePlain(&out);
    return out.obj;
}

// A null bound self leaves the method unbound, so Method_Call hands the handler the caller's self.
RValue NativeMethod(BuiltinHandler handler, QBObjectBase* bound = nullptr) {
    RValue m = Undef();
    Method_Create(&m, handler, bound);
    return m;
}

// CScriptRef_Make gives a method with no body; setting compiledFunction is what makes it callable.
// The cast holds because the object was just made as a CScriptRef.
RValue CompiledMethod(CompiledFunction body) {
    RValue m = Undef();
    CScriptRef_Make(&m);
    static_cast<CScriptRef*>(m.obj)->compiledFunction = body;
    return m;
}

// The unwinding state is global and some tests end with it set, so it is reset on both sides of
// each test; otherwise a later call would answer 2 for no reason of its own.
class MethodCall : public ::testing::Test {
protected:
    void SetUp() override {
        g_call = {};
        Exception_Reset();
    }
    void TearDown() override { Exception_Reset(); }
};

// The same contiguous argument array goes to both kinds of body, so Method_Call itself has to
// build the pointer array that the compiled one expects.
TEST_F(MethodCall, NativeAndCompiledBodiesGetSelfOtherAndArguments) {
    QBObjectBase* self = NewPlain();
    QBObjectBase* other = NewPlain();
    RValue args[] = {Num(1), Num(2), Num(3)};
    struct Case {
        const char* label;
        RValue method;
        double result;
    } cases[] = {
        {"native", NativeMethod(NativeHandler), 103},
        {"compiled", CompiledMethod(CompiledBody), 203},
    };
    for (const Case& c : cases) {
        // Without this the compiled case could pass on what the native case recorded.
        g_call = {};
        RValue result = Undef();
        EXPECT_EQ(Method_Call(self, other, &result, static_cast<CScriptRef*>(c.method.obj), 3, args), 0)
            << c.label;
        EXPECT_EQ(result.real, c.result) << c.label;
        EXPECT_EQ(g_call.self, self) << c.label;
        EXPECT_EQ(g_call.other, other) << c.label;
        EXPECT_EQ(g_call.holderTop, self) << c.label << ": self is on the holder stack during the call";
        EXPECT_EQ(g_call.args, (std::vector<double>{1, 2, 3})) << c.label;
    }
    EXPECT_NE(GCRoot_Top(), self) << "and popped afterwards";
}

// Forty arguments check that the pointer array is not limited to a small fixed size. The last one
// must arrive as 39 and the result must be 200 + 40 = 240. Self and other are null here, which a
// call has to accept.
TEST_F(MethodCall, ManyArgumentsReachCompiledBodies) {
    std::vector<RValue> args;
    for (int i = 0; i < 40; ++i) args.push_back(Num(i));
    RValue method = CompiledMethod(CompiledBody);
    RValue result = Undef();
    EXPECT_EQ(Method_Call(nullptr, nullptr, &result, static_cast<CScriptRef*>(method.obj), 40, args.data()),
              0);
    ASSERT_EQ(g_call.args.size(), 40u);
    EXPECT_EQ(g_call.args[39], 39);
    EXPECT_EQ(result.real, 240);
}

// The bound object replaces only self; other is still the one passed in. The result starts as 1
// instead of undefined, so a call that cleared it beforehand would show.
TEST_F(MethodCall, BoundSelfWinsAndResultIsLeftAsGivenWhenNothingIsWritten) {
    QBObjectBase* bound = NewPlain();
    QBObjectBase* caller = NewPlain();
    RValue method = NativeMethod(WritesNothing, bound);
    RValue result = Num(1);
    EXPECT_EQ(Callback_Invoke(caller, caller, &result, &method, 0, nullptr), 0);
    EXPECT_EQ(g_call.self, bound);
    EXPECT_EQ(g_call.other, caller);
    EXPECT_EQ(Value_Kind(&result), VALUE_NUMBER);
    EXPECT_EQ(result.real, 1) << "a handler that writes nothing leaves the caller's value";

    // A method with neither body (an interpreted script function: no interpreter) calls nothing.
    RValue empty = Undef();
    CScriptRef_Make(&empty);
    // Answers 0 although no body ran, unlike a value that is no method, which answers 1. The count
    // stays at 1 from the call above.
    EXPECT_EQ(Callback_InvokeSelf(caller, &result, &empty, 0, nullptr), 0);
    EXPECT_EQ(g_call.calls, 1);
}

TEST_F(MethodCall, CallbacksOfValuesThatAreNoMethodsCallNothing) {
    Pool pool;
    // The list includes an object that is no method and an object value with a null pointer, so
    // checking the kind alone is not enough.
    const RValue notMethods[] = {Num(3),          pool.Str("f"), Undef(), Unset(),
                                 Obj(NewPlain()), Obj(nullptr),  Null()};
    for (const RValue& value : notMethods) {
        RValue result = Num(7);
        EXPECT_EQ(Callback_Invoke(nullptr, nullptr, &result, &value, 0, nullptr), 1)
            << Value_KindName(&value);
        EXPECT_EQ(result.real, 7);
    }
    EXPECT_EQ(g_call.calls, 0);
}

TEST_F(MethodCall, UnwindingAfterTheCallAnswersTwo) {
    QBObjectBase* self = NewPlain();
    RValue method = NativeMethod(StartsUnwinding);
    RValue result = Undef();
    EXPECT_EQ(Callback_InvokeSelf(self, &result, &method, 0, nullptr), 2);
    // The flag outlives the call that set it. It has to be cleared here, or the second call would
    // be judged by the first one's unwinding.
    Exception_SetUnwinding(false);
    RValue plain = NativeMethod(WritesNothing);
    EXPECT_EQ(Callback_InvokeSelf(self, &result, &plain, 0, nullptr), 0);
}

// The error leaves the call early, so the holder pushed for it must be popped on that path too.
// Comparing with the top taken beforehand works whatever was on the stack already.
TEST_F(MethodCall, AScriptErrorLeavesTheHolderStackBalanced) {
    QBObjectBase* self = NewPlain();
    QBObjectBase* top = GCRoot_Top();
    RValue method = NativeMethod(Raises);
    RValue result = Undef();
    EXPECT_EQ(ErrorOf([&] { Callback_InvokeSelf(self, &result, &method, 0, nullptr); }), "handler failed");
    EXPECT_EQ(GCRoot_Top(), top);
}

// ---- Accessors --------------------------------------------------------------------------------

QBObjectBase* g_pointerObject = nullptr;
// Adds argc to 55, so the expected 55 also proves that a getter is passed a count of zero. The
// value parameter is where the result goes.
void PointerGetter(QBObjectBase* object, int argc, RValue* value) {
    g_pointerObject = object;
    Value_SetReal(value, 55 + argc);
}
// Here the value parameter carries the incoming value instead. Only args is written, so the call
// count does not move.
void PointerSetter(QBObjectBase* object, int, RValue* value) {
    g_pointerObject = object;
    g_call.args = {value->real};
}

// A method object with no body whose "[[Call_Cpp_Builtin]]" member points at function.
QBObjectBase* PointerMethod(AccessorCppBuiltin function) {
    RValue m = Undef();
    CScriptRef_Make(&m);
    // The function address is stored as an untyped pointer, so the code that calls it must cast it
    // back to exactly this signature.
    const RValue pointer = Ptr(reinterpret_cast<void*>(function));
    m.obj->AddValue("[[Call_Cpp_Builtin]]", &pointer, 0);
    return m.obj;
}

TEST_F(MethodCall, AccessorsCallHandlersOrTheirPointerMember) {
    QBObjectBase* object = NewPlain();
    // Bound to another object on purpose: an accessor must ignore that binding, whereas
    // Callback_Invoke honours it.
    RValue getter = NativeMethod(NativeHandler, NewPlain());
    RValue setter = NativeMethod(NativeHandler);
    const RValue accessor = Obj(Accessor_Create(getter.obj, setter.obj));

    RValue out = Undef();
    EXPECT_EQ(Accessor_CallGetter(object, &out, &accessor), 0);
    EXPECT_EQ(out.real, 100) << "no argument";
    EXPECT_EQ(g_call.self, object) << "the object is self, not the getter's bound self";
    EXPECT_EQ(g_call.other, object);
    const RValue nine = Num(9);
    EXPECT_EQ(Accessor_CallSetter(object, &nine, &accessor), 0);
    EXPECT_EQ(g_call.args, (std::vector<double>{9}));

    // Bodiless methods call their "[[Call_Cpp_Builtin]]" pointer member.
    const RValue pointers = Obj(Accessor_Create(PointerMethod(PointerGetter), PointerMethod(PointerSetter)));
    g_pointerObject = nullptr;
    EXPECT_EQ(Accessor_CallGetter(object, &out, &pointers), 0);
    EXPECT_EQ(out.real, 55);
    EXPECT_EQ(g_pointerObject, object);
    const RValue four = Num(4);
    EXPECT_EQ(Accessor_CallSetter(object, &four, &pointers), 0);
    EXPECT_EQ(g_call.args, (std::vector<double>{4}));

    // No getter: undefined; no setter: nothing called; not an accessor: nothing at all.
    const RValue empty = Obj(Accessor_Create(nullptr, nullptr));
    // Cleared so that the zero count at the end covers just the accessor without methods and the
    // plain number.
    g_call = {};
    EXPECT_EQ(Accessor_CallGetter(object, &out, &empty), 0);
    // The variable held 55 from the previous getter, so undefined must have been written by this
    // call.
    EXPECT_EQ(Value_Kind(&out), VALUE_UNDEFINED);
    EXPECT_EQ(Accessor_CallSetter(object, &four, &empty), 0);
    const RValue number = Num(1);
    EXPECT_EQ(Accessor_CallSetter(object, &four, &number), 0);
    EXPECT_EQ(g_call.calls, 0);
}

// The status 2 has to travel from the getter through the accessor and out of JS_Get, so that a
// script read stops instead of using the value.
TEST_F(MethodCall, AGetterThatStartsUnwindingStopsTheRead) {
    QBObjectBase* object = NewPlain();
    RValue getter = NativeMethod(StartsUnwinding);
    RValue member = Obj(Accessor_Create(getter.obj, nullptr));
    object->AddValue("g", &member, 6);
    LocalValue out;
    EXPECT_EQ(JS_Get(object, &out.value, "g"), 2);
    EXPECT_EQ(g_call.self, object);
}

}  // namespace

}  // namespace method_call_test
