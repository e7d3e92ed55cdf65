// JSON text into maps and lists: the parser kept from one text to the next, texts decoded
// where they stand (white space around them), and members added to a map that has some.
#include <gtest/gtest.h>

#include <json-c/json.h>

#include <string>

#include "code/value.h"
#include "function/function_json.h"
#include "support/ds_common.h"
#include "support/ds_list.h"
#include "support/ds_map.h"
#include "support/ds_registry.h"
#include "support/json_convert.h"

namespace json_convert_test {

namespace {

class JsonConvertTest : public ::testing::Test {
protected:
    void SetUp() override { DsTables_ResetForTest(); }
    void TearDown() override { DsTables_ResetForTest(); }
};

// The value of a string key, or null.
const RValue* Member(CDS_Map* map, const char* key) {
    if (map == nullptr) return nullptr;
    LocalValue k;
    Value_InitString(&k.value, key);
    CDS_MapEntry* entry = map->FindValue(&k.value);
    return entry != nullptr ? &entry->value : nullptr;
}

std::string TextOf(const RValue* value) {
    if (value == nullptr || Value_Kind(value) != VALUE_STRING || value->str == nullptr) return "<not text>";
    return value->str->text;
}

int32_t LiveMaps() {
    return DsTables_Maps().CountLive(nullptr, nullptr);
}

// A text the parser gives up on part way (or with more after the value) leaves nothing
// behind for the next text.
TEST_F(JsonConvertTest, EachTextIsParsedAfreshAfterAFailure) {
    struct Case {
        const char* text;
        bool whole;
    } cases[] = {
        {"{\"a\":[1,2", false}, {"{\"b\":2}", true}, {"[1,", false},
        {"[3] ", true},         {"\"open", false},   {"7", true},
        {"1 2", false},         {"{} x", false},     {" null ", true},
    };
    for (const Case& c : cases) {
        json_object* parsed = reinterpret_cast<json_object*>(1);
        EXPECT_EQ(Json_ParseWhole(c.text, std::char_traits<char>::length(c.text), &parsed), c.whole)
            << c.text;
        if (!c.whole) {
            EXPECT_EQ(parsed, nullptr) << c.text;
        }
        json_object_put(parsed);
    }
    json_object* parsed = nullptr;
    ASSERT_TRUE(Json_ParseWhole("{\"b\":2}", 7, &parsed));
    EXPECT_EQ(json_object_get_int(json_object_object_get(parsed, "b")), 2);
    json_object_put(parsed);
}

// An object of plain string members is built without the tokener: it must be the very
// object json-c makes of the text (member order, a repeated name's first place and last
// value, the bytes of every value), and a text outside that shape must still get json-c's
// verdict. json-c's own parse of each text is the reference.
TEST_F(JsonConvertTest, ObjectsOfPlainStringsParseAsJsonCParsesThem) {
    const std::string longText(300000, 'A');
    const std::string texts[] = {
        "{}",
        " \t\r\n{ } \n",
        "{\"a\":\"x\"}",
        "{ \"b\" : \"1\" , \"a\" :\"\" }",
        "{\"k\":\"first\",\"j\":\"y\",\"k\":\"last\"}",
        "{\"\":\"empty name\"}",
        "{\"u\":\"caf\xC3\xA9 \xFF\"}",
        "{\"m\":\"@@nan$$\"}",
        "{\"TILES_MAIN\":\"" + longText + "\",\"TILES_BG\":\"" + longText + "B\"}",
        // Left to the tokener: escapes, other values, nesting, a trailing comma, junk after.
        "{\"e\":\"a\\\"b\\n\"}",
        "{\"n\":12,\"s\":\"t\"}",
        "{\"o\":{\"p\":\"q\"}}",
        "{\"a\":\"b\",}",
        "{\"a\":\"b\"} x",
        "{\"a\":\"b\"",
        "{\"a\":\"tab\there\"}",
        "{'a':'b'}",
        "[\"a\"]",
    };
    for (const std::string& text : texts) {
        json_object* reference = json_tokener_parse(text.c_str());
        json_tokener* tokener = json_tokener_new();
        json_object* whole = json_tokener_parse_ex(tokener, text.c_str(), static_cast<int>(text.size()) + 1);
        const bool referenceWhole = json_tokener_get_error(tokener) == json_tokener_success &&
                                    text.find_first_not_of(" \t\r\n", json_tokener_get_parse_end(tokener)) ==
                                        std::string::npos;
        json_tokener_free(tokener);
        json_object_put(whole);
        json_object* parsed = nullptr;
        ASSERT_EQ(Json_ParseWhole(text.c_str(), text.size(), &parsed), referenceWhole) << text.substr(0, 60);
        if (referenceWhole) {
            EXPECT_TRUE(json_object_equal(parsed, reference)) << text.substr(0, 60);
            EXPECT_STREQ(json_object_to_json_string_ext(parsed, JSON_C_TO_STRING_PLAIN),
                         json_object_to_json_string_ext(reference, JSON_C_TO_STRING_PLAIN))
                << text.substr(0, 60);
        }
        json_object_put(parsed);
        json_object_put(reference);
    }
}

// White space and a byte order mark around an object or array are skipped without copying
// the text; what follows the closing bracket still decides whether it is JSON.
TEST_F(JsonConvertTest, DecodeSkipsSpaceAroundTheTextButNotTrailingJunk) {
    struct Case {
        const char* text;
        const char* key;   // a member expected in the new map
        double real;       // its value, when a number
        const char* kept;  // else the text kept under "default"
    } cases[] = {
        {" \n\t{\"a\":1}\n ", "a", 1, nullptr},
        {"\xEF\xBB\xBF{\"a\":2}  ", "a", 2, nullptr},
        {"{\"a\":3} }", "default", 0, "{\"a\":3} }"},
        {"  {\"a\":4} {\"b\":5}  ", "default", 0, "{\"a\":4} {\"b\":5}"},
        {"{\"a\":1,\"a\":6}", "a", 6, nullptr},  // the last of a repeated key
    };
    for (const Case& c : cases) {
        CDS_Map* map = DsMap_Find(JsonFunctions_Decode(c.text));
        ASSERT_NE(map, nullptr) << c.text;
        EXPECT_EQ(map->GetCount(), 1) << c.text;
        const RValue* value = Member(map, c.key);
        ASSERT_NE(value, nullptr) << c.text;
        if (c.kept != nullptr) {
            EXPECT_EQ(TextOf(value), c.kept) << c.text;
        } else {
            EXPECT_EQ(value->real, c.real) << c.text;
        }
    }
    CDS_Map* wrapped = DsMap_Find(JsonFunctions_Decode("\n[1, {\"x\":\"y\"}]\t"));
    ASSERT_NE(wrapped, nullptr);
    const RValue* list = Member(wrapped, "default");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->kind, VALUE_NUMBER | DS_MARK_LIST);
    ASSERT_NE(DsList_Find(static_cast<int32_t>(list->real)), nullptr);
    EXPECT_EQ(DsList_Find(static_cast<int32_t>(list->real))->GetCount(), 2);
}

// Adding a text's members to a map that already has some of the keys: present keys keep
// their values, and the nested maps made for them are destroyed rather than left behind.
TEST_F(JsonConvertTest, DecodeIntoKeepsPresentKeysAndDropsTheirNestedMaps) {
    const int32_t index = Json_DecodeInto("{\"s\":\"old\",\"m\":{\"x\":1},\"n\":2}", -1);
    CDS_Map* map = DsMap_Find(index);
    ASSERT_NE(map, nullptr);
    const int32_t before = LiveMaps();
    EXPECT_EQ(Json_DecodeInto("{\"m\":{\"y\":{\"z\":2}},\"s\":\"new\",\"t\":\"added\"}", index), -1);
    EXPECT_EQ(LiveMaps(), before);
    EXPECT_EQ(map->GetCount(), 4);
    EXPECT_EQ(TextOf(Member(map, "s")), "old");
    EXPECT_EQ(TextOf(Member(map, "t")), "added");
    const RValue* nested = Member(map, "m");
    ASSERT_NE(nested, nullptr);
    EXPECT_NE(Member(DsMap_Find(static_cast<int32_t>(nested->real)), "x"), nullptr);
    // Every key of the map is findable, in the order of its buckets.
    int32_t found = 0;
    map->ForEach([&](CDS_MapEntry* entry) {
        EXPECT_EQ(map->FindValue(&entry->key), entry);
        ++found;
    });
    EXPECT_EQ(found, 4);
}

}  // namespace

}  // namespace json_convert_test
