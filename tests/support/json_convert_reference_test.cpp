// The conversions of JSON values into maps, lists, structs and arrays checked against a
// plain reference built member by member through the general operations (a checked map
// add, a list add, a struct's AddValue, an array assignment) over random JSON texts: same
// keys in the same order, same kinds (marks included), same texts and numbers, same member
// cells, at every level.
#include <gtest/gtest.h>

#include <json-c/json.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "code/array.h"
#include "code/gc.h"
#include "code/object.h"
#include "code/struct.h"
#include "code/value.h"
#include "code/var_hash_map.h"
#include "support/ds_common.h"
#include "support/ds_list.h"
#include "support/ds_map.h"
#include "support/ds_registry.h"
#include "support/json_convert.h"

namespace json_convert_reference_test {

namespace {

constexpr uint32_t kMemberFlags = VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;

struct JsonRelease {
    void operator()(json_object* object) const { json_object_put(object); }
};
using JsonPtr = std::unique_ptr<json_object, JsonRelease>;

// ---- Random JSON texts --------------------------------------------------------------------

// Texts of records that repeat their names (in order, and now and then out of order), with
// names and strings that need escapes, an escaped NUL, markers, large and small numbers,
// repeated names inside one object, empty and deep structures, objects of 9 to 20 distinct
// names (member maps of 16 and 32 entries) and objects of more than 32 members.
class TextMaker {
public:
    explicit TextMaker(uint32_t seed) : random_(seed) {}

    std::string Object(int depth) {
        static const char* const kNames[] = {"id",        "name", "score",  "alive",     "tag",
                                             "pos",       "x",    "y",      "a\\u0000b", "caf\\u00e9",
                                             "q\\\"uote", "",     "default"};
        const int shape = Pick(10);
        const int count = shape == 0 ? 33 + Pick(10) : (shape == 1 ? 9 + Pick(12) : Pick(8));
        std::string text = "{";
        for (int i = 0; i < count; ++i) {
            if (i > 0) text += ',';
            // Mostly the names in their usual order; sometimes any name (repeats included).
            const int n = Pick(4) == 0 ? Pick(13) : i % 8;
            std::string name = kNames[n];
            if (count > 8) name += std::to_string(i);
            text += "\"" + name + "\":" + Value(depth + 1);
        }
        return text + "}";
    }

    // Mostly short arrays (a list keeps a few entries in its own record), now and then
    // longer ones.
    std::string Array(int depth) {
        const int count = Pick(6) == 0 ? 5 + Pick(12) : Pick(5);
        std::string text = "[";
        for (int i = 0; i < count; ++i) {
            if (i > 0) text += ',';
            text += Value(depth + 1);
        }
        return text + "]";
    }

private:
    int Pick(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }

    std::string Value(int depth) {
        static const char* const kScalars[] = {"null",
                                               "true",
                                               "false",
                                               "0",
                                               "-1",
                                               "2147483647",
                                               "3000000000",
                                               "-9007199254740993",
                                               "18446744073709551615",
                                               "0.25",
                                               "-1.5e300",
                                               "\"plain\"",
                                               "\"\"",
                                               "\"tab\\there\"",
                                               "\"cut\\u0000off\"",
                                               "\"@@nan$$\"",
                                               "\"@@infinity$$\"",
                                               "\"@@-infinity$$\"",
                                               "\"@i64@4000000000000001$i64$\"",
                                               "\"@i64@zz$i64$\"",
                                               "\"@@nan$$x\""};
        const int choice = Pick(depth > 4 ? 1 : 8);
        if (choice == 1) return Object(depth);
        if (choice == 2) return Array(depth);
        return kScalars[Pick(sizeof kScalars / sizeof kScalars[0])];
    }

    std::mt19937 random_;
};

// ---- Reference conversions -------------------------------------------------------------------

int32_t ReferenceMap(json_object* object);
int32_t ReferenceList(json_object* array);

// A map member or list element as the general operations make it.
void ReferenceDsValue(json_object* json, RValue* out, bool inList) {
    if (json_object_is_type(json, json_type_object)) {
        Value_InitReal(out, ReferenceMap(json));
        out->kind |= DS_MARK_MAP;
    } else if (json_object_is_type(json, json_type_array)) {
        Value_InitReal(out, ReferenceList(json));
        out->kind |= DS_MARK_LIST;
    } else {
        Json_ScalarToValue(json, out, inList);
    }
}

int32_t ReferenceMap(json_object* object) {
    const int32_t index = DsMap_Create(DS_MAP_DEFAULT_BUCKETS);
    json_object_object_foreach(object, name, member) {
        LocalValue key;
        Value_InitString(&key.value, name);
        LocalValue value;
        ReferenceDsValue(member, &value.value, false);
        EXPECT_TRUE(DsMap_Find(index)->Add(&key.value, &value.value))
            << "a name twice in one object: " << name;
    }
    return index;
}

int32_t ReferenceList(json_object* array) {
    const int32_t index = DsList_Create();
    for (size_t i = 0; i < json_object_array_length(array); ++i) {
        LocalValue value;
        ReferenceDsValue(json_object_array_get_idx(array, i), &value.value, true);
        DsList_Find(index)->Add(&value.value);
    }
    return index;
}

// A struct or array value as AddValue and assignment make it.
void ReferenceValue(json_object* json, RValue* out) {
    if (json_object_is_type(json, json_type_object)) {
        Struct_Create(out);
        Object_InitPlainStruct(out);
        out->obj->className = "___struct___";
        GCRoot_Push(out->obj);
        json_object_object_foreach(json, name, member) {
            LocalValue value;
            ReferenceValue(member, &value.value);
            out->obj->AddValue(name, &value.value, kMemberFlags);
        }
        GCRoot_Pop(1);
    } else if (json_object_is_type(json, json_type_array)) {
        RefDynamicArrayOfRValue* array = Array_CreateInValue(out);
        const int32_t length = static_cast<int32_t>(json_object_array_length(json));
        if (length == 0) return;
        ASSERT_TRUE(Array_Grow(array, length));
        GCRoot_Push(array);
        for (int32_t i = length; i-- > 0;) {
            LocalValue value;
            ReferenceValue(json_object_array_get_idx(json, static_cast<size_t>(i)), &value.value);
            Value_Assign(Array_GetElementPtr(array, i), &value.value);
        }
        GCRoot_Pop(1);
    } else {
        Json_ScalarToValue(json, out, false);
    }
}

// ---- Comparison ---------------------------------------------------------------------------

// Same kind word, flags and payload; texts by content, reals bit for bit (NaN included).
void ExpectSameScalar(const RValue& a, const RValue& b, const std::string& where) {
    ASSERT_EQ(a.kind, b.kind) << where;
    EXPECT_EQ(a.flags, b.flags) << where;
    if (Value_Kind(&a) == VALUE_STRING) {
        ASSERT_NE(a.str, nullptr) << where;
        ASSERT_NE(b.str, nullptr) << where;
        EXPECT_STREQ(a.str->text, b.str->text) << where;
    } else {
        EXPECT_EQ(std::memcmp(&a.i64, &b.i64, sizeof a.i64), 0) << where;
    }
}

void ExpectSameDs(const RValue& a, const RValue& b, const std::string& where);

void ExpectSameMap(CDS_Map* a, CDS_Map* b, const std::string& where) {
    ASSERT_NE(a, nullptr) << where;
    ASSERT_NE(b, nullptr) << where;
    ASSERT_EQ(a->GetCount(), b->GetCount()) << where;
    std::vector<CDS_MapEntry*> left;
    std::vector<CDS_MapEntry*> right;
    a->ForEach([&](CDS_MapEntry* entry) { left.push_back(entry); });
    b->ForEach([&](CDS_MapEntry* entry) { right.push_back(entry); });
    for (size_t i = 0; i < left.size(); ++i) {
        const std::string at = where + "/" + (left[i]->key.str != nullptr ? left[i]->key.str->text : "?");
        ExpectSameScalar(left[i]->key, right[i]->key, at + " (key)");
        ExpectSameDs(left[i]->value, right[i]->value, at);
    }
    // Every key is found again through the table, so the stored hashes are right.
    for (CDS_MapEntry* entry : left) EXPECT_EQ(a->FindValue(&entry->key), entry) << where;
}

void ExpectSameDs(const RValue& a, const RValue& b, const std::string& where) {
    ASSERT_EQ(a.kind, b.kind) << where;
    const int32_t ia = static_cast<int32_t>(a.real);
    const int32_t ib = static_cast<int32_t>(b.real);
    if ((a.kind & DS_MARK_MAP) != 0) return ExpectSameMap(DsMap_Find(ia), DsMap_Find(ib), where);
    if ((a.kind & DS_MARK_LIST) == 0) return ExpectSameScalar(a, b, where);
    CDS_List* la = DsList_Find(ia);
    CDS_List* lb = DsList_Find(ib);
    ASSERT_NE(la, nullptr) << where;
    ASSERT_NE(lb, nullptr) << where;
    ASSERT_EQ(la->GetCount(), lb->GetCount()) << where;
    for (int32_t i = 0; i < la->GetCount(); ++i)
        ExpectSameDs(*la->GetValue(i), *lb->GetValue(i), where + "[" + std::to_string(i) + "]");
}

void ExpectSameValue(const RValue& a, const RValue& b, const std::string& where) {
    ASSERT_EQ(a.kind, b.kind) << where;
    EXPECT_EQ(a.flags, b.flags) << where;
    if (Value_Kind(&a) == VALUE_ARRAY) {
        ASSERT_EQ(Array_GetLength(a.arr), Array_GetLength(b.arr)) << where;
        EXPECT_EQ(a.arr->count, b.arr->count) << where;
        EXPECT_EQ(a.arr->owner, b.arr->owner) << where;
        for (int32_t i = 0; i < Array_GetLength(a.arr); ++i)
            ExpectSameValue(*Array_GetElementPtr(a.arr, i), *Array_GetElementPtr(b.arr, i),
                            where + "[" + std::to_string(i) + "]");
        return;
    }
    if (Value_Kind(&a) != VALUE_OBJECT) return ExpectSameScalar(a, b, where);
    QBObjectBase* x = a.obj;
    QBObjectBase* y = b.obj;
    EXPECT_STREQ(x->className, y->className) << where;
    EXPECT_EQ(x->prototype, y->prototype) << where;
    EXPECT_EQ(x->getOwnProperty, y->getOwnProperty) << where;
    EXPECT_EQ(x->flags, y->flags) << where;
    // The members in the map's own order (what enumerations of the struct see). An object
    // taken from the free list may keep an empty map where a new one has none yet.
    std::vector<std::pair<int32_t, RValue*>> left;
    std::vector<std::pair<int32_t, RValue*>> right;
    if (x->members != nullptr)
        x->members->ForEach([&](int32_t id, RValue* cell) { left.emplace_back(id, cell); });
    if (y->members != nullptr)
        y->members->ForEach([&](int32_t id, RValue* cell) { right.emplace_back(id, cell); });
    ASSERT_EQ(left.size(), right.size()) << where;
    if (!left.empty()) {
        EXPECT_EQ(x->members->capacity, y->members->capacity) << where;
    }
    for (size_t i = 0; i < left.size(); ++i) {
        ASSERT_EQ(left[i].first, right[i].first) << where << " member " << i;
        ExpectSameValue(*left[i].second, *right[i].second, where + "." + std::to_string(left[i].first));
    }
}

// Destroys the made map and its reference: nothing either held may stay alive.
// The structures with indices made and reference, both of the kind mark names, compared.
void ExpectSameStructures(int32_t made, int32_t reference, uint32_t mark, uint32_t seed) {
    RValue a{};
    Value_InitReal(&a, made);
    a.kind |= mark;
    RValue b = a;
    b.real = reference;
    ExpectSameDs(a, b, "seed " + std::to_string(seed));
}

void DestroyBothLeavingNothing(int32_t made, int32_t reference, uint32_t seed) {
    DsMap_DestroyIndex(made);
    DsMap_DestroyIndex(reference);
    EXPECT_EQ(DsTables_Maps().CountLive(nullptr, nullptr), 0) << "seed " << seed;
    EXPECT_EQ(DsTables_Lists().CountLive(nullptr, nullptr), 0) << "seed " << seed;
}

class JsonConvertReferenceTest : public ::testing::Test {
protected:
    void SetUp() override { DsTables_ResetForTest(); }
    void TearDown() override {
        DsTables_ResetForTest();
        GC_FullCollect();
    }
};

// Random records, decoded into maps and lists: the made structures equal the reference's,
// and destroying them leaves no map or list behind.
TEST_F(JsonConvertReferenceTest, DecodedMapsEqualMapsBuiltByCheckedAdds) {
    for (uint32_t seed = 1; seed <= 150; ++seed) {
        const std::string text = TextMaker(seed).Object(0);
        JsonPtr json(json_tokener_parse(text.c_str()));
        ASSERT_NE(json, nullptr) << text;
        const int32_t made = Json_ToMap(json.get());
        const int32_t reference = ReferenceMap(json.get());
        ExpectSameStructures(made, reference, DS_MARK_MAP, seed);
        if (HasFailure()) return;
        DestroyBothLeavingNothing(made, reference, seed);
    }
}

// The same texts filled into a map that already holds some of the names: present names
// keep their values and the nested structures made for them are destroyed, as the checked
// add with its release does.
TEST_F(JsonConvertReferenceTest, FillingAnExistingMapKeepsItsKeysAsCheckedAddsDo) {
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        const std::string text = TextMaker(seed + 1000).Object(0);
        JsonPtr json(json_tokener_parse(text.c_str()));
        ASSERT_NE(json, nullptr) << text;
        const int32_t made = DsMap_Create(DS_MAP_DEFAULT_BUCKETS);
        DsMap_Find(made)->AddValue("id", 7, nullptr);
        DsMap_Find(made)->AddValue("pos", 0, "kept");
        Json_FillMap(DsMap_Find(made), json.get());
        const int32_t reference = DsMap_Create(DS_MAP_DEFAULT_BUCKETS);
        DsMap_Find(reference)->AddValue("id", 7, nullptr);
        DsMap_Find(reference)->AddValue("pos", 0, "kept");
        json_object_object_foreach(json.get(), name, member) {
            LocalValue key;
            Value_InitString(&key.value, name);
            LocalValue value;
            ReferenceDsValue(member, &value.value, false);
            if (!DsMap_Find(reference)->Add(&key.value, &value.value)) {
                DsCascade cascade;
                DsCascade_Release(&value.value);
            }
        }
        ExpectSameMap(DsMap_Find(made), DsMap_Find(reference), "seed " + std::to_string(seed));
        if (HasFailure()) return;
        DestroyBothLeavingNothing(made, reference, seed);
    }
}

// Random arrays appended to lists that already hold an entry or two, kept in the list's
// own record or in a block: the same entries as appends through the checked add.
TEST_F(JsonConvertReferenceTest, FillingAnExistingListAppendsAsAddsDo) {
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        const std::string text = TextMaker(seed + 3000).Array(0);
        JsonPtr json(json_tokener_parse(text.c_str()));
        ASSERT_NE(json, nullptr) << text;
        const int32_t made = DsList_Create();
        const int32_t reference = DsList_Create();
        const int32_t held = 1 + static_cast<int32_t>(seed % 2);
        for (const int32_t index : {made, reference}) {
            CDS_List* list = DsList_Find(index);
            if (seed % 3 != 0) {
                ASSERT_TRUE(list->Reserve(2));
            }
            for (int32_t i = 0; i < held; ++i) {
                RValue number{};
                Value_InitReal(&number, i);
                list->Add(&number);
            }
        }
        Json_FillList(DsList_Find(made), json.get());
        for (size_t i = 0; i < json_object_array_length(json.get()); ++i) {
            LocalValue value;
            ReferenceDsValue(json_object_array_get_idx(json.get(), i), &value.value, true);
            DsList_Find(reference)->Add(&value.value);
        }
        ExpectSameStructures(made, reference, DS_MARK_LIST, seed);
        if (HasFailure()) return;
        DsList_DestroyIndex(made);
        DsList_DestroyIndex(reference);
        EXPECT_EQ(DsTables_Maps().CountLive(nullptr, nullptr), 0) << "seed " << seed;
        EXPECT_EQ(DsTables_Lists().CountLive(nullptr, nullptr), 0) << "seed " << seed;
    }
}

// Random records parsed into structs and arrays: every struct has the reference's class,
// prototype, flags, member map size and members (ids, order, flags, values); arrays the
// same length, counts and elements.
TEST_F(JsonConvertReferenceTest, ParsedStructsEqualStructsBuiltByAddValue) {
    for (uint32_t seed = 1; seed <= 150; ++seed) {
        const std::string text = TextMaker(seed + 5000).Object(0);
        JsonPtr json(json_tokener_parse(text.c_str()));
        ASSERT_NE(json, nullptr) << text;
        LocalValue made;
        Json_ToValue(json.get(), &made.value);
        LocalValue reference;
        ReferenceValue(json.get(), &reference.value);
        ExpectSameValue(made.value, reference.value, "seed " + std::to_string(seed));
        if (HasFailure()) return;
    }
}

// A name given twice in one object is one member holding the last value, in the first
// one's place, in maps and structs alike.
TEST_F(JsonConvertReferenceTest, ANameGivenTwiceIsOneMemberWithTheLastValue) {
    JsonPtr json(json_tokener_parse("{\"a\":1,\"b\":{\"c\":2},\"a\":[3],\"b\":4}"));
    ASSERT_NE(json, nullptr);
    CDS_Map* map = DsMap_Find(Json_ToMap(json.get()));
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->GetCount(), 2);
    LocalValue key;
    Value_InitString(&key.value, "a");
    const CDS_MapEntry* a = map->FindValue(&key.value);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->value.kind, VALUE_NUMBER | DS_MARK_LIST);
    Value_SetString(&key.value, "b");
    const CDS_MapEntry* b = map->FindValue(&key.value);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->value.kind, VALUE_NUMBER);
    EXPECT_EQ(b->value.real, 4.0);
    // Only the nested map of the first "b" was never made: one map, one list live.
    EXPECT_EQ(DsTables_Maps().CountLive(nullptr, nullptr), 1);
    EXPECT_EQ(DsTables_Lists().CountLive(nullptr, nullptr), 1);

    LocalValue parsed;
    Json_ToValue(json.get(), &parsed.value);
    ASSERT_EQ(Value_Kind(&parsed.value), VALUE_OBJECT);
    ASSERT_NE(parsed.value.obj->members, nullptr);
    EXPECT_EQ(parsed.value.obj->members->count, 2u);
    const RValue* member = parsed.value.obj->FindVarRefByName("b");
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->real, 4.0);
}

}  // namespace

}  // namespace json_convert_reference_test
