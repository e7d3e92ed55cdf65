// The type, method and weak-reference built-ins called through the built-in table.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../code/internal_call_support.h"
#include "code/array.h"
#include "code/global_struct.h"
#include "code/script_ref.h"
#include "code/struct.h"
#include "code/weak_ref.h"
#include "function/function_string.h"
#include "function/function_type.h"
#include "function/function_type_method_cache.h"
#include "object/instance.h"
#include "object/instance_map.h"

namespace type_builtins_test {

namespace {

using inttest::Args;
using inttest::Call;
using inttest::ErrorOf;
using inttest::Local;

// The arguments of the last call of the recording script.
std::vector<double> g_arguments;

// Reads the real field of each argument directly, without looking at its kind, so the tests must
// pass plain reals for the recorded numbers to mean anything. The result is handed back untouched.
RValue* qvl_Script_Record(QBObjectBase*, QBObjectBase*, RValue* result, int argc, RValue** args) {
    g_arguments.clear();
    for (int i = 0; i < argc; ++i) g_arguments.push_back(args[i]->real);
    return result;
}
const CompiledFunctionEntry kRecordEntry{"qvl_Script_Record", qvl_Script_Record};

// A second script that leaves g_arguments alone, so tests have a function to bind or compare that
// differs from the recording one.
RValue* qvl_Script_Other(QBObjectBase*, QBObjectBase*, RValue* result, int, RValue**) {
    return result;
}
const CompiledFunctionEntry kOtherEntry{"qvl_Script_Other", qvl_Script_Other};

// Fixture for calls made through the built-in table. It provides two compiled scripts, an empty
// method cache and a plain struct that acts as self. The helpers wrap a built-in call and turn its
// result into a C++ bool or string that can be compared directly.
class TypeBuiltinsTest : public inttest::InternalFunctionTest {
protected:
    void SetUp() override {
        inttest::InternalFunctionTest::SetUp();
        // Unbound methods are shared through this cache, so an entry left by an earlier test would
        // be returned here in place of a fresh one. TearDown clears it again for the same reason.
        TypeFunctions_ClearMethodCache();
        TypeFunctions_Register();
        TypeFunctions_RegisterWeakRefs();
        if (GlobalStruct_Get() == nullptr) GlobalStruct_Create(0, 0);
        // The last number is the script's code index. It lets method() find a script by a second
        // route: 5000 leads to script 1, the same one that FUNCTION_ID_SCRIPT_BASE + 1 names.
        Script_Add(0, "qvl_Script_Record", 7)->compiled = &kRecordEntry;
        Script_Add(1, "qvl_Script_Other", 5000)->compiled = &kOtherEntry;
        Struct_Create(&self_.v);
        g_arguments.clear();
    }
    void TearDown() override {
        TypeFunctions_ClearMethodCache();
        inttest::InternalFunctionTest::TearDown();
    }

    // self_ is the calling self and there is no other. Tests that pass a context of -1 to method()
    // rely on getting self_ back.
    void Run(const char* name, Args& args, RValue* out) { Call(name, out, self_.v.obj, nullptr, args); }
    // The bool a built-in gives (fails for another kind).
    bool Bool(const char* name, const RValue& value) {
        Args args;
        args.Value(value);
        Local out;
        Run(name, args, &out.v);
        EXPECT_EQ(out.v.kind, VALUE_BOOL) << name;
        return out.v.real != 0;
    }
    // Undefined and non-string results come back as marker texts, which lets one string comparison
    // check both the kind and the content.
    std::string TextOf(const char* name, const RValue& value) {
        Args args;
        args.Value(value);
        Local out;
        Run(name, args, &out.v);
        if (Value_Kind(&out.v) == VALUE_UNDEFINED) return "<undefined>";
        return Value_Kind(&out.v) == VALUE_STRING ? out.v.str->text : "<not a string>";
    }
    // method(context, function) into out.
    void Method(RValue* out, const RValue& context, double function) {
        Args args;
        args.Value(context).Real(function);
        Run("method", args, out);
    }

    Local self_;
};

TEST_F(TypeBuiltinsTest, RegisteredInTheirFixedOrder) {
    const char* const types[] = {"is_bool",   "is_real",          "is_numeric",      "is_string",
                                 "is_array",  "is_undefined",     "is_int32",        "is_int64",
                                 "is_ptr",    "is_struct",        "is_callable",     "qbAsm",
                                 "method",    "method_get_index", "method_get_self", "method_call",
                                 "is_method", "typeof",           "instanceof",      "is_instanceof"};
    const char* const weak[] = {"weak_ref_create", "weak_ref_alive", "weak_ref_any_alive"};
    // Ids are handed out in order of registration, so entry i of the list must have the id first +
    // i. Inserting or moving a registration shifts all later ones. The weak-reference group is
    // anchored on its own first id, so nothing is assumed about the gap between the groups.
    const int32_t first = inttest::IdOf("is_bool");
    for (size_t i = 0; i < std::size(types); ++i)
        EXPECT_STREQ(Function_GetEntry(first + static_cast<int32_t>(i))->name, types[i]);
    const int32_t firstWeak = inttest::IdOf("weak_ref_create");
    for (size_t i = 0; i < std::size(weak); ++i)
        EXPECT_STREQ(Function_GetEntry(firstWeak + static_cast<int32_t>(i))->name, weak[i]);
    // A count of -1 lets the built-in take a varying number of arguments: method_call is run below
    // with two, three or four.
    EXPECT_EQ(Function_GetEntry(inttest::IdOf("method_call"))->argumentCount, -1);
    EXPECT_EQ(Function_GetEntry(inttest::IdOf("is_instanceof"))->argumentCount, 2);
}

TEST_F(TypeBuiltinsTest, KindTestsAndTypeof) {
    // Each kind gets its own variable because the checks below compare addresses to decide which
    // row should answer true.
    Local real, boolean, text, undefined, int32, int64, array, method, instanceValue;
    Value_InitReal(&real.v, 1);
    Value_InitBool(&boolean.v, true);
    Value_InitString(&text.v, "a");
    undefined.v.kind = VALUE_UNDEFINED;
    int32.v.i32 = 5;
    int32.v.kind = VALUE_INT32;
    Value_InitInt64(&int64.v, 5);
    Args none;
    Call("@@NewQVLArray@@", &array.v, nullptr, nullptr, none);
    Method(&method.v, undefined.v, FUNCTION_ID_SCRIPT_BASE);
    // A real instance has the same value kind as a struct, and typeof calls both "struct";
    // is_struct is the test that tells them apart.
    auto* instance = new CInstance(0, 0, 100200, -1, false);
    Instance_Register(instance);
    instanceValue.v.obj = instance;
    instanceValue.v.kind = VALUE_OBJECT;

    const struct {
        const RValue* value;
        const char* typeName;
        bool numeric, isStruct, isMethod, callable;
    } cases[] = {
        // Numbers that name a built-in (1 and 5 do) are callable.
        {&real.v, "number", true, false, false, true},
        {&boolean.v, "bool", true, false, false, true},
        {&text.v, "string", false, false, false, false},
        {&undefined.v, "undefined", false, false, false, false},
        {&int32.v, "int32", true, false, false, true},
        {&int64.v, "int64", true, false, false, true},
        {&array.v, "array", false, false, false, false},
        {&method.v, "method", false, true, true, true},
        {&self_.v, "struct", false, true, false, false},
        {&instanceValue.v, "struct", false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typeName);
        EXPECT_EQ(TextOf("typeof", *c.value), c.typeName);
        EXPECT_EQ(Bool("is_numeric", *c.value), c.numeric);
        EXPECT_EQ(Bool("is_struct", *c.value), c.isStruct);
        EXPECT_EQ(Bool("is_method", *c.value), c.isMethod);
        EXPECT_EQ(Bool("is_callable", *c.value), c.callable);
        // The expected answer is whether this row is the one holding that kind, so each of these
        // tests must be true for exactly one of the ten rows.
        EXPECT_EQ(Bool("is_real", *c.value), c.value == &real.v);
        EXPECT_EQ(Bool("is_bool", *c.value), c.value == &boolean.v);
        EXPECT_EQ(Bool("is_string", *c.value), c.value == &text.v);
        EXPECT_EQ(Bool("is_array", *c.value), c.value == &array.v);
        EXPECT_EQ(Bool("is_undefined", *c.value), c.value == &undefined.v);
        EXPECT_EQ(Bool("is_int32", *c.value), c.value == &int32.v);
        EXPECT_EQ(Bool("is_int64", *c.value), c.value == &int64.v);
    }
    Local namesNothing;
    // 99999 is a number like the callable ones above but matches no built-in or script, which
    // shows that is_callable looks the number up and does not stop at the kind.
    Value_InitReal(&namesNothing.v, 99999);
    EXPECT_FALSE(Bool("is_callable", namesNothing.v));
    // The whole kind word is compared: a marked real is no real.
    Local marked;
    Value_InitReal(&marked.v, 1);
    // Sets a flag bit beside the kind. is_numeric still accepts the value, so it masks such bits
    // off, while is_real does not.
    marked.v.kind |= 0x40000000;
    EXPECT_FALSE(Bool("is_real", marked.v));
    EXPECT_TRUE(Bool("is_numeric", marked.v));

    Args unset;
    unset.Unset();
    Local out;
    EXPECT_EQ(ErrorOf([&] { Run("typeof", unset, &out.v); }), "typeof : argument is unset");
    Instance_Unregister(instance);
}

TEST_F(TypeBuiltinsTest, InstanceofNamesTheConstructor) {
    QBObjectBase* byConstructor = self_.v.obj;
    QBObjectBase* prototype = Struct_CreateObject();
    // The prototype is rooted while the test edits it through a raw pointer; the pop at the end of
    // the test must match this push.
    GCRoot_Push(prototype);
    prototype->className = "qvl_Script_Foo";
    byConstructor->SetPrototype(prototype);
    // The name comes from the prototype's className with the "qvl_Script_" prefix cut off, not
    // from the object itself.
    EXPECT_EQ(TextOf("instanceof", self_.v), "Foo");
    // After the prefix is cut, "___struct___12" is left. That form is reported as plain "struct",
    // so the number does not reach the script.
    prototype->className = "qvl_Script____struct___12";
    EXPECT_EQ(TextOf("instanceof", self_.v), "struct");
    prototype->className = nullptr;
    EXPECT_EQ(TextOf("instanceof", self_.v), "<unknown>");

    Local global, number, method;
    // The global struct is an ordinary object value, so it has to be recognised by its identity to
    // be named "global".
    global.v.obj = GlobalStruct_Get();
    global.v.kind = VALUE_OBJECT;
    EXPECT_EQ(TextOf("instanceof", global.v), "global");
    Value_InitReal(&number.v, 3);
    EXPECT_EQ(TextOf("instanceof", number.v), "<undefined>");
    Method_Create(&method.v, qvl_Script_Other, nullptr);
    EXPECT_EQ(TextOf("instanceof", method.v), "function");
    Args none;
    Local out;
    EXPECT_EQ(ErrorOf([&] { Run("instanceof", none, &out.v); }), "too many arguments to instanceof");
    GCRoot_Pop(1);
}

TEST_F(TypeBuiltinsTest, IsInstanceofWalksThePrototypeChain) {
    // self -> Record's static struct -> a struct named "Base".
    Local record, other, recordMethod;
    Value_InitReal(&record.v, FUNCTION_ID_SCRIPT_BASE + 0);
    Value_InitReal(&other.v, FUNCTION_ID_SCRIPT_BASE + 1);
    // This is the object that is_instanceof looks for when given script 0. Putting it in self's
    // chain makes the test true for script 0 and leaves it false for script 1.
    QBObjectBase* recordStatic = Script_MakeStaticObject(Script_GetByIndex(0));
    QBObjectBase* base = Struct_CreateObject();
    GCRoot_Push(base);
    base->className = "Base";
    recordStatic->SetPrototype(base);
    self_.v.obj->SetPrototype(recordStatic);
    auto isInstanceOf = [&](const RValue& function) {
        Args args;
        args.Value(self_.v).Value(function);
        Local out;
        Run("is_instanceof", args, &out.v);
        EXPECT_EQ(out.v.kind, VALUE_BOOL);
        return out.v.real != 0;
    };
    EXPECT_TRUE(isInstanceOf(record.v));
    EXPECT_FALSE(isInstanceOf(other.v));
    Local undefined;
    undefined.v.kind = VALUE_UNDEFINED;
    // A method value must be resolved to the script it wraps, giving the same answer as the plain
    // script number.
    Method(&recordMethod.v, undefined.v, FUNCTION_ID_SCRIPT_BASE + 0);
    EXPECT_TRUE(isInstanceOf(recordMethod.v));
    Local minusOne;
    // A number that names no function gives false and raises no error.
    Value_InitReal(&minusOne.v, -1);
    EXPECT_FALSE(isInstanceOf(minusOne.v));
    // The static struct belongs to the script, so base is unlinked from it before base loses its
    // root. Otherwise the script would keep a prototype that may since have been collected.
    recordStatic->SetPrototype(nullptr);
    GCRoot_Pop(1);
}

TEST_F(TypeBuiltinsTest, MethodCachesUnboundMethodsAndBindsContexts) {
    Local undefined, first, second, bound1, bound2, noContext;
    undefined.v.kind = VALUE_UNDEFINED;
    Method(&first.v, undefined.v, FUNCTION_ID_SCRIPT_BASE + 1);
    Method(&second.v, undefined.v, FUNCTION_ID_SCRIPT_BASE + 1);
    ASSERT_TRUE(JS_IsCallable(&first.v));
    // With no context to store, two methods over the same function are interchangeable, so the
    // second call returns the cached object. The cache key is the function id.
    EXPECT_EQ(first.v.obj, second.v.obj);
    EXPECT_EQ(MethodCache_Find(FUNCTION_ID_SCRIPT_BASE + 1), first.v.obj);
    EXPECT_STREQ(first.v.obj->className, "method");
    EXPECT_EQ(first.v.obj->prototype, Method_GetPrototype());

    Method(&bound1.v, self_.v, FUNCTION_ID_SCRIPT_BASE + 1);
    Method(&bound2.v, self_.v, FUNCTION_ID_SCRIPT_BASE + 1);
    // A bound method carries its own self and so is not shared: even two calls with the same
    // context and function give separate objects.
    EXPECT_NE(bound1.v.obj, bound2.v.obj);
    EXPECT_NE(bound1.v.obj, first.v.obj);
    EXPECT_EQ(TextOf("method_get_self", bound1.v), "<not a string>");  // the struct itself
    Args getSelf;
    getSelf.Value(bound1.v);
    Local self;
    Run("method_get_self", getSelf, &self.v);
    EXPECT_EQ(self.v.obj, self_.v.obj);
    EXPECT_EQ(TextOf("method_get_self", first.v), "<undefined>");

    // By code index (from the built-in count to 99999) and from a method value, rebound.
    Local byCode, rebound;
    Method(&byCode.v, self_.v, 5000);
    ASSERT_TRUE(JS_IsCallable(&byCode.v));
    EXPECT_EQ(Method_GetIndex(byCode.v.obj), FUNCTION_ID_SCRIPT_BASE + 1);
    Args fromMethod;
    fromMethod.Value(self_.v).Value(first.v);
    Run("method", fromMethod, &rebound.v);
    ASSERT_TRUE(JS_IsCallable(&rebound.v));
    // Rebinding makes a new object. first is the shared unbound one, and writing a self into it
    // would change it for everyone who holds it.
    EXPECT_NE(rebound.v.obj, first.v.obj);
    EXPECT_EQ(static_cast<CScriptRef*>(rebound.v.obj)->boundSelf.obj, self_.v.obj);

    // -16 binds nothing; an id that finds no instance is an error.
    Local minus16, missingId, out;
    Value_InitReal(&minus16.v, -16);
    Method(&noContext.v, minus16.v, FUNCTION_ID_SCRIPT_BASE + 1);
    // Getting the cached object back proves that -16 is handled like undefined, with no binding
    // made.
    EXPECT_EQ(noContext.v.obj, first.v.obj);
    Value_InitReal(&missingId.v, 123456);
    EXPECT_EQ(ErrorOf([&] { Method(&out.v, missingId.v, FUNCTION_ID_SCRIPT_BASE + 1); }),
              "Unable to find instance for id 123456");

    // A missing script gives a struct-kind value without object; bit 24 gives undefined.
    Local missing, flagged;
    // SetUp adds only scripts 0 and 1, so reference 50 has nothing behind it. Callers must check
    // the object pointer as well as the kind.
    Method(&missing.v, undefined.v, FUNCTION_ID_SCRIPT_BASE + 50);
    EXPECT_EQ(missing.v.kind, VALUE_OBJECT);
    EXPECT_EQ(missing.v.obj, nullptr);
    Method(&flagged.v, undefined.v, 0x1000000 + 2);
    EXPECT_EQ(Value_Kind(&flagged.v), VALUE_UNDEFINED);
}

TEST_F(TypeBuiltinsTest, MethodOverBuiltinsAndIndices) {
    Local undefined, function, instanceBound;
    undefined.v.kind = VALUE_UNDEFINED;
    const int32_t typeofId = inttest::IdOf("typeof");
    Method(&function.v, undefined.v, typeofId);
    ASSERT_TRUE(JS_IsCallable(&function.v));
    // For a built-in the index is its own id in the function table, with no script base added.
    EXPECT_EQ(Method_GetIndex(function.v.obj), typeofId);
    Args getIndex;
    getIndex.Value(function.v);
    Local index;
    Run("method_get_index", getIndex, &index.v);
    EXPECT_EQ(index.v.real, typeofId);
    EXPECT_EQ(TextOf("method_get_index", undefined.v), "<undefined>");

    // A built-in's function object given as the function comes back unchanged.
    Args again;
    again.Value(self_.v).Value(function.v);
    Local same;
    Run("method", again, &same.v);
    EXPECT_EQ(same.v.obj, function.v.obj);

    auto* instance = new CInstance(0, 0, 100321, -1, false);
    Instance_Register(instance);
    Local id;
    Value_InitReal(&id.v, 100321);
    Method(&instanceBound.v, id.v, FUNCTION_ID_SCRIPT_BASE);
    Args getSelf;
    getSelf.Value(instanceBound.v);
    Local self;
    Run("method_get_self", getSelf, &self.v);
    // For a method bound to an instance, method_get_self gives the instance's id as a number; for
    // one bound to a struct it gives the struct itself.
    EXPECT_EQ(Value_Kind(&self.v), VALUE_NUMBER);
    EXPECT_EQ(self.v.real, 100321);
    Instance_Unregister(instance);
}

// A context number binds what it selects; an instance id binds only an active instance.
TEST_F(TypeBuiltinsTest, MethodContextNumbersBindWhatTheySelect) {
    auto* awake = new CInstance(0, 0, 100401, -1, false);
    auto* asleep = new CInstance(0, 0, 100402, -1, false);
    // The instance is registered like the other one, so only this flag makes its id fail: 100401
    // binds, 100402 raises the error.
    asleep->instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
    Instance_Register(awake);
    Instance_Register(asleep);
    const struct {
        double context;
        QBObjectBase* bound;  // null: "Unable to find instance for id ..."
    } cases[] = {
        {-1, self_.v.obj}, {-5, GlobalStruct_Get()},
        {100401, awake},   {100402, nullptr},
        {-2, nullptr},     {-4, nullptr},
        {-7, nullptr},     {100403, nullptr},
    };
    for (const auto& c : cases) {
        Local context, out;
        Value_InitReal(&context.v, c.context);
        const std::string error = ErrorOf([&] { Method(&out.v, context.v, FUNCTION_ID_SCRIPT_BASE + 1); });
        if (c.bound == nullptr) {
            // The cast to int matters: std::to_string on the double would give "-2.000000" and not
            // the "-2" in the message.
            EXPECT_EQ(error, "Unable to find instance for id " + std::to_string(static_cast<int>(c.context)))
                << c.context;
            continue;
        }
        EXPECT_EQ(error, "<no error>") << c.context;
        ASSERT_TRUE(JS_IsCallable(&out.v)) << c.context;
        EXPECT_EQ(static_cast<CScriptRef*>(out.v.obj)->boundSelf.obj, c.bound) << c.context;
    }
    Instance_Unregister(asleep);
    Instance_Unregister(awake);
}

TEST_F(TypeBuiltinsTest, MethodCallPassesAWindowOfTheArray) {
    Local undefined, record, array;
    undefined.v.kind = VALUE_UNDEFINED;
    Method(&record.v, undefined.v, FUNCTION_ID_SCRIPT_BASE);
    Args numbers;
    numbers.Real(1).Real(2).Real(3);
    Call("@@NewQVLArray@@", &array.v, nullptr, nullptr, numbers);
    // A window is an offset and a count. A negative offset counts from the end and a negative
    // count walks backwards, so {-1, -2} starts at 3 and passes 3, 2. Positions outside the array
    // use up the count but pass nothing: {3, -2} visits index 3, then index 2, and passes only 3.
    // An offset of -10 with a positive count starts at the first element, while with a negative
    // count it passes nothing.
    const struct {
        std::vector<double> window;
        std::vector<double> passed;
    } cases[] = {
        {{}, {1, 2, 3}}, {{1}, {2, 3}},      {{-1, -2}, {3, 2}}, {{0, -5}, {1}},  {{2, 10}, {3}},
        {{3}, {}},       {{-10, 2}, {1, 2}}, {{3, -2}, {3}},     {{-10, -3}, {}}, {{1, 0}, {}},
    };
    for (const auto& c : cases) {
        Args args;
        args.Value(record.v).Value(array.v);
        for (double w : c.window) args.Real(w);
        // Presetting -999 separates a script that ran with no arguments, which leaves an empty
        // list, from one that was not called at all.
        g_arguments.assign(1, -999);
        Local out;
        Run("method_call", args, &out.v);
        EXPECT_EQ(g_arguments, c.passed) << (c.window.empty() ? 0 : c.window[0]);
    }
    Args notArray, tooFew;
    notArray.Value(record.v).Real(1);
    Local out;
    EXPECT_EQ(ErrorOf([&] { Run("method_call", notArray, &out.v); }),
              "method_call : argument 1 must be an array");
    tooFew.Value(record.v);
    g_arguments.assign(1, -999);
    // With the array left out the call raises no error and the script does not run, so the marker
    // is still there.
    Run("method_call", tooFew, &out.v);
    EXPECT_EQ(g_arguments, std::vector<double>{-999});
}

TEST_F(TypeBuiltinsTest, WeakReferencesFollowTheirTarget) {
    Local target, ref, out;
    Struct_Create(&target.v);
    QBObjectBase* object = target.v.obj;
    // Both the target and the reference are rooted, so no collection can take them before the test
    // frees the target by hand.
    GCRoot_Push(object);
    Args create;
    create.Value(target.v);
    Run("weak_ref_create", create, &ref.v);
    ASSERT_EQ(Value_Kind(&ref.v), VALUE_OBJECT);
    ASSERT_EQ(ref.v.obj->objectKind, OBJECT_KIND_WEAKREF);
    GCRoot_Push(ref.v.obj);
    EXPECT_TRUE(Bool("weak_ref_alive", ref.v));
    EXPECT_EQ(TextOf("instanceof", ref.v), "weakref");
    EXPECT_TRUE(Bool("is_struct", ref.v));

    // [ref] is alive; [ref, 5] is undefined; an offset past the end is undefined.
    Local array, mixed;
    Args one, two;
    one.Value(ref.v);
    two.Value(ref.v).Real(5);
    Call("@@NewQVLArray@@", &array.v, nullptr, nullptr, one);
    Call("@@NewQVLArray@@", &mixed.v, nullptr, nullptr, two);
    EXPECT_TRUE(Bool("weak_ref_any_alive", array.v));
    // One element that is not a weak reference makes the whole answer undefined, even though a
    // live reference comes before it.
    EXPECT_EQ(TextOf("weak_ref_any_alive", mixed.v), "<undefined>");
    Args past;
    past.Value(array.v).Real(1);
    Run("weak_ref_any_alive", past, &out.v);
    EXPECT_EQ(Value_Kind(&out.v), VALUE_UNDEFINED);

    // Freeing the target clears the reference.
    GCRoot_Pop(2);
    GCRoot_Push(ref.v.obj);
    Value_Destroy(&target.v);
    // The value is marked unset so that its later cleanup does not touch the object released on
    // the next line. From there on only the reference may be used, not the raw pointer.
    Value_InitUnset(&target.v);
    object->Release(false);
    EXPECT_FALSE(Bool("weak_ref_alive", ref.v));
    EXPECT_FALSE(Bool("weak_ref_any_alive", array.v));
    GCRoot_Pop(1);

    Local number;
    Value_InitReal(&number.v, 1);
    Args bad, none;
    bad.Value(number.v);
    EXPECT_EQ(ErrorOf([&] { Run("weak_ref_create", bad, &out.v); }),
              "invalid argument passed to weak_ref_create");
    EXPECT_EQ(ErrorOf([&] { Run("weak_ref_create", none, &out.v); }),
              "incorrect number of arguments to weak_ref_create");
    EXPECT_EQ(ErrorOf([&] { Run("weak_ref_any_alive", bad, &out.v); }),
              "first argument to weak_ref_any_alive is not an array");
    // weak_ref_alive answers undefined for a wrong kind, where the other two raise an error.
    EXPECT_EQ(TextOf("weak_ref_alive", number.v), "<undefined>");
}

// Works on the cache directly, without the fixture, so it clears the table itself before and
// after.
TEST(MethodCacheTest, FindsReplacesAndGrowsPastItsLoadFactor) {
    MethodCache_Clear();
    std::vector<QBObjectBase*> fake(2000);
    // Made-up, distinct, non-null addresses. The cache only stores and compares them, and they
    // must not be followed; the clear at the end keeps them from reaching a later test.
    for (size_t i = 0; i < fake.size(); ++i) fake[i] = reinterpret_cast<QBObjectBase*>((i + 1) * 16);
    // Keys spread over the index spaces: built-ins, code indices and script references.
    auto keyOf = [](size_t i) { return static_cast<int32_t>(i % 2 == 0 ? i : 100000 + i * 7); };
    for (size_t i = 0; i < fake.size(); ++i) MethodCache_Insert(keyOf(i), fake[i]);
    EXPECT_EQ(MethodCache_Count(), 2000);
    // States a load of at most 0.6 in whole numbers: 2000 entries need a capacity of at least
    // 3334, so the table must have grown on the way.
    EXPECT_LE(MethodCache_Count() * 10, MethodCache_Capacity() * 6);
    for (size_t i = 0; i < fake.size(); ++i) ASSERT_EQ(MethodCache_Find(keyOf(i)), fake[i]) << i;
    EXPECT_EQ(MethodCache_Find(-1), nullptr);
    // 100001 lies just below the smallest odd key, 100007, so the search has to end on a miss in a
    // well-filled table.
    EXPECT_EQ(MethodCache_Find(100000 + 1), nullptr);
    // Inserting under a key already present, here 100035, replaces the object and leaves the count
    // alone.
    MethodCache_Insert(keyOf(5), fake[0]);
    EXPECT_EQ(MethodCache_Find(keyOf(5)), fake[0]);
    EXPECT_EQ(MethodCache_Count(), 2000);
    MethodCache_Clear();
    // Clearing drops the storage itself, so a lookup has to cope with a capacity of zero.
    EXPECT_EQ(MethodCache_Find(keyOf(5)), nullptr);
    EXPECT_EQ(MethodCache_Capacity(), 0);
}

}  // namespace

}  // namespace type_builtins_test
