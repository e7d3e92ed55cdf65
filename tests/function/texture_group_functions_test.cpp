// The texture, texture-group and font built-ins of the asset group, over groups read from
// a built group chunk and textures on the recording device; and the debug overlay's group
// list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../gpu_fake_support.h"
#include "../header_test_support.h"
#include "builtin_call_support.h"
#include "../script_error_support.h"
#include "../sprite/texture_group_image.h"
#include "code/array.h"
#include "code/value.h"
#include "graphics_api/device_texture.h"
#include "function/function_registry.h"
#include "function/function_resource.h"
#include "sprite/sprite.h"
#include "sprite/texture_group.h"
#include "sprite/texture_group_debug.h"
#include "sprite/texture_load_manager.h"
#include "sprite/texture_table.h"

namespace texture_group_functions_test {

namespace {

using builtintest::Call;
using builtintest::Num;
using builtintest::Str;

// Takes over the returned value and destroys the array once its numbers are copied. Anything but
// an array gives the single number -1000, which no test expects, so a wrong kind cannot pass for
// an empty list.
std::vector<double> Reals(RValue value) {
    std::vector<double> out;
    if ((value.kind & VALUE_KIND_MASK) != VALUE_ARRAY || value.arr == nullptr) return {-1000};
    for (int32_t i = 0; i < value.arr->length; ++i) out.push_back(value.arr->elements[i].real);
    Value_Destroy(&value);
    return out;
}

// Each test starts with three groups: Inside, loaded from the start with pages 0 and 1; an engine
// group without pages; and Level, not yet loaded, with page 2. The groups, textures, sprites and
// functions live in global tables, so SetUp fills them and TearDown empties them for the next
// test.
class TextureGroupFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestHeader_UseRuntime(true);
        Function_Clear();
        Resource_Register();
        TextureLoadManager::Get().InitMutex();
        TextureLoadManager::Get().automatic = true;
        TextureLoadManager::Get().defaultSprite = -1;
        image_.Group({"Inside", "", ".png", 0, {0, 1}, {4, 6}, {2}, {}});
        image_.Group({"__QB__Hidden", "", ".png", 1, {}, {}, {}, {}});
        image_.Group({"Level", "", ".png", 1, {2}, {}, {}, {9}});
        std::string error;
        ASSERT_TRUE(image_.Load(&error)) << error;
        // Two by two pixels of four bytes each make 16 bytes.
        const std::vector<uint8_t> pixels(16, 0xFF);
        for (int i = 0; i < 3; ++i) {
            // Pages 0 and 1 get real pixels; page 2 gets an entry without data, because its group
            // Level is not loaded.
            ids_.push_back(i < 2 ? Texture_CreateFromPixels(2, 2, pixels.data(), pixels.size())
                                 : Texture_CreateFromPage(nullptr, 0, false));
            Texture_GetRecord(ids_.back())->pageNumber = i;
        }
        // The position in ids_ is the page number, so the ids must be pushed in page order before
        // this call turns the groups' page numbers into texture ids.
        TextureGroups_MapTextureIds(ids_);
        TextureGroups_AssignTextures();
    }
    // The load manager is shut down and the load hooks are taken out before the groups and
    // textures they work on are freed.
    void TearDown() override {
        TextureLoadManager::Get().Shutdown();
        TextureGroups_SetOverlayFlags(0);
        Texture_SetLoadHooks(nullptr);
        TextureGroups_Clear();
        Texture_FreeAll();
        Sprite_FreeAll();
        Function_Clear();
        Header_Reset();
    }
    // Tells apart two ways of being off the device: no device texture at all, and one whose handle
    // is 0, as after a flush.
    bool OnDevice(int32_t id) const {
        const TextureEntry* e = Texture_GetRecord(id);
        return e->deviceTexture != nullptr && e->deviceTexture->handle != 0;
    }

    // As a member it is built before SetUp and destroyed after TearDown, so the fake device is
    // there for every texture call, the frees included.
    FakeGpuScope gpu_;
    TgroupImage image_;
    std::vector<int32_t> ids_;
};

TEST_F(TextureGroupFunctionsTest, ReadinessPrefetchAndFlushByTextureOrGroup) {
    // Creating a texture from pixels does not put it on the device; the prefetch below does.
    EXPECT_EQ(Call("texture_is_ready", {Num(ids_[0])}).real, 0);
    EXPECT_EQ(Call("texture_is_ready", {Str("Inside")}).real, 0);
    EXPECT_EQ(Call("texture_prefetch", {Num(ids_[0])}).real, -1) << "always -1";
    EXPECT_EQ(Call("texture_is_ready", {Num(ids_[0])}).real, 1);
    // A group is ready only when all its textures are, and page 1 has not been fetched yet.
    EXPECT_EQ(Call("texture_is_ready", {Str("Inside")}).real, 0) << "one of two";
    EXPECT_EQ(Call("texture_prefetch", {Str("Inside")}).real, -1);
    EXPECT_EQ(Call("texture_is_ready", {Str("Inside")}).real, 1);
    // Status 3 is reached once both pages are on the device; the debug list further down shows
    // this state as Fetched.
    EXPECT_EQ(Call("texturegroup_get_status", {Str("Inside")}).real, 3);
    EXPECT_EQ(Call("texture_is_ready", {Str("Nowhere")}).real, 0);
    EXPECT_EQ(Call("texture_is_ready", {Num(ids_[2])}).real, 0) << "a page whose group is not loaded";

    // Flushing by id touches just that texture, while flushing by name, below, takes the remaining
    // one in the group.
    EXPECT_EQ(Call("texture_flush", {Num(ids_[1])}).real, -1);
    EXPECT_TRUE(OnDevice(ids_[0]));
    EXPECT_FALSE(OnDevice(ids_[1]));
    Call("texture_flush", {Str("Inside")});
    EXPECT_FALSE(OnDevice(ids_[0]));
    ASSERT_NE(Texture_GetRecord(ids_[0])->deviceTexture, nullptr) << "flushed, not freed";
}

TEST_F(TextureGroupFunctionsTest, GroupListsAreArraysOfRealsAndNeedOneName) {
    // The group names pages 0 and 1; the list holds the texture ids those pages were given.
    EXPECT_EQ(Reals(Call("texturegroup_get_textures", {Str("Inside")})),
              (std::vector<double>{double(ids_[0]), double(ids_[1])}));
    EXPECT_EQ(Reals(Call("texturegroup_get_sprites", {Str("Inside")})), (std::vector<double>{4, 6}));
    EXPECT_EQ(Reals(Call("texturegroup_get_fonts", {Str("Inside")})), (std::vector<double>{2}));
    EXPECT_EQ(Reals(Call("texturegroup_get_tilesets", {Str("Level")})), (std::vector<double>{9}));
    // An unknown group gives an empty array and no error, unlike a wrong argument count.
    EXPECT_EQ(Reals(Call("texturegroup_get_sprites", {Str("Nowhere")})), (std::vector<double>{}));
    // The count must be exactly one: an extra argument raises the same error as a missing one.
    EXPECT_EQ(errortest::ErrorOf([] { Call("texturegroup_get_sprites", {Str("Inside"), Num(1)}); }),
              "texturegroup_get_sprites() - needs the name of the texture group");
    EXPECT_EQ(errortest::ErrorOf([] { Call("texturegroup_get_textures", {}); }),
              "texturegroup_get_textures() - needs the name of the texture group");
}

TEST_F(TextureGroupFunctionsTest, LoadUnloadAndStatusByName) {
    EXPECT_EQ(Call("texturegroup_unload", {Str("Inside")}).real, -1) << "in WAD";
    EXPECT_EQ(Call("texturegroup_unload", {Num(0)}).real, -1) << "not a name";
    // Status is 0 for an unloaded group, 1 while loading, and -1 for a name that matches no group.
    EXPECT_EQ(Call("texturegroup_get_status", {Str("Level")}).real, 0);
    EXPECT_EQ(Call("texturegroup_get_status", {Str("Nowhere")}).real, -1);
    EXPECT_EQ(Call("texturegroup_load", {Str("Level")}).real, -1) << "asynchronous: started, not done";
    EXPECT_EQ(Call("texturegroup_get_status", {Str("Level")}).real, 1) << "loading";
    // An unknown name returns -1 just as a started load does, so a caller has to ask for the
    // status to tell them apart.
    EXPECT_EQ(Call("texturegroup_load", {Str("Nowhere")}).real, -1);
    EXPECT_EQ(Call("texturegroup_load", {Str("Inside"), Num(0)}).real, -1) << "already loaded: nothing to do";
}

TEST_F(TextureGroupFunctionsTest, SetModeSwitchesLoadingTheOverlayAndTheDefaultSprite) {
    // The table holds sprite 0 alone, which makes 0 a valid default sprite and 5 an invalid one.
    ASSERT_TRUE(Sprite_SetTableLength(1));
    Sprite_Put(0, new CSprite(), "spr_wait");
    TextureLoadManager& m = TextureLoadManager::Get();
    // The first argument works in reverse: 0 turns automatic loading on and 1 turns it off. The
    // second sets the debug flag and the overlay bit together, the third the default sprite.
    Call("texturegroup_set_mode", {Num(0), Num(1), Num(0)});
    EXPECT_TRUE(m.automatic);
    EXPECT_TRUE(m.debug);
    EXPECT_EQ(TextureGroups_OverlayFlags(), DEBUG_OVERLAY_TEXTURE_GROUPS);
    EXPECT_EQ(m.defaultSprite, 0);
    Call("texturegroup_set_mode", {Num(1), Num(0), Num(5)});
    EXPECT_FALSE(m.automatic);
    EXPECT_FALSE(m.debug);
    EXPECT_EQ(TextureGroups_OverlayFlags(), 0u);
    EXPECT_EQ(m.defaultSprite, -1) << "no sprite 5: back to none";
    // One argument is enough.
    Call("texturegroup_set_mode", {Num(0)});
    EXPECT_TRUE(m.automatic);
}

TEST_F(TextureGroupFunctionsTest, TheDebugListSkipsEngineGroupsAndPlacesTheStatusColumn) {
    Call("texture_prefetch", {Str("Inside")});
    // Every character is 30 wide, which makes the column position a matter of counting letters.
    const auto width = [](const char* text) { return static_cast<int32_t>(std::string(text).size()) * 30; };
    // The seven lines are three of heading, then a name and a status for each of the two groups
    // shown.
    const std::vector<TextureGroupDebugLine> lines = TextureGroups_DebugLines(10.0f, width);
    // The engine group takes no line, but its name (360 wide) still sets the column.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0].text, "Texture Group Info");
    EXPECT_EQ(lines[2].text, "Status:");
    const float column = lines[2].x;
    // The longest name has 12 characters, so the column is at 360 + 20 + 10 = 390. Taking only the
    // visible names, at most 6 characters, would put it further left.
    EXPECT_EQ(column, 12 * 30 + 20 + 10);
    EXPECT_EQ(lines[3].text, "Inside");
    EXPECT_EQ(lines[3].y, 130);
    EXPECT_EQ(lines[4].text, "Fetched");
    EXPECT_EQ(lines[5].text, "Level");
    // Level comes 10 below Inside; a line kept for the engine group would push it to 150.
    EXPECT_EQ(lines[5].y, 140) << "the engine group takes no line";
    EXPECT_EQ(lines[6].text, "Unloaded");
    EXPECT_EQ(lines[6].x, column);
}

TEST_F(TextureGroupFunctionsTest, FontQueriesOfAMissingFont) {
    // Queries on a missing font return defaults, and only font_delete below raises an error. The
    // returned strings are the caller's to destroy.
    RValue name = Call("font_get_name", {Num(40)});
    EXPECT_STREQ(name.str->text, "<undefined>");
    Value_Destroy(&name);
    RValue family = Call("font_get_fontname", {Num(40)});
    // A null string and an empty one are both accepted as no name; null is tested first because
    // the text is read through it.
    EXPECT_EQ(family.str == nullptr || family.str->text[0] == '\0', true);
    Value_Destroy(&family);
    EXPECT_EQ(Call("font_exists", {Num(40)}).real, 0);
    EXPECT_EQ(Call("font_get_first", {Num(40)}).real, -1);
    EXPECT_EQ(Call("font_get_size", {Num(40)}).real, 0);
    EXPECT_EQ(errortest::ErrorOf([] { Call("font_delete", {Num(40)}); }), "Trying to delete non-existing font.");
    // The flag is switched off and on again, so both values are seen to read back whatever it was
    // at the start.
    Call("font_add_enable_aa", {Num(0)});
    EXPECT_EQ(Call("font_add_get_enable_aa", {}).real, 0);
    Call("font_add_enable_aa", {Num(1)});
    EXPECT_EQ(Call("font_add_get_enable_aa", {}).real, 1);
}

}  // namespace

}  // namespace texture_group_functions_test
