// The asset group of built-ins: its registration order with and without the newer
// runtime, asset lookup by name with its tie-breaks, and the sprite built-ins over sprites
// put into the table by hand.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../skeleton/skeleton_fixture.h"
#include "../gpu_fake_support.h"
#include "../header_test_support.h"
#include "builtin_call_support.h"
#include "../script_error_support.h"
#include "background/background.h"
#include "code/array.h"
#include "code/console.h"
#include "code/value.h"
#include "graphics_api/device_texture.h"
#include "datafile/chunk_background.h"
#include "datafile/chunk_texture.h"
#include "function/function_asset.h"
#include "function/function_registry.h"
#include "function/function_resource.h"
#include "object/object_record.h"
#include "object/object_table.h"
#include "script/script.h"
#include "skeleton/skeleton_sprite.h"
#include "sprite/sprite.h"
#include "sprite/texture_table.h"

namespace resource_functions_test {

namespace {

using builtintest::Call;
using builtintest::Num;
using builtintest::Str;

// Lists the table by id, so a name's position in the result is the id it was registered under.
std::vector<std::string> Registered() {
    std::vector<std::string> names;
    for (int32_t id = 0; id < Function_GetCount(); ++id) names.emplace_back(Function_GetEntry(id)->name);
    return names;
}

int32_t IndexOf(const std::vector<std::string>& names, const std::string& name) {
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int32_t>(i);
    return -1;
}

TEST(ResourceRegistrar, TheListHoldsEveryNameAndTheBuiltOnesKeepItsOrder) {
    EXPECT_EQ(Resource_ListedCount(true), 210);
    EXPECT_EQ(Resource_ListedCount(false), 144);
    // The table is cleared and the runtime chosen before Resource_Register is called: registration
    // looks at the runtime to decide which groups go in, and ids are given out from 0 in an empty
    // table.
    for (bool newer : {false, true}) {
        SCOPED_TRACE(newer ? "newer" : "older");
        Function_Clear();
        TestHeader_UseRuntime(newer);
        Resource_Register();
        const std::vector<std::string> names = Registered();
        // Sprites, then the speed group (newer), nine-slice, the texture group (newer),
        // fonts, paths, then asset lookup.
        const char* order[] = {"sprite_exists",           "sprite_get_width",   "sprite_get_tpe",
                               "sprite_set_offset",       "sprite_delete",      "sprite_flush_multi",
                               "sprite_set_speed",        "sprite_get_speed",   "sprite_get_nineslice",
                               "sprite_nineslice_create", "texture_is_ready",   "texture_debug_messages",
                               "font_exists",             "font_delete",        "path_exists",
                               "path_shift",              "asset_get_index",    "asset_get_type"};
        int32_t last = -1;
        for (const char* name : order) {
            const int32_t at = IndexOf(names, name);
            // The two patterns, "speed" anywhere or "texture" at the start, fit the names of this
            // list and no wider: path_get_speed, for one, also contains "speed" but is registered
            // under both runtimes.
            const bool newerOnly = std::string(name).find("speed") != std::string::npos ||
                                   std::string(name).rfind("texture", 0) == 0;
            // With the older runtime the name must be absent, and last stays where it was, so the
            // next name is compared with the last one that was found.
            if (newerOnly && !newer) {
                EXPECT_EQ(at, -1) << name;
                continue;
            }
            EXPECT_GT(at, last) << name;
            last = at;
        }
        int32_t id = -1;
        ASSERT_TRUE(Function_Find("sprite_collision_mask", &id));
        EXPECT_EQ(Function_GetEntry(id)->argumentCount, 9);
        EXPECT_LT(id, IndexOf(names, "sprite_set_offset")) << "in its place before the setters";
        // Find must succeed under the newer runtime and fail under the older one. The entry is
        // then read in the newer case alone, because a failed search gives no id for this name.
        ASSERT_TRUE(Function_Find("texturegroup_load", &id) == newer);
        if (newer) {
            EXPECT_EQ(Function_GetEntry(id)->argumentCount, -1);
        }
        for (int32_t i = 0; i < Function_GetCount(); ++i) EXPECT_NE(Function_GetEntry(i)->handler, nullptr);
        // Every listed name is registered: the table indices after this group are final.
        EXPECT_EQ(Function_GetCount(), Resource_ListedCount(newer));
    }
    // The table and the runtime setting are global, so both are put back for the tests that
    // follow.
    Function_Clear();
    Header_Reset();
}

// Every registration of the group, in order, with its argument count; the second member
// marks the names only the newer runtime registers.
struct Registration {
    const char* name;
    // -1 is the count given to built-ins such as script_execute that are not tied to one number of
    // arguments.
    int32_t argumentCount;
    // Rows marked true are left out of the expectation for the older runtime, and the rows after
    // them move up to lower ids.
    bool newerOnly;
};
// The row order is the expected id order. Under the newer runtime a row's position is its id;
// under the older one the marked rows do not count, so sprite_get_nineslice is 38 in the first
// case and 35 in the second, because three speed rows stand before it. A built-in added to the
// group needs its row here at the same place, and the totals 210 and 144 in both tests change with
// it.
const Registration kExpectedRegistrations[] = {
    {"sprite_exists", 1, false}, {"sprite_get_name", 1, false}, {"sprite_get_number", 1, false},
    {"sprite_get_width", 1, false}, {"sprite_get_height", 1, false}, {"sprite_get_xoffset", 1, false},
    {"sprite_get_yoffset", 1, false}, {"sprite_get_bbox_mode", 1, false}, {"sprite_get_bbox_left", 1, false},
    {"sprite_get_bbox_right", 1, false}, {"sprite_get_bbox_top", 1, false},
    {"sprite_get_bbox_bottom", 1, false}, {"sprite_collision_mask", 9, false},
    {"sprite_set_cache_size", 2, false}, {"sprite_set_cache_size_ext", 3, false},
    {"font_set_cache_size", 2, false}, {"sprite_get_tpe", 2, false}, {"sprite_set_offset", 3, false},
    {"sprite_set_bbox_mode", 2, false}, {"sprite_set_bbox", 5, false},
    {"sprite_set_alpha_from_sprite", 2, false}, {"sprite_add", 6, false},
    {"sprite_create_from_surface", 9, false}, {"sprite_add_from_surface", 8, false},
    {"sprite_replace", 7, false}, {"sprite_save_strip", 2, false}, {"sprite_delete", 1, false},
    {"sprite_duplicate", 1, false}, {"sprite_assign", 2, false}, {"sprite_merge", 2, false},
    {"sprite_save", 3, false}, {"sprite_prefetch", 1, false}, {"sprite_prefetch_multi", 1, false},
    {"sprite_flush", 1, false}, {"sprite_flush_multi", 1, false},
    // newer only: group 2
    {"sprite_set_speed", 3, true}, {"sprite_get_speed_type", 1, true}, {"sprite_get_speed", 1, true},
    {"sprite_get_nineslice", 1, false}, {"sprite_set_nineslice", 2, false},
    {"sprite_nineslice_create", 0, false},
    // newer only: group 4
    {"texture_is_ready", 1, true}, {"texture_prefetch", 1, true}, {"texture_flush", 1, true},
    {"texturegroup_get_textures", 1, true}, {"texturegroup_get_sprites", 1, true},
    {"texturegroup_get_fonts", 1, true}, {"texturegroup_get_tilesets", 1, true},
    {"texturegroup_load", -1, true}, {"texturegroup_unload", 1, true}, {"texturegroup_get_status", 1, true},
    {"texturegroup_set_mode", -1, true}, {"texture_debug_messages", 1, true},
    {"font_exists", 1, false}, {"font_get_name", 1, false}, {"font_get_fontname", 1, false},
    {"font_get_size", 1, false}, {"font_get_bold", 1, false}, {"font_get_italic", 1, false},
    {"font_get_first", 1, false}, {"font_get_last", 1, false}, {"font_add_enable_aa", 1, false},
    {"font_add_get_enable_aa", 0, false}, {"font_add", 6, false}, {"font_add_sprite", 4, false},
    {"font_add_sprite_ext", 4, false}, {"font_replace_sprite", 5, false},
    {"font_replace_sprite_ext", 5, false}, {"font_delete", 1, false}, {"script_exists", 1, false},
    {"script_get_name", 1, false}, {"script_execute", -1, false}, {"script_execute_ext", -1, false},
    {"path_exists", 1, false}, {"path_get_name", 1, false}, {"path_get_length", 1, false},
    {"path_get_kind", 1, false}, {"path_get_closed", 1, false}, {"path_get_precision", 1, false},
    {"path_get_number", 1, false}, {"path_get_point_x", 2, false}, {"path_get_point_y", 2, false},
    {"path_get_point_speed", 2, false}, {"path_get_x", 2, false}, {"path_get_y", 2, false},
    {"path_get_speed", 2, false}, {"path_set_kind", 2, false}, {"path_set_closed", 2, false},
    {"path_set_precision", 2, false}, {"path_add", 0, false}, {"path_duplicate", 1, false},
    {"path_assign", 2, false}, {"path_append", 2, false}, {"path_delete", 1, false},
    {"path_add_point", 4, false}, {"path_insert_point", 5, false}, {"path_change_point", 5, false},
    {"path_delete_point", 2, false}, {"path_clear_points", 1, false}, {"path_reverse", 1, false},
    {"path_mirror", 1, false}, {"path_flip", 1, false}, {"path_rotate", 2, false}, {"path_rescale", 3, false},
    {"path_shift", 3, false}, {"timeline_exists", 1, false}, {"timeline_get_name", 1, false},
    {"timeline_add", 0, false}, {"timeline_delete", 1, false}, {"timeline_moment_clear", 2, false},
    {"timeline_clear", 1, false}, {"timeline_moment_add", 3, false}, {"timeline_moment_add_script", 3, false},
    {"timeline_size", 1, false}, {"timeline_max_moment", 1, false}, {"object_exists", 1, false},
    {"object_get_name", 1, false}, {"object_get_sprite", 1, false}, {"object_get_solid", 1, false},
    {"object_get_visible", 1, false}, {"object_get_persistent", 1, false}, {"object_get_mask", 1, false},
    {"object_get_parent", 1, false}, {"object_get_physics", 1, false}, {"object_is_ancestor", 2, false},
    {"object_set_sprite", 2, false}, {"object_set_solid", 2, false}, {"object_set_visible", 2, false},
    {"object_set_persistent", 2, false}, {"object_set_mask", 2, false}, {"object_set_parent", 2, false},
    {"object_add", 0, false}, {"object_delete", 1, false}, {"object_event_clear", 3, false},
    {"object_event_add", 4, false}, {"room_exists", 1, false}, {"room_get_name", 1, false},
    {"room_set_width", 2, false}, {"room_set_height", 2, false}, {"room_set_caption", 2, false},
    {"room_set_persistent", 2, false}, {"room_set_background_color", 3, false},
    {"room_set_background_colour", 3, false},
    // newer only: group 6
    {"room_set_viewport", 7, true}, {"room_get_viewport", 2, true},
    {"room_set_view_enabled", 2, false}, {"room_add", 0, false}, {"room_duplicate", 1, false},
    {"room_assign", 2, false}, {"room_instance_add", 4, false}, {"room_instance_clear", 1, false},
    // newer only: group 8
    {"room_get_camera", 2, true}, {"room_set_camera", 3, true},
    {"asset_get_index", 1, false}, {"asset_get_type", 1, false},
    // newer only: group 10
    {"sequence_length", 2, true}, {"sequence_fps", 2, true}, {"sequence_loopmode", 2, true},
    {"sequence_name", 2, true}, {"sequence_get_length", 1, true}, {"sequence_get_fps", 1, true},
    {"sequence_get_loopmode", 1, true}, {"sequence_get_name", 1, true}, {"sequence_get_tracks", 1, true},
    {"sequence_track_get_name", 1, true}, {"sequence_track_get_type", 1, true},
    {"sequence_track_get_animcurves", 1, true}, {"sequence_track_get_numkeyframes", 1, true},
    {"sequence_track_get_keyframe", 2, true}, {"sequence_track_get_tracks", 1, true},
    {"animcurve_get", 1, true}, {"animcurve_get_channel", 2, true}, {"animcurve_get_channel_index", 2, true},
    {"animcurve_channel_evaluate", 2, true}, {"sequence_create", 0, true}, {"sequence_destroy", 1, true},
    {"sequence_get", 1, true}, {"sequence_exists", 1, true}, {"animcurve_create", 0, true},
    {"animcurve_destroy", 1, true}, {"animcurve_exists", 1, true}, {"animcurve_channel_new", 0, true},
    {"animcurve_point_new", 0, true}, {"sequence_keyframe_new", 1, true},
    {"sequence_keyframedata_new", 1, true}, {"sequence_track_new", 1, true},
    {"sequence_get_objects", 1, true}, {"sequence_instance_override_object", 3, true}, {"fx_create", 1, true},
    {"fx_get_name", 1, true}, {"fx_get_parameter_names", 1, true}, {"fx_get_parameter", 2, true},
    {"fx_get_parameters", 1, true}, {"fx_get_single_layer", 1, true}, {"fx_set_parameter", -1, true},
    {"fx_set_parameters", 2, true}, {"fx_set_single_layer", 2, true}, {"layer_set_fx", 2, true},
    {"layer_get_fx", 1, true}, {"layer_clear_fx", 1, true}, {"layer_enable_fx", 2, true},
    {"layer_fx_is_enabled", 1, true},
    {"tag_get_asset_ids", 2, false}, {"tag_get_assets", 1, false}, {"asset_get_tags", 1, false},
    {"asset_add_tags", 2, false}, {"asset_remove_tags", 2, false}, {"asset_has_tags", 2, false},
    {"asset_has_any_tag", 2, false}, {"asset_clear_tags", 1, false},
};

// Filters the rows for one runtime and compares them with the registry id by id. The test above
// samples names; this one also catches a swap of two neighbours or a changed argument count.
TEST(ResourceRegistrar, TheWholeOrderAndEveryCountUnderBothRuntimes) {
    for (bool newer : {false, true}) {
        SCOPED_TRACE(newer ? "newer" : "older");
        Function_Clear();
        TestHeader_UseRuntime(newer);
        Resource_Register();
        std::vector<const Registration*> expected;
        for (const Registration& r : kExpectedRegistrations)
            if (newer || !r.newerOnly) expected.push_back(&r);
        EXPECT_EQ(expected.size(), newer ? 210u : 144u);
        // Ends the test on a mismatch, because the loop uses the registry's ids as indices into
        // expected and could run past its end.
        ASSERT_EQ(Function_GetCount(), static_cast<int32_t>(expected.size()));
        for (int32_t id = 0; id < Function_GetCount(); ++id) {
            const auto* entry = Function_GetEntry(id);
            EXPECT_STREQ(entry->name, expected[static_cast<size_t>(id)]->name) << id;
            EXPECT_EQ(entry->argumentCount, expected[static_cast<size_t>(id)]->argumentCount) << entry->name;
            EXPECT_NE(entry->handler, nullptr) << entry->name;
        }
    }
    Function_Clear();
    Header_Reset();
}

// Starts with the object, sprite and background tables reset and with two scripts in place; a test
// adds what it needs through Object and Sprite. The tables are separate, so one index or name may
// occur in several of them, which is what the lookup tests use.
class AssetLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestHeader_UseRuntime(true);
        Function_Clear();
        Resource_Register();
        Object_InitTable();
        Sprite_ResetTable();
        Background_ResetTable();
        // Makes room for the script indices 0 to 4. 3 and 4 are filled, the first under a prefixed
        // name, so that the plain name "spawn" fits both.
        Script_Reset(5);
        Script_Add(3, "qvl_Script_spawn", 0);
        Script_Add(4, "spawn", 0);
    }
    void TearDown() override {
        Script_Clear();
        Background_FreeAll();
        Sprite_FreeAll();
        Object_FreeTable();
        // The object table is set up again after it is freed, so that the next test in the process
        // starts from an empty table rather than a freed one.
        Object_InitTable();
        Function_Clear();
        Header_Reset();
    }
    static void Object(int32_t index, const char* name) {
        auto record = std::make_unique<CObjectKW>(index);
        record->SetName(name);
        Object_InsertRecord(std::move(record));
    }
    static void Sprite(int32_t index, const char* name) {
        if (Sprite_GetCount() <= index) Sprite_SetTableLength(index + 1);
        Sprite_Put(index, new CSprite(), name);
    }
    static double Index(const char* name) { return Call("asset_get_index", {Str(name)}).real; }
    static double Type(const char* name) { return Call("asset_get_type", {Str(name)}).real; }
};

TEST_F(AssetLookupTest, NamesResolveInTheTablesOrderWithTheirTieBreaks) {
    Object(2, "hero");
    Sprite(0, "spr_wall");
    Sprite(1, "hero");
    // The types are 0 for an object, 1 for a sprite and 6 for a script. A script's index is
    // returned with 100000 added, so script 4 becomes 100004, while objects and sprites return
    // theirs as it is. "Hero" finds nothing, as case counts.
    const struct {
        const char* name;
        double index, type;
    } cases[] = {
        {"hero", 2, 0},        // an object shadows a sprite of the same name
        {"spr_wall", 0, 1},
        {"spawn", 100004, 6},  // scripts 3 and 4 both match: the last wins, 100000 + index
        {"qvl_Script_spawn", 100003, 6},  // only script 3 has that stored name
        {"", -1, -1},
        {"Hero", -1, -1},  // exact bytes
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Index(c.name), c.index) << c.name;
        EXPECT_EQ(Type(c.name), c.type) << c.name;
    }
    // The way back takes the type along with the index, so shadowing plays no part: sprite 1 still
    // answers "hero" although the name alone leads to object 2. An index with no sprite, the
    // particle system type and the type number 40 give null.
    EXPECT_STREQ(Asset_GetName(2, ASSET_OBJECT), "hero");
    EXPECT_STREQ(Asset_GetName(1, ASSET_SPRITE), "hero");
    EXPECT_EQ(Asset_GetName(7, ASSET_SPRITE), nullptr);
    EXPECT_EQ(Asset_GetName(0, ASSET_PARTICLE_SYSTEM), nullptr);
    EXPECT_EQ(Asset_GetName(0, 40), nullptr);
}

TEST_F(AssetLookupTest, ABackgroundIsTypeNineInANewerGameAndFourInAnOlderOne) {
    for (bool newer : {true, false}) {
        // SetUp registered the built-ins under the newer runtime and they are not registered again
        // here, so the type given for a background cannot be fixed at registration.
        TestHeader_UseRuntime(newer);
        datafile::ImageBuilder builder;
        datafile::BackgroundEntry entry;
        entry.name = "bg_sky";
        // The test encodes a background chunk into an image in memory and hands that to
        // Background_Load, so the table is filled from file data and not by hand. The layout
        // supplies the chunk's place in those bytes.
        datafile::Background_Encode(builder, datafile::BackgroundChunk{{entry}});
        std::vector<uint8_t> bytes = builder.Build();
        const auto* chunk = builder.Layout().Find("BGND");
        std::string error;
        Background_ResetTable();
        ASSERT_TRUE(Background_Load(ImageSpan{bytes.data(), bytes.size()}, chunk->payloadOffset, chunk->payloadSize,
                                    &error))
            << error;
        EXPECT_EQ(Index("bg_sky"), 0);
        EXPECT_EQ(Type("bg_sky"), newer ? 9 : 4);
        EXPECT_STREQ(Asset_GetName(0, newer ? ASSET_TILESET : ASSET_BACKGROUND), "bg_sky");
        // The background is freed inside the round, while bytes still exists, and the next round
        // starts with an empty table.
        Background_FreeAll();
    }
}

// Sprites with one frame each on its own texture, on the recording device.
class SpriteBuiltinsTest : public AssetLookupTest {
protected:
    void SetUp() override {
        AssetLookupTest::SetUp();
        // Sprites keep raw pointers to these entries, so the vector gets its full size once,
        // before the first sprite is made; growing it later could move the entries and leave the
        // pointers dangling. Indices passed to BitmapSprite must therefore stay below 8.
        entries_.resize(8);
    }
    void TearDown() override {
        // The base class frees the sprites first, and the textures they draw from go afterwards.
        AssetLookupTest::TearDown();
        Texture_FreeAll();
    }
    // Makes a 4 by 4 texture and a sprite at index whose one frame covers it whole, and returns
    // the texture's index, which the tests pass to OnDevice. The page entry links the two: it
    // names the texture page and the sizes, and the sprite holds a pointer to the entry.
    int32_t BitmapSprite(int32_t index) {
        const std::vector<uint8_t> pixels(4 * 4 * 4, 0xFF);
        const int32_t texture = Texture_CreateFromPixels(4, 4, pixels.data(), pixels.size());
        TexturePageEntry& entry = entries_[size_t(index)];
        entry.texturePage = static_cast<int16_t>(texture);
        entry.sourceWidth = entry.targetWidth = entry.boundingWidth = 4;
        entry.sourceHeight = entry.targetHeight = entry.boundingHeight = 4;
        Sprite(index, ("spr_" + std::to_string(index)).c_str());
        CSprite* sprite = Sprite_Get(index);
        sprite->frameCount = 1;
        sprite->width = sprite->height = 4;
        sprite->pageEntries.push_back(reinterpret_cast<const uint8_t*>(&entry));
        return texture;
    }
    // A handle of 0 means that the texture is in the table but has nothing on the device, the
    // state it is in before a prefetch and after a flush.
    static bool OnDevice(int32_t texture) { return Texture_GetRecord(texture)->deviceTexture->handle != 0; }

    // Built before SetUp and destroyed after TearDown, so textures are made and released while the
    // recording device is in place.
    FakeGpuScope gpu_;
    std::vector<TexturePageEntry> entries_;
};

TEST_F(SpriteBuiltinsTest, GettersAnswerForMissingAndPresentSprites) {
    BitmapSprite(0);
    CSprite* sprite = Sprite_Get(0);
    sprite->xOrigin = 3;
    // 1.5 shows that an edge of the box is returned as stored, without rounding.
    sprite->bbox = SpriteRect{1.5f, 2, 3, 4};
    // The row for sprite_delete has to come last, since it removes sprite 0, which the other rows
    // read. For a missing sprite sprite_exists answers 0, while the other rows answer -1.
    const struct {
        const char* name;
        double present, missing;
    } cases[] = {
        {"sprite_exists", 1, 0},         {"sprite_get_number", 1, -1},     {"sprite_get_width", 4, -1},
        {"sprite_get_xoffset", 3, -1},   {"sprite_get_bbox_left", 1.5, -1}, {"sprite_get_bbox_bottom", 4, -1},
        {"sprite_get_bbox_mode", 0, -1}, {"sprite_get_speed", 30, -1},     {"sprite_delete", 1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Call(c.name, {Num(5)}).real, c.missing) << c.name;
        EXPECT_EQ(Call(c.name, {Num(0)}).real, c.present) << c.name;
    }
    EXPECT_EQ(Call("sprite_exists", {Num(0)}).real, 0) << "deleted by the last row";
    RValue name = Call("sprite_get_name", {Num(0)});
    EXPECT_STREQ(name.str->text, "<undefined>");
    // Call returns the value itself; a text result refers to a string that has to be released,
    // which the numeric results above do not need.
    Value_Destroy(&name);
}

TEST_F(SpriteBuiltinsTest, OffsetAndBoundingBoxSettersFollowTheMode) {
    BitmapSprite(0);
    CSprite* sprite = Sprite_Get(0);
    Call("sprite_set_offset", {Num(0), Num(2), Num(-1)});
    EXPECT_EQ(sprite->xOrigin, 2);
    EXPECT_EQ(sprite->yOrigin, -1);
    // A new sprite is in mode 0, so the box is not taken over and its right edge stays at 0.
    Call("sprite_set_bbox", {Num(0), Num(1), Num(1), Num(2), Num(2)});
    EXPECT_EQ(sprite->bbox.right, 0) << "only in manual mode";
    Call("sprite_set_bbox_mode", {Num(2)});
    Call("sprite_set_bbox_mode", {Num(0), Num(2)});
    Call("sprite_set_bbox", {Num(0), Num(1), Num(1), Num(9), Num(2)});
    EXPECT_EQ(sprite->bbox.right, 9) << "manual: stored unclamped";
    // Mode 1 sets the box at once from the frame, replacing the 9: a width of 4 gives columns 0 to
    // 3. The edge is the last column, not the width.
    Call("sprite_set_bbox_mode", {Num(0), Num(1)});
    EXPECT_EQ(sprite->bbox.right, 3) << "full: the whole frame";
    Call("sprite_set_bbox_mode", {Num(0), Num(7)});
    EXPECT_EQ(sprite->bboxMode, 1) << "a mode outside 0..2 changes nothing";
}

TEST_F(SpriteBuiltinsTest, PrefetchAndFlushMakeAndReleaseDeviceTextures) {
    const int32_t first = BitmapSprite(0);
    const int32_t last = BitmapSprite(3);
    // The vector sprite sits between the two bitmap sprites in the list below, which shows how far
    // a multi call gets before it stops.
    Sprite(2, "spr_vector");
    Sprite_Get(2)->kind = SPRITE_KIND_VECTOR;
    EXPECT_EQ(Call("sprite_prefetch", {Num(7)}).real, 0) << "a missing sprite";
    EXPECT_EQ(Call("sprite_prefetch", {Num(2)}).real, -1) << "a vector sprite";

    RValue result{};
    {
        // 7 is missing and is passed over, 0 is put on the device, 2 is a vector sprite and ends
        // the call with -1, so 3 is not reached. What was done before the stop is not undone.
        const std::vector<RValue> items = {Num(7), Num(0), Num(2), Num(3)};
        RValue arrayValue{};
        Array_CreateInValue(&arrayValue);
        for (size_t i = 0; i < items.size(); ++i) Array_SetElement(&arrayValue, &items[i], nullptr, int32_t(i));
        result = Call("sprite_prefetch_multi", {arrayValue});
    }
    EXPECT_EQ(result.real, -1) << "a vector sprite ends the call";
    EXPECT_TRUE(OnDevice(first));
    EXPECT_FALSE(OnDevice(last)) << "after the vector sprite: left alone";
    EXPECT_EQ(Call("sprite_prefetch", {Num(3)}).real, 0);
    EXPECT_TRUE(OnDevice(last));
    EXPECT_EQ(Call("sprite_prefetch_multi", {Num(3)}).real, -1) << "not an array";

    EXPECT_EQ(Call("sprite_flush", {Num(0)}).real, 0);
    EXPECT_FALSE(OnDevice(first));
    EXPECT_TRUE(OnDevice(last));
}

// A skeleton sprite's atlas pages are prefetched and flushed; one without skeleton data, or
// a page without a texture, is only reported.
TEST_F(SpriteBuiltinsTest, SkeletonSpritesPrefetchAndFlushTheirAtlasPages) {
    BitmapSprite(0);
    const int32_t page = entries_[0].texturePage;
    Sprite(1, "spr_hero");
    CSprite* hero = Sprite_Get(1);
    hero->kind = SPRITE_KIND_SKELETON;
    Console_BeginCapture();
    EXPECT_EQ(Call("sprite_prefetch", {Num(1)}).real, -1);
    EXPECT_NE(Console_EndCapture().find("sprite_prefetch: spine sprite does not have skeleton (sprite id 1)"),
              std::string::npos);

    // The atlas's one page draws with the bitmap sprite's texture.
    Skeleton_SetPendingPages({SkeletonPageHook{nullptr, page, true}}, {256, 128});
    // The pages set just before are picked up while this new skeleton loads, so they must be in
    // place before LoadFromTexts. The fixture's atlas has one page, so one hook is enough.
    hero->skeleton.reset(new CSkeletonSprite());
    ASSERT_TRUE(hero->skeleton->LoadFromTexts(SkFixture_Text("hero.json"), SkFixture_Text("hero.atlas"), ""))
        << hero->skeleton->error;
    ASSERT_EQ(hero->skeleton->GetPageTexture(0), page);
    // For a skeleton sprite the result says nothing about success; whether the work was done shows
    // in the device handle.
    EXPECT_EQ(Call("sprite_prefetch", {Num(1)}).real, -1) << "the result stays -1 for skeleton sprites";
    EXPECT_TRUE(OnDevice(page));
    EXPECT_EQ(Call("sprite_flush", {Num(1)}).real, -1);
    EXPECT_FALSE(OnDevice(page));

    // A default hook stands for a page without a texture. The skeleton is built anew because its
    // pages are bound during loading, and the flush then finds a page it can just report.
    Skeleton_SetPendingPages({SkeletonPageHook{}}, {256, 128});
    hero->skeleton.reset(new CSkeletonSprite());
    ASSERT_TRUE(hero->skeleton->LoadFromTexts(SkFixture_Text("hero.json"), SkFixture_Text("hero.atlas"), ""));
    Console_BeginCapture();
    Call("sprite_flush", {Num(1)});
    EXPECT_NE(Console_EndCapture().find("sprite_flush: spine sprite atlas texture not valid (sprite id 1)"),
              std::string::npos);
    hero->skeleton.reset();
}

TEST_F(SpriteBuiltinsTest, NineSliceStructsAttachDetachAndRefuseOtherValues) {
    BitmapSprite(0);
    const RValue first = Call("sprite_get_nineslice", {Num(0)});
    const RValue second = Call("sprite_get_nineslice", {Num(0)});
    // The kind field can carry more than the kind, so it is masked before the comparison.
    ASSERT_EQ(first.kind & VALUE_KIND_MASK, uint32_t{VALUE_OBJECT});
    EXPECT_EQ(first.obj, second.obj) << "attached by the first call";
    EXPECT_EQ(Sprite_Get(0)->nineSlice, first.obj);
    Call("sprite_set_nineslice", {Num(0), Num(5)});
    EXPECT_EQ(Sprite_Get(0)->nineSlice, first.obj) << "5 is no nine-slice struct";
    Call("sprite_set_nineslice", {Num(0), Num(-1)});
    EXPECT_EQ(Sprite_Get(0)->nineSlice, nullptr);
    // A struct can also be made on its own and attached later; the sprite then refers to that same
    // object, not to a copy.
    const RValue made = Call("sprite_nineslice_create", {});
    Call("sprite_set_nineslice", {Num(0), made});
    EXPECT_EQ(Sprite_Get(0)->nineSlice, made.obj);
    EXPECT_EQ(errortest::ErrorOf([] { Call("sprite_get_nineslice", {Num(0), Num(1)}); }),
              "Invalid number of arguments to sprite_get_nineslice() - should be 1 argument");
    EXPECT_EQ(errortest::ErrorOf([] { Call("sprite_set_nineslice", {Num(0)}); }),
              "Invalid number of arguments passed to sprite_set_nineslice() - should be 2 arguments");
}

TEST_F(SpriteBuiltinsTest, CopyBuiltinsCheckTheirSpritesInOrder) {
    BitmapSprite(0);
    Sprite(1, "spr_vector");
    Sprite_Get(1)->kind = SPRITE_KIND_VECTOR;
    Sprite(2, "spr_skeleton");
    Sprite_Get(2)->kind = SPRITE_KIND_SKELETON;
    // The rows fix the order of the checks. Sprite 1 is a vector and 2 a skeleton, so the first
    // row, target 1 and source 2, breaks two rules and must report the vector target. Both
    // built-ins share these texts and differ in the prefix alone.
    const struct {
        int target, source;
        const char* what;  // after "sprite_assign: " / "sprite_merge: "
    } cases[] = {
        {1, 2, "not supported for vector sprites - destination sprite is a vector sprite"},
        {0, 1, "not supported for vector sprites - source sprite is a vector sprite"},
        {2, 0, "not supported for skeleton based sprites - destination sprite is a skeleton sprite"},
        {0, 2, "not supported for skeleton based sprites - source sprite is a skeleton sprite"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(errortest::ErrorOf([&] { Call("sprite_assign", {Num(c.target), Num(c.source)}); }),
                  std::string("sprite_assign: ") + c.what);
        EXPECT_EQ(errortest::ErrorOf([&] { Call("sprite_merge", {Num(c.target), Num(c.source)}); }),
                  std::string("sprite_merge: ") + c.what);
    }
    // The missing sprite is the source for assign and the target for merge; the message does not
    // say which of the two it was.
    EXPECT_EQ(errortest::ErrorOf([] { Call("sprite_assign", {Num(0), Num(7)}); }),
              "Cannot assign to or from non-existing sprite");
    EXPECT_EQ(errortest::ErrorOf([] { Call("sprite_merge", {Num(7), Num(0)}); }),
              "Cannot merge to or from non-existing sprite");
    EXPECT_EQ(errortest::ErrorOf([] { Call("sprite_duplicate", {Num(1)}); }),
              "sprite_duplicate: not supported for vector sprites");
    EXPECT_EQ(errortest::ErrorOf([] { Call("sprite_duplicate", {Num(2)}); }),
              "sprite_duplicate: not supported for skeleton based sprites");
    // A missing sprite is no error for duplicate, unlike assign and merge; it answers -1.
    EXPECT_EQ(Call("sprite_duplicate", {Num(9)}).real, -1);
    // Slots 0 to 2 are in use, so the copy is appended at 3. The original has its picture on a
    // texture page; the copy holds it as a bitmap of its own.
    const double copy = Call("sprite_duplicate", {Num(0)}).real;
    EXPECT_EQ(copy, 3);
    EXPECT_EQ(Sprite_Get(3)->frameBitmaps.size(), 1u) << "read back from its page";
}

}  // namespace

}  // namespace resource_functions_test
