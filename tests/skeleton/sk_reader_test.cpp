// The atlas and skeleton readers: what they build from the fixture, and the damaged texts
// they refuse.
#include <gtest/gtest.h>

#include <regex>

#include "skeleton_fixture.h"

namespace sk_reader_test {

namespace {

// The expected coordinates are pixel edges divided by the page size, so they move if the fixture's
// page or packing changes.
TEST(SkAtlasReader, ReadsPagesRegionsAndTextureCoordinates) {
    SkFixture f;
    // A failed read leaves a null pointer here, so this has to be an ASSERT: it ends the test
    // before the lines below dereference the atlas, and prints the reader's message.
    ASSERT_NE(f.atlas, nullptr) << f.error;
    ASSERT_EQ(f.atlas->pages.size(), 1u);
    EXPECT_EQ(f.atlas->pages[0].name, "hero.png");
    EXPECT_EQ(f.atlas->pages[0].width, 128);
    ASSERT_EQ(f.atlas->regions.size(), 4u);
    const SkAtlasRegion* head = f.atlas->FindRegion("head");
    ASSERT_NE(head, nullptr);
    // On the page 128 wide, 0.25 and 0.5 are pixels 32 and 64, so the region is 32 pixels across.
    EXPECT_FLOAT_EQ(head->u, 0.25f);
    EXPECT_FLOAT_EQ(head->u2, 0.5f);
    EXPECT_FLOAT_EQ(head->v2, 0.25f);
    // A region packed turned: its packed rectangle is height x width.
    const SkAtlasRegion* arm = f.atlas->FindRegion("arm");
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->degrees, 90);
    // The turned region starts at (32, 32) and takes 64 pixels across and 16 down, which gives u2
    // = 96 / 128 = 0.75 and v2 = 48 / 128 = 0.375. Leaving the sides unswapped would give 0.375
    // and 0.75 instead.
    EXPECT_FLOAT_EQ(arm->u2, (32.0f + 64.0f) / 128.0f);
    EXPECT_FLOAT_EQ(arm->v2, (32.0f + 16.0f) / 128.0f);
}

TEST(SkAtlasReader, PageHookMayReplaceThePageSizeBeforeRegionsArePlaced) {
    SkAtlasHooks hooks;
    int created = 0;
    // The hook gets this pointer back as a plain void*, so the cast inside it must name the same
    // type, int. The counter has to outlive the parse.
    hooks.user = &created;
    hooks.createPage = [](SkAtlasPage* page, const std::string& path, void* user) {
        // The path is the folder given to SkAtlas_Parse joined to the page's name from the text;
        // the folder brings its own trailing slash.
        EXPECT_EQ(path, "dir/hero.png");
        page->width = 256;
        ++*static_cast<int*>(user);
    };
    const std::string text = SkFixture_Text("hero.atlas");
    std::string error;
    auto atlas = SkAtlas_Parse(text.data(), text.size(), "dir/", hooks, &error);
    ASSERT_NE(atlas, nullptr) << error;
    EXPECT_EQ(created, 1);
    // The region's right edge is at pixel 64. Divided by the hook's width it gives 0.25; the 128
    // written in the atlas text would give 0.5, so this fails if the coordinates are worked out
    // before the hook runs.
    EXPECT_FLOAT_EQ(atlas->FindRegion("head")->u2, 64.0f / 256.0f);
}

TEST(SkAtlasReader, RefusesDamagedTexts) {
    const struct {
        const char* text;
        // A piece of the expected error, enough to tell which check refused the text. For example,
        // bounds of 4, 4, 5, 1 reach x = 9 on a page 8 wide and must be reported as outside the
        // page, not merely fail.
        const char* message;
    } cases[] = {
        {"", "no pages"},
        {"size: 4, 4\n", "before the first page"},
        {"../secret.png\nsize: 4,4\n", "leaves the atlas folder"},
        {"/etc/passwd\nsize: 4,4\n", "leaves the atlas folder"},
        {"a/../../b.png\nsize: 4,4\n", "leaves the atlas folder"},
        {"p.png\nsize: 0, 4\n", "bad page size"},
        {"p.png\nsize: 4, x\n", "bad page size"},
        {"p.png\nr\n  bounds: 0, 0, 1, 1\n", "has no size"},
        {"p.png\nsize: 8, 8\nr\n  bounds: 4, 4, 5, 1\n", "outside its page"},
        {"p.png\nsize: 8, 8\nr\n  bounds: 0, 0, 2, 9\n  rotate: 90\n", "outside its page"},
        {"p.png\nsize: 8, 8\nr\n  bounds: -1, 0, 1, 1\n", "negative"},
        {"p.png\nsize: 8, 8\nr\n  bounds: 0, 0, 99999999999, 1\n", "bad bounds"},
        {"p.png\nsize: 8, 8\nr\n  rotate: 45\n", "bad rotate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Declared inside the loop so that a message left by one case cannot satisfy the next.
        std::string error;
        EXPECT_EQ(SkAtlas_Parse(c.text, strlen(c.text), "", SkAtlasHooks{}, &error), nullptr);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(SkJsonReader, ReadsBonesSlotsSkinsEventsAndAnimations) {
    SkFixture f;
    ASSERT_NE(f.data, nullptr) << f.error;
    const SkSkeletonData& d = *f.data;
    ASSERT_EQ(d.bones.size(), 4u);
    // Parents are stored as indices into the bones array, the same numbers FindBone returns. The
    // result is used as an index without a check, so the name must exist in the fixture.
    EXPECT_EQ(d.bones[d.FindBone("head")].parent, d.FindBone("body"));
    EXPECT_FLOAT_EQ(d.bones[1].length, 40);
    ASSERT_EQ(d.slots.size(), 4u);
    EXPECT_EQ(d.slots[d.FindSlot("arm")].blendMode, SK_BLEND_ADDITIVE);
    EXPECT_TRUE(d.slots[d.FindSlot("head")].hasDark);
    EXPECT_NEAR(d.slots[d.FindSlot("head")].dark.r, 32 / 255.0f, 1e-6);
    ASSERT_NE(d.defaultSkin, nullptr);
    ASSERT_NE(d.FindSkin("red"), nullptr);
    // This compares addresses: the attachment refers to the atlas's own region instead of holding
    // a copy, so the atlas must stay alive as long as regions are reached through the skeleton
    // data.
    EXPECT_EQ(d.FindSkin("red")->Get(d.FindSlot("head"), "head")->region, f.atlas->FindRegion("head_red"));
    const SkAttachment* arm = d.defaultSkin->Get(d.FindSlot("arm"), "arm");
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->type, SK_ATTACHMENT_MESH);
    EXPECT_EQ(arm->triangles.size(), 6u);
    // The length counts floats, not vertices: four vertices with an x and a y each make 8. The six
    // indices above are two triangles.
    EXPECT_EQ(arm->worldVerticesLength, 8);
    const SkAttachment* box = d.defaultSkin->Get(d.FindSlot("hitbox"), "hitbox");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->type, SK_ATTACHMENT_BOUNDING_BOX);
    ASSERT_NE(d.FindAnimation("walk"), nullptr);
    // The event steps in sk_pose_test.cpp rely on this length, since they expect walk to loop at
    // 0.5 s.
    EXPECT_FLOAT_EQ(d.FindAnimation("walk")->duration, 0.5f);
    EXPECT_FLOAT_EQ(d.FindAnimation("idle")->duration, 1.0f);
    ASSERT_NE(d.FindEvent("step"), nullptr);
    EXPECT_EQ(d.FindEvent("step")->stringValue, "left");
    EXPECT_FALSE(d.FindEvent("hit")->hasString);
}

TEST(SkJsonReader, RefusesTextsWithBadNamesIndicesAndCounts) {
    SkFixture f;
    ASSERT_NE(f.atlas, nullptr);
    // Both fragments are valid and end in a comma, so a case must put another member after them.
    // Bone b has index 1, and any index above that names no bone.
    const std::string bones = R"("bones":[{"name":"root"},{"name":"b","parent":"root"}],)";
    const std::string slots = R"("slots":[{"name":"s","bone":"b"}],)";
    // Wraps one attachment in an otherwise valid skeleton, as entry "a" of slot "s" in the default
    // skin, so that the attachment is the only thing left to refuse.
    const auto skin = [&](const std::string& attachment) {
        return "{" + bones + slots + R"("skins":[{"name":"default","attachments":{"s":{"a":)" + attachment +
               "}}}]}";
    };
    const struct {
        std::string text;
        // Part of the expected error. In the weighted cases a vertex is a bone count followed by a
        // bone index, x, y and weight for each bone: [1,5,0,0,1] asks for one bone, number 5,
        // where only 0 and 1 exist.
        const char* message;
    } cases[] = {
        {"not json", "not JSON"},
        {"[1,2]", "not a JSON object"},
        {R"({"bones":[{"name":"a","parent":"missing"}]})", "parent bone not found"},
        {R"({"bones":[{"name":"a"},{"name":"b"}]})", "has no parent"},
        {R"({"bones":[{"name":"a"},{"name":"a","parent":"a"}]})", "named twice"},
        {"{" + bones + R"("slots":[{"name":"s","bone":"nope"}]})", "slot bone not found"},
        {skin(R"({"type":"region","path":"nowhere"})"), "region not found"},
        {skin(R"({"type":"mesh","path":"body","uvs":[0,0,1,1,0],"triangles":[],"vertices":[]})"), "uv count"},
        {skin(R"({"type":"mesh","path":"body","uvs":[0,0,1,1],"triangles":[0,1,2],"vertices":[0,0,1,1]})"),
         "triangle index"},
        {skin(R"({"type":"mesh","path":"body","uvs":[0,0,1,1],"triangles":[0,1],"vertices":[0,0,1,1]})"),
         "partial triangle"},
        {skin(R"({"type":"boundingbox","vertexCount":2,"vertices":[1,5,0,0,1]})"), "weights a bone"},
        {skin(R"({"type":"boundingbox","vertexCount":1,"vertices":[9,0,0,1]})"), "bad bone count"},
        {skin(R"({"type":"boundingbox","vertexCount":3,"vertices":[0,0,1,1]})"), "bad bone count"},
        {skin(R"({"type":"boundingbox","vertexCount":-4,"vertices":[]})"), "bad vertex count"},
        {skin(R"({"type":"boundingbox","vertexCount":1,"vertices":[1,0,0,0,1,7]})"), "more vertex values"},
        {skin(R"({"type":"laser"})"), "unknown type"},
        {skin(R"({"type":"region","path":"body","color":"zz"})"), "colour"},
        {"{" + bones + R"("animations":{"a":{"bones":{"x":{"rotate":[]}}}}})", "animation bone not found"},
        {"{" + bones + R"("animations":{"a":{"bones":{"b":{"rotate":[{"time":1},{"time":0.5}]}}}}})",
         "time order"},
        {"{" + bones + R"("animations":{"a":{"events":[{"name":"ghost"}]}}})", "event not found"},
        {"{" + bones + slots + R"("animations":{"a":{"drawOrder":[{"offsets":[{"slot":"s","offset":5}]}]}}})",
         "out of place"},
        {"{" + bones + R"("animations":{"a":{"bones":{"b":{"rotate":[{"value":1e300}]}}}}})", "out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_EQ(SkJson_ReadSkeletonData(c.text.data(), c.text.size(), f.atlas.get(), &error), nullptr);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// A chain of count bones, each the child of the one before, with long names that differ
// only at their ends; a transform constraint moves every bone but the root towards it.
std::string BoneChain(size_t count) {
    // The long shared prefix makes comparing two names costly, as they differ only after 150 equal
    // characters. At the cap the whole text comes to nearly five million characters.
    const std::string prefix(150, 'b');
    const auto name = [&prefix](size_t i) { return "\"" + prefix + std::to_string(i) + "\""; };
    // The root is written apart from the loop because it alone has no parent. A count of 3 gives
    // bones 0, 1 and 2, with 1 under 0, 2 under 1, and a constraint listing 1 and 2.
    std::string text = "{\"bones\":[{\"name\":" + name(0) + "}";
    for (size_t i = 1; i < count; ++i) text += ",{\"name\":" + name(i) + ",\"parent\":" + name(i - 1) + "}";
    text += "],\"transform\":[{\"name\":\"t\",\"target\":" + name(0) + ",\"bones\":[";
    // Starts at 1 because bone 0 is the target, and a constraint that lists its own target is
    // refused.
    for (size_t i = 1; i < count; ++i) text += (i > 1 ? "," : "") + name(i);
    return text + "]}]}";
}

TEST(SkJsonReader, BoneLookupsStayLinearUpToTheCapAndPastItTheTextIsRefused) {
    SkFixture f;
    ASSERT_NE(f.atlas, nullptr);
    // Each bone's name is looked up when it is added, as its child's parent and in the
    // constraint, through the name index (a walk of the bones for each lookup made this chain
    // take many seconds); the whole chain at the cap reads with every link right.
    const std::string chain = BoneChain(SK_MAX_BONES);
    std::string error;
    auto data = SkJson_ReadSkeletonData(chain.data(), chain.size(), f.atlas.get(), &error);
    ASSERT_NE(data, nullptr) << error;
    ASSERT_EQ(data->bones.size(), SK_MAX_BONES);
    // The last of 10000 bones has index 9999, so its parent is 9998, the cap less 2.
    EXPECT_EQ(data->bones.back().parent, static_cast<int32_t>(SK_MAX_BONES) - 2);
    // The number here and those in the message below are written out, so they must be changed
    // together with SK_MAX_BONES.
    EXPECT_EQ(data->FindBone(std::string(150, 'b') + "9999"), 9999);
    EXPECT_EQ(data->transformConstraints.at(0).bones.size(), SK_MAX_BONES - 1);

    // One bone over the limit, so the pair of reads pins the boundary exactly: 10000 is accepted
    // and 10001 is not.
    const std::string tooMany = BoneChain(SK_MAX_BONES + 1);
    EXPECT_EQ(SkJson_ReadSkeletonData(tooMany.data(), tooMany.size(), f.atlas.get(), &error), nullptr);
    EXPECT_NE(error.find("10001 bones; a skeleton may have 10000"), std::string::npos) << error;

    // The constraint's own checks still hold with the spans: the target's ancestors and
    // the target itself are refused.
    const std::string deep = R"({"bones":[{"name":"r"},{"name":"a","parent":"r"},{"name":"b","parent":"a"},)"
                             R"({"name":"c","parent":"r"}],"transform":[{"name":"t","target":"b","bones":)";
    // Bone b hangs from a, which hangs from r. The first list opens with the harmless c, so
    // checking only the first entry would miss a; the last names an ancestor two levels up.
    for (const char* list : {R"(["c","a"])", R"(["b"])", R"(["r"])"}) {
        const std::string text = deep + list + "}]}";
        EXPECT_EQ(SkJson_ReadSkeletonData(text.data(), text.size(), f.atlas.get(), &error), nullptr) << list;
        EXPECT_NE(error.find("moves its own target"), std::string::npos) << error;
    }
    // Bone c sits on another branch under r, so moving it leaves the target where it is. This
    // shows that the check refuses ancestors, not just any bone sharing a root with the target.
    const std::string fine = deep + R"(["c"]}]})";
    EXPECT_NE(SkJson_ReadSkeletonData(fine.data(), fine.size(), f.atlas.get(), &error), nullptr) << error;
}

}  // namespace

}  // namespace sk_reader_test
