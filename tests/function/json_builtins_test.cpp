// The JSON built-ins called through the built-in table: ds_maps and lists with json_decode
// and json_encode, structs, arrays and scalars with json_parse and json_stringify.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "../code/internal_call_support.h"
#include "code/array.h"
#include "code/object.h"
#include "code/struct.h"
#include "function/function_json.h"
#include "support/ds_common.h"
#include "support/ds_list.h"
#include "support/ds_map.h"
#include "support/ds_registry.h"
#include "support/json_convert.h"

namespace json_builtins_test {

namespace {

using inttest::Args;
using inttest::ErrorOf;
using inttest::Local;

class JsonBuiltinsTest : public inttest::InternalFunctionTest {
protected:
    void SetUp() override {
        inttest::InternalFunctionTest::SetUp();
        JsonFunctions_Register();
        DsTables_ResetForTest();
    }
    void TearDown() override {
        DsTables_ResetForTest();
        inttest::InternalFunctionTest::TearDown();
    }
    void Run(const char* name, Args& args) { inttest::Call(name, &result_.v, nullptr, nullptr, args); }
    std::string Text(const char* name, Args& args) {
        Run(name, args);
        EXPECT_EQ(Value_Kind(&result_.v), VALUE_STRING) << name;
        return Value_Kind(&result_.v) == VALUE_STRING && result_.v.str != nullptr ? result_.v.str->text
                                                                                  : "<none>";
    }
    CDS_Map* Decode(const char* text) {
        Args a;
        a.Text(text);
        Run("json_decode", a);
        EXPECT_EQ(Value_Kind(&result_.v), VALUE_NUMBER);
        return DsMap_Find(static_cast<int32_t>(result_.v.real));
    }
    std::string Stringify(const RValue& value) {
        Args a;
        a.Value(value);
        return Text("json_stringify", a);
    }
    // json_parse of text into out.
    void Parse(const char* text, RValue* out) {
        Args a;
        a.Text(text);
        Run("json_parse", a);
        Value_Copy(out, &result_.v);
    }
    Local result_;
};

// The value of a string key, or null.
const RValue* Member(CDS_Map* map, const char* key) {
    if (map == nullptr) return nullptr;
    RValue k{};
    Value_InitString(&k, key);
    CDS_MapEntry* entry = map->FindValue(&k);
    Value_Destroy(&k);
    return entry != nullptr ? &entry->value : nullptr;
}

std::string TextOf(const RValue* value) {
    if (value == nullptr || Value_Kind(value) != VALUE_STRING || value->str == nullptr) return "<not text>";
    return value->str->text;
}

TEST_F(JsonBuiltinsTest, DecodeMakesMarkedMapsAndListsForNestedValues) {
    CDS_Map* map = Decode("{\"a\":[1,{\"b\":null}, null], \"t\":true}");
    ASSERT_NE(map, nullptr);
    const RValue* a = Member(map, "a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->kind, VALUE_NUMBER | DS_MARK_LIST);
    CDS_List* list = DsList_Find(static_cast<int32_t>(a->real));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->GetValue(0)->real, 1.0);
    EXPECT_EQ(list->GetValue(1)->kind, VALUE_NUMBER | DS_MARK_MAP);
    EXPECT_EQ(Value_Kind(list->GetValue(2)), VALUE_UNDEFINED);  // null in a list
    const RValue* b = Member(DsMap_Find(static_cast<int32_t>(list->GetValue(1)->real)), "b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Value_Kind(b), VALUE_PTR);  // null in a map: the null pointer value
    EXPECT_EQ(b->ptr, nullptr);
    EXPECT_EQ(Member(map, "t")->real, 1.0);
}

// Texts that are not a JSON object are kept under "default"; quotes in them cannot add
// members of their own.
TEST_F(JsonBuiltinsTest, DecodeWrapsOtherTextsWithoutLettingThemInjectMembers) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"hello", "hello"},
        {"{bad}", "{bad}"},
        {"\xEF\xBB\xBF  spaced \n", "spaced"},
        {"a\", \"admin\": \"1", "a\", \"admin\": \"1"},
        {"{\"x\":1}, \"admin\": {\"y\":2}", "{\"x\":1}, \"admin\": {\"y\":2}"},
        {"[1], \"admin\": [2]", "{ \"default\" : [1], \"admin\": [2] }"},
        {"", ""},
    };
    for (const Case& c : cases) {
        CDS_Map* map = Decode(c.text);
        ASSERT_NE(map, nullptr) << c.text;
        EXPECT_EQ(map->GetCount(), 1) << c.text;
        EXPECT_EQ(TextOf(Member(map, "default")), c.expected) << c.text;
    }
    CDS_Map* list = Decode(" [1,2] ");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Member(list, "default")->kind, VALUE_NUMBER | DS_MARK_LIST);
    Args number;
    number.Real(3);
    Run("json_decode", number);
    EXPECT_EQ(TextOf(Member(DsMap_Find(static_cast<int32_t>(result_.v.real)), "default")), "3.00");
}

TEST_F(JsonBuiltinsTest, EncodeWritesNestedMapsAndListsAndNothingForUnknownMaps) {
    CDS_Map* map = Decode("{\"a\":[1,{\"b\":\"x/y\"}]}");
    ASSERT_NE(map, nullptr);
    const double index = result_.v.real;
    Args a;
    a.Real(index);
    EXPECT_EQ(Text("json_encode", a), "{\"a\":[1.0,{\"b\":\"x\\/y\"}]}");
    for (const double bad : {-1.0, 999.0}) {
        Args b;
        b.Real(bad);
        EXPECT_EQ(Text("json_encode", b), "") << bad;
    }
    // A map that marks itself is written with the inner reference as null.
    RValue self{};
    self.real = index;
    self.kind = VALUE_NUMBER | DS_MARK_MAP;
    RValue key{};
    Value_InitString(&key, "me");
    map->Add(&key, &self);
    Value_Destroy(&key);
    const std::string text = Text("json_encode", a);
    EXPECT_NE(text.find("\"me\":null"), std::string::npos) << text;
    EXPECT_NE(text.find("\"a\":[1.0,{\"b\":\"x\\/y\"}]"), std::string::npos) << text;
}

// The secure map save and load: a map's text, and a text's members added to a map.
TEST_F(JsonBuiltinsTest, DecodeIntoAddsToAnExistingMapOrMakesANewOne) {
    const int32_t index = Json_DecodeInto("{\"a\":1,\"b\":[2]}", -1);
    CDS_Map* map = DsMap_Find(index);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(Json_DecodeInto("{\"a\":5,\"c\":\"x\"}", index), -1);
    EXPECT_EQ(map->GetCount(), 3);
    EXPECT_EQ(Member(map, "a")->real, 1.0);  // a present key keeps its value
    EXPECT_EQ(TextOf(Member(map, "c")), "x");
    for (const char* bad : {"[1]", "{bad", "1"}) EXPECT_EQ(Json_DecodeInto(bad, -1), -1) << bad;
    std::string text = "unchanged";
    EXPECT_FALSE(Json_MapToText(index + 100, false, &text));
    EXPECT_EQ(text, "unchanged");
    ASSERT_TRUE(Json_MapToText(index, false, &text));
    const int32_t copy = Json_DecodeInto(text.c_str(), -1);
    ASSERT_NE(DsMap_Find(copy), nullptr);
    EXPECT_EQ(DsMap_Find(copy)->GetCount(), 3);
    EXPECT_EQ(Member(DsMap_Find(copy), "b")->kind, VALUE_NUMBER | DS_MARK_LIST);
}

TEST_F(JsonBuiltinsTest, StringifyKeepsLargeIntegersAndSpecialRealsAsMarkers) {
    struct Case {
        RValue value;
        const char* expected;
    };
    RValue i40{}, i62{}, i64max{}, i32max{}, nan{}, inf{}, ninf{}, boolNan{};
    Value_InitInt64(&i40, int64_t{1} << 40);
    Value_InitInt64(&i62, (int64_t{1} << 62) + 1);
    Value_InitInt64(&i64max, 2147483647);
    i32max.i32 = 2147483647;
    i32max.kind = VALUE_INT32;
    Value_InitReal(&nan, NAN);
    Value_InitReal(&inf, INFINITY);
    Value_InitReal(&ninf, -INFINITY);
    Value_InitBool(&boolNan, true);
    boolNan.real = NAN;
    const Case cases[] = {
        {i40, "1099511627776.0"},    {i62, "\"@i64@4000000000000001$i64$\""},
        {i64max, "2147483647.0"},    {i32max, "2147483647"},
        {nan, "\"@@nan$$\""},        {inf, "\"@@infinity$$\""},
        {ninf, "\"@@-infinity$$\""}, {boolNan, "true"},
    };
    for (const Case& c : cases) EXPECT_EQ(Stringify(c.value), c.expected) << c.expected;
    Args none;
    EXPECT_EQ(ErrorOf([&] { Run("json_stringify", none); }), "json_stringify expects a parameter");
}

TEST_F(JsonBuiltinsTest, ParseTurnsMarkersAndNumbersBackIntoValues) {
    Local v;
    Parse("\"@i64@4000000000000001$i64$\"", &v.v);
    EXPECT_EQ(Value_Kind(&v.v), VALUE_INT64);
    EXPECT_EQ(v.v.i64, (int64_t{1} << 62) + 1);
    Parse("\"@i64@ffffffffffffffff$i64$\"", &v.v);
    EXPECT_EQ(v.v.i64, -1);
    Parse("\"@@nan$$\"", &v.v);
    EXPECT_TRUE(std::isnan(v.v.real));
    Parse("\"@i64@$i64$\"", &v.v);  // too short for a marker: stays text
    EXPECT_EQ(TextOf(&v.v), "@i64@$i64$");
    Parse("true", &v.v);
    EXPECT_EQ(Value_Kind(&v.v), VALUE_NUMBER);
    EXPECT_EQ(v.v.real, 1.0);
    // A JSON integer is the real of its value clamped to the 32-bit range, past the 64-bit
    // range too (json-c saturates those at the 64-bit ends); a JSON real stays as it is.
    const struct {
        const char* text;
        double real;
    } numbers[] = {{"2147483647", 2147483647.0},
                   {"3000000000", 2147483647.0},
                   {"-2147483648", -2147483648.0},
                   {"-9007199254740993", -2147483648.0},
                   {"99999999999999999999999", 2147483647.0},
                   {"-99999999999999999999999", -2147483648.0},
                   {"3000000000.0", 3000000000.0}};
    for (const auto& n : numbers) {
        SCOPED_TRACE(n.text);
        Parse(n.text, &v.v);
        EXPECT_EQ(Value_Kind(&v.v), VALUE_NUMBER);
        EXPECT_EQ(v.v.real, n.real);
    }
    Parse("null", &v.v);
    EXPECT_EQ(Value_Kind(&v.v), VALUE_PTR);
}

TEST_F(JsonBuiltinsTest, ParseBuildsStructsAndArraysAndStringifyWritesThemBack) {
    Local v;
    Parse("{\"name\":\"n\",\"list\":[1,[2,3],{\"k\":false}]}", &v.v);
    ASSERT_EQ(Value_Kind(&v.v), VALUE_OBJECT);
    EXPECT_STREQ(v.v.obj->className, "___struct___");
    const RValue* list = v.v.obj->FindVarRefByName("list");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(Value_Kind(list), VALUE_ARRAY);
    EXPECT_EQ(Array_GetLength(list->arr), 3);
    // Members come out in the order of their names' ids, which other code of the process may
    // have made first: compare the members, not their order.
    const auto members = [](const std::string& text) {
        std::vector<std::string> parts;
        const std::string inner = text.substr(1, text.size() - 2);
        for (const char* member : {"\"name\":\"n\"", "\"list\":[1.0,[2.0,3.0],{\"k\":0.0}]", "\"self\":null"})
            if (inner.find(member) != std::string::npos) parts.emplace_back(member);
        EXPECT_EQ(text.front(), '{');
        EXPECT_EQ(text.back(), '}');
        return std::make_pair(parts, text.size());
    };
    const std::string plain = Stringify(v.v);
    EXPECT_EQ(
        members(plain),
        std::make_pair(std::vector<std::string>{"\"name\":\"n\"", "\"list\":[1.0,[2.0,3.0],{\"k\":0.0}]"},
                       std::string("{\"name\":\"n\",\"list\":[1.0,[2.0,3.0],{\"k\":0.0}]}").size()))
        << plain;
    // A struct that holds itself is written with the inner reference as null.
    v.v.obj->AddValue("self", &v.v, VALUE_FLAG_ENUMERABLE | VALUE_FLAG_WRITABLE | VALUE_FLAG_CONFIGURABLE);
    const std::string looped = Stringify(v.v);
    EXPECT_EQ(members(looped).first.size(), 3u) << looped;
    EXPECT_EQ(looped.size(), plain.size() + std::string(",\"self\":null").size()) << looped;
    // No error is raised for the cycle: it is written as null, also for an array that holds
    // itself through its second element.
    Local array;
    Parse("[1,2]", &array.v);
    Array_SetElementAt(&array.v, &array.v, nullptr, 1);
    EXPECT_EQ(Stringify(array.v), "[1.0,null]");
    RValue one{};
    Value_InitReal(&one, 1);
    Array_SetElementAt(&array.v, &one, nullptr, 1);  // breaks the cycle
}

TEST_F(JsonBuiltinsTest, ParseRefusesNonStringsAndBadText) {
    Args number;
    number.Real(1);
    EXPECT_EQ(ErrorOf([&] { Run("json_parse", number); }), "json_parse : expects a string argument");
    for (const char* bad : {"{bad}", "[1,", "1 2", "\"unterminated"}) {
        Args a;
        a.Text(bad);
        EXPECT_EQ(ErrorOf([&] { Run("json_parse", a); }), "JSON parse error") << bad;
    }
}

}  // namespace

}  // namespace json_builtins_test
