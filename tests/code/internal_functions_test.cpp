/*
 * Checks the built-ins that compiled code reaches through the function table, among them object
 * and array creation, typeof, instanceof, error raising, accessors and instance lookup. A test
 * fills an Args list, runs a built-in by name through Call and inspects the result value, while
 * ErrorOf turns a raised script error into text to compare. qvl_Script_Vec4 plays the compiled
 * constructor and records in g_log how it was called. The fixture registers the built-ins afresh
 * for each test and supplies two structs as the caller's self and other.
 */
#include "code/internal_functions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/array.h"
#include "code/console.h"
#include "code/exception_unhandled.h"
#include "code/global_struct.h"
#include "code/js_object.h"
#include "code/member_names.h"
#include "code/object_prototype.h"
#include "code/script_ref.h"
#include "code/struct.h"
#include "internal_call_support.h"
#include "object/instance.h"
#include "object/instance_map.h"

namespace internal_functions_test {

namespace {

using inttest::Args;
using inttest::Call;
using inttest::ErrorOf;
using inttest::Local;

// ---- A hand-written compiled constructor --------------------------------------------

// What the constructor saw on its last call.
struct ConstructorLog {
    // One entry per call, in call order. The pointers are for comparing identity and hold no
    // reference to the objects.
    std::vector<QBObjectBase*> selves;
    QBObjectBase* lastOther = nullptr;
    // Starts at -1 so that a call without arguments, which records 0, differs from no call.
    int lastArgc = -1;
};
// Global because a compiled function has a fixed signature with no room for test state; the
// fixture resets it before each test.
ConstructorLog g_log;

// constructor(a, b): sets x, y, z, w by slot id.
RValue* qvl_Script_Vec4(QBObjectBase* self, QBObjectBase* other, RValue* result, int argc, RValue** args) {
    g_log.selves.push_back(self);
    g_log.lastOther = other;
    g_log.lastArgc = argc;
    // Looked up once, on the first call, and kept for the whole test program, so the ids of these
    // names must not change between tests.
    static const int32_t ids[4] = {Variable_GetSlotId("vx"), Variable_GetSlotId("vy"),
                                   Variable_GetSlotId("vz"), Variable_GetSlotId("vw")};
    for (int i = 0; i < 4; ++i) {
        RValue v{};
        v.flags = 0;
        // A missing argument i becomes 10 * i, which shows how many arguments arrived: a call with
        // 5 alone gives 5, 10, 20, 30.
        if (i < argc) {
            Value_Copy(&v, args[i]);
        } else {
            Value_InitReal(&v, 10.0 * i);
        }
        // The temporary holds its own counted copy of the argument, so it is destroyed after the
        // assignment to give that reference back.
        Value_Assign(self->FindOrAllocSlot(ids[i]), &v);
        Value_Destroy(&v);
    }
    return result;
}

// Lets a script table entry lead to the constructor, the way the test that calls by script index
// needs it.
const CompiledFunctionEntry kVec4Entry{"qvl_Script_Vec4", qvl_Script_Vec4};

// A member of an object by name (null when absent).
const RValue* Member(QBObjectBase* object, const char* name) {
    // The lookup does not register an unknown name but gives a negative id, which must not be
    // passed on to the object.
    const int32_t id = Variable_FindSlotId(name);
    return id < 0 ? nullptr : object->FindOwnVar(id);
}

// A missing or non-number member gives -999, a value no test expects, so the comparison fails
// instead of following a null pointer.
double RealMember(QBObjectBase* object, const char* name) {
    const RValue* v = Member(object, name);
    return v != nullptr && Value_Kind(v) == VALUE_NUMBER ? v->real : -999.0;
}

class InternalFunctionsTest : public inttest::InternalFunctionTest {
protected:
    void SetUp() override {
        inttest::InternalFunctionTest::SetUp();
        g_log = ConstructorLog{};
        // An existing global struct is kept, so tests may share one.
        if (GlobalStruct_Get() == nullptr) GlobalStruct_Create(0, 0);
        // The two Locals start out unset and receive their structs here. Their destructors release
        // them after TearDown, when the fixture object itself is destroyed.
        Struct_Create(&selfValue_.v);
        Struct_Create(&otherValue_.v);
    }
    void TearDown() override {
        // Removes a handler that a test has installed, so that it cannot take the exceptions of a
        // later test.
        Exception_SetUnhandledHandler(nullptr, nullptr);
        inttest::InternalFunctionTest::TearDown();
    }
    QBObjectBase* Self() { return selfValue_.v.obj; }
    QBObjectBase* Other() { return otherValue_.v.obj; }

    // A method value over the compiled constructor, with a static object and (when asked)
    // the constructor flag.
    void MakeConstructor(RValue* out, bool isConstructor) {
        CScriptRef_Make(out);
        auto* method = static_cast<CScriptRef*>(out->obj);
        method->compiledFunction = qvl_Script_Vec4;
        method->staticObject = Struct_CreateObject();
        // The static object was stored by plain assignment, so the collector has to be told that
        // the method now refers to it.
        GC_WriteBarrier(method, method->staticObject);
        // Leaving the flag out yields a method that can be called but that `new` must refuse.
        if (isConstructor) method->flags |= OBJECT_FLAG_CONSTRUCTOR;
    }

    Local selfValue_;
    Local otherValue_;
};

TEST_F(InternalFunctionsTest, RegistrationOrderAndArgumentCounts) {
    const struct {
        const char* name;
        int32_t count;
    } expected[] = {
        {"@@NewQVLObject@@", 0},
        {"@@NewQVLArray@@", 0},
        {"@@This@@", 0},
        {"@@Global@@", 0},
        {"@@try_hook@@", 2},
        {"@@try_unhook@@", 0},
        {"@@throw@@", 1},
        {"@@finish_catch@@", 0},
        {"@@finish_finally@@", 0},
        {"$PRINT", 1},
        {"$FAIL", 1},
        {"$ERROR", 1},
        {"ERROR", 1},
        {"testFailed", 1},
        {"@@typeof@@", 1},
        {"@@new@@", 1},
        {"@@delete@@", 1},
        {"exception_unhandled_handler", 1},
        {"@@instanceof@@", 2},
        {"@@Null@@", 0},
        {"@@NullObject@@", 0},
        {"@@Other@@", 0},
        {"@@GetInstance@@", 1},
        {"@@GlobalScope@@", 0},
        {"@@NewObject@@", 0},
        {"@@NewProperty@@", 0},
        {"@@CopyStatic@@", 1},
    };
    // Fatal on a mismatch, because the loop below indexes the expected list by the table's count
    // and would otherwise run past its end.
    ASSERT_EQ(Function_GetCount(), static_cast<int32_t>(std::size(expected)));
    for (int32_t i = 0; i < Function_GetCount(); ++i) {
        EXPECT_STREQ(Function_GetEntry(i)->name, expected[i].name);
        // A count of 0 is no upper limit here: @@NewQVLObject@@ is registered with 0 and takes the
        // constructor and its arguments in the tests below.
        EXPECT_EQ(Function_GetEntry(i)->argumentCount, expected[i].count) << expected[i].name;
        EXPECT_NE(Function_GetEntry(i)->handler, nullptr);
    }
}

TEST_F(InternalFunctionsTest, ThisOtherGlobalAndNulls) {
    Local result;
    Args none;
    Call("@@This@@", &result.v, Self(), Other(), none);
    EXPECT_EQ(Value_Kind(&result.v), VALUE_OBJECT);
    EXPECT_EQ(result.v.obj, Self());
    Call("@@Other@@", &result.v, Self(), Other(), none);
    EXPECT_EQ(result.v.obj, Other());
    Call("@@Global@@", &result.v, Self(), Other(), none);
    EXPECT_EQ(result.v.obj, GlobalStruct_Get());
    Call("@@GlobalScope@@", &result.v, Self(), Other(), none);
    EXPECT_EQ(result.v.obj, GlobalStruct_Get());
    Call("@@Null@@", &result.v, Self(), Other(), none);
    // Null and the null object differ in kind: the first is a null value, the second an object
    // value whose pointer is null.
    EXPECT_EQ(Value_Kind(&result.v), VALUE_NULL);
    EXPECT_EQ(result.v.i64, 0);
    Call("@@NullObject@@", &result.v, Self(), Other(), none);
    EXPECT_EQ(Value_Kind(&result.v), VALUE_OBJECT);
    EXPECT_EQ(result.v.obj, nullptr);
}

TEST_F(InternalFunctionsTest, NewQVLObjectRunsTheConstructorOnItsOwnNewObject) {
    Local constructor;
    MakeConstructor(&constructor.v, true);
    auto* method = static_cast<CScriptRef*>(constructor.v.obj);

    Local first;
    Local second;
    {
        Args args;
        // The first argument is the constructor and the rest are passed on to it, so five
        // arguments here make a call with four.
        args.Value(constructor.v).Real(1).Real(2).Real(3).Real(4);
        Call("@@NewQVLObject@@", &first.v, Self(), Other(), args);
    }
    {
        Args args;
        // Two arguments, so the constructor sees an argument count of 1 and fills vy with its
        // default of 10.
        args.Value(constructor.v).Real(5);
        Call("@@NewQVLObject@@", &second.v, Self(), Other(), args);
    }
    ASSERT_EQ(Value_Kind(&first.v), VALUE_OBJECT);
    ASSERT_EQ(Value_Kind(&second.v), VALUE_OBJECT);
    QBObjectBase* a = first.v.obj;
    QBObjectBase* b = second.v.obj;
    ASSERT_NE(a, b);
    // Each call ran with its own new object as self and the caller's self as other.
    ASSERT_EQ(g_log.selves.size(), 2u);
    EXPECT_EQ(g_log.selves[0], a);
    EXPECT_EQ(g_log.selves[1], b);
    EXPECT_EQ(g_log.lastOther, Self());
    EXPECT_EQ(g_log.lastArgc, 1);
    EXPECT_EQ(RealMember(a, "vx"), 1);
    EXPECT_EQ(RealMember(a, "vw"), 4);
    EXPECT_EQ(RealMember(b, "vx"), 5);
    EXPECT_EQ(RealMember(b, "vy"), 10);
    // The prototype is the static object of the method itself, so both objects share one.
    EXPECT_EQ(a->prototype, method->staticObject);
    EXPECT_EQ(b->prototype, method->staticObject);
    // The unbound constructor was lent to the objects only for their calls.
    EXPECT_EQ(Value_Kind(&method->boundSelf), VALUE_UNDEFINED);
    // The pointer is checked besides the kind, since one left behind would still name the last
    // object made.
    EXPECT_EQ(method->boundSelf.obj, nullptr);
}

TEST_F(InternalFunctionsTest, NewQVLObjectGivesABoundConstructorItsSelfBack) {
    Local constructor;
    MakeConstructor(&constructor.v, true);
    auto* method = static_cast<CScriptRef*>(constructor.v.obj);
    // The binding is written straight into the fields, so the write barrier has to follow by hand.
    method->boundSelf.obj = Other();
    method->boundSelf.kind = VALUE_OBJECT;
    GC_WriteBarrier(method, Other());

    Local made;
    Args args;
    args.Value(constructor.v);
    // Self is passed as both self and other, so finding Other in the binding afterwards can come
    // from the earlier binding alone.
    Call("@@NewQVLObject@@", &made.v, Self(), Self(), args);
    ASSERT_EQ(g_log.selves.size(), 1u);
    EXPECT_EQ(g_log.selves[0], made.v.obj);
    EXPECT_EQ(method->boundSelf.obj, Other());
    EXPECT_EQ(Value_Kind(&method->boundSelf), VALUE_OBJECT);

    // An ordinary call of the shared method afterwards runs on its own bound self.
    Local ignored;
    // Self is offered as self and other, yet the log must show Other: the restored binding wins
    // over the caller's objects.
    Method_Call(Self(), Self(), &ignored.v, method, 0, nullptr);
    EXPECT_EQ(g_log.selves.back(), Other());
}

TEST_F(InternalFunctionsTest, NewQVLObjectOfAScriptIndexUsesAndFillsTheGlobalMember) {
    // Scripts are named by 100000 plus their index, so index 3 is called as 100003 below.
    CScript* script = Script_Add(3, "qvl_Script_Vec4", SCRIPT_CODE_CONSTRUCTOR | 3);
    script->compiled = &kVec4Entry;
    QBObjectBase* global = GlobalStruct_Get();
    ASSERT_NE(global, nullptr);

    Local made;
    {
        Args args;
        args.Real(100003).Real(7);
        Call("@@NewQVLObject@@", &made.v, Self(), Other(), args);
    }
    ASSERT_EQ(Value_Kind(&made.v), VALUE_OBJECT);
    EXPECT_EQ(RealMember(made.v.obj, "vx"), 7);
    EXPECT_STREQ(made.v.obj->className, "qvl_Script_Vec4");
    ASSERT_NE(made.v.obj->prototype, nullptr);
    EXPECT_EQ(made.v.obj->prototype, script->staticObject);
    EXPECT_STREQ(made.v.obj->prototype->className, "qvl_Script_Vec4");

    // The global member carries the script name without its qvl_Script_ prefix.
    const RValue* member = Member(global, "Vec4");
    ASSERT_NE(member, nullptr);
    ASSERT_TRUE(JS_IsCallable(member));
    QBObjectBase* stored = member->obj;
    EXPECT_EQ(static_cast<CScriptRef*>(stored)->script, script);

    // The second `new` uses the stored method.
    Local again;
    Args args;
    // The index comes as a 64-bit integer this time, after a real in the first call, and must be
    // understood in both forms.
    args.Int64(100003);
    Call("@@NewQVLObject@@", &again.v, Self(), Other(), args);
    // The same object as before shows that the second call did not replace the stored method with
    // a new one.
    EXPECT_EQ(Member(global, "Vec4")->obj, stored);
    EXPECT_EQ(again.v.obj->prototype, script->staticObject);
}

TEST_F(InternalFunctionsTest, NewQVLObjectRefusals) {
    // A method without the constructor flag: the error, and the call still runs when the
    // error returns (errors trapped).
    Local plain;
    MakeConstructor(&plain.v, false);
    Local result;
    {
        Args args;
        args.Value(plain.v);
        EXPECT_EQ(ErrorOf([&] { Call("@@NewQVLObject@@", &result.v, Self(), Other(), args); }),
                  "target function for 'new' must be a constructor");
        // With errors not trapped, the error ends the built-in before the constructor is reached.
        EXPECT_TRUE(g_log.selves.empty());
        // Trapping makes the error return to the built-in, which then carries on. It must be
        // switched off again before the next ErrorOf, which relies on the error ending the call.
        Error_SetTrapped(true);
        Call("@@NewQVLObject@@", &result.v, Self(), Other(), args);
        Error_SetTrapped(false);
        ASSERT_EQ(g_log.selves.size(), 1u);
        EXPECT_EQ(g_log.selves[0], result.v.obj);
        // The object is lent to the method on this path too and has to be taken back.
        EXPECT_EQ(Value_Kind(&static_cast<CScriptRef*>(plain.v.obj)->boundSelf), VALUE_UNDEFINED);
    }
    // Things that are no function, whatever the kind; result still holds a new plain object.
    Local structValue;
    Struct_Create(&structValue.v);
    for (int which = 0; which < 3; ++which) {
        Args args;
        if (which == 0) args.Real(5);
        if (which == 1) args.Value(structValue.v);
        if (which == 2) args.Real(100042);  // no such script
        EXPECT_EQ(ErrorOf([&] { Call("@@NewQVLObject@@", &result.v, Self(), Other(), args); }),
                  "Trying to construct something that isn't a function")
            << which;
    }
    Error_SetTrapped(true);
    Args numberArgs;
    numberArgs.Real(5);
    Call("@@NewQVLObject@@", &result.v, Self(), Other(), numberArgs);
    Error_SetTrapped(false);
    ASSERT_EQ(Value_Kind(&result.v), VALUE_OBJECT);
    EXPECT_STREQ(result.v.obj->className, "Object");
    EXPECT_EQ(result.v.obj->prototype, ObjectPrototype_Get());

    // An unset constructor is a thrown ReferenceError; nothing catches it here.
    Args unset;
    unset.Unset();
    // An error object has no text of its own: its name and message are reported, then its
    // (empty) call stack.
    EXPECT_EQ(
        ErrorOf([&] { Call("@@NewQVLObject@@", &result.v, Self(), Other(), unset); }),
        "Unable to find a handler for exception ReferenceError: Trying to find a constructor which does "
        "not exist\n\n");
    // The reported exception must leave no state behind, or later calls would run as if it were
    // still on its way.
    EXPECT_FALSE(Exception_IsUnwinding());
    EXPECT_FALSE(Exception_IsPending());
}

TEST_F(InternalFunctionsTest, NewQVLArrayHoldsTheArgumentsInOrder) {
    Local result;
    Args args;
    args.Real(1).Text("a").Real(3);
    // Remembered so that the check below can show that building the array leaves the current owner
    // as it was.
    const ArrayOwner owner = Array_GetCurrentOwner();
    Call("@@NewQVLArray@@", &result.v, Self(), Other(), args);
    ASSERT_EQ(Value_Kind(&result.v), VALUE_ARRAY);
    RefDynamicArrayOfRValue* array = result.v.arr;
    ASSERT_EQ(array->length, 3);
    EXPECT_EQ(array->elements[0].real, 1);
    ASSERT_EQ(Value_Kind(&array->elements[1]), VALUE_STRING);
    EXPECT_STREQ(array->elements[1].str->text, "a");
    EXPECT_EQ(array->elements[2].real, 3);
    EXPECT_EQ(array->count, 2);
    // An owner left changed would affect arrays handled after this call.
    EXPECT_EQ(Array_GetCurrentOwner(), owner);
    // The element holds its own reference to the argument's string.
    EXPECT_EQ(args[1].str->count, 2);

    Args none;
    Local empty;
    Call("@@NewQVLArray@@", &empty.v, Self(), Other(), none);
    ASSERT_EQ(Value_Kind(&empty.v), VALUE_ARRAY);
    EXPECT_EQ(empty.v.arr->length, 0);
}

TEST_F(InternalFunctionsTest, NewObjectMembersAreEnumerableConfigurableWritable) {
    Local result;
    Args args;
    // Names and values alternate: two full pairs, then a name with no value after it.
    args.Text("vx").Real(1).Text("vy").Real(2).Text("dangling");
    Call("@@NewObject@@", &result.v, Self(), Other(), args);
    ASSERT_EQ(Value_Kind(&result.v), VALUE_OBJECT);
    QBObjectBase* object = result.v.obj;
    EXPECT_EQ(object->prototype, ObjectPrototype_Get());
    const RValue* x = Member(object, "vx");
    const RValue* y = Member(object, "vy");
    ASSERT_NE(x, nullptr);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(x->real, 1);
    EXPECT_EQ(y->real, 2);
    // All three of the lowest bits are set, one for each property in the test's name.
    EXPECT_EQ(x->flags, 7u);
    EXPECT_EQ(y->flags, 7u);
    // An odd count: the last name gets undefined.
    const RValue* dangling = Member(object, "dangling");
    ASSERT_NE(dangling, nullptr);
    EXPECT_EQ(Value_Kind(dangling), VALUE_UNDEFINED);
}

TEST_F(InternalFunctionsTest, TypeOfNames) {
    Local method;
    // The method, struct and array are owned by Locals that live to the end of the test, because
    // the case list below holds plain copies without a reference of their own.
    Method_Create(
        &method.v, [](RValue*, QBObjectBase*, QBObjectBase*, int, RValue*) {}, nullptr);
    Local structValue;
    Struct_Create(&structValue.v);
    Local array;
    array.v.arr = Array_Create();
    array.v.kind = VALUE_ARRAY;

    struct Case {
        const char* what;
        RValue value;
        const char* expected;
    };
    RValue v{};
    std::vector<Case> cases;
    // One scratch value is refilled for each simple kind and copied into the list. None of these
    // kinds owns memory, so nothing has to be released between cases.
    Value_InitReal(&v, 1.5), cases.push_back({"real", v, "number"});
    Value_InitInt64(&v, 5), cases.push_back({"int64", v, "number"});
    v.i64 = 3, v.kind = VALUE_INT32, cases.push_back({"int32", v, "number"});
    v.i64 = 3, v.kind = VALUE_REF, cases.push_back({"ref", v, "number"});
    Value_InitBool(&v, true), cases.push_back({"bool", v, "boolean"});
    v.i64 = 0, v.kind = VALUE_UNDEFINED, cases.push_back({"undefined", v, "undefined"});
    Value_InitUnset(&v), cases.push_back({"unset", v, "undefined"});
    v.i64 = 0, v.kind = VALUE_NULL, cases.push_back({"null", v, "object"});
    // A null pointer of object kind must be named from its kind, without looking into the object.
    v.obj = nullptr, v.kind = VALUE_OBJECT, cases.push_back({"null object", v, "object"});
    cases.push_back({"method", method.v, "function"});
    cases.push_back({"struct", structValue.v, "object"});
    cases.push_back({"array", array.v, "[[unknown]]"});
    v.ptr = nullptr, v.kind = VALUE_PTR, cases.push_back({"ptr", v, "[[unknown]]"});
    for (const Case& c : cases) {
        Args args;
        // Makes a counted copy, which the list releases at the end of the round, so the shared
        // objects survive all the rounds.
        args.Value(c.value);
        Local result;
        Call("@@typeof@@", &result.v, Self(), Other(), args);
        ASSERT_EQ(Value_Kind(&result.v), VALUE_STRING) << c.what;
        EXPECT_STREQ(result.v.str->text, c.expected) << c.what;
    }
    // The string value stands: "a string" gives "string".
    Args text;
    text.Text("hello");
    Local result;
    Call("@@typeof@@", &result.v, Self(), Other(), text);
    EXPECT_STREQ(result.v.str->text, "string");
}

// Global because a lambda has to be free of captures to convert to the plain function pointer a
// built-in handler needs.
int g_functionCalls = 0;

TEST_F(InternalFunctionsTest, NewThroughTheConstructHook) {
    g_functionCalls = 0;
    // The last argument gives the function object its construct hook; the methods used further
    // down lack one.
    QBObjectBase* function = Function_CreateObject(
        [](RValue*, QBObjectBase*, QBObjectBase*, int, RValue*) { ++g_functionCalls; }, 0, true);
    Local result;
    {
        Args args;
        args.Object(function).Real(1);
        Call("@@new@@", &result.v, Self(), Other(), args);
    }
    ASSERT_EQ(Value_Kind(&result.v), VALUE_OBJECT);
    ASSERT_NE(result.v.obj, nullptr);
    EXPECT_STREQ(result.v.obj->className, "Object");
    // The hook makes a plain object without running the function's own handler.
    EXPECT_EQ(g_functionCalls, 0);

    Local withoutHook;
    // Even with the constructor flag set the method is refused, since @@new@@ goes by the hook and
    // not by the flag.
    MakeConstructor(&withoutHook.v, true);
    Local structValue;
    Struct_Create(&structValue.v);
    Args noHook;
    noHook.Value(withoutHook.v);
    EXPECT_EQ(ErrorOf([&] { Call("@@new@@", &result.v, Self(), Other(), noHook); }),
              "Trying to construct something that does not have a constructor");
    Args notFunction;
    notFunction.Value(structValue.v);
    EXPECT_EQ(ErrorOf([&] { Call("@@new@@", &result.v, Self(), Other(), notFunction); }),
              "Trying to construct something that isn't a function");
    Args number;
    number.Real(3);
    EXPECT_EQ(ErrorOf([&] { Call("@@new@@", &result.v, Self(), Other(), number); }),
              "Trying to construct something which isn't an object");
    Args unset;
    unset.Unset();
    // Searching backwards from position 0 can match at the very start alone, so this tests the
    // prefix and leaves the rest of the message open.
    EXPECT_EQ(ErrorOf([&] {
                  Call("@@new@@", &result.v, Self(), Other(), unset);
              }).rfind("Unable to find a handler for exception ", 0),
              0u);
}

TEST_F(InternalFunctionsTest, InstanceOfAnswers) {
    QBObjectBase* prototype = Struct_CreateObject();
    QBObjectBase* function =
        Function_CreateObject([](RValue*, QBObjectBase*, QBObjectBase*, int, RValue*) {}, 0, true);
    Local functionValue;
    functionValue.v.obj = function;
    functionValue.v.kind = VALUE_OBJECT;
    RValue slot{};
    slot.obj = prototype;
    slot.kind = VALUE_OBJECT;
    // The hook compares against the object in internal slot 0, so this makes prototype the one to
    // look for.
    JS_SetInternalSlot(function, JS_INTERNAL_SLOT_0, &slot, 0);

    Local derived;
    Struct_Create(&derived.v);
    QBObjectBase* middle = Struct_CreateObject();
    // The chain is derived, middle, prototype, so a hit needs two steps and not just a look at the
    // direct prototype.
    JS_SetPrototype(middle, prototype);
    JS_SetPrototype(derived.v.obj, middle);
    Local unrelated;
    Struct_Create(&unrelated.v);

    auto instanceOf = [&](const RValue& fn, const RValue& value, RValue* result) {
        Args args;
        // The function comes first and the tested value second, the reverse of the order in a
        // script's instanceof expression.
        args.Value(fn).Value(value);
        Call("@@instanceof@@", result, Self(), Other(), args);
    };
    Local result;
    instanceOf(functionValue.v, derived.v, &result.v);
    EXPECT_EQ(Value_Kind(&result.v), VALUE_BOOL);
    // A bool keeps its truth value as a real, hence the comparison with 1.0.
    EXPECT_EQ(result.v.real, 1.0);
    instanceOf(functionValue.v, unrelated.v, &result.v);
    EXPECT_EQ(Value_Kind(&result.v), VALUE_BOOL);
    EXPECT_EQ(result.v.real, 0.0);
    Local number;
    Value_InitReal(&number.v, 4);
    // A value that is no object is an instance of nothing and gives false, not an error.
    instanceOf(functionValue.v, number.v, &result.v);
    EXPECT_EQ(result.v.real, 0.0);

    // Internal slot 0 without an object: the hook's 2 becomes the error.
    QBObjectBase* bare =
        Function_CreateObject([](RValue*, QBObjectBase*, QBObjectBase*, int, RValue*) {}, 0, true);
    Local bareValue;
    bareValue.v.obj = bare;
    bareValue.v.kind = VALUE_OBJECT;
    EXPECT_EQ(ErrorOf([&] { instanceOf(bareValue.v, derived.v, &result.v); }),
              "Left-hand side of instanceof is not an object");

    // A null object on the right: false, no error.
    Local nullObject;
    nullObject.v.obj = nullptr;
    nullObject.v.kind = VALUE_OBJECT;
    instanceOf(nullObject.v, derived.v, &result.v);
    EXPECT_EQ(Value_Kind(&result.v), VALUE_BOOL);
    EXPECT_EQ(result.v.real, 0.0);

    EXPECT_EQ(ErrorOf([&] { instanceOf(number.v, derived.v, &result.v); }),
              "Trying to look for instances of something which isn't an object");
    // The number in the message tells the cases apart: (2) for an object that is not callable, (1)
    // for a callable method without the hook.
    EXPECT_EQ(ErrorOf([&] { instanceOf(unrelated.v, derived.v, &result.v); }),
              "Trying to find instances of something which isn't a function (2)");
    Local hookless;
    MakeConstructor(&hookless.v, true);
    EXPECT_EQ(ErrorOf([&] { instanceOf(hookless.v, derived.v, &result.v); }),
              "Trying to find instances of something which isn't a function (1)");

    // Unset sides are thrown ReferenceErrors (no handler: the unhandled error), result untouched.
    Local unset;
    Value_SetReal(&result.v, 42);
    EXPECT_EQ(ErrorOf([&] {
                  instanceOf(functionValue.v, unset.v, &result.v);
              }).rfind("Unable to find a handler for exception ", 0),
              0u);
    EXPECT_EQ(ErrorOf([&] {
                  instanceOf(unset.v, derived.v, &result.v);
              }).rfind("Unable to find a handler for exception ", 0),
              0u);
}

TEST_F(InternalFunctionsTest, ExceptionUnhandledHandlerSetsAndReturnsThePrevious) {
    Local structValue;
    Struct_Create(&structValue.v);
    Local result;
    {
        Args args;
        args.Value(structValue.v);
        // The refusal must also leave the handler unset, which the next block relies on when it
        // expects no previous one.
        EXPECT_EQ(ErrorOf([&] { Call("exception_unhandled_handler", &result.v, Self(), Other(), args); }),
                  "argument needs to be callable");
    }
    Local handler;
    Method_Create(
        &handler.v, [](RValue*, QBObjectBase*, QBObjectBase*, int, RValue*) {}, nullptr);
    {
        Args args;
        args.Value(handler.v);
        Call("exception_unhandled_handler", &result.v, Self(), Other(), args);
        EXPECT_NE(Value_Kind(&result.v), VALUE_OBJECT);  // nothing was set before
        EXPECT_EQ(Exception_GetUnhandledHandler()->obj, handler.v.obj);
    }
    {
        Args args;
        args.Undefined();
        // Undefined is accepted although it is not callable: it removes the handler, and the one
        // from the block above comes back as the result.
        Call("exception_unhandled_handler", &result.v, Self(), Other(), args);
        ASSERT_EQ(Value_Kind(&result.v), VALUE_OBJECT);
        EXPECT_EQ(result.v.obj, handler.v.obj);
        EXPECT_EQ(Value_Kind(Exception_GetUnhandledHandler()), VALUE_UNDEFINED);
    }
    {
        // A built-in's index becomes a method over it; an index naming nothing is refused.
        Args args;
        args.Real(inttest::IdOf("@@This@@"));
        Call("exception_unhandled_handler", &result.v, Self(), Other(), args);
        EXPECT_TRUE(JS_IsCallable(Exception_GetUnhandledHandler()));
        Args invalid;
        invalid.Real(99999);
        EXPECT_EQ(ErrorOf([&] { Call("exception_unhandled_handler", &result.v, Self(), Other(), invalid); }),
                  "attempting to call invalid function with script index 99999");
    }
}

TEST_F(InternalFunctionsTest, DeleteLeavesAnUndefinedArgument) {
    Args args;
    args.Text("gone");
    // Nonzero flags show that the whole value is reset, not just its kind.
    args[0].flags = 7;
    Local result;
    Call("@@delete@@", &result.v, Self(), Other(), args);
    // Args destroys this value again at the end of the scope, so the built-in has to leave
    // something that holds no string any more.
    EXPECT_EQ(Value_Kind(&args[0]), VALUE_UNDEFINED);
    EXPECT_EQ(args[0].flags, 0u);
    EXPECT_EQ(Value_Kind(&result.v), VALUE_UNDEFINED);
}

TEST_F(InternalFunctionsTest, CopyStaticChainsTheConstructorsStaticObjects) {
    Script_Add(1, "qvl_Script_Base", SCRIPT_CODE_CONSTRUCTOR);
    QBObjectBase* ownStatic = Struct_CreateObject();
    // The built-in links from self's prototype, not from self, so self needs one before the call.
    JS_SetPrototype(Self(), ownStatic);
    Local result;
    Args args;
    // 100000 plus index 1 names the script added above.
    args.Real(100001);
    Call("@@CopyStatic@@", &result.v, Self(), Other(), args);
    QBObjectBase* baseStatic = Script_GetByIndex(1)->staticObject;
    // The test gave the script no static object, so one found here was made by the call.
    ASSERT_NE(baseStatic, nullptr);
    EXPECT_EQ(ownStatic->prototype, baseStatic);

    // Without a prototype on self, or for an unknown script: nothing happens.
    Local bare;
    Struct_Create(&bare.v);
    Call("@@CopyStatic@@", &result.v, bare.v.obj, Other(), args);
    EXPECT_EQ(bare.v.obj->prototype, nullptr);
    Args unknown;
    unknown.Real(7);
    // Undoes the link from the first call; otherwise the check below could not tell an ignored
    // script from the old link.
    JS_SetPrototype(ownStatic, nullptr);
    Call("@@CopyStatic@@", &result.v, Self(), Other(), unknown);
    EXPECT_EQ(ownStatic->prototype, nullptr);
}

TEST_F(InternalFunctionsTest, NewPropertyTakesOnlyObjectsAsAccessors) {
    Local getter;
    Method_Create(
        &getter.v, [](RValue*, QBObjectBase*, QBObjectBase*, int, RValue*) {}, nullptr);
    Local setter;
    Method_Create(
        &setter.v, [](RValue*, QBObjectBase*, QBObjectBase*, int, RValue*) {}, nullptr);
    Local result;
    {
        Args args;
        // The setter is passed first, but the accessor keeps the getter in slot 0 and the setter
        // in slot 1, as the checks below show.
        args.Value(setter.v).Value(getter.v);
        Call("@@NewProperty@@", &result.v, Self(), Other(), args);
    }
    ASSERT_EQ(Value_Kind(&result.v), VALUE_OBJECT);
    QBObjectBase* accessor = result.v.obj;
    EXPECT_EQ(accessor->objectKind, OBJECT_KIND_ACCESSOR);
    ASSERT_GE(accessor->slotCount, 2u);
    EXPECT_EQ(Value_Kind(&accessor->slots[0]), VALUE_ACCESSOR);
    EXPECT_EQ(accessor->slots[0].obj, getter.v.obj);
    EXPECT_EQ(accessor->slots[1].obj, setter.v.obj);

    // A number's payload is never taken for an object.
    Args numbers;
    numbers.Real(1234).Real(5678);
    Call("@@NewProperty@@", &result.v, Self(), Other(), numbers);
    // Both sides stay unset, so a later read or write finds no accessor instead of following the
    // bits of 1234 as a pointer.
    EXPECT_EQ(Value_Kind(&result.v.obj->slots[0]), VALUE_UNSET);
    EXPECT_EQ(Value_Kind(&result.v.obj->slots[1]), VALUE_UNSET);
}

TEST_F(InternalFunctionsTest, PrintAndFailUseTheTextAsText) {
    Local result;
    Args text;
    // Holds a percent sign and a %s, which would be changed or would read a missing argument if
    // the text were used as a format.
    text.Text("100% done %s");
    Console_BeginCapture();
    Call("$PRINT", &result.v, Self(), Other(), text);
    const std::string printed = Console_EndCapture();
    // Searches instead of comparing the whole capture, so further output around the text, such as
    // a line end, does not matter.
    EXPECT_NE(printed.find("100% done %s"), std::string::npos) << printed;
    // The four names must raise the same error, with the text unchanged as its message.
    for (const char* name : {"$FAIL", "$ERROR", "ERROR", "testFailed"}) {
        EXPECT_EQ(ErrorOf([&] { Call(name, &result.v, Self(), Other(), text); }), "100% done %s") << name;
    }
}

TEST_F(InternalFunctionsTest, GetInstanceSelectsSelfOtherAndIds) {
    auto* instance = new CInstance(0, 0, 100123, -1, false);
    Instance_Register(instance);
    Local result;
    auto get = [&](double selector) {
        Args args;
        args.Real(selector);
        Call("@@GetInstance@@", &result.v, Self(), Other(), args);
        // Checked for every selector: a failed lookup still gives an object value, with a null
        // pointer in it.
        EXPECT_EQ(Value_Kind(&result.v), VALUE_OBJECT);
        return result.v.obj;
    };
    EXPECT_EQ(get(100123), instance);
    // -1 and -2 are selectors for the caller's self and other and are not looked up as ids.
    EXPECT_EQ(get(-1), Self());
    EXPECT_EQ(get(-2), Other());
    EXPECT_EQ(get(100124), nullptr);
    // The instance stays registered, so the null results below come from the flag and not from a
    // missing id.
    instance->instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
    EXPECT_EQ(get(100123), nullptr);
    EXPECT_EQ(Instance_GetFirst(Self(), Other(), 100123), nullptr);
    // Taken out of the instance map again, since neither the fixture nor its base does so.
    Instance_Unregister(instance);
}

}  // namespace

}  // namespace internal_functions_test
