// The JSON text written directly from maps, lists and values must be exactly the text
// json-c's serialiser makes of the same data converted to json-c objects: checked on a
// table of awkward values and on many random nested structures, plain and pretty.
#include <gtest/gtest.h>

#include <json-c/json.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "../code/value_cases.h"
#include "code/object_prototype.h"
#include "code/property.h"
#include "support/ds_common.h"
#include "support/ds_list.h"
#include "support/ds_map.h"
#include "support/ds_registry.h"
#include "support/json_convert.h"

namespace json_text_test {

namespace {

using namespace valuecases;

// json_object_put drops one reference and does nothing for null, which is how json-c represents a
// JSON null, so a JsonPtr may hold either.
struct JsonRelease {
    void operator()(json_object* object) const { json_object_put(object); }
};
using JsonPtr = std::unique_ptr<json_object, JsonRelease>;

// Map and list indices live in tables shared by the whole process. Clearing them before as well as
// after each test means that marks meant to name nothing, such as 98 and 99 below, cannot meet a
// structure left by another test.
class JsonTextTest : public ::testing::Test {
protected:
    void SetUp() override { DsTables_ResetForTest(); }
    void TearDown() override { DsTables_ResetForTest(); }
};

// json-c's text of the value's json-c objects: what the direct writer must match.
std::string ThroughObjects(const RValue& value, bool pretty) {
    // The text is built before json goes out of scope, so the returned string does not depend on
    // the released objects.
    JsonPtr json(Json_FromValue(&value));
    return Json_ToText(json.get(), pretty);
}

// The index is not checked here: a mark whose map or list does not exist is a case the tests want
// too. Num stores the index as a real, then the kind is replaced by the number kind with the mark
// bit added.
RValue Marked(int32_t index, uint32_t mark) {
    RValue v = Num(index);
    v.kind = VALUE_NUMBER | mark;
    return v;
}

void Put(CDS_Map* map, const RValue& key, const RValue& value) {
    map->Add(&key, &value);
}

// Compares both routes for one value, plain and then pretty. The value is walked four times in
// all, so it must read the same each time; data with a getter that has side effects does not
// belong here.
void ExpectSameText(const RValue& value, const std::string& label) {
    for (const bool pretty : {false, true}) {
        EXPECT_EQ(Json_ValueToText(&value, pretty), ThroughObjects(value, pretty))
            << label << (pretty ? " (pretty)" : " (plain)");
    }
}

// Expected texts are spelled out here instead of being taken from json-c, so a mistake shared by
// both routes would still show.
TEST_F(JsonTextTest, KnownLayoutsAndEscapes) {
    const int32_t index = DsMap_Create(DS_MAP_DEFAULT_BUCKETS);
    const int32_t list = DsList_Create();
    const int32_t emptyList = DsList_Create();
    const int32_t emptyMap = DsMap_Create(DS_MAP_DEFAULT_BUCKETS);
    const RValue one = Num(1);
    DsList_Find(list)->Add(&one);
    const RValue emptyListMark = Marked(emptyList, DS_MARK_LIST);
    const RValue emptyMapMark = Marked(emptyMap, DS_MARK_MAP);
    // An empty list and an empty map sit inside the list because their brackets have a layout of
    // their own, seen in the pretty text below.
    DsList_Find(list)->Add(&emptyListMark);
    DsList_Find(list)->Add(&emptyMapMark);
    Pool pool;
    Put(DsMap_Find(index), pool.Str("a"), Marked(list, DS_MARK_LIST));

    std::string text;
    ASSERT_TRUE(Json_MapToText(index, false, &text));
    EXPECT_EQ(text, "{\"a\":[1.0,[],{}]}");
    ASSERT_TRUE(Json_MapToText(index, true, &text));
    // Pretty text indents by two spaces and puts no space after the colon. An empty list or map
    // still takes two lines, with its closing bracket at the indent of its opening one.
    EXPECT_EQ(text, "{\n  \"a\":[\n    1.0,\n    [\n    ],\n    {\n    }\n  ]\n}");
    ASSERT_TRUE(Json_MapToText(emptyMap, true, &text));
    EXPECT_EQ(text, "{\n}");
    std::string untouched = "kept";
    // No map has this index, so the call must return false and leave the caller's string as it
    // was.
    EXPECT_FALSE(Json_MapToText(index + 40, false, &untouched));
    EXPECT_EQ(untouched, "kept");

    const std::pair<RValue, const char*> scalars[] = {
        {pool.Str("x/\x01\x7f\xc3\xa9\"\\\b\t\n\f\r"), "\"x\\/\\u0001\x7f\xc3\xa9\\\"\\\\\\b\\t\\n\\f\\r\""},
        {Num(1e300), "1.0000000000000001e+300"},
        {Num(-0.0), "-0.0"},
        {Num(0.1), "0.10000000000000001"},
        {Num(100), "100.0"},
    };
    for (const auto& [value, expected] : scalars) EXPECT_EQ(Json_ValueToText(&value, false), expected);
}

// Values of every kind, and map keys whose texts collide (a number key 1 and a string key
// "1" name the same member: json-c keeps the first one's place and the last one's value).
TEST_F(JsonTextTest, EveryKindAndCollidingKeysMatchJsonC) {
    Pool pool;
    int target = 0;
    // Several rows sit at the edges of what a double can hold. Just under 2^52 doubles are 0.5
    // apart, so 4503599627370495.5 still has a fraction; just under 1e17 they are 16 apart, so
    // 99999999999999984 is the last one before it.
    const std::vector<std::pair<RValue, const char*>> values = {
        {Num(2.5), "real"},
        {Num(NaN()), "nan"},
        {Num(-Inf()), "-inf"},
        {Num(1e21), "1e21"},
        {Num(-3), "-3"},
        {Num(0), "0"},
        {Num(-0.0), "-0"},
        {Num(1e16), "1e16"},
        {Num(99999999999999984.0), "largest whole real under 1e17"},
        {Num(1e17), "1e17"},
        {Num(-123456789012345.0), "negative whole"},
        {Num(4503599627370495.5), "half under 2^52"},
        {I32(-7), "i32"},
        {I64(1LL << 40), "i64 exact"},
        {I64((1LL << 62) + 1), "i64 marker"},
        {I64(-2147483648LL), "i64 low end"},
        {Ref(5), "ref"},
        {Bool(NaN()), "bool nan"},
        {Bool(0), "false"},
        {pool.Str(""), "empty text"},
        {Pool::NoRecord(), "no record"},
        {pool.Str("\xff\xfe/\x1f"), "high bytes"},
        {Ptr(&target), "pointer"},
        {Ptr(nullptr), "null pointer"},
        {Undef(), "undefined"},
        {Kind(VALUE_VEC3), "vec3"},
        {Marked(99, DS_MARK_MAP), "mark of no map"},
        {Marked(98, DS_MARK_LIST), "mark of no list"},
    };
    for (const auto& [value, label] : values) ExpectSameText(value, label);

    const int32_t index = DsMap_Create(DS_MAP_DEFAULT_BUCKETS);
    CDS_Map* map = DsMap_Find(index);
    Put(map, Num(1), pool.Str("number key"));
    Put(map, pool.Str("x"), Num(2));
    Put(map, pool.Str("1"), pool.Str("text key"));
    Put(map, Bool(1), Num(3));
    ExpectSameText(Marked(index, DS_MARK_MAP), "colliding keys");
    std::string text;
    ASSERT_TRUE(Json_MapToText(index, false, &text));
    // Equal first and last positions mean the member name was not written a second time. Neither
    // string value contains a quoted 1, so the values cannot disturb the search.
    EXPECT_EQ(text.find("\"1\""), text.rfind("\"1\"")) << text;
}

// The map and list a struct's getter destroys when it is read.
int32_t g_doomedMap = -1;
int32_t g_doomedList = -1;
// A getter is a plain function pointer, so the indices to destroy reach it through the two
// globals, which the test sets before each pass. The 5 it returns is what the test looks for in
// the text.
void DestroyWhenRead(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    DsMap_DestroyIndex(g_doomedMap);
    DsList_DestroyIndex(g_doomedList);
    Value_SetReal(result, 5);
}

// A getter that destroys the map and the list being written leaves the writers with what
// they had read; the text is still JSON (memory errors show under the sanitizers).
TEST_F(JsonTextTest, AGetterThatDestroysTheStructuresBeingWrittenIsSurvived) {
    // Each pass needs a new map and list, since the getter destroys them while the text is being
    // made.
    for (const bool direct : {true, false}) {
        g_doomedMap = DsMap_Create(DS_MAP_DEFAULT_BUCKETS);
        g_doomedList = DsList_Create();
        CDS_Map* map = DsMap_Find(g_doomedMap);
        Pool pool;
        RValue holder = Undef();
        Object_CreatePlain(&holder);
        const RValue property = Obj(Property_Create(nullptr, DestroyWhenRead, nullptr));
        holder.obj->AddValue("doom", &property, 7);
        const RValue listMark = Marked(g_doomedList, DS_MARK_LIST);
        for (int i = 0; i < 40; ++i) {  // enough entries for the map's bucket array
            Put(map, pool.Str(("k" + std::to_string(i)).c_str()), i == 7 ? holder : pool.Str("text"));
        }
        Put(map, pool.Str("list"), listMark);
        // The same struct is also the list's first element, with another element behind it, so a
        // writer inside the list has more to visit once the getter has run.
        DsList_Find(g_doomedList)->Add(&holder);
        const RValue after = pool.Str("after");
        DsList_Find(g_doomedList)->Add(&after);

        const RValue mapMark = Marked(g_doomedMap, DS_MARK_MAP);
        const std::string text = direct ? Json_ValueToText(&mapMark, false) : ThroughObjects(mapMark, false);
        json_object* parsed = nullptr;
        EXPECT_TRUE(Json_ParseWhole(text.c_str(), text.size(), &parsed)) << text;
        EXPECT_NE(text.find("\"doom\":5.0"), std::string::npos) << text;
        json_object_put(parsed);
        // Confirms that the getter really ran and destroyed the map during the writing; otherwise
        // the checks above would prove little.
        EXPECT_EQ(DsMap_Find(g_doomedMap), nullptr);
    }
}

// Builds random nested maps, lists, arrays and structs.
class RandomData {
public:
    explicit RandomData(uint32_t seed) : random_(seed) {}
    // Releases the strings and arrays recorded in held_. Maps and lists are left to
    // DsTables_ResetForTest, and structs are not recorded.
    ~RandomData() {
        for (RValue& v : held_) Value_Destroy(&v);
    }
    // A copy would hold the same values and destroy them a second time.
    RandomData(const RandomData&) = delete;
    RandomData& operator=(const RandomData&) = delete;

    // At depth 0 only picks 0 to 8 are possible, which make no new container, so the recursion
    // ends. Make(4) can thus nest at most four new containers, each passing on a depth one lower.
    RValue Make(int depth) {
        const int pick = Pick(depth > 0 ? 14 : 9);
        switch (pick) {
            case 0:
                // Gives eighths from -100 to 149.875, all exact in binary.
                return Num(static_cast<double>(Pick(2000)) / 8.0 - 100.0);
            case 1:
                return Num(std::ldexp(static_cast<double>(Pick(1 << 20)), Pick(140) - 70));
            case 2:
                return I64(static_cast<int64_t>(random_()) << Pick(40));
            case 3:
                return I32(static_cast<int32_t>(random_()));
            case 4:
                return Bool(Pick(2));
            case 5:
                return Hold(Text());
            case 6:
                return Undef();
            case 7:
                return Num(Pick(3) == 0 ? NaN() : -Inf());
            case 8:
                return Marked(Pick(4), Pick(2) ? DS_MARK_MAP : DS_MARK_LIST);  // may name one
            case 9:
            case 10:
                return MakeMap(depth - 1);
            case 11:
                return MakeList(depth - 1);
            case 12:
                return MakeArray(depth - 1);
            default:
                return MakeStruct(depth - 1);
        }
    }

private:
    // Yields 0 to n - 1. n must be positive, as the remainder by zero is undefined.
    int Pick(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }
    // The returned value is a plain copy of the one in held_, which owns the string. Callers must
    // not destroy it, and it is good only while this object lives.
    RValue Hold(const std::string& text) {
        RValue v{};
        Value_InitString(&v, text.c_str());
        held_.push_back(v);
        return v;
    }
    std::string Text() {
        static const char kBytes[] = "ab/\\\"\n\t\x01\x1f\x7f\xc3\xa9 1";
        std::string text;
        // The size less one leaves out the terminating zero, which would cut the string short in
        // Value_InitString. Bytes are drawn singly, so the two halves of the UTF-8 pair can appear
        // apart and give invalid text.
        for (int n = Pick(6); n > 0; --n) text += kBytes[Pick(sizeof kBytes - 1)];
        return text;
    }
    RValue MakeMap(int depth) {
        const int32_t index = DsMap_Create(DS_MAP_DEFAULT_BUCKETS);
        CDS_Map* map = DsMap_Find(index);
        // Only a map made directly by Make(4) gets depth 3, and with it up to 39 entries; deeper
        // maps have at most 5.
        for (int n = Pick(depth > 2 ? 40 : 6); n > 0; --n) {
            // One key in five is a number from 0 to 2, which can collide with a text key such as
            // "1".
            const RValue key = Pick(5) == 0 ? Num(Pick(3)) : Hold(Text());
            const RValue value = Make(depth);
            map->Add(&key, &value);
        }
        if (Pick(6) == 0) {  // a map that holds itself
            const RValue self = Marked(index, DS_MARK_MAP);
            Put(map, Hold("self"), self);
        }
        return Marked(index, DS_MARK_MAP);
    }
    RValue MakeList(int depth) {
        const int32_t index = DsList_Create();
        for (int n = Pick(6); n > 0; --n) {
            const RValue value = Make(depth);
            DsList_Find(index)->Add(&value);
        }
        return Marked(index, DS_MARK_LIST);
    }
    RValue MakeArray(int depth) {
        std::vector<RValue> elements;
        for (int n = Pick(5); n > 0; --n) elements.push_back(Make(depth));
        RValue v = Arr(NewArray(elements));
        // Takes the reference that the destructor later gives back through held_.
        Array_IncRef(v.arr);
        held_.push_back(v);
        return v;
    }
    RValue MakeStruct(int depth) {
        RValue out = Undef();
        Object_CreatePlain(&out);
        for (int n = Pick(4); n > 0; --n) {
            // Only six names exist, so a struct may be given the same member twice.
            const std::string name = "m" + std::to_string(Pick(6));
            const RValue value = Make(depth);
            out.obj->AddValue(name.c_str(), &value, 7);
        }
        return out;
    }

    std::mt19937 random_;
    std::vector<RValue> held_;
};

TEST_F(JsonTextTest, RandomNestedDataMatchesJsonC) {
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        RandomData data(seed);
        const RValue value = data.Make(4);
        ExpectSameText(value, "seed " + std::to_string(seed));
        // Stops at the first seed that fails; its number is in the label, so that one case can be
        // run again alone.
        if (HasFailure()) break;
        // Clears this seed's maps and lists, so that a random mark in the next one cannot name a
        // leftover.
        DsTables_ResetForTest();
    }
}

}  // namespace

}  // namespace json_text_test
