// Structs and values as json-c objects: every kind's JSON form, members through the
// prototype chain with own members winning, getters, cycles written as null and nesting
// that must not exhaust the stack.
#include <gtest/gtest.h>
#include <json-c/json.h>

#include <memory>
#include <string>

#include "code/object_prototype.h"
#include "code/property.h"
#include "code/script_error.h"
#include "code/script_ref.h"
#include "code/struct_json.h"
#include "value_cases.h"

namespace struct_json_test {

namespace {

using namespace valuecases;

// Drops one reference, which frees the tree when it was the last. unique_ptr does not call this
// for a null pointer, the form json-c uses for JSON null.
struct JsonRelease {
    void operator()(json_object* object) const { json_object_put(object); }
};
using JsonPtr = std::unique_ptr<json_object, JsonRelease>;

QBObjectBase* NewPlain() {
    RValue out = Undef();
    Object_CreatePlain(&out);
    return out.obj;
}

void Set(QBObjectBase* object, const char* name, const RValue& value) {
    object->AddValue(name, &value, 7);
}

// The JSON text of a value (json-c's plain form), "null" for JSON null.
std::string Text(const RValue& value) {
    // The returned text belongs to the JSON object, so it is copied into the std::string before
    // the pointer releases that object.
    JsonPtr json(Value_ToJsonObject(&value));
    return json_object_to_json_string_ext(json.get(), JSON_C_TO_STRING_PLAIN);
}

// The text of one member of a struct's JSON, or "<absent>".
std::string MemberText(json_object* json, const char* name) {
    // The lookup reports presence apart from the value, so a member that is JSON null gives "null"
    // and not "<absent>". The member is borrowed from its parent and must not be released here.
    json_object* member = nullptr;
    if (!json_object_object_get_ex(json, name, &member)) return "<absent>";
    return json_object_to_json_string_ext(member, JSON_C_TO_STRING_PLAIN);
}

void Nothing(RValue*, QBObjectBase*, QBObjectBase*, int, RValue*) {}

// Records which object the getter last ran on; a test clears it before converting so that an old
// value cannot pass.
QBObjectBase* g_getterSelf = nullptr;
void GetSeven(RValue* result, QBObjectBase* self, QBObjectBase*, int, RValue*) {
    g_getterSelf = self;
    Value_SetReal(result, 7);
}

TEST(StructJson, EveryKindHasItsJsonForm) {
    // Owns the strings while the cases hold bit copies of them, so it has to outlive the table.
    Pool pool;
    RefDynamicArrayOfRValue* array = NewArray({Num(1), pool.Str("two")});
    RValue arrayValue = Arr(array);
    RValue method = Undef();
    Method_Create(&method, Nothing, nullptr);
    // NaN and the infinities have no JSON number and become marked strings. Among the 64-bit
    // integers, 7 stays an integer and 2^40 is written as a real, while 2^62 + 1 needs more than a
    // double's 53 bits and is kept exactly as hexadecimal text.
    struct Case {
        RValue value;
        const char* text;
    } cases[] = {
        {Num(1.5), "1.5"},
        {Num(NaN()), "\"@@nan$$\""},
        {Num(Inf()), "\"@@infinity$$\""},
        {Num(-Inf()), "\"@@-infinity$$\""},
        {I32(-4), "-4"},
        {I64(1LL << 40), "1099511627776.0"},
        {I64(7), "7"},
        {I64((1LL << 62) + 1), "\"@i64@4000000000000001$i64$\""},
        {Ref(12), "12"},
        {Bool(1), "true"},
        {Bool(0), "false"},
        {pool.Str("a \"quoted\" text"), "\"a \\\"quoted\\\" text\""},
        {Pool::NoRecord(), "\"\""},
        {arrayValue, "[1.0,\"two\"]"},
        {Undef(), "null"},
        {Null(), "null"},
        {method, "null"},
        {Obj(nullptr), "null"},
        {Ptr(nullptr), "null"},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(c.value), c.text) << c.text;
    Value_Destroy(&arrayValue);
}

TEST(StructJson, MembersComeFromTheChainAndOwnMembersWin) {
    Pool pool;
    QBObjectBase* proto = NewPlain();
    Set(proto, "shared", pool.Str("from the prototype"));
    Set(proto, "inherited", Num(3));
    QBObjectBase* object = NewPlain();
    ASSERT_TRUE(JS_SetPrototype(object, proto));
    Set(object, "shared", pool.Str("own"));
    Set(object, "unsetMember", Unset());
    RValue method = Undef();
    Method_Create(&method, Nothing, nullptr);
    // A method becomes null when converted on its own, but as a member it is left out altogether.
    Set(object, "method", method);
    // A property with only a getter: the conversion calls GetSeven and writes its result, so the
    // member reads as 7.0.
    const RValue property = Obj(Property_Create(nullptr, GetSeven, nullptr));
    Set(object, "computed", property);
    QBObjectBase* inner = NewPlain();
    Set(inner, "deep", Bool(1));
    Set(object, "inner", Obj(inner));

    g_getterSelf = nullptr;
    JsonPtr json(Struct_ToJson(object));
    ASSERT_NE(json, nullptr);
    EXPECT_EQ(MemberText(json.get(), "shared"), "\"own\"");
    EXPECT_EQ(MemberText(json.get(), "inherited"), "3.0");
    EXPECT_EQ(MemberText(json.get(), "unsetMember"), "<absent>");
    EXPECT_EQ(MemberText(json.get(), "method"), "<absent>");
    EXPECT_EQ(MemberText(json.get(), "toString"), "<absent>") << "the default prototype's method";
    EXPECT_EQ(MemberText(json.get(), "computed"), "7.0");
    EXPECT_EQ(g_getterSelf, object) << "getters run with the struct as self";
    EXPECT_EQ(MemberText(json.get(), "inner"), "{\"deep\":true}");
    // The four are shared, inherited, computed and inner. The name present in both structs counts
    // once; the unset member and the methods are not counted.
    EXPECT_EQ(json_object_object_length(json.get()), 4);

    JsonPtr empty(Struct_ToJson(NewPlain()));
    EXPECT_STREQ(json_object_to_json_string_ext(empty.get(), JSON_C_TO_STRING_PLAIN), "{}");
}

// Only a struct met again on the path from the root to itself becomes null. One reached through
// two separate members is written in full both times.
TEST(StructJson, SharedStructsAreWrittenTwiceButCyclesBecomeNull) {
    QBObjectBase* shared = NewPlain();
    Set(shared, "v", Num(1));
    QBObjectBase* twice = NewPlain();
    Set(twice, "a", Obj(shared));
    Set(twice, "b", Obj(shared));
    JsonPtr json(Struct_ToJson(twice));
    EXPECT_EQ(MemberText(json.get(), "a"), "{\"v\":1.0}");
    EXPECT_EQ(MemberText(json.get(), "b"), "{\"v\":1.0}");

    QBObjectBase* loop = NewPlain();
    QBObjectBase* back = NewPlain();
    Set(loop, "next", Obj(back));
    // Closes the loop: converting loop enters back, whose next is loop again, still on the path,
    // and so becomes null.
    Set(back, "next", Obj(loop));
    JsonPtr looped;
    EXPECT_EQ(ErrorOf([&] { looped.reset(Struct_ToJson(loop)); }), "(no error)");
    ASSERT_NE(looped, nullptr);
    EXPECT_EQ(MemberText(looped.get(), "next"), "{\"next\":null}");

    // A struct reached again through an array of its own.
    RefDynamicArrayOfRValue* array = NewArray({Obj(loop)});
    QBObjectBase* holder = NewPlain();
    RValue arrayValue = Arr(array);
    Set(holder, "list", arrayValue);
    // Turns back away from loop and towards holder, so the cycle now runs holder, list, loop,
    // back, holder. The last step meets holder on the path and gives the inner null.
    Set(back, "next", Obj(holder));
    JsonPtr through(Struct_ToJson(holder));
    EXPECT_EQ(MemberText(through.get(), "list"), "[{\"next\":{\"next\":null}}]");
    Value_Destroy(&arrayValue);

    // The path is left empty after each conversion: the same struct converts whole again.
    JsonPtr again(Struct_ToJson(shared));
    EXPECT_STREQ(json_object_to_json_string_ext(again.get(), JSON_C_TO_STRING_PLAIN), "{\"v\":1.0}");
}

TEST(StructJson, ADeepChainIsRefusedInsteadOfExhaustingTheStack) {
    QBObjectBase* head = NewPlain();
    QBObjectBase* tail = head;
    for (int i = 0; i < 5000; ++i) {
        QBObjectBase* next = NewPlain();
        Set(tail, "next", Obj(next));
        tail = next;
    }
    // 5000 links make 5001 nested structs. The error leaves the conversion before it returns an
    // object, so the pointer has nothing to release.
    EXPECT_EQ(ErrorOf([&] { JsonPtr refused(Struct_ToJson(head)); }), "JSON conversion: nesting is too deep");

    QBObjectBase* shallow = NewPlain();
    QBObjectBase* end = shallow;
    // 101 nested structs must still convert, so the limit lies somewhere between this depth and
    // the one refused above. Running after the refusal, this could also fail if the earlier depth
    // were carried over.
    for (int i = 0; i < 100; ++i) {
        QBObjectBase* next = NewPlain();
        Set(end, "next", Obj(next));
        end = next;
    }
    JsonPtr json(Struct_ToJson(shallow));
    EXPECT_NE(json, nullptr);
}

}  // namespace

}  // namespace struct_json_test
