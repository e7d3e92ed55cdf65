// A posed skeleton in the vertex batch (recording device): the region's six vertices, the
// vertex colour, the blend-mode switch; bounds and collisions; the slots under a point.
#include <cstring>

#include "gpu_fake_support.h"
#include "graphics_api/render_state.h"
#include "skeleton/sk_atlas.h"
#include "skeleton_test_support.h"
#include "sprite/texture_table.h"
#include "support/ds_list.h"
#include "support/ds_registry.h"

namespace skeleton_render_test {

namespace {

class SkeletonRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters from here on: the page hook has to be pending before the texts are
        // loaded, because the load is what ties atlas pages to textures, and the pose needs the
        // loaded sprite.
        Sk_SetYDown(true);
        const std::vector<uint32_t> px(128 * 128, 0xFFFFFFFFu);
        page_ =
            Texture_CreateFromPixels(128, 128, reinterpret_cast<const uint8_t*>(px.data()), px.size() * 4);
        // The whole 128 x 128 page is one entry, so atlas pixels map straight to u and v as pixel
        // / 128. The hook keeps the entry's address, which is why it is a member and not a local.
        entry_ = TexturePageEntry{0, 0, 128, 128, 0, 0, 128, 128, 128, 128, static_cast<int16_t>(page_)};
        Skeleton_SetPendingPages({SkeletonPageHook{&entry_, -1, false}}, {128, 128});
        ASSERT_TRUE(sprite_.LoadFromTexts(SkFixture_Text("hero.json"), SkFixture_Text("hero.atlas"), ""));
        state_ = std::make_unique<CSkeletonInstance>(&sprite_);
        state_->Pose(0, 100, 100, 1, 1, 0, nullptr, nullptr);
        // Starts the recording afresh, so a test sees only the batches of its own draws.
        scope_.Clear();
    }
    // The blend switch, pending pages, y direction and textures are global, so they are put back
    // for whichever test runs next.
    void TearDown() override {
        Skeleton_SetBlendModes(false);
        Skeleton_SetPendingPages({}, {});
        Sk_SetYDown(false);
        Texture_FreeAll();
    }
    std::vector<VertexTextured> Vertices(const RecordedBatch& b) {
        // The bytes are copied into real vertices rather than cast in place, which avoids relying
        // on the alignment of the byte buffer.
        std::vector<VertexTextured> out(b.bytes.size() / sizeof(VertexTextured));
        std::memcpy(out.data(), b.bytes.data(), out.size() * sizeof(VertexTextured));
        return out;
    }
    // Empties the other slots of this state only; the sprite's data is untouched. It holds as long
    // as the state is not posed or given attachments again.
    void ShowOnly(const char* slot) {
        for (SkSlot& s : state_->skeleton->slots)
            if (s.data->name != slot) s.attachment = nullptr;
    }

    FakeGpuScope scope_;
    int32_t page_ = -1;
    TexturePageEntry entry_{};
    CSkeletonSprite sprite_;
    // Declared after sprite_ and therefore destroyed before it, since the state is built on a
    // pointer to that sprite.
    std::unique_ptr<CSkeletonInstance> state_;
};

TEST_F(SkeletonRenderTest, ARegionIsSixVerticesInQuadIndexOrderWithItsSlotColour) {
    ShowOnly("body");
    SkSlot& body = state_->skeleton->slots[0];
    // Red is the lowest byte of a vertex colour and alpha the highest. Alpha 0.5 * 255 = 127.5 is
    // cut to 127, so the vertices are expected to hold 0x7F0000FF.
    body.color = SkColor{1, 0, 0, 0.5f};
    sprite_.RenderSkeleton(*state_->skeleton, 0xFFFFFF, 1);
    const auto batches = scope_.Batches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].type, PRIMITIVE_TRIANGLE_LIST);
    const auto v = Vertices(batches[0]);
    ASSERT_EQ(v.size(), 6u);
    float corners[8];
    SkRegion_ComputeWorldVertices(*body.attachment, state_->skeleton->bones[1], corners);
    // Two triangles sharing the diagonal between corners 0 and 2; each corner is an x, y pair, so
    // corner n starts at corners[2 * n].
    const int order[6] = {0, 1, 2, 2, 3, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, corners[2 * order[i]]) << i;
        EXPECT_FLOAT_EQ(v[i].y, corners[2 * order[i] + 1]) << i;
        EXPECT_EQ(v[i].colour, 0x7F0000FFu) << i;
    }
    // The body region (32 x 64 at the page's corner) stands above its bone: y down on screen.
    EXPECT_FLOAT_EQ(v[0].u, 0);
    // Corner 0 is the bottom left: 64 of the page's 128 rows give v 0.5. Corner 2 is across the
    // region, and 32 of 128 columns give u 0.25.
    EXPECT_FLOAT_EQ(v[0].v, 0.5f);
    EXPECT_FLOAT_EQ(v[1].v, 0);
    EXPECT_FLOAT_EQ(v[2].u, 0.25f);
    // The bottom edge is at y 90 and the top edge at 26, the smaller value being higher on screen.
    EXPECT_FLOAT_EQ(corners[1], 100 - 10);
    EXPECT_FLOAT_EQ(corners[3], 100 - 10 - 64);
    // The tint and alpha arguments multiply in.
    scope_.Clear();
    // The default slot colour has red and alpha at 1, so the result comes from the arguments: tint
    // 0x0000FF leaves only red, and alpha 0.5 becomes 0x7F again.
    body.color = SkColor{};
    sprite_.RenderSkeleton(*state_->skeleton, 0x0000FF, 0.5f);
    EXPECT_EQ(Vertices(scope_.Batches()[0])[0].colour, 0x7F0000FFu);
}

TEST_F(SkeletonRenderTest, TheBlendModeSwitchDrawsAdditiveSlotsWithTheirOwnFactorsAndRestoresTheState) {
    RenderStateCache& cache = RenderState_Cache();
    // These four states are read again after the draw with the switch on, and must come back with
    // the same values.
    const int32_t before[4] = {
        RenderStateCache::GetRenderState(cache, 6), RenderStateCache::GetRenderState(cache, 7),
        RenderStateCache::GetRenderState(cache, 34), RenderStateCache::GetRenderState(cache, 35)};
    sprite_.RenderSkeleton(*state_->skeleton, 0xFFFFFF, 1);  // the page's first use makes its texture
    scope_.Clear();
    sprite_.RenderSkeleton(*state_->skeleton, 0xFFFFFF, 1);
    const auto off = scope_.Batches();
    ASSERT_EQ(off.size(), 1u);  // body, arm (mesh) and head in one batch: one blend state
    EXPECT_EQ(off[0].count, 6 + 6 + 6);
    scope_.Clear();
    Skeleton_SetBlendModes(true);
    sprite_.RenderSkeleton(*state_->skeleton, 0xFFFFFF, 1);
    const auto on = scope_.Batches();
    ASSERT_EQ(on.size(), 3u);  // the additive arm between two normal slots: two state changes
    EXPECT_EQ(on[1].count, 6);
    const int32_t after[4] = {
        RenderStateCache::GetRenderState(cache, 6), RenderStateCache::GetRenderState(cache, 7),
        RenderStateCache::GetRenderState(cache, 34), RenderStateCache::GetRenderState(cache, 35)};
    EXPECT_TRUE(std::equal(before, before + 4, after));
}

TEST_F(SkeletonRenderTest, AttachmentsWithoutATextureAreSkipped) {
    // Pages are taken up at load time, so clearing them here affects the new sprite only. Its load
    // still succeeds; the missing texture shows up as page texture -1 and as slots that draw
    // nothing.
    Skeleton_SetPendingPages({}, {});
    CSkeletonSprite bare;
    ASSERT_TRUE(bare.LoadFromTexts(SkFixture_Text("hero.json"), SkFixture_Text("hero.atlas"), ""));
    CSkeletonInstance s(&bare);
    s.Pose(0, 0, 0, 1, 1, 0, nullptr, nullptr);
    bare.RenderSkeleton(*s.skeleton, 0xFFFFFF, 1);
    EXPECT_TRUE(scope_.Batches().empty());
    EXPECT_EQ(bare.GetPageTexture(0), -1);
}

TEST_F(SkeletonRenderTest, BoundsOutlinesAreTheBoxThenEachPolygon) {
    CSkeletonSprite::DrawBounds(*state_->bounds);
    int32_t lines = 0;
    // Each line takes two vertices, so half the count is the number of lines: four for the box and
    // four for the single hit box polygon.
    for (const auto& b : scope_.Batches()) lines += b.count / 2;
    EXPECT_EQ(lines, 4 + 4);
}

TEST_F(SkeletonRenderTest, CollisionsUseTheBoundingPolygons) {
    const SkeletonPose pose{0, 100, 100, 1, 1, 0};  // box: x 80..120, y 0..100
    CSkeletonInstance& s = *state_;
    EXPECT_TRUE(s.CollidesPoint(pose, 100, 50));
    EXPECT_FALSE(s.CollidesPoint(pose, 130, 50));
    EXPECT_TRUE(s.CollidesLine(pose, 0, 50, 200, 50));
    // The line from x 90 to 110 lies wholly between the sides at 80 and 120. Line tests look for a
    // crossed edge, so being inside is not a hit.
    EXPECT_FALSE(s.CollidesLine(pose, 90, 50, 110, 50));
    EXPECT_FALSE(s.CollidesRectangle(pose, 90, 40, 110, 60));  // inside, crossing no edge
    EXPECT_TRUE(s.CollidesRectangle(pose, 110, 40, 130, 60));
    // The same area as the rectangle refused above, yet the ellipse hits: unlike the rectangle
    // test, this one also counts a shape lying inside the polygon.
    EXPECT_TRUE(s.CollidesEllipse(pose, 90, 40, 110, 60));
    EXPECT_FALSE(s.CollidesEllipse(pose, 130, 40, 150, 60));
    CSkeletonInstance other(&sprite_);
    // At x 130 the other box spans 110..150 and crosses the side at 120; at x 200 it spans
    // 180..220 and stays clear.
    EXPECT_TRUE(s.CollidesSkeleton(pose, other, SkeletonPose{0, 130, 100, 1, 1, 0}));
    EXPECT_FALSE(s.CollidesSkeleton(pose, other, SkeletonPose{0, 200, 100, 1, 1, 0}));
    float rect[4];
    ASSERT_TRUE(s.ComputeBounds(0, 100, 100, 1, 1, 0, rect));
    EXPECT_FLOAT_EQ(rect[0], 80);
    EXPECT_FLOAT_EQ(rect[1], 0);
    EXPECT_FLOAT_EQ(rect[3], 100);
    EXPECT_EQ(s.GetBoundingBoxCount(), 1);
    std::string name;
    std::vector<float> points;
    ASSERT_TRUE(s.GetBoundingBox(0, &name, &points));
    EXPECT_EQ(name, "hitbox");
    EXPECT_EQ(points.size(), 8u);
    // With one bounding box the only valid index is 0; indices past the end and negative ones give
    // false.
    EXPECT_FALSE(s.GetBoundingBox(5, &name, &points));
    EXPECT_FALSE(s.GetBoundingBox(-1, &name, &points));
}

TEST_F(SkeletonRenderTest, TheSlotsUnderAPointAreListedTopMostFirst) {
    // The same list serves all three searches. Each one replaces the earlier results instead of
    // adding to them, which the empty list after the last search depends on.
    const int32_t list = DsList_Create();
    const auto names = [&] {
        std::vector<std::string> out;
        CDS_List* l = DsList_Find(list);
        for (int32_t i = 0; i < l->GetCount(); ++i) out.emplace_back(l->GetValue(i)->str->text);
        return out;
    };
    // Where body and head overlap (inside the hit box too).
    sprite_.FindSlotsAtPoint(nullptr, nullptr, nullptr, 0, 100, 100, 1, 1, 0, 100, 100 - 72, list);
    EXPECT_EQ(names(), (std::vector<std::string>{"hitbox", "head", "body"}));
    // On the arm mesh only.
    sprite_.FindSlotsAtPoint(nullptr, nullptr, nullptr, 0, 100, 100, 1, 1, 0, 160, 100 - 40, list);
    // The x of 160 is beyond the hit box's right side at 120, so neither the box nor the regions
    // around it are listed.
    EXPECT_EQ(names(), std::vector<std::string>{"arm"});
    sprite_.FindSlotsAtPoint(nullptr, nullptr, nullptr, 0, 100, 100, 1, 1, 0, 500, 500, list);
    EXPECT_TRUE(names().empty());
    DsList_DestroyIndex(list);
}

}  // namespace

}  // namespace skeleton_render_test
