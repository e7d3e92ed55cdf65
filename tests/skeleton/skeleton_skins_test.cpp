// Skins, attachments, bones and slots of a skeleton state, and the skeleton block of the
// sprite chunk.
#include <cstring>

#include "../script_error_support.h"
#include "code/console.h"
#include "code/gc.h"
#include "code/object_container.h"
#include "code/ptr_hash_map.h"
#include "skeleton/skeleton_load.h"
#include "skeleton/skeleton_scramble.h"
#include "skeleton/skeleton_skin.h"
#include "skeleton_test_support.h"
#include "sprite/sprite.h"
#include "sprite/texture_table.h"
#include "support/ds_map.h"
#include "support/ds_registry.h"

namespace skeleton_skins_test {

namespace {

// Reads a number from a map by key. A missing key gives -12345, a value no test expects, so it
// shows up as a failed comparison. The temporary key is destroyed right after the lookup; the
// entry belongs to the map and stays readable. The map itself must exist, as the result of
// DsMap_Find is not checked.
double MapReal(int32_t map, const char* key) {
    RValue k{};
    Value_MakeString(&k, key);
    const CDS_MapEntry* e = DsMap_Find(map)->FindValue(&k);
    Value_Destroy(&k);
    return e != nullptr ? Value_AsReal(&e->value) : -12345;
}

TEST_F(SkeletonTest, ASkinObjectCountsTheStatesShowingItAndStaysContainedUntilBothLetGo) {
    // The container has to exist before a skin is shown, and the test looks into its map directly.
    GCContainer_Create();
    auto a = MakeState();
    auto b = MakeState();
    Console_BeginCapture();
    // An unknown name in the list is only reported on the console; the skin is still built from
    // the names that were found.
    CSkeletonSkin* skin = a->CreateSkin("mix", {"default", "ghost", "red"});
    EXPECT_NE(Console_EndCapture().find("Skin ghost not found in skeleton\n"), std::string::npos);
    ASSERT_NE(skin, nullptr);
    // Creating a skin does not count as showing it: only SetSkin adds a reference.
    EXPECT_EQ(skin->refCount, 0);
    // The later skin's head replaces the default's.
    const int32_t head = sprite.data->FindSlot("head");
    EXPECT_EQ(skin->skin->Get(head, "head"), sprite.data->FindSkin("red")->Get(head, "head"));
    a->SetSkin(skin);
    b->SetSkin(skin);
    a->SetSkin(skin);  // already shown: no second reference
    EXPECT_EQ(skin->refCount, 2);
    EXPECT_TRUE(GCContainer_Get()->map->Contains(skin));
    EXPECT_EQ(a->GetSkinName(), "mix");
    EXPECT_EQ(a->skeleton->slots[head].attachment->region, sprite.atlas->FindRegion("head_red"));
    // Switching to a named skin gives up a's reference. State b still shows the skin, so it has to
    // stay contained.
    a->SetSkinByName("red");
    EXPECT_EQ(skin->refCount, 1);
    EXPECT_TRUE(GCContainer_Get()->map->Contains(skin));
    // Destroying a state releases its skin just as switching does. The count is read after this
    // last release, so letting go must not free the object on the spot.
    b.reset();
    EXPECT_EQ(skin->refCount, 0);
    EXPECT_FALSE(GCContainer_Get()->map->Contains(skin));
    EXPECT_EQ(a->GetSkinName(), "red");
    // A null name means the default skin, not no skin at all.
    a->SetSkinByName(nullptr);
    EXPECT_EQ(a->GetSkinName(), "default");
}

TEST_F(SkeletonTest, AttachmentsAreFoundInSkinsThenCustomOnesAndSetInSlots) {
    auto s = MakeState();
    EXPECT_TRUE(s->FindAttachment("head", "head", false));
    // The last argument limits the search to custom attachments, so one that exists only in a skin
    // is not found.
    EXPECT_FALSE(s->FindAttachment("head", "head", true));
    EXPECT_FALSE(s->FindAttachment("nope", "head", false));
    EXPECT_EQ(s->GetSlotAttachmentName("body"), "body");
    // A null name empties the slot, whereas the unknown name further down leaves the slot showing
    // what it had.
    s->SetAttachment("body", nullptr);
    EXPECT_EQ(s->GetSlotAttachmentName("body"), "");
    s->SetAttachment("body", "body");
    EXPECT_EQ(s->GetSlotAttachmentName("body"), "body");
    s->SetAttachment("body", "no such attachment");
    EXPECT_EQ(s->GetSlotAttachmentName("body"), "body");
    EXPECT_EQ(s->GetSlotAttachmentName("missing"), "");

    ASSERT_TRUE(s->CreateRegionAttachment("sword", 3, "page", 16, 8, 0, 0, 0.5f, 0.25f, 1, 2, 1, 1, 0,
                                          SkColor{}, false));
    // Custom attachments are not tied to a slot: the sword is found when asking for the body and
    // can be shown on the arm.
    EXPECT_TRUE(s->FindAttachment("body", "sword", true));
    s->SetAttachment("arm", "sword");
    EXPECT_EQ(s->GetSlotAttachmentName("arm"), "sword");
    // Kept only to compare addresses later; after the replacement it must not be followed.
    const SkAttachment* before = s->skeleton->slots[1].attachment;
    // With the last argument false a name already in use is a script error, and the first sword
    // stays as the only custom attachment.
    EXPECT_EQ(errortest::ErrorOf([&] {
                  s->CreateRegionAttachment("sword", 3, "page", 4, 4, 0, 0, 1, 1, 0, 0, 1, 1, 0, SkColor{},
                                            false);
              }),
              "Custom attachment with name 'sword' already exists");
    EXPECT_EQ(s->customAttachments.size(), 1u);
    // With the last argument true the old sword is replaced. Slots showing it have to be moved to
    // the new one, or they would go on pointing at the attachment it replaced.
    ASSERT_TRUE(
        s->CreateRegionAttachment("sword", 3, "page", 32, 32, 0, 0, 1, 1, 0, 0, 1, 1, 0, SkColor{}, true));
    EXPECT_EQ(s->customAttachments.size(), 1u);
    const SkAttachment* after = s->skeleton->slots[1].attachment;
    EXPECT_NE(after, before);
    EXPECT_EQ(after->width, 32);  // the slot now shows the replacement
    // Destroying also empties the slots that show the attachment, so none is left with a stale
    // pointer. A second call finds nothing and returns false.
    EXPECT_TRUE(s->DestroyAttachment("sword"));
    EXPECT_EQ(s->skeleton->slots[1].attachment, nullptr);
    EXPECT_FALSE(s->DestroyAttachment("sword"));
    EXPECT_TRUE(s->customAttachments.empty());
}

TEST_F(SkeletonTest, AttachmentMessagesWithoutSkeletonOrSkin) {
    // A state without a sprite has no skeleton, so the call has to report this and return before
    // it touches any slot.
    CSkeletonInstance empty(nullptr);
    Console_BeginCapture();
    empty.SetAttachment("a", "b");
    EXPECT_NE(Console_EndCapture().find(
                  "Skeleton instance invalid - attempting to set attachment \"b\" on slot \"a\"\n"),
              std::string::npos);
    auto s = MakeState();
    // The slot and skeleton are valid here and only the skin is missing. The null attachment name
    // is printed as an empty string.
    s->skeleton->skin = nullptr;
    Console_BeginCapture();
    s->SetAttachment("head", nullptr);
    EXPECT_NE(
        Console_EndCapture().find("Skeleton instance has no skin set so cannot set attachment \"\" on slot "
                                  "\"head\"\n"),
        std::string::npos);
}

TEST_F(SkeletonTest, SlotColourAlphaAndTheSlotList) {
    auto s = MakeState();
    // A reference into the live slot, so the checks at the end see what the setters wrote.
    SkColor& c = s->skeleton->slots[0].color;
    c = SkColor{1, 0.5f, 0, 1};
    // Red is the low byte: 1 gives FF, green 0.5 gives 127 (7F), blue 0 gives 00. The top byte is
    // FF whatever the slot's alpha, as the next case with alpha 0.25 shows; GetSlotAlpha returns
    // that separately.
    EXPECT_EQ(s->GetSlotColour("body"), 0xFF007FFFu);
    c = SkColor{2, -1, 0.5f, 0.25f};  // clamped
    EXPECT_EQ(s->GetSlotColour("body"), 0xFF7F00FFu);
    // An unknown slot reads as opaque white, the neutral colour, instead of failing.
    EXPECT_EQ(s->GetSlotColour("missing"), 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(s->GetSlotAlpha("body"), 0.25f);
    EXPECT_FLOAT_EQ(s->GetSlotAlpha("missing"), 1);
    s->SetSlotColour("body", 0x0000FF);
    s->SetSlotAlpha("head", 0.5f);
    EXPECT_FLOAT_EQ(c.r, 1);
    EXPECT_FLOAT_EQ(c.b, 0);
    EXPECT_FLOAT_EQ(c.a, 0.25f);  // alpha kept by a colour change
    // The alpha setter works the other way round: it changes alpha and leaves the colour channels
    // alone.
    EXPECT_FLOAT_EQ(s->skeleton->slots[2].color.a, 0.5f);
    EXPECT_FLOAT_EQ(s->skeleton->slots[2].color.r, 1);
}

TEST_F(SkeletonTest, BoneStateUsesLocalValuesNearTheWorldPositionAndConvertsOtherwise) {
    auto s = MakeState();
    s->Pose(0, 100, 200, 1, 1, 0, nullptr, nullptr);
    const int32_t map = DsMap_Create(0);
    ASSERT_TRUE(s->GetBoneState("arm", map));
    const SkBone& arm = Bone(*s, "arm");
    // The map receives both views of the bone: its world position and its local values relative to
    // the parent.
    EXPECT_DOUBLE_EQ(MapReal(map, "worldX"), arm.worldX);
    EXPECT_DOUBLE_EQ(MapReal(map, "x"), 20);
    // World position unchanged (within 0.01): x and y are taken as local values.
    DsMap_Find(map)->Clear();
    DsMap_AddRealChecked(map, "worldX", arm.worldX + 0.005);
    DsMap_AddRealChecked(map, "worldY", arm.worldY);
    DsMap_AddRealChecked(map, "x", 7);
    DsMap_AddRealChecked(map, "y", 8);
    // The angle goes straight into the local rotation.
    DsMap_AddRealChecked(map, "angle", 30);
    ASSERT_TRUE(s->SetBoneState("arm", map));
    EXPECT_FLOAT_EQ(arm.x, 7);
    EXPECT_FLOAT_EQ(arm.y, 8);
    EXPECT_FLOAT_EQ(arm.rotation, 30);
    // One unit away: the world point is converted through the parent (body, unrotated, y down).
    DsMap_Find(map)->Clear();
    DsMap_AddRealChecked(map, "worldX", arm.worldX + 1);
    DsMap_AddRealChecked(map, "worldY", arm.worldY);
    DsMap_AddRealChecked(map, "x", 99);
    ASSERT_TRUE(s->SetBoneState("arm", map));
    // The bone's world position still dates from Pose, when its local position was (20, 30). One
    // unit to the right therefore gives 21, and neither the 7 set before nor the 99 in the map has
    // a part in it.
    EXPECT_NEAR(arm.x, 21, 1e-4);
    EXPECT_NEAR(arm.y, 30, 1e-4);
    EXPECT_FALSE(s->SetBoneState("ghost", map));
    // Unknown bones and unknown map ids are answered with false, not with an error.
    EXPECT_FALSE(s->GetBoneState("arm", map + 1000));
    ASSERT_TRUE(s->GetBoneData("head", map));
    EXPECT_DOUBLE_EQ(MapReal(map, "y"), 60);
    DsMap_DestroyIndex(map);
}

// A skeleton block of version 2 with one page record, texts scrambled.
std::vector<uint8_t> Block(uint32_t version, const std::string& json, const std::string& atlas) {
    // The header is five 32-bit words, 20 bytes: version, a zero, the two text lengths and the
    // page count. The texts follow without terminators, then 12 bytes for each page.
    std::vector<uint8_t> b(20);
    const uint32_t words[5] = {version, 0, static_cast<uint32_t>(json.size()),
                               static_cast<uint32_t>(atlas.size()), 1};
    std::memcpy(b.data(), words, sizeof words);
    std::string texts = json + atlas;
    // Each text is scrambled on its own from its first byte, so the atlas does not depend on the
    // length of the JSON before it. Scrambling is done in place and keeps the lengths in the
    // header true.
    Skeleton_Scramble(reinterpret_cast<uint8_t*>(texts.data()), json.size());
    Skeleton_Scramble(reinterpret_cast<uint8_t*>(texts.data() + json.size()), atlas.size());
    b.insert(b.end(), texts.begin(), texts.end());
    const uint32_t page[3] = {256, 128, 0};
    b.insert(b.end(), reinterpret_cast<const uint8_t*>(page), reinterpret_cast<const uint8_t*>(page) + 12);
    return b;
}

TEST_F(SkeletonTest, TheSkeletonBlockUnscramblesItsTextsAndTakesPagesFromTheFrames) {
    const std::vector<uint8_t> block = Block(2, SkFixture_Text("hero.json"), SkFixture_Text("hero.atlas"));
    CSprite s;
    TexturePageEntry entry{};
    entry.texturePage = 42;
    // The sprite stores only the address of the entry, so the entry must live as long as the loads
    // that read it.
    s.pageEntries.push_back(reinterpret_cast<const uint8_t*>(&entry));
    CSkeletonSprite data;
    std::string error;
    ASSERT_TRUE(data.LoadFromBlock(block.data(), block.size(), s, &error)) << error;
    ASSERT_TRUE(data.IsValid()) << data.error;
    EXPECT_EQ(data.atlas->pages[0].width, 256);  // from the page record
    EXPECT_EQ(data.GetPageTexture(0), 42);
    // Index 9 is past the only page and still gives a usable texture.
    EXPECT_EQ(data.GetPageTexture(9), 42);
    EXPECT_EQ(data.PageCount(), 1);
    // Damaged blocks: lengths or records past the end are refused; other versions build nothing.
    std::vector<uint8_t> shortBlock(block.begin(), block.end() - 1);
    EXPECT_FALSE(CSkeletonSprite().LoadFromBlock(shortBlock.data(), shortBlock.size(), s, &error));
    // Bytes 8 to 11 are the JSON length, now 0xFFFFFFFF. The bounds check must refuse it without
    // the sum of header and lengths wrapping round in 32 bits.
    std::vector<uint8_t> longText = block;
    longText[8] = 0xff, longText[9] = 0xff, longText[10] = 0xff, longText[11] = 0xff;
    EXPECT_FALSE(CSkeletonSprite().LoadFromBlock(longText.data(), longText.size(), s, &error));
    // Twelve bytes do not even hold the 20-byte header, so the lengths must not be read before the
    // size is checked.
    EXPECT_FALSE(CSkeletonSprite().LoadFromBlock(block.data(), 12, s, &error));
    std::vector<uint8_t> other = block;
    other[0] = 7;
    CSkeletonSprite none;
    // The return value tells only whether the block is damaged. Whether a skeleton was built is a
    // separate question for IsValid, so a caller needs both.
    EXPECT_TRUE(none.LoadFromBlock(other.data(), other.size(), s, &error));
    EXPECT_FALSE(none.IsValid());
    // Texts the runtime refuses leave the data invalid, with the message kept.
    // Each refusal is counted for the start-up's report, its message naming the sprite.
    Skeleton_Init();
    // The lengths in this block are right and version 3 is read like version 2; only the JSON text
    // itself is at fault.
    const std::vector<uint8_t> bad = Block(3, "{", SkFixture_Text("hero.atlas"));
    s.name = "spr_hero";
    CSkeletonSprite refused;
    Console_BeginCapture();
    EXPECT_TRUE(refused.LoadFromBlock(bad.data(), bad.size(), s, &error));
    const std::string printed = Console_EndCapture();
    EXPECT_FALSE(refused.IsValid());
    EXPECT_NE(refused.error.find("not JSON"), std::string::npos);
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // message begins with the prefix and the sprite's name.
    EXPECT_EQ(refused.error.rfind("Spine Error Detected: spr_hero - ", 0), 0u) << refused.error;
    EXPECT_NE(printed.find(std::string(77, '!') + "\n" + refused.error), std::string::npos) << printed;
    CSkeletonSprite again;
    Console_BeginCapture();
    again.LoadFromBlock(bad.data(), bad.size(), s, &error);
    Console_EndCapture();
    // Both refusals count although the data was the same, and the last error is the message of the
    // newer one.
    EXPECT_EQ(Skeleton_LoadErrorCount(), 2);
    EXPECT_EQ(Skeleton_LastLoadError(), again.error);
    Skeleton_Init();
    EXPECT_EQ(Skeleton_LoadErrorCount(), 0) << "a new start-up counts afresh";
    // The name is a string literal that the sprite does not own, so it is taken off before s is
    // destroyed.
    s.name = nullptr;
}

}  // namespace

}  // namespace skeleton_skins_test
