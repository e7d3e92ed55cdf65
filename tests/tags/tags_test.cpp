// Asset tags: the TAGS reader over written images (and damaged ones), and the tag
// built-ins over sprites and objects put into the tables by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../chunk_image_support.h"
#include "../header_test_support.h"
#include "../script_error_support.h"
#include "../function/builtin_call_support.h"
#include "code/array.h"
#include "code/console.h"
#include "code/value.h"
#include "code/var_hash_map.h"
#include "datafile/chunk_tags.h"
#include "function/function_registry.h"
#include "function/function_resource.h"
#include "object/object_record.h"
#include "object/object_table.h"
#include "sprite/sprite.h"
#include "tags/tag_manager.h"

namespace tags_test {

namespace {

using builtintest::Args;
using builtintest::Result;
using errortest::ErrorOf;

// The type fills the top 8 bits and the index the low 24, so the index must stay below 0x1000000.
// Key(13, 4) is 0x0D000004.
constexpr uint32_t Key(uint32_t type, uint32_t index) {
    return (type << 24) | index;
}

ChunkImage Build(const datafile::TagsChunk& chunk) {
    datafile::ImageBuilder builder;
    datafile::Tags_Encode(builder, chunk);
    return ChunkImage_Build(builder, "TAGS");
}

// A null list gives an empty vector, so a test that must tell a missing list from an emptied one
// has to check the pointer itself.
std::vector<std::string> Texts(const TagList* list) {
    std::vector<std::string> out;
    if (list != nullptr)
        for (const char* t : *list) out.emplace_back(t);
    return out;
}

std::vector<std::string> Strings(const Result& r) {
    std::vector<std::string> out;
    // Placeholder texts make a result of the wrong kind show up as a readable mismatch instead of
    // a bad read.
    if (r.Kind() != VALUE_ARRAY || r.value.arr == nullptr) return {"<not an array>"};
    for (int32_t i = 0; i < Array_GetLength(r.value.arr); ++i) {
        const RValue* e = Array_GetElementPtr(r.value.arr, i);
        out.emplace_back(Value_Kind(e) == VALUE_STRING ? e->str->text : "<not a string>");
    }
    return out;
}

// The tag maps, sprite and object tables, function registry and header are global, so each test
// builds them anew and clears them afterwards. The tests rely on the assets made here: sprites 0
// and 1 and object 0, with sprite 0 and object 0 sharing an index on purpose.
class TagsTest : public ::testing::Test {
protected:
    void SetUp() override {
        TagManager_Reset();
        TestHeader_UseRuntime(true);
        Function_Clear();
        Resource_Register();
        Object_InitTable();
        Sprite_ResetTable();
        Sprite(0, "spr_player");
        Sprite(1, "spr_wall");
        auto record = std::make_unique<CObjectKW>(0);
        record->SetName("obj_player");
        Object_InsertRecord(std::move(record));
    }
    void TearDown() override {
        TagManager_Reset();
        Sprite_FreeAll();
        Object_FreeTable();
        // The table is set up again after being freed, so whatever runs next finds an initialised,
        // empty one.
        Object_InitTable();
        Function_Clear();
        Header_Reset();
    }
    static void Sprite(int32_t index, const char* name) {
        // The table must be long enough before an entry is put at index, so it is extended to
        // index + 1 when needed and never shortened.
        if (Sprite_GetCount() <= index) Sprite_SetTableLength(index + 1);
        Sprite_Put(index, new CSprite(), name);
    }
    static void Call(Result& r, const char* name, Args& args) { builtintest::Call(r, name, args); }
    static double Real(const char* name, Args& args) {
        Result r;
        Call(r, name, args);
        return r.Real();
    }
};

TEST_F(TagsTest, TheReaderFillsTheTagTableAndTheAssetLists) {
    datafile::TagsChunk chunk;
    chunk.tags = {"enemy", "boss", "level1"};
    // The order matters below: it is the order in which the keys are inserted, which decides
    // between keys that share a home slot.
    chunk.assets = {{Key(13, 4), {"enemy"}}, {Key(1, 0), {"enemy", "boss"}}, {Key(0, 0), {"level1"}}};
    ChunkImage image = Build(chunk);
    std::string error;
    ASSERT_TRUE(TagManager_Load(image.Span(), image.payload, image.payloadSize, &error)) << error;

    // The arguments are index first and then type, the reverse of Key, so this asks for sprite 0.
    EXPECT_EQ(Texts(TagManager_GetTags(0, 1)), (std::vector<std::string>{"enemy", "boss"}));
    EXPECT_EQ(Texts(TagManager_GetTags(0, 0)), (std::vector<std::string>{"level1"}));
    EXPECT_EQ(TagManager_GetTags(1, 1), nullptr);
    // The lists point at the tag table's own texts.
    const char* enemy = "enemy";
    ASSERT_EQ(TagManager_CanonicaliseTags(&enemy, 1, false), 1);
    // The pointers are compared, not the texts: the call has replaced the local pointer with the
    // table's own copy.
    EXPECT_EQ(enemy, (*TagManager_GetTags(0, 1))[0]);

    // Names skip the particle system (no name); ids of any type come in slot order.
    const char* wanted[] = {"enemy"};
    std::vector<const char*> names = TagManager_GetAssets(wanted, 1);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_STREQ(names[0], "spr_player");
    const char* again[] = {"enemy"};
    EXPECT_EQ(TagManager_GetAssetIds(again, 13, 1), std::vector<int32_t>{4});
    const char* both[] = {"enemy", "level1"};
    // Slot order: home slot, and insertion order among keys sharing one (sprite 0 and
    // object 0 share home 1; the particle system's key, inserted first, lies further on).
    std::vector<std::pair<uint32_t, int32_t>> homes;
    // Repeats the map's placement: the hash without its top bit, reduced to one of 128 home slots.
    // Only the low 24 bits are kept as the expected id.
    for (uint32_t key : {Key(13, 4), Key(1, 0), Key(0, 0)})
        homes.emplace_back((Hash_Int(key) & 0x7FFFFFFFu) & 127u, static_cast<int32_t>(key & 0xFFFFFF));
    // The sort must be stable, so that keys with equal homes stay in insertion order.
    std::stable_sort(homes.begin(), homes.end(), [](auto& a, auto& b) { return a.first < b.first; });
    // Guards the expectation itself: if the particle system's home weren't strictly the last, the
    // simple sort above might no longer predict the slot order.
    ASSERT_LT(homes[1].first, homes[2].first);
    std::vector<int32_t> expected;
    for (const auto& h : homes) expected.push_back(h.second);
    // A type of -1 asks for ids of any type. Sprite 0 and object 0 both appear as 0, so an id
    // alone doesn't tell which asset it means.
    EXPECT_EQ(TagManager_GetAssetIds(both, -1, 2), expected);
}

// An unknown version isn't an error for the loader: it returns true and logs a line, but takes in
// no tags. Tags from before the load are dropped all the same.
TEST_F(TagsTest, AnUnknownVersionLeavesTheMapsEmptyAndTheLoadGoesOn) {
    TagManager_AddTags(0, 1, std::vector<const char*>{"old"}.data(), 1);
    datafile::TagsChunk chunk;
    chunk.version = 2;
    chunk.tags = {"enemy"};
    chunk.assets = {{Key(1, 0), {"enemy"}}};
    ChunkImage image = Build(chunk);
    std::string error;
    Console_BeginCapture();
    EXPECT_TRUE(TagManager_Load(image.Span(), image.payload, image.payloadSize, &error));
    EXPECT_NE(Console_EndCapture().find("unknown TAGS_VERSION:2 expected:1\n"), std::string::npos);
    EXPECT_EQ(TagManager_GetTags(0, 1), nullptr) << "the old tags go too";
}

// Each row breaks one count or offset in an otherwise good image. The load must fail with a
// message that begins with TAGS, and no half-read tags may remain.
TEST_F(TagsTest, DamagedCountsAndOffsetsAreRefusedWithoutReadingOutside) {
    datafile::TagsChunk chunk;
    chunk.tags = {"enemy", "boss"};
    chunk.assets = {{Key(1, 0), {"enemy", "boss"}}};
    const ChunkImage good = Build(chunk);
    const uint32_t p = good.payload;
    // After the version word come the tag count at p + 4, two tag offsets at p + 8 and p + 12, the
    // asset count at p + 16 and the entry offset at p + 20. The tag count of chunk.tags is built
    // into this sum, so adding a tag there moves the later fields.
    const uint32_t entry = good.Word(p + 4 + 4 * 3 + 4);  // the asset entry's offset
    struct Damage {
        const char* what;
        uint32_t at;
        uint32_t value;
    };
    // Some values are picked to defeat 32-bit arithmetic: 0x40000000 offsets of 4 bytes each wrap
    // to a size of 0, and 0xFFFFFFFE plus 4 wraps to 2. A check done in 32 bits would let both
    // pass.
    const Damage damages[] = {
        {"tag count", p + 4, 0x40000000u},
        {"tag count past the image", p + 4, 0xFFFFFFFFu},
        {"tag text offset", p + 8, 0xFFFFFFF0u},
        {"asset count", p + 16, 0x7FFFFFFFu},
        {"asset entry offset", p + 20, 0xFFFFFFFEu},
        {"asset entry offset past the image", p + 20, static_cast<uint32_t>(good.bytes.size())},
        {"asset tag count", entry + 4, 0x20000000u},
        {"asset tag offset", entry + 8, static_cast<uint32_t>(good.bytes.size()) + 100},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        // Each row starts from a fresh copy, so the damages don't add up.
        ChunkImage image = good;
        image.Patch(d.at, d.value);
        std::string error;
        EXPECT_FALSE(TagManager_Load(image.Span(), image.payload, image.payloadSize, &error));
        EXPECT_EQ(error.rfind("TAGS", 0), 0u) << error;
        EXPECT_EQ(TagManager_GetTags(0, 1), nullptr);
    }
    // A text that runs to the end of the image without its zero.
    ChunkImage cut = good;
    // The first tag is pointed at the last byte of the image, which is now a letter, so the search
    // for its end has to stop at the image's size.
    cut.bytes.back() = 'x';
    cut.Patch(p + 8, static_cast<uint32_t>(cut.bytes.size()) - 1);
    std::string error;
    EXPECT_FALSE(TagManager_Load(cut.Span(), cut.payload, cut.payloadSize, &error));
}

// An array value of texts (null: a number element).
RValue TextArray(const std::vector<const char*>& texts) {
    RValue v{};
    // The value is made a valid undefined one before the array is created in it.
    Value_InitUndefined(&v);
    RefDynamicArrayOfRValue* a = Array_CreateInValue(&v);
    // An empty list skips the growth and stays a real array of length 0, which the tests with no
    // tags depend on.
    if (!texts.empty()) Array_Grow(a, static_cast<int32_t>(texts.size()));
    for (size_t i = 0; i < texts.size(); ++i) {
        RValue* e = Array_GetElementPtr(a, static_cast<int32_t>(i));
        // Null entries become the number 7, which gives the built-ins an element that isn't text.
        if (texts[i] != nullptr)
            Value_SetString(e, texts[i]);
        else
            Value_SetReal(e, 7);
    }
    return v;
}

using builtintest::Num;
using builtintest::Str;

// The real result of a call (the arguments are released).
double R(const char* name, std::vector<RValue> args) {
    RValue v = builtintest::Call(name, std::move(args));
    // The marker value stands for any result that isn't a number, so a test can tell an array from
    // a returned 0. The number is copied out before the value is destroyed.
    const double real = Value_Kind(&v) == VALUE_NUMBER ? v.real : -99999.0;
    Value_Destroy(&v);
    return real;
}

// The text array result of a call.
std::vector<std::string> A(const char* name, std::vector<RValue> args) {
    RValue v = builtintest::Call(name, std::move(args));
    Result r;
    Value_MoveInto(&r.value, &v);
    return Strings(r);
}

// Adding and removing return 1 only when the list changed. Duplicates within one call and empty
// texts are ignored, so {"a", "a", ""} adds a single tag, and repeating it returns 0.
TEST_F(TagsTest, AddingKeepsOneOfEachIgnoresEmptyTextsAndRemovingMovesTheLastTag) {
    EXPECT_EQ(R("asset_add_tags", {Num(0), TextArray({"a", "a", ""}), Num(1)}), 1);
    EXPECT_EQ(A("asset_get_tags", {Num(0), Num(1)}), std::vector<std::string>{"a"});
    EXPECT_EQ(R("asset_add_tags", {Num(0), TextArray({"a", "a", ""}), Num(1)}), 0) << "nothing new";

    EXPECT_EQ(R("asset_add_tags", {Str("spr_wall"), TextArray({"first", "second", "third"})}), 1);
    EXPECT_EQ(R("asset_remove_tags", {Num(1), Str("first"), Num(1)}), 1);
    // The last tag fills the gap left by the removed one: first, second, third becomes third,
    // second. Callers can't count on the order after a removal.
    EXPECT_EQ(A("asset_get_tags", {Str("spr_wall")}), (std::vector<std::string>{"third", "second"}));
    EXPECT_EQ(R("asset_remove_tags", {Num(1), Str("first"), Num(1)}), 0);
    EXPECT_EQ(R("asset_remove_tags", {Num(1), Str("never-seen"), Num(1)}), 0);

    // Tags belong to one type: object 0 is not sprite 0.
    EXPECT_EQ(R("asset_has_tags", {Num(0), Str("a"), Num(0)}), 0);
    // An asset given by name needs no type argument, since the name leads to the sprite.
    EXPECT_EQ(R("asset_has_tags", {Str("spr_player"), Str("a")}), 1);
}

TEST_F(TagsTest, HasTagsAndHasAnyTagWithEmptyAndUnknownTexts) {
    R("asset_add_tags", {Num(0), TextArray({"x", "y"}), Num(1)});
    R("asset_add_tags", {Num(1), Str("z"), Num(1)});
    // Clearing leaves sprite 1 with an empty list, while "z" stays a known text. That separates
    // three states in the table below: tagged, emptied and never tagged.
    R("asset_clear_tags", {Num(1), Num(1)});
    struct Case {
        const char* builtin;
        double sprite;
        std::vector<const char*> tags;
        double expected;
    };
    // With no tags asked for, asset_has_tags holds for any asset that has a list, even an empty
    // one, while asset_has_any_tag is false because nothing can match. An unknown text makes the
    // first fail but doesn't stop the second from finding "y".
    const Case cases[] = {
        {"asset_has_tags", 0, {"x", "y"}, 1},
        {"asset_has_tags", 0, {"x", "z"}, 0},
        {"asset_has_tags", 0, {"x", "never-used"}, 0},
        {"asset_has_tags", 0, {}, 1},
        {"asset_has_tags", 1, {}, 1},   // an emptied list is still a list
        {"asset_has_tags", 5, {}, 0},   // never had one
        {"asset_has_any_tag", 0, {}, 0},
        {"asset_has_any_tag", 0, {"never-used", "y"}, 1},
        {"asset_has_any_tag", 0, {"z"}, 0},
        {"asset_has_any_tag", 1, {"z"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.builtin << " sprite " << c.sprite << " tags " << c.tags.size());
        EXPECT_EQ(R(c.builtin, {Num(c.sprite), TextArray(c.tags), Num(1)}), c.expected);
    }
    // The result tells whether the asset has a list, not whether tags were removed: sprite 1 was
    // already empty and still gives 1.
    EXPECT_EQ(R("asset_clear_tags", {Num(1), Num(1)}), 1);
    EXPECT_EQ(R("asset_clear_tags", {Num(5), Num(1)}), 0);
}

TEST_F(TagsTest, NamesThatNameNoAssetAndBadArgumentsLeaveTheDefaults) {
    EXPECT_EQ(A("asset_get_tags", {Str("no_such_asset")}), std::vector<std::string>{});
    // The asset is looked up before the tag is stored, so a failed call doesn't leave "fresh"
    // behind in the tag table.
    EXPECT_EQ(R("asset_add_tags", {Str("no_such_asset"), Str("fresh")}), 0);
    EXPECT_EQ(R("asset_has_any_tag", {Num(0), Str("fresh"), Num(1)}), 0);
    EXPECT_TRUE(A("tag_get_assets", {Str("fresh")}).empty()) << "the name added nothing to the tag table";

    // A tag argument of the wrong kind is only logged and the call returns its default, whereas
    // the cases further down raise an error.
    Console_BeginCapture();
    EXPECT_EQ(R("asset_add_tags", {Num(0), Num(3), Num(1)}), 0);
    EXPECT_EQ(R("tag_get_asset_ids", {Num(3), Num(-1)}), -99999.0) << "an empty array, not a real";
    const std::string logged = Console_EndCapture();
    EXPECT_NE(logged.find("asset_add_tags: parameter 2 should be string or array of strings\n"), std::string::npos);
    EXPECT_NE(logged.find("tag_get_asset_ids: parameter 1 should be string or array of strings\n"), std::string::npos);

    struct Case {
        const char* builtin;
        std::vector<double> args;
        const char* message;
    };
    // The first group has too few or too many arguments. The second gives the asset as a number
    // without a type, which isn't enough because index 0 may be a sprite or an object. The
    // messages are compared in full, so their exact wording is part of the contract.
    const Case cases[] = {
        {"asset_add_tags", {0}, "asset_add_tags() - wrong number of arguments"},
        {"asset_remove_tags", {0, 1, 2, 3}, "asset_remove_tags() - wrong number of arguments"},
        {"asset_has_tags", {0}, "asset_has_tag() - wrong number of arguments"},
        {"asset_has_any_tag", {0}, "asset_has_any_tag() - wrong number of arguments"},
        {"asset_clear_tags", {}, "asset_clear_tags() - wrong number of arguments"},
        {"tag_get_assets", {}, "tag_get_assets() - wrong number of arguments"},
        {"tag_get_asset_ids", {1}, "tag_get_asset_ids() - wrong number of arguments"},
        {"asset_add_tags", {0, 1}, "asset_add_tags() - asset type argument is required"},
        {"asset_has_tags", {0, 1}, "asset_has_tag() - asset type argument is required"},
        {"asset_clear_tags", {0}, "asset_clear_tags() - asset type argument is required"},
        {"asset_get_tags", {0}, "asset_get_tags() - asset type argument is required"},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        // The calls fail on the count or the missing type, so plain numbers do for all arguments.
        for (double d : c.args) args.push_back(Num(d));
        EXPECT_EQ(ErrorOf([&] { R(c.builtin, args); }), c.message) << c.builtin;
    }
}

// Sprite 0 carries both tags and must still be listed once. Id 9 of type 13 has no name, so it is
// missing from the names but is found by id.
TEST_F(TagsTest, TaggedAssetsAreListedOnceByNameAndByIdOfTheirType) {
    R("asset_add_tags", {Num(0), TextArray({"solid", "hero"}), Num(1)});
    R("asset_add_tags", {Num(1), Str("solid"), Num(1)});
    R("asset_add_tags", {Num(0), Str("hero"), Num(0)});
    R("asset_add_tags", {Num(9), Str("solid"), Num(13)});
    // The null entry becomes a number in the array, and it must be passed over without spoiling
    // the two texts.
    std::vector<std::string> names = A("tag_get_assets", {TextArray({"solid", "hero", nullptr})});
    // The results come in the map's slot order, which follows the hash, so they are sorted before
    // the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"obj_player", "spr_player", "spr_wall"}));

    // Object 0 only has "hero" and id 9 is of another type, so just the two sprites remain.
    RValue ids = builtintest::Call("tag_get_asset_ids", {Str("solid"), Num(1)});
    Result sprites;
    Value_MoveInto(&sprites.value, &ids);
    std::vector<double> got = sprites.Reals();
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<double>{0, 1}));
    RValue particle = builtintest::Call("tag_get_asset_ids", {Str("solid"), Num(13)});
    Result p;
    Value_MoveInto(&p.value, &particle);
    EXPECT_EQ(p.Reals(), std::vector<double>{9});
}

}  // namespace

}  // namespace tags_test
