// The drawing entry points: a time rounds to the nearest frame, an instance copy draws as its
// source does, the collision outline is the bounds' box and polygons.
#include <cstring>

#include "gpu_fake_support.h"
#include "skeleton_test_support.h"
#include "sprite/texture_table.h"

namespace skeleton_draw_test {

namespace {

// Draws the fixture skeleton through a fake GPU and compares the vertex bytes or line counts it
// collects. SetUp makes a white texture page and queues it before the base SetUp runs, then
// empties the recorded batches. Drawn returns the vertices and clears them, so a call covers just
// the drawing since the previous one, and two drawings match when their bytes are equal.
class SkeletonDrawTest : public SkeletonTest {
protected:
    void SetUp() override {
        const std::vector<uint32_t> px(128 * 128, 0xFFFFFFFFu);
        page_ =
            Texture_CreateFromPixels(128, 128, reinterpret_cast<const uint8_t*>(px.data()), px.size() * 4);
        entry_ = TexturePageEntry{0, 0, 128, 128, 0, 0, 128, 128, 128, 128, static_cast<int16_t>(page_)};
        Skeleton_SetPendingPages({SkeletonPageHook{&entry_, -1, false}}, {128, 128});
        SkeletonTest::SetUp();
        scope_.Clear();
    }
    void TearDown() override {
        SkeletonTest::TearDown();
        Skeleton_SetPendingPages({}, {});
        Texture_FreeAll();
    }
    // The vertices drawn since the last call, as bytes.
    std::vector<uint8_t> Drawn() {
        std::vector<uint8_t> out;
        for (const auto& b : scope_.Batches()) out.insert(out.end(), b.bytes.begin(), b.bytes.end());
        scope_.Clear();
        return out;
    }

    FakeGpuScope scope_;
    int32_t page_ = -1;
    TexturePageEntry entry_{};
};

TEST_F(SkeletonDrawTest, ATimeIsDrawnAtTheNearestWholeFrame) {
    sprite.DrawWithState("walk", nullptr, 15, 100, 100, 1, 1, 0, 0xFFFFFF, 1, nullptr);
    const auto atFrame = Drawn();
    // Two empty drawings would also be equal, which would make the last check meaningless.
    ASSERT_FALSE(atFrame.empty());
    sprite.DrawAtTime("walk", nullptr, 0.24f, 100, 100, 1, 1, 0, 0xFFFFFF, 1);  // 14.4 + 0.5 -> 14
    EXPECT_NE(Drawn(), atFrame);
    sprite.DrawAtTime("walk", nullptr, 0.245f, 100, 100, 1, 1, 0, 0xFFFFFF, 1);  // 14.7 + 0.5 -> 15
    EXPECT_EQ(Drawn(), atFrame);
}

TEST_F(SkeletonDrawTest, AnInstanceCopyDrawsWhatItsSourceShows) {
    auto source = MakeState();
    source->SetSkinByName("red");
    // The body is removed on the source alone and is not among the arguments of DrawInstanceCopy,
    // so equal bytes show that the copy takes over the source's attachments.
    source->SetAttachment("body", nullptr);
    source->Pose(10, 50, 60, 1, 1, 0, nullptr, nullptr);
    sprite.RenderSkeleton(*source->skeleton, 0xFFFFFF, 1);
    const auto original = Drawn();
    sprite.DrawInstanceCopy(*source, "walk", "red", 10, 50, 60, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(Drawn(), original);
}

TEST_F(SkeletonDrawTest, TheCollisionOutlineIsTheBoxAndEachPolygon) {
    sprite.DrawCollision("walk", 0, 100, 100, 1, 1, 0, nullptr);
    int32_t lines = 0;
    for (const auto& b : scope_.Batches()) lines += b.count / 2;
    // Two vertices make a line. The box has 4 sides and the hitbox polygon 4 edges, which gives 8.
    EXPECT_EQ(lines, 8);
}

}  // namespace

}  // namespace skeleton_draw_test
