// Engine values as JSON through Value_ToJsonObject, the conversion structs use for their
// members: references to ds_maps and ds_lists written as the structures they name, the
// 64-bit integer rules, pointers, and cycles that run through maps and structs alike.
#include <gtest/gtest.h>

#include <json-c/json.h>

#include <cstdio>
#include <memory>
#include <string>

#include "../code/value_cases.h"
#include "code/object_prototype.h"
#include "code/struct_json.h"
#include "support/ds_common.h"
#include "support/ds_list.h"
#include "support/ds_map.h"
#include "support/ds_registry.h"
#include "support/json_convert.h"

namespace json_from_value_test {

namespace {

using namespace valuecases;

struct JsonRelease {
    void operator()(json_object* object) const { json_object_put(object); }
};
using JsonPtr = std::unique_ptr<json_object, JsonRelease>;

class JsonFromValueTest : public ::testing::Test {
protected:
    void SetUp() override { DsTables_ResetForTest(); }
    void TearDown() override { DsTables_ResetForTest(); }
};

std::string Text(const RValue& value) {
    JsonPtr json(Value_ToJsonObject(&value));
    return json_object_to_json_string_ext(json.get(), JSON_C_TO_STRING_PLAIN);
}

// A value marking index as a map or a list.
RValue Marked(int32_t index, uint32_t mark) {
    RValue v = Num(index);
    v.kind = VALUE_NUMBER | mark;
    return v;
}

QBObjectBase* NewPlain() {
    RValue out = Undef();
    Object_CreatePlain(&out);
    return out.obj;
}

void AddEntry(CDS_Map* map, const char* key, const RValue& value) {
    LocalValue k;
    Value_InitString(&k.value, key);
    map->Add(&k.value, &value);
}

TEST_F(JsonFromValueTest, MarkedReferencesAreWrittenAsTheirMapsAndLists) {
    const int32_t mapIndex = DsMap_Create(DS_MAP_DEFAULT_BUCKETS);
    const int32_t listIndex = DsList_Create();
    CDS_Map* map = DsMap_Find(mapIndex);
    CDS_List* list = DsList_Find(listIndex);
    const RValue one = Num(1);
    const RValue two = Num(2);
    list->Add(&one);
    list->Add(&two);
    AddEntry(map, "list", Marked(listIndex, DS_MARK_LIST));

    struct Case {
        RValue value;
        const char* text;
    } cases[] = {
        {Marked(mapIndex, DS_MARK_MAP), "{\"list\":[1.0,2.0]}"},
        {Marked(listIndex, DS_MARK_LIST), "[1.0,2.0]"},
        // A mark naming no structure is the number it holds.
        {Marked(50, DS_MARK_MAP), "50.0"},
        {Marked(7, DS_MARK_LIST), "7.0"},
        // The same index unmarked is only a number.
        {Num(mapIndex), "0.0"},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(c.value), c.text) << c.text;

    // A struct holding marked references writes the structures they name.
    QBObjectBase* holder = NewPlain();
    const RValue mapRef = Marked(mapIndex, DS_MARK_MAP);
    holder->AddValue("m", &mapRef, 7);
    EXPECT_EQ(Text(Obj(holder)), "{\"m\":{\"list\":[1.0,2.0]}}");
}

// A cycle through a map and a struct is cut where it closes, whichever kind closes it, and
// no script error is raised.
TEST_F(JsonFromValueTest, CyclesThroughMapsAndStructsBecomeNull) {
    const int32_t mapIndex = DsMap_Create(DS_MAP_DEFAULT_BUCKETS);
    CDS_Map* map = DsMap_Find(mapIndex);
    QBObjectBase* holder = NewPlain();
    const RValue mapRef = Marked(mapIndex, DS_MARK_MAP);
    holder->AddValue("m", &mapRef, 7);
    AddEntry(map, "s", Obj(holder));

    std::string fromStruct;
    EXPECT_EQ(ErrorOf([&] { fromStruct = Text(Obj(holder)); }), "(no error)");
    EXPECT_EQ(fromStruct, "{\"m\":{\"s\":null}}");
    std::string fromMap;
    EXPECT_EQ(ErrorOf([&] { fromMap = Text(mapRef); }), "(no error)");
    EXPECT_EQ(fromMap, "{\"s\":{\"m\":null}}");
}

TEST_F(JsonFromValueTest, IntegersPointersAndSpecialRealsFollowTheirRules) {
    int target = 0;
    char pointerText[64];
    std::snprintf(pointerText, sizeof pointerText, "\"%p\"", static_cast<void*>(&target));
    struct Case {
        RValue value;
        std::string text;
    } cases[] = {
        {I64(-2147483647), "-2147483647"},
        {I64(2147483646), "2147483646"},
        {I64(2147483647), "2147483647.0"},
        {I64(-2147483648LL), "-2147483648.0"},
        {I64(int64_t{1} << 53), "9007199254740992.0"},
        {I64((int64_t{1} << 53) + 1), "\"@i64@20000000000001$i64$\""},
        {I64(-1 - ((int64_t{1} << 62) + 1)), "\"@i64@bffffffffffffffe$i64$\""},
        {Ptr(&target), pointerText},
        {Num(NaN()), "\"@@nan$$\""},
        {Num(-Inf()), "\"@@-infinity$$\""},
        {Kind(VALUE_VEC3), "null"},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(c.value), c.text) << c.text;
}

}  // namespace

}  // namespace json_from_value_test
