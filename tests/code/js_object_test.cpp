// The script-object view: the objects the runtime makes for it, member definition,
// assignment, deletion and reading with attributes and accessors, "Array" and "Arguments"
// elements, error objects, instanceof, and prototype cycles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/error_object.h"
#include "code/js_array_object.h"
#include "code/js_object.h"
#include "code/object_prototype.h"
#include "code/script_ref.h"
#include "code/struct.h"
#include "code/struct_text.h"
#include "code/weak_ref.h"
#include "gc_test_support.h"
#include "value_cases.h"

namespace js_object_test {

namespace {

using namespace valuecases;

// The tests below show what a missing flag means: without kW assignment is refused, and without kC
// so are deletion and most changes by definition. kE only has to survive or be dropped correctly.
constexpr uint32_t kE = VALUE_FLAG_ENUMERABLE;
constexpr uint32_t kC = VALUE_FLAG_CONFIGURABLE;
constexpr uint32_t kW = VALUE_FLAG_WRITABLE;

// A new plain object (default Object prototype, ordinary hooks).
QBObjectBase* NewPlain() {
    // The caller gets a bare pointer and nothing here registers the object with the collector. A
    // test that collects has to root what it wants to keep, as the last one does.
    RValue out = Undef();
    Object_CreatePlain(&out);
    return out.obj;
}

// The value comes in as a copy, so giving it flags doesn't change the one the caller passed.
RValue WithFlags(RValue v, uint32_t flags) {
    v.flags = flags;
    return v;
}

// The own member as the view sees it (raw copy).
RValue Own(QBObjectBase* object, const char* name) {
    // out has no initial value, so this relies on JS_GetOwnProperty writing in every case; an
    // absent member must come back as unset. Prototypes are not searched and getters are not run,
    // which is why the tests use this to inspect flags and to prove that no own member exists.
    // Callers don't destroy the result.
    RValue out;
    JS_GetOwnProperty(object, &out, name);
    return out;
}

// JS_Get's owned result as text for comparisons ("<unset>" when absent).
std::string GetText(QBObjectBase* object, const char* name) {
    // Unlike Own, this reads through JS_Get, so inherited members are found and getters run.
    // Numbers are cut to int, so 1.9 would read as "1"; tests should store whole numbers. An
    // absent member and one holding undefined give different texts, and several tests depend on
    // that.
    LocalValue out;
    JS_Get(object, &out.value, name);
    switch (Value_Kind(&out.value)) {
        case VALUE_UNSET:
            return "<unset>";
        case VALUE_UNDEFINED:
            return "undefined";
        case VALUE_NUMBER:
            return std::to_string(static_cast<int>(out.value.real));
        case VALUE_STRING:
            return out.value.str->text;
        default:
            return "<other>";
    }
}

// Calls the method value with self as self and other; the string result's text.
std::string CallText(const RValue* method, QBObjectBase* self) {
    LocalValue result;
    // A failed EXPECT in a helper is recorded but doesn't stop it. The kind is therefore tested
    // before the text is read, and the marker makes the caller's comparison fail as well.
    EXPECT_EQ(Callback_InvokeSelf(self, &result.value, method, 0, nullptr), 0);
    return Value_Kind(&result.value) == VALUE_STRING ? result.value.str->text : "<not a string>";
}

// Accessor functions that record what they saw.
struct AccessorLog {
    // The handlers write here and the tests read it back. calls is there for the opposite proof,
    // that no handler ran at all.
    QBObjectBase* self = nullptr;
    double stored = 0;
    int calls = 0;
};
// It has to be global because a handler's parameters carry only result, self, other and arguments,
// with no place for a test's own data. Each test that reads it must reset it first, or it sees the
// calls of an earlier one.
AccessorLog g_log;

void GetFortyTwo(RValue* result, QBObjectBase* self, QBObjectBase*, int, RValue*) {
    g_log.self = self;
    ++g_log.calls;
    Value_SetReal(result, 42);
}
// The assigned value arrives as the first argument. The count is tested first so that a call
// without arguments leaves stored alone instead of reading past the list.
void StoreFirst(RValue*, QBObjectBase* self, QBObjectBase*, int argc, RValue* args) {
    g_log.self = self;
    ++g_log.calls;
    if (argc > 0) g_log.stored = args[0].real;
}
// Leaves the result untouched, so anything a test finds in a result after using this function was
// put there by the runtime.
void Nothing(RValue*, QBObjectBase*, QBObjectBase*, int, RValue*) {}

QBObjectBase* NativeMethod(BuiltinHandler handler) {
    RValue m = Undef();
    Method_Create(&m, handler, nullptr);
    return m.obj;
}

// An object value over a new accessor object with the given native getter/setter.
RValue AccessorValue(BuiltinHandler getter, BuiltinHandler setter) {
    // Either half may be left out with a null handler. An accessor without a getter reads as
    // undefined, and one without a setter can't be assigned.
    return Obj(Accessor_Create(getter != nullptr ? NativeMethod(getter) : nullptr,
                               setter != nullptr ? NativeMethod(setter) : nullptr));
}

// ---- Objects the runtime makes ---------------------------------------------------------

TEST(ScriptObjects, PlainObjectsAndTheirPrototypesAreWiredAsTheViewNeedsThem) {
    QBObjectBase* plain = NewPlain();
    QBObjectBase* proto = ObjectPrototype_Get();
    EXPECT_EQ(plain->prototype, proto);
    EXPECT_STREQ(plain->className, "Object");
    // New members can be put on an object only while this bit is set; later tests clear it to make
    // an object refuse them.
    EXPECT_NE(plain->flags & OBJECT_FLAG_EXTENSIBLE, 0u);
    EXPECT_EQ(plain->getOwnProperty, &JS_OrdinaryGetOwnProperty);
    EXPECT_EQ(plain->deleteProperty, &JS_OrdinaryDelete);
    EXPECT_EQ(plain->defineOwnProperty, &JS_OrdinaryDefineOwnProperty);
    // The chain ends here, so a lookup that fails on a plain object has one more object to search
    // and then stops.
    EXPECT_EQ(proto->prototype, nullptr);

    // "toString" of the default prototype: a hidden native "Function" over the method prototype.
    const RValue toString = Own(proto, "toString");
    ASSERT_TRUE(JS_IsCallable(&toString));
    // The enumerable flag is missing, which is what makes the member hidden.
    EXPECT_EQ(toString.flags, kC | kW);
    auto* function = static_cast<CScriptRef*>(toString.obj);
    EXPECT_STREQ(function->className, "Function");
    EXPECT_EQ(function->prototype, MethodPrototype_Get());
    EXPECT_EQ(function->hasInstance, &JS_HasInstance);
    // It can be called but not used to construct. Compare Function_CreateObject with true as its
    // last argument further down, which does install this hook.
    EXPECT_EQ(function->construct, nullptr);
    const RValue length = Own(function, "length");
    EXPECT_EQ(Value_Kind(&length), VALUE_NUMBER);
    EXPECT_EQ(length.real, 0);
    // No flags at all: "length" can be neither assigned nor deleted.
    EXPECT_EQ(length.flags, 0u);

    QBObjectBase* methodProto = MethodPrototype_Get();
    EXPECT_STREQ(methodProto->className, "[[Method]]");
    EXPECT_EQ(methodProto->prototype, nullptr);
    EXPECT_EQ(MethodPrototype_Get(), methodProto) << "made once";
    const RValue methodToString = Own(methodProto, "toString");
    // The method is called on the prototype itself and must answer with a fixed text, not with a
    // member listing as the "toString" of plain objects does.
    EXPECT_EQ(CallText(&methodToString, methodProto), "function");
}

TEST(ScriptObjects, ObjectToStringThroughThePrototypeChain) {
    QBObjectBase* empty = NewPlain();
    QBObjectBase* one = NewPlain();
    const RValue oneReal = Num(1);
    one->AddValue("a", &oneReal, kE | kC | kW);
    QBObjectBase* unset = NewPlain();
    const RValue undef = Undef();
    unset->AddValue("u", &undef, 7);
    const RValue unsetValue = Unset();
    // A member that holds the unset value counts as absent, so the printer must leave out "gone"
    // while it still prints "u", whose value is undefined.
    unset->AddValue("gone", &unsetValue, 7);
    struct Case {
        QBObjectBase* object;
        const char* text;
    } cases[] = {{empty, "{  }"}, {one, "{ a : 1 }"}, {unset, "{ u : undefined }"}};
    for (const Case& c : cases) {
        LocalValue method;
        ASSERT_EQ(JS_Get(c.object, &method.value, "toString"), 0);
        // The method is found on the shared prototype but called with the object as self. Passing
        // the prototype instead would print the wrong object's members.
        EXPECT_EQ(CallText(&method.value, c.object), c.text);
    }
}

TEST(ScriptObjects, NativeConstructorFunctionsMakePlainObjectsThroughTheirHook) {
    // The 2 becomes the function's "length". The true makes it a constructor, which takes both the
    // flag and the hook checked below.
    auto* ctor = static_cast<CScriptRef*>(Function_CreateObject(Nothing, 2, true));
    EXPECT_NE(ctor->flags & OBJECT_FLAG_CONSTRUCTOR, 0u);
    ASSERT_NE(ctor->construct, nullptr);
    EXPECT_EQ(GetText(ctor, "length"), "2");
    RValue made = Undef();
    // The hook is called directly. As the function body writes no result, the object in made can
    // only have been created by the hook.
    ctor->construct(&made, ctor, nullptr, 0, nullptr);
    ASSERT_EQ(Value_Kind(&made), VALUE_OBJECT);
    EXPECT_STREQ(made.obj->className, "Object");
    EXPECT_EQ(made.obj->prototype, ObjectPrototype_Get());
}

TEST(ScriptObjects, PlainStructsOfCompiledCodeGetTheOrdinaryHooks) {
    RValue s = Undef();
    Struct_Create(&s);
    // Struct_Create is followed by this step before the view is used. It is what the test is
    // about: afterwards JS_Get finds both the own member and the inherited "toString".
    Object_InitPlainStruct(&s);
    const RValue two = Num(2);
    s.obj->AddValue("b", &two, 7);
    EXPECT_EQ(GetText(s.obj, "b"), "2");
    LocalValue method;
    ASSERT_EQ(JS_Get(s.obj, &method.value, "toString"), 0);
    EXPECT_EQ(CallText(&method.value, s.obj), "{ b : 2 }");
}

// ---- Definition ---------------------------------------------------------------------------

TEST(ScriptObjects, DefinitionFollowsTheAttributeRules) {
    Pool pool;
    // The expected results are 1 for a definition that was accepted, 0 for a quiet refusal and 2
    // for a refusal with throwFlag set. After a refusal the old value must still be there. Note
    // "read-only made writable": the value is the same, 1, but the flags ask for more than a
    // non-configurable member allows, so it is refused. With kC set, even a read-only member takes
    // the new value 5.
    struct Case {
        const char* label;
        bool extensible;
        bool hasCurrent;
        RValue current;
        RValue value;
        bool throwFlag;
        int expected;
        const char* after;  // GetText after the define
    } cases[] = {
        {"absent on non-extensible", false, false, {}, WithFlags(Num(1), 7), false, 0, "<unset>"},
        {"absent on non-extensible, throw", false, false, {}, WithFlags(Num(1), 7), true, 2, "<unset>"},
        {"existing on non-extensible", false, true, WithFlags(Num(1), 7), WithFlags(Num(2), 7), false, 1,
         "2"},
        {"absent on extensible", true, false, {}, WithFlags(Num(3), 0), false, 1, "3"},
        {"unset value changes nothing", true, true, WithFlags(Num(1), 0), Unset(), false, 1, "1"},
        {"same value and flags", true, true, WithFlags(Num(1), 0), WithFlags(Num(1), 0), false, 1, "1"},
        {"non-configurable made configurable", true, true, WithFlags(Num(1), kW), WithFlags(Num(2), kC | kW),
         false, 0, "1"},
        {"non-configurable made enumerable", true, true, WithFlags(Num(1), kW), WithFlags(Num(2), kE | kW),
         false, 0, "1"},
        {"non-configurable writable takes a value", true, true, WithFlags(Num(1), kW), WithFlags(Num(2), kW),
         false, 1, "2"},
        {"read-only takes another value", true, true, WithFlags(Num(1), 0), WithFlags(Num(2), 0), true, 2,
         "1"},
        {"read-only made writable", true, true, WithFlags(Num(1), 0), WithFlags(Num(1), kW), false, 0, "1"},
        {"configurable read-only redefined", true, true, WithFlags(Num(1), kC), WithFlags(Num(5), kC), false,
         1, "5"},
        {"string replaced", true, true, WithFlags(pool.Str("x"), 7), WithFlags(pool.Str("y"), 7), false, 1,
         "y"},
    };
    for (const Case& c : cases) {
        QBObjectBase* object = NewPlain();
        // The starting member goes in before the extensible flag is cleared, so the row "existing
        // on non-extensible" really begins with a member present.
        if (c.hasCurrent) object->AddValue("m", &c.current, c.current.flags);
        if (!c.extensible) object->flags &= ~OBJECT_FLAG_EXTENSIBLE;
        // A copy is passed so that the table row stays as written whatever the definition does
        // with the value.
        RValue value = c.value;
        EXPECT_EQ(JS_DefineOwnProperty(object, "m", &value, c.throwFlag), c.expected) << c.label;
        EXPECT_EQ(GetText(object, "m"), c.after) << c.label;
    }
}

TEST(ScriptObjects, DefinitionBetweenDataAndAccessorMembers) {
    // A configurable data member becomes an accessor; enumerable and configurable are kept
    // only where the old member had them.
    QBObjectBase* object = NewPlain();
    const RValue one = Num(1);
    object->AddValue("m", &one, kC);
    RValue accessor = WithFlags(AccessorValue(GetFortyTwo, nullptr), kE | kC | kW);
    EXPECT_EQ(JS_OrdinaryDefineOwnProperty(object, "m", &accessor, false), 1);
    // The old member had only kC. The accessor asked for kE | kC | kW, so kE is dropped, kC is
    // kept because both sides have it, and kW comes through from the new value.
    EXPECT_EQ(Own(object, "m").flags, kC | kW);
    EXPECT_EQ(GetText(object, "m"), "42");

    // Not configurable: the change is refused.
    QBObjectBase* fixed = NewPlain();
    fixed->AddValue("m", &one, kW);
    // The same accessor is offered again, but this member lacks kC. The result is a quiet 0 and
    // the data value 1 must still be readable.
    EXPECT_EQ(JS_OrdinaryDefineOwnProperty(fixed, "m", &accessor, false), 0);
    EXPECT_EQ(GetText(fixed, "m"), "1");

    // Two accessors: the runtime has no rule for them.
    RValue other = WithFlags(AccessorValue(GetFortyTwo, nullptr), kC);
    // This step depends on the first one: object's "m" is already an accessor by now, so two
    // accessors meet here.
    EXPECT_EQ(ErrorOf([&] { JS_OrdinaryDefineOwnProperty(object, "m", &other, false); }),
              "these are both accessors i guess??");
}

// ---- Assignment and reading ------------------------------------------------------------------

TEST(ScriptObjects, AssignmentHonoursWritableInheritedAndExtensible) {
    const RValue one = Num(1);
    const RValue two = Num(2);

    QBObjectBase* readOnly = NewPlain();
    readOnly->AddValue("r", &one, kE);
    EXPECT_FALSE(JS_CanPut(readOnly, "r"));
    // JS_Put counts the other way round from JS_DefineOwnProperty: 0 means stored and 1 means
    // refused. With the last argument true the refusal becomes an error instead.
    EXPECT_EQ(JS_Put(readOnly, &two, "r", false), 1);
    EXPECT_EQ(ErrorOf([&] { JS_Put(readOnly, &two, "r", true); }), "NoMessage");
    EXPECT_EQ(GetText(readOnly, "r"), "1");

    // An existing member keeps its flags; a new one gets all three.
    QBObjectBase* object = NewPlain();
    object->AddValue("w", &one, kW);
    EXPECT_EQ(JS_Put(object, &two, "w", true), 0);
    // Only the value was replaced. Had the member been made anew, it would have received kE and kC
    // as well, as "fresh" does below.
    EXPECT_EQ(Own(object, "w").flags, kW);
    EXPECT_EQ(JS_Put(object, &two, "fresh", true), 0);
    EXPECT_EQ(Own(object, "fresh").flags, kE | kC | kW);
    EXPECT_EQ(GetText(object, "fresh"), "2");

    // An inherited read-only member shadows assignment; a writable one lets it make an own copy.
    QBObjectBase* child = NewPlain();
    ASSERT_TRUE(JS_SetPrototype(child, readOnly));
    // The child has no "r" of its own, yet the prototype's read-only "r" blocks the assignment.
    // The unset own value below proves that no copy slipped in.
    EXPECT_EQ(JS_Put(child, &two, "r", false), 1);
    const RValue shadow = Own(child, "r");
    EXPECT_EQ(Value_Kind(&shadow), VALUE_UNSET);
    QBObjectBase* child2 = NewPlain();
    ASSERT_TRUE(JS_SetPrototype(child2, object));
    EXPECT_EQ(JS_Put(child2, &one, "w", false), 0);
    // The child now reads 1 from its own copy while the prototype keeps 2, so assignment must
    // never write through to the object where the name was found.
    EXPECT_EQ(GetText(child2, "w"), "1");
    EXPECT_EQ(GetText(object, "w"), "2") << "the prototype's member is untouched";

    // Not extensible: no new member.
    QBObjectBase* sealed = NewPlain();
    sealed->flags &= ~OBJECT_FLAG_EXTENSIBLE;
    // The refusal must also leave no trace, hence the lookup that follows.
    EXPECT_EQ(JS_Put(sealed, &one, "n", false), 1);
    EXPECT_FALSE(JS_HasProperty(sealed, "n"));
}

TEST(ScriptObjects, AccessorsRunTheirFunctionsWithTheObjectAsSelf) {
    QBObjectBase* proto = NewPlain();
    RValue both = AccessorValue(GetFortyTwo, StoreFirst);
    // The member has kC but not kW. It is assignable all the same, because for an accessor the
    // setter decides and not the writable flag.
    proto->AddValue("p", &both, kC);
    QBObjectBase* object = NewPlain();
    ASSERT_TRUE(JS_SetPrototype(object, proto));

    g_log = {};
    EXPECT_EQ(GetText(object, "p"), "42");
    EXPECT_EQ(g_log.self, object) << "the getter's self is the object read, not the prototype";
    const RValue seven = Num(7);
    EXPECT_TRUE(JS_CanPut(proto, "p"));
    EXPECT_EQ(JS_Put(proto, &seven, "p", true), 0);
    EXPECT_EQ(g_log.stored, 7);
    EXPECT_EQ(JS_Put(object, &seven, "p", true), 0) << "an inherited accessor runs its setter";
    // The previous assignment ran with proto as self, so finding object here means that the log
    // was written again by this call and with the right self.
    EXPECT_EQ(g_log.self, object);
    const RValue ownP = Own(object, "p");
    EXPECT_EQ(Value_Kind(&ownP), VALUE_UNSET) << "the setter ran; no own member was made";

    // Without a getter a read gives undefined; without a setter the member is not assignable.
    QBObjectBase* bare = NewPlain();
    RValue none = AccessorValue(nullptr, nullptr);
    bare->AddValue("q", &none, kC);
    g_log = {};
    EXPECT_EQ(GetText(bare, "q"), "undefined");
    EXPECT_FALSE(JS_CanPut(bare, "q"));
    // Both halves are null and the log was reset just before, so a zero shows that neither the
    // read nor the JS_CanPut check called a handler.
    EXPECT_EQ(g_log.calls, 0);
}

// ---- Deletion ------------------------------------------------------------------------------

TEST(ScriptObjects, DeletionOfMembers) {
    const RValue one = Num(1);
    QBObjectBase* object = NewPlain();
    object->AddValue("c", &one, kC);
    object->AddValue("fixed", &one, kW);
    // A delete answers with a boolean: true when the member is gone afterwards, false when it
    // can't be removed. In strict mode the false turns into an error. The row order matters,
    // because the second "c" tests an absent member only after the first has removed it.
    struct Case {
        const char* name;
        bool strict;
        bool expected;
        const char* error;
    } cases[] = {
        {"c", false, true, "(no error)"},
        {"c", false, true, "(no error)"},  // deleting again: absent gives true
        {"never seen before anywhere", false, true, "(no error)"},
        {"fixed", false, false, "(no error)"},
        {"fixed", true, false, "Trying to delete a non-configurable variable in a strict mode script."},
    };
    for (const Case& c : cases) {
        RValue out = Undef();
        const std::string error = ErrorOf([&] { JS_Delete(object, &out, c.name, c.strict); });
        EXPECT_EQ(error, c.error) << c.name;
        // After an error out has no agreed content, so the value is checked only when the delete
        // returned normally.
        if (error == "(no error)") {
            EXPECT_EQ(Value_Kind(&out), VALUE_BOOL) << c.name;
            EXPECT_EQ(out.real != 0, c.expected) << c.name;
        }
    }
    EXPECT_FALSE(JS_HasProperty(object, "c"));
    EXPECT_EQ(GetText(object, "fixed"), "1");
}

// ---- "Array" and "Arguments" -------------------------------------------------------------

TEST(ScriptObjects, ArrayElementsDeleteAndGrowThroughPut) {
    RValue array = Undef();
    JSArray_Create(&array, 3);
    QBObjectBase* object = array.obj;
    for (const char* name : {"0", "1", "2"}) {
        // The elements become 10, 11 and 12: name[0] - '0' turns the digit character into its
        // number.
        const RValue v = Num(10 + name[0] - '0');
        ASSERT_EQ(JS_Put(object, &v, name, true), 0) << name;
    }
    RValue out = Undef();
    // An index past the end gives false, whereas deleting an absent ordinary member gives true in
    // the test above.
    JS_Delete(object, &out, "3", false);
    EXPECT_EQ(out.real, 0) << "index 3 of three elements";
    JS_Delete(object, &out, "2", false);
    EXPECT_EQ(out.real, 1);
    EXPECT_EQ(GetText(object, "2"), "undefined");
    // Deleting the last element leaves an undefined in its place and doesn't shorten the array;
    // the length stays 3.
    EXPECT_EQ(JSArray_GetLength(object), 3u);
    const RValue again = Num(9);
    EXPECT_EQ(JS_Put(object, &again, "2", true), 0) << "a deleted element can be assigned again";
    EXPECT_EQ(GetText(object, "2"), "9");

    // "5" on an array of length 2 stores element 5, fills 2 to 4 with undefined, length 6.
    RValue shortArray = Undef();
    // The array has only elements 0 and 1, so storing at 5 must extend it by four places, and the
    // length becomes the highest index plus one.
    JSArray_Create(&shortArray, 2);
    const RValue five = Num(5);
    EXPECT_EQ(JS_Put(shortArray.obj, &five, "5", true), 0);
    EXPECT_EQ(JSArray_GetLength(shortArray.obj), 6u);
    for (const char* name : {"2", "3", "4"}) EXPECT_EQ(GetText(shortArray.obj, name), "undefined") << name;
    EXPECT_EQ(GetText(shortArray.obj, "5"), "5");
    EXPECT_EQ(Own(shortArray.obj, "5").flags, kC | kW);
    EXPECT_EQ(GetText(shortArray.obj, ""), "undefined") << "the empty name is index 0";

    // Names that are not indices are ordinary members; an absurd index is refused.
    EXPECT_EQ(JS_Put(shortArray.obj, &five, "name", true), 0);
    EXPECT_EQ(JSArray_GetLength(shortArray.obj), 6u);
    EXPECT_EQ(ErrorOf([&] { JS_Put(shortArray.obj, &five, "4000000000", true); }),
              "JSArray_SetElement: index 4000000000 is too large");
    // 4000000000 still fits into 32 unsigned bits, so it is taken as an index and not as a plain
    // name, then refused for its size. The refusal has to come before any growth, so the length is
    // still 6.
    EXPECT_EQ(JSArray_GetLength(shortArray.obj), 6u);
}

TEST(ScriptObjects, GetElementReadsArraysByIndexAndOtherObjectsByName) {
    Pool pool;
    RValue array = Undef();
    JSArray_Create(&array, 0);
    const RValue s = pool.Str("second");
    // The array starts empty, so storing at "1" makes its length 2 and leaves element 0 undefined.
    // The table below relies on both.
    JS_Put(array.obj, &s, "1", true);
    struct Case {
        RValue key;
        bool found;
        const char* text;
    } cases[] = {
        {Undef(), true, "undefined"}, {Num(1.9), true, "second"},  {I32(-1), true, "undefined"},
        {Num(99), true, "undefined"}, {Num(0), true, "undefined"},
    };
    for (const Case& c : cases) {
        LocalValue out;
        // For an array the result is true even when the key hits no element: 99 and -1 are out of
        // range and read as undefined. A fractional key is cut, so 1.9 reads element 1.
        EXPECT_EQ(JS_GetElement(&array, &c.key, &out.value), c.found);
        const std::string text = Value_Kind(&out.value) == VALUE_STRING
                                     ? out.value.str->text
                                     : (Value_Kind(&out.value) == VALUE_UNDEFINED ? "undefined" : "?");
        EXPECT_EQ(text, c.text);
    }
    QBObjectBase* plain = NewPlain();
    plain->AddValue("k", &s, 7);
    const RValue plainValue = Obj(plain);
    const RValue key = pool.Str("k");
    const RValue missing = pool.Str("a member nobody ever named");
    LocalValue out;
    EXPECT_TRUE(JS_GetElement(&plainValue, &key, &out.value));
    ASSERT_EQ(Value_Kind(&out.value), VALUE_STRING);
    EXPECT_STREQ(out.value.str->text, "second");
    // For other objects a missing name gives false, so only there can a caller tell "absent" from
    // "undefined".
    EXPECT_FALSE(JS_GetElement(&plainValue, &missing, &out.value));
    const RValue otherValue = Obj(NewPlain());
    EXPECT_FALSE(JS_GetElement(&otherValue, &key, &out.value)) << "a known name the object lacks";
    EXPECT_FALSE(JS_GetElement(&s, &key, &out.value)) << "not an object";
}

TEST(ScriptObjects, ArgumentsObjectsCoverTheDeclaredLength) {
    Pool pool;
    // The function declares three parameters but is called with one argument. The element store
    // gets three slots, while "length" keeps the number really passed.
    QBObjectBase* function = Function_CreateObject(Nothing, 3, false);
    const RValue args[] = {pool.Str("first")};
    RValue arguments = Undef();
    Arguments_Create(&arguments, function, 1, args, false);
    QBObjectBase* object = arguments.obj;
    EXPECT_STREQ(object->className, "Arguments");
    EXPECT_EQ(GetText(object, "length"), "1");
    EXPECT_EQ(Own(object, "length").flags, kC | kW);
    EXPECT_EQ(GetText(object, "0"), "first");
    EXPECT_EQ(Own(object, "0").flags, kE | kC | kW);
    EXPECT_EQ(GetText(object, "1"), "undefined");
    EXPECT_EQ(GetText(object, "2"), "undefined");
    // Index 3 lies past the declared parameters, so it is absent and not undefined like indices 1
    // and 2.
    EXPECT_EQ(GetText(object, "3"), "<unset>");
    const RValue callee = Own(object, "callee");
    EXPECT_EQ(Value_Kind(&callee), VALUE_OBJECT);
    EXPECT_EQ(callee.obj, function);

    // Assignment replaces elements in the store; an index past it is an ordinary member.
    const RValue two = Num(2);
    EXPECT_EQ(JS_Put(object, &two, "2", true), 0);
    EXPECT_EQ(GetText(object, "2"), "2");
    EXPECT_EQ(JS_Put(object, &two, "7", true), 0);
    EXPECT_EQ(GetText(object, "7"), "2");
    // "7" was accepted above without changing the slot count. An "Array" given the same assignment
    // would have grown to length 8.
    EXPECT_EQ(JS_GetElementStore(object)->slotCount, 3u) << "the store does not grow";

    RValue strict = Undef();
    Arguments_Create(&strict, function, 1, args, true);
    // The last argument, true, selects the strict form, which has no "callee"; its element store
    // is the same size.
    EXPECT_EQ(GetText(strict.obj, "callee"), "<unset>");
    EXPECT_EQ(JS_GetElementStore(strict.obj)->slotCount, 3u);
}

TEST(ScriptObjects, ErrorObjectsCarryMessageNameAndConstructor) {
    Pool pool;
    QBObjectBase* proto = NewPlain();
    const RValue args[] = {pool.Str("it broke")};
    RValue error = Undef();
    // The given name ends up in the "name" member only. The class name is "Error" whichever name
    // is passed.
    Error_Create("TypeError", proto, &error, 1, args);
    QBObjectBase* object = error.obj;
    EXPECT_STREQ(object->className, "Error");
    EXPECT_EQ(object->prototype, proto);
    EXPECT_EQ(GetText(object, "message"), "it broke");
    EXPECT_EQ(GetText(object, "name"), "TypeError");
    EXPECT_EQ(GetText(object, "callstack"), "");
    EXPECT_EQ(Own(object, "message").flags, 0u);
    // The slot holds a second object whose "constructor" points back to the error, so the two
    // refer to each other. The collector test at the end relies on this pair being freed together.
    const RValue* record = JS_InternalSlot(object, JS_INTERNAL_SLOT_0);
    ASSERT_EQ(Value_Kind(record), VALUE_OBJECT);
    EXPECT_EQ(record->flags, kC | kW);
    EXPECT_EQ(record->obj->prototype, ObjectPrototype_Get());
    LocalValue constructor;
    JS_Get(record->obj, &constructor.value, "constructor");
    EXPECT_EQ(constructor.value.obj, object);

    // The internal slot is no member: the printer does not show it.
    RValue printed = Undef();
    Object_ToString(&printed, object, object, 0, nullptr);
    // The text is copied into a std::string first because printed releases its string on the next
    // line.
    const std::string text = printed.str->text;
    Value_Destroy(&printed);
    EXPECT_EQ(text.find("constructor"), std::string::npos) << text;
    EXPECT_NE(text.find("message : it broke"), std::string::npos) << text;

    RValue bare = Undef();
    Error_Create("ReferenceError", nullptr, &bare, 0, nullptr);
    // A null prototype is kept as given. It isn't replaced by the default Object prototype that
    // plain objects get.
    EXPECT_EQ(bare.obj->prototype, nullptr);
    EXPECT_EQ(GetText(bare.obj, "message"), "");
}

// ---- instanceof and prototype cycles -------------------------------------------------------

TEST(ScriptObjects, HasInstanceWalksThePrototypeChain) {
    QBObjectBase* function = Function_CreateObject(Nothing, 0, true);
    QBObjectBase* target = NewPlain();
    const RValue targetValue = Obj(target);
    QBObjectBase* instance = NewPlain();
    QBObjectBase* grandchild = NewPlain();
    ASSERT_TRUE(JS_SetPrototype(instance, target));
    ASSERT_TRUE(JS_SetPrototype(grandchild, instance));
    RValue instanceValue = Obj(instance);
    RValue grandchildValue = Obj(grandchild);
    RValue stranger = Obj(NewPlain());
    RValue number = Num(3);
    RValue targetItself = targetValue;

    // Three answers are possible: 1 for an instance, 0 for none, and 2 when internal slot 0 holds
    // no object to compare with.
    EXPECT_EQ(JS_HasInstance(function, &instanceValue), 2) << "slot 0 holds no object yet";
    // The slot is still empty here, yet the answer is 0 and not 2, so the kind of the value has to
    // be tested before the slot.
    EXPECT_EQ(JS_HasInstance(function, &number), 0) << "a number is never an instance";
    JS_SetInternalSlot(function, JS_INTERNAL_SLOT_0, &targetValue, 0);
    EXPECT_EQ(JS_HasInstance(function, &instanceValue), 1);
    // Two steps are needed: grandchild's prototype is instance, whose prototype is target. A check
    // of the direct prototype alone would give 0.
    EXPECT_EQ(JS_HasInstance(function, &grandchildValue), 1);
    EXPECT_EQ(JS_HasInstance(function, &stranger), 0);
    EXPECT_EQ(JS_HasInstance(function, &targetItself), 0) << "the walk starts at the prototype";
    EXPECT_EQ(JS_HasInstance(function, &number), 0);
}

TEST(ScriptObjects, PrototypeCyclesAreRefusedAndNeverHangALookup) {
    QBObjectBase* a = NewPlain();
    QBObjectBase* b = NewPlain();
    QBObjectBase* c = NewPlain();
    ASSERT_TRUE(JS_SetPrototype(b, a));
    ASSERT_TRUE(JS_SetPrototype(c, b));
    QBObjectBase* before = a->prototype;
    // The chain is c to b to a, so giving a the prototype c would close the ring. The check has to
    // follow the whole chain from the new prototype and not just compare the two objects.
    EXPECT_EQ(ErrorOf([&] { JS_SetPrototype(a, c); }), "Setting this prototype would make a cycle");
    EXPECT_EQ(a->prototype, before);
    EXPECT_EQ(ErrorOf([&] { JS_SetPrototype(a, a); }), "Setting this prototype would make a cycle");
    // Null can't close a ring and is accepted. It also detaches a from the default prototype
    // before the raw loop is built below.
    EXPECT_TRUE(JS_SetPrototype(a, nullptr));

    // A loop made outside the view (the raw setter) still ends every walk.
    a->SetPrototype(c);
    EXPECT_EQ(GetText(c, "missing"), "<unset>");
    RValue cValue = Obj(c);
    QBObjectBase* function = Function_CreateObject(Nothing, 0, false);
    const RValue strangerValue = Obj(NewPlain());
    JS_SetInternalSlot(function, JS_INTERNAL_SLOT_0, &strangerValue, 0);
    // The stranger is not part of the ring, so the walk can't end by finding it; an answer of 0
    // means that it gave up by itself.
    EXPECT_EQ(JS_HasInstance(function, &cValue), 0);
    const RValue one = Num(1);
    // Assignment has to look for an inherited "fresh" first and so goes round the ring as well,
    // before it makes an own member on c.
    EXPECT_EQ(JS_Put(c, &one, "fresh", true), 0);
    EXPECT_EQ(ErrorOf([&] { JS_SetPrototype(b, c); }), "Setting this prototype would make a cycle");
    // Opens the ring again, so that no looped chain outlives this test.
    a->SetPrototype(nullptr);
}

// ---- The collector sees internal slots ------------------------------------------------------

class ScriptObjectsGc : public gctest::GcTest {};

TEST_F(ScriptObjectsGc, InternalSlotsKeepTheirObjectsAlive) {
    // The places in this list matter later: 0 is the arguments object, 1 the error object and 2 to
    // 4 are the weak references.
    gctest::EngineList roots;
    RValue args[] = {Obj(NewPlain())};
    RValue arguments = Undef();
    Arguments_Create(&arguments, nullptr, 1, args, true);
    RValue error = Undef();
    Error_Create("Error", nullptr, &error, 0, nullptr);
    roots.Add(arguments.obj);
    roots.Add(error.obj);
    QBObjectBase* store = JS_GetElementStore(arguments.obj);
    QBObjectBase* record = JS_InternalSlot(error.obj, JS_INTERNAL_SLOT_0)->obj;
    // A weak reference doesn't keep its target alive, so it can report after a collection whether
    // the target survived. The weak references are objects themselves and are rooted below, or
    // they could be collected before they are asked.
    CWeakRef* storeRef = WeakRef_Create(store);
    CWeakRef* elementRef = WeakRef_Create(args[0].obj);
    CWeakRef* recordRef = WeakRef_Create(record);
    roots.Add(storeRef);
    roots.Add(elementRef);
    roots.Add(recordRef);

    gctest::CollectNow(0);
    // The store, its element and the record are not in the roots. They can only have survived
    // because the collector followed the internal slots of the two rooted owners.
    EXPECT_EQ(storeRef->GetTarget(), store);
    EXPECT_EQ(elementRef->GetTarget(), args[0].obj);
    EXPECT_EQ(recordRef->GetTarget(), record);

    // Only the two owners are dropped; the weak references stay rooted. This second half shows
    // that the targets lived through their owners and not for some other reason, and that the
    // record goes although it and the error point at each other.
    roots.Set(0, nullptr);
    roots.Set(1, nullptr);
    gctest::CollectNow(0);
    EXPECT_EQ(storeRef->GetTarget(), nullptr);
    EXPECT_EQ(recordRef->GetTarget(), nullptr);
}

}  // namespace

}  // namespace js_object_test
