/*
 * Checks how an RValue becomes text, for scalars, arrays, structs, properties and methods, and how
 * the memory that receives the text grows. Most checks go through TextOf, which hands
 * Value_ToString an empty block and compares the finished string. Nested containers depend on
 * conversion state that outlives a single call, so several tests raise an error midway and then
 * confirm that the depth and the visited entries are gone. Other tests give Value_ToString a
 * part-filled block, or use a TextBuffer, and check exact capacities. The method test adds entries
 * to the function and script tables and clears them before it ends.
 */
#include "code/value_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "code/property.h"
#include "code/script_ref.h"
#include "code/struct_text.h"
#include "code/value.h"
#include "function/function_registry.h"
#include "script/script.h"
#include "value_cases.h"

namespace value_text_test {

using namespace valuecases;

namespace {

// The value's text through a caller-owned block that starts empty.
std::string TextOf(const RValue& value) {
    char* start = nullptr;
    size_t capacity = 0;
    char* end = nullptr;
    Value_ToString(&start, &capacity, &end, &value);
    // The text is cut at end, not at the terminator, so a wrong end pointer shows up as wrong
    // text. The "(no block)" marker also makes an expected "" mean something: a value that prints
    // nothing must still leave an allocated, terminated block.
    std::string text = start != nullptr ? std::string(start, end) : "(no block)";
    if (start != nullptr && *end != '\0') text += "(not terminated)";
    Code_Free(start);
    return text;
}

TEST(ValueToString, ScalarsByKind) {
    Pool pool;
    const RValue pointer = Ptr(reinterpret_cast<void*>(0x1234abcdULL));
    // Whole numbers print without decimals while they fit in a signed 64-bit integer, others with
    // two. -2^63 is the lowest such integer and prints plain; 2^63 is one past the highest and
    // gets ".00". 0.125 is exact in binary, so it is a true tie and goes to the even digit, 0.12.
    // Negative zero is whole and loses its sign, but -0.004 is not and keeps it as "-0.00".
    const struct {
        const char* label;
        RValue value;
        const char* text;
    } cases[] = {
        {"whole", Num(3), "3"},
        {"half", Num(3.5), "3.50"},
        {"negative zero", Num(-0.0), "0"},
        {"rounds half to even on the exact value", Num(0.125), "0.12"},
        {"2.675 lies below the half", Num(2.675), "2.67"},
        {"small", Num(-0.004), "-0.00"},
        {"huge whole beyond 64 bits", Num(1e20), "100000000000000000000.00"},
        {"2^63", Num(9223372036854775808.0), "9223372036854775808.00"},
        {"-2^63", Num(-9223372036854775808.0), "-9223372036854775808"},
        {"-inf", Num(-Inf()), "-inf"},
        {"inf", Num(Inf()), "inf"},
        {"NaN", Num(NaN()), "NaN"},
        {"string", pool.Str("a \"b\""), "a \"b\""},
        {"no record", Pool::NoRecord(), ""},
        {"no text", pool.Str(nullptr), ""},
        {"int32", I32(-7), "-7"},
        {"int64", I64(INT64_MIN), "-9223372036854775808"},
        {"ref", Ref(100005), "ref 100005"},
        {"bool false", Bool(0.0), "0"},
        {"bool two", Bool(2.0), "1"},
        {"undefined", Undef(), "undefined"},
        {"null ptr", Ptr(nullptr), "null"},
        {"ptr", pointer, "0x1234abcd"},
        {"null object", Obj(nullptr), "null"},
        {"null", Null(), ""},
        {"vec3", Kind(VALUE_VEC3), ""},
        {"accessor", Kind(VALUE_ACCESSOR), ""},
        {"kind 30", Kind(30), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(TextOf(c.value), c.text) << c.label;
    // The largest double has 309 digits before the point, so with ".00" the text takes 312
    // characters. A number formatted through a small fixed buffer would be cut here.
    const std::string max = TextOf(Num(1.7976931348623157e308));
    EXPECT_EQ(max.size(), 309u + 3u);
    EXPECT_EQ(max.substr(0, 6), "179769");
    EXPECT_EQ(max.substr(max.size() - 3), ".00");
}

TEST(ValueToString, ArraysNestWithQuotedStrings) {
    Pool pool;
    RefDynamicArrayOfRValue* inner = NewArray({Bool(1.0)});
    RefDynamicArrayOfRValue* outer = NewArray({Num(1), pool.Str("a"), Arr(inner)});
    EXPECT_EQ(TextOf(Arr(outer)), "[ 1,\"a\",[ 1 ] ]");
    // The opening "[ " and the closing " ]" are both written with nothing between them, hence two
    // spaces.
    EXPECT_EQ(TextOf(Arr(NewArray({}))), "[  ]");
    // A null array pointer gives the same quoted warning as real recursion.
    EXPECT_EQ(TextOf(Arr(nullptr)), "\"Warning: recursive array found\"");
    // An array counts as visited just while it is being printed. If inner stayed marked after its
    // first print, the second element would become the warning.
    RefDynamicArrayOfRValue* twice = NewArray({Arr(inner), Arr(inner)});
    EXPECT_EQ(TextOf(Arr(twice)), "[ [ 1 ],[ 1 ] ]") << "the same array side by side is no recursion";
}

TEST(ValueToString, AnArrayThatHoldsItselfPrintsTheWarningInside) {
    RefDynamicArrayOfRValue* array = NewArray({Num(1), Num(2)});
    RValue* second = Array_GetElementPtr(array, 1);
    const RValue self = Arr(array);
    // The second slot now refers to its own array. The outer level prints as usual and the warning
    // replaces the inner one, which is what ends the descent.
    Value_Set(second, &self);
    EXPECT_EQ(TextOf(self), "[ 1,\"Warning: recursive array found\" ]");
}

TEST(ValueToString, DeepNestingPastTheInlineVisitedSet) {
    RefDynamicArrayOfRValue* array = NewArray({Num(0)});
    std::string expected = "[ 0 ]";
    // The expected text is wrapped in step with the array, giving 40 nested levels in total. A
    // visited entry lost or misread along the way would show as a warning or a missing bracket.
    for (int depth = 1; depth < 40; ++depth) {
        array = NewArray({Arr(array)});
        expected = "[ " + expected + " ]";
    }
    EXPECT_EQ(TextOf(Arr(array)), expected);
}

TEST(ValueToString, AnUnsetValueRaisesAndLeavesNoConversionStateBehind) {
    RefDynamicArrayOfRValue* array = NewArray({Num(1), Unset()});
    // The first element is fine and the second raises, so the error strikes while the array's
    // conversion is still open.
    EXPECT_EQ(ErrorOf([&] { TextOf(Arr(array)); }), "STRING argument is unset");
    EXPECT_EQ(ValueText_Depth(), 0);
    EXPECT_FALSE(ValueText_IsVisited(array));
    // The same array is made printable and converted again, this time nested, so leftovers from
    // the failed attempt would show in the text.
    Value_SetReal(Array_GetElementPtr(array, 1), 2);
    RefDynamicArrayOfRValue* holder = NewArray({Arr(array)});
    EXPECT_EQ(TextOf(Arr(holder)), "[ [ 1,2 ] ]") << "no stale entry makes the array look recursive";
    EXPECT_EQ(ErrorOf([] { TextOf(Unset()); }), "STRING argument is unset");
}

// A getter that counts its calls and gives their number.
int g_getterCalls = 0;
void CountingGetter(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    Value_SetReal(result, ++g_getterCalls);
}

TEST(ValueToString, PropertyElementsPrintTheirGettersResult) {
    // Reset here because the counter is global and the getter's result is the count itself: the
    // expected "[ 1 ]" needs a start from zero.
    g_getterCalls = 0;
    RefDynamicArrayOfRValue* array = NewArray({Obj(Property_Create(NewStruct(), CountingGetter, nullptr))});
    EXPECT_EQ(TextOf(Arr(array)), "[ 1 ]");
    // The text alone would not reveal a getter called a second time after its result was used, so
    // the count is checked too.
    EXPECT_EQ(g_getterCalls, 1);
    // Elements are read with no self: a property bound to nothing cannot be read.
    RefDynamicArrayOfRValue* unbound = NewArray({Obj(Property_Create(nullptr, CountingGetter, nullptr))});
    EXPECT_EQ(ErrorOf([&] { TextOf(Arr(unbound)); }), "Dynamically bound property called with NULL self");
    EXPECT_EQ(ValueText_Depth(), 0);
}

// ---- Structs and methods ----------------------------------------------------------------

// A struct whose prototype has the struct printer as "toString", as plain structs get it.
QBObjectBase* PrintableStruct() {
    // Created on first use and shared by every struct from this helper. Tests that need another
    // toString put it on their own object, since a change to the prototype would reach later
    // tests.
    static QBObjectBase* prototype = nullptr;
    if (prototype == nullptr) {
        prototype = NewStruct();
        AddMethod(prototype, "toString", Object_ToString);
    }
    QBObjectBase* object = NewStruct();
    object->SetPrototype(prototype);
    return object;
}

TEST(ValueToString, StructsPrintTheirMembersWithTheRecursionWarning) {
    QBObjectBase* single = PrintableStruct();
    single->AddString("name", "bob", 0);
    EXPECT_EQ(TextOf(Obj(single)), "{ name : \"bob\" }");
    EXPECT_EQ(TextOf(Obj(PrintableStruct())), "{  }");

    QBObjectBase* object = PrintableStruct();
    object->AddReal("a", 1.5, 0);
    object->AddObject("me", object, 0);
    RValue undefinedValue = Undef();
    object->AddValue("u", &undefinedValue, 0);
    RValue unset = Unset();
    object->AddValue("gone", &unset, 0);
    // The checks below search for each member separately, so they do not depend on the order in
    // which members are printed.
    const std::string text = TextOf(Obj(object));
    EXPECT_EQ(text.substr(0, 2), "{ ");
    EXPECT_EQ(text.substr(text.size() - 2), " }");
    EXPECT_NE(text.find("a : 1.50"), std::string::npos) << text;
    EXPECT_NE(text.find("me : \"Warning: recursive struct found\""), std::string::npos) << text;
    EXPECT_NE(text.find("u : undefined"), std::string::npos) << text;
    EXPECT_EQ(text.find("gone"), std::string::npos) << "unset members are skipped: " << text;
    // Three printed members need two separators; a skipped member that still left its separator
    // would make three. None of the member values contains a comma followed by a space, so the
    // count is exact.
    size_t separators = 0;
    for (size_t at = text.find(", "); at != std::string::npos; at = text.find(", ", at + 1)) ++separators;
    EXPECT_EQ(separators, 2u) << text;

    // Inside an array, a struct's strings are quoted and its own recursion is found too.
    RefDynamicArrayOfRValue* array = NewArray({Obj(single), Obj(single)});
    EXPECT_EQ(TextOf(Arr(array)), "[ { name : \"bob\" },{ name : \"bob\" } ]");
}

// The path runs from struct to array and back to the same struct. The struct's visited mark must
// therefore survive the array conversion in between, or the descent would not end.
TEST(ValueToString, AStructInsideItselfThroughAnArrayIsCutShort) {
    QBObjectBase* object = PrintableStruct();
    RefDynamicArrayOfRValue* array = NewArray({Obj(object)});
    RValue arrayValue = Arr(array);
    object->AddValue("list", &arrayValue, 0);
    EXPECT_EQ(TextOf(Obj(object)), "{ list : [ \"Warning: recursive struct found\" ] }");
}

void ToStringCustom(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    Value_SetString(result, "custom");
}
void ToStringNumber(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    Value_SetReal(result, 5);
}

TEST(ValueToString, ObjectsPrintOnlyWhatACallableToStringGives) {
    QBObjectBase* own = PrintableStruct();
    AddMethod(own, "toString", ToStringCustom);
    EXPECT_EQ(TextOf(Obj(own)), "custom") << "an own toString wins over the prototype's";
    QBObjectBase* number = NewStruct();
    AddMethod(number, "toString", ToStringNumber);
    EXPECT_EQ(TextOf(Obj(number)), "") << "a result that is no string appends nothing";
    QBObjectBase* notCallable = NewStruct();
    // A member with the right name but a number as its value must be passed over, not called.
    notCallable->AddReal("toString", 3, 0);
    EXPECT_EQ(TextOf(Obj(notCallable)), "");
    EXPECT_EQ(TextOf(Obj(NewStruct())), "") << "no toString anywhere";
}

TEST(ValueToString, MethodsPrintThroughTheirPrototypesToString) {
    QBObjectBase* methodPrototype = NewStruct();
    AddMethod(methodPrototype, "toString", Method_ToString);
    RValue method{};
    Method_Create(&method, ToStringCustom, nullptr);
    // A method value prints through toString like other objects, so it needs a prototype that has
    // one.
    method.obj->SetPrototype(methodPrototype);
    EXPECT_EQ(TextOf(method), "function") << "a handler no built-in has is nameless";
    EXPECT_STREQ(Value_KindName(&method), "method");
    EXPECT_STREQ(Value_TypeOfName(&method), "function");

    // A method names the function it runs: the built-in of its handler, or its script.
    Function_Add("vt_custom", ToStringCustom, 0);
    // The same method value printed without a name above, so the name is looked up at print time
    // by handler, not stored when the method is created.
    EXPECT_EQ(TextOf(method), "function vt_custom");
    CScript* script = Script_Add(0, "qvl_Script_scr_walk", 0);
    RValue scripted{};
    Method_Create(&scripted, nullptr, nullptr);
    scripted.obj->SetPrototype(methodPrototype);
    // With no handler given, the script set here supplies the name. The expected text shows that
    // the leading "qvl_Script_" is dropped.
    static_cast<CScriptRef*>(scripted.obj)->script = script;
    EXPECT_EQ(TextOf(scripted), "function scr_walk");
    // Clearing the tables matters for repeated runs in one process: the first check above expects
    // ToStringCustom to have no registered name.
    Script_Clear();
    Function_Clear();
    Value_Destroy(&scripted);
    Value_Destroy(&method);
}

// A method is told apart from a plain object, and a null object pointer must still be named
// "object". Unset shares "undefined" with undefined, while null counts as "object". Arrays and
// pointers have no name of their own here.
TEST(ValueTypeOfName, NamesByKind) {
    RValue method{};
    Method_Create(&method, nullptr, nullptr);
    const struct {
        RValue value;
        const char* name;
    } cases[] = {
        {Num(1), "number"},
        {I32(1), "number"},
        {I64(1), "number"},
        {Ref(1), "number"},
        {Pool::NoRecord(), "string"},
        {Undef(), "undefined"},
        {Unset(), "undefined"},
        {method, "function"},
        {Obj(NewStruct()), "object"},
        {Obj(nullptr), "object"},
        {Null(), "object"},
        {Bool(0), "boolean"},
        {Arr(nullptr), "[[unknown]]"},
        {Ptr(nullptr), "[[unknown]]"},
    };
    for (const auto& c : cases) EXPECT_STREQ(Value_TypeOfName(&c.value), c.name) << c.value.kind;
    Value_Destroy(&method);
}

// ---- The caller's block and text buffers --------------------------------------------------

TEST(ValueToString, AppendsToTheCallersBlockGrowingItToTwiceOrWhatIsNeeded) {
    Pool pool;
    char* start = static_cast<char*>(Code_Alloc(4));
    std::memcpy(start, "ab", 3);
    // The block starts with "ab" and its terminator, and end points at that terminator, which is
    // where appending begins. Start, capacity and end are all updated by the call, so growth may
    // move the block and the old pointers must not be kept.
    size_t capacity = 4;
    char* end = start + 2;
    const RValue more = pool.Str("cdef");
    Value_ToString(&start, &capacity, &end, &more);
    // The new text needs 2 + 4 + 1 = 7 bytes, so doubling 4 to 8 is enough. The next append needs
    // 6 + 100 + 1 = 107, more than twice 8, so the exact need is taken.
    EXPECT_STREQ(start, "abcdef");
    EXPECT_EQ(end, start + 6);
    EXPECT_EQ(capacity, 8u) << "max(2 x 4, 7)";
    const RValue longer = pool.Str(std::string(100, 'x').c_str());
    Value_ToString(&start, &capacity, &end, &longer);
    EXPECT_EQ(capacity, 107u) << "max(2 x 8, 107)";
    EXPECT_EQ(std::string(start), "abcdef" + std::string(100, 'x'));
    const RValue nothing = Kind(VALUE_VEC3);
    Value_ToString(&start, &capacity, &end, &nothing);
    EXPECT_EQ(end, start + 106);
    Code_Free(start);
}

// The expected capacities follow the larger of one and a half times length + n, rounded down, and
// length + n + 1. For 10 + 5 that is 22 against 16; for 0 + 1 it is 1 against 2, so the terminator
// decides. With 10 + 4 the 15 bytes just suffice and nothing grows.
TEST(TextBuffer, ReserveGrowsByHalfOrToFitAndAlwaysLeavesRoomForTheTerminator) {
    const struct {
        int32_t capacity;  // 0: empty buffer
        int32_t length;
        int32_t n;
        int32_t grown;  // expected capacity afterwards
    } cases[] = {
        {0, 0, 10, 15}, {0, 0, 1, 2}, {0, 0, 0, 1}, {15, 10, 4, 15}, {15, 10, 5, 22}, {15, 10, 100, 165},
    };
    for (const auto& c : cases) {
        TextBuffer buffer;
        if (c.capacity > 0) {
            ASSERT_TRUE(TextBuffer_Reserve(&buffer, c.capacity - 1));
            ASSERT_GE(buffer.capacity, c.capacity);
            // Reserving 14 yields more than 15 bytes, so the field is lowered to the case's
            // figure. The real block is larger than stated, which keeps the fill below within
            // bounds.
            buffer.capacity = c.capacity;  // the exact starting point of the case
            std::memset(buffer.text, 'x', static_cast<size_t>(c.length));
            buffer.text[c.length] = '\0';
            buffer.length = c.length;
        }
        ASSERT_TRUE(TextBuffer_Reserve(&buffer, c.n));
        EXPECT_EQ(buffer.capacity, c.grown) << c.capacity << "/" << c.length << "+" << c.n;
        // Existing text must survive the growth, and a buffer that was empty must come back
        // holding a terminated empty string.
        EXPECT_EQ(std::string(buffer.text), std::string(static_cast<size_t>(c.length), 'x'));
        TextBuffer_Free(&buffer);
        EXPECT_EQ(buffer.text, nullptr);
        EXPECT_EQ(buffer.capacity, 0);
        EXPECT_EQ(buffer.length, 0);
    }
    TextBuffer buffer;
    EXPECT_FALSE(TextBuffer_Reserve(&buffer, -1));
    // Only the length is set, with no block behind it. The sum with 10 would pass the 32-bit
    // limit, so the request must be refused before anything is allocated.
    buffer.length = INT32_MAX - 4;  // a text that cannot take 10 more bytes
    EXPECT_FALSE(TextBuffer_Reserve(&buffer, 10));
    EXPECT_EQ(buffer.text, nullptr);
}

TEST(TextBuffer, AppendValueCollectsTexts) {
    Pool pool;
    TextBuffer buffer;
    const RValue values[] = {pool.Str("x="), Num(3.5), pool.Str(", n="), Arr(NewArray({pool.Str("s")}))};
    for (const RValue& v : values) TextBuffer_AppendValue(&buffer, &v);
    EXPECT_STREQ(buffer.text, "x=3.50, n=[ \"s\" ]");
    // The pieces add up to 2 + 4 + 4 + 7 characters. Strings appended directly stay bare, while
    // the one inside the array is quoted.
    EXPECT_EQ(buffer.length, 17);
    const RValue big = pool.Str(std::string(1000, 'y').c_str());
    TextBuffer_AppendValue(&buffer, &big);
    EXPECT_EQ(buffer.length, 1017) << "texts past the first 256-byte block arrive whole";
    TextBuffer_Free(&buffer);
}

}  // namespace

}  // namespace value_text_test
