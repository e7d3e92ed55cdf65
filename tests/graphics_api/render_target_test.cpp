// The render-target stack, stage bindings that clash with it, deletion of a current target,
// flushing, and the device's texture size limit (recording device).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "code/console.h"
#include "code/script_error.h"
#include "gpu_fake_support.h"
#include "graphics_api/device_texture.h"
#include "graphics_api/gr_texture.h"

namespace render_target_test {

namespace {

// Keeps the textures made through Target and deletes them after each test. TearDown runs before
// the members are destroyed, so the fake device in scope_ still exists while the textures are
// deleted.
class RenderTargetTest : public ::testing::Test {
protected:
    // The order matters: a texture that is still a current target refuses deletion and raises an
    // error. So the pushed levels go first, then the target of level 0, and the textures last.
    void TearDown() override {
        while (GR_D3D_GetRenderTargetLevel() > 0) GR_D3D_PopRenderTargets();
        GR_D3D_SetRenderTarget(nullptr);
        for (DeviceTexture* t : made_) GR_Texture_Delete(t);
    }
    // Makes a square texture that can be drawn into and has its own depth buffer. The size can be
    // chosen so that a test can tell two targets apart by it.
    DeviceTexture* Target(int32_t size = 8) {
        made_.push_back(GR_Texture_Create(size, size, 0, TEXTURE_CREATE_TARGET | TEXTURE_CREATE_DEPTH, 6));
        return made_.back();
    }
    FakeGpuScope scope_;
    std::vector<DeviceTexture*> made_;
};

TEST_F(RenderTargetTest, EightLevelsCanBePushedAndTheNinthIsRefused) {
    DeviceTexture* a = Target();
    ASSERT_TRUE(GR_D3D_SetRenderTarget(0, a));
    // Level 0 always exists, so eight pushes make nine levels in all, numbered 0 to 8.
    for (int32_t i = 1; i <= 8; ++i) {
        ASSERT_TRUE(GR_D3D_PushRenderTargets()) << "push " << i;
        EXPECT_EQ(GR_D3D_GetRenderTarget(), a) << "a new level copies the one below";
    }
    EXPECT_FALSE(GR_D3D_PushRenderTargets()) << "the ninth push";
    EXPECT_EQ(GR_D3D_GetRenderTargetLevel(), 8);

    DeviceTexture* b = Target();
    // This changes slot 0 of level 8 only. Level 7 still holds its copy of a, which is what the
    // pop below has to bring back.
    ASSERT_TRUE(GR_D3D_SetRenderTarget(0, b));
    // The slots are 0 to 3, so 4 is the first index to be refused.
    EXPECT_FALSE(GR_D3D_SetRenderTarget(4, b));
    ASSERT_TRUE(GR_D3D_PopRenderTargets());
    EXPECT_EQ(GR_D3D_GetRenderTarget(), a) << "popping brings the level below back";
    while (GR_D3D_GetRenderTargetLevel() > 0) GR_D3D_PopRenderTargets();
    // Popping at the bottom counts as success and does nothing, so a caller cannot use the result
    // to find out when the stack is empty.
    EXPECT_TRUE(GR_D3D_PopRenderTargets()) << "level 0 stays";
    EXPECT_EQ(GR_D3D_GetRenderTargetLevel(), 0);
}

TEST_F(RenderTargetTest, ATextureDrawnIntoCannotBeBoundToAStage) {
    DeviceTexture* surface = Target();
    DeviceTexture* other = Target();
    // The texture is bound to a stage before it becomes a target. Taking it as a target later has
    // to undo this binding.
    GR_D3D_SetTexture(0, other);
    ASSERT_EQ(GR_D3D_GetStageTexture(0), other);
    // The push is needed because level 0 is exempt from the clash check.
    ASSERT_TRUE(GR_D3D_PushRenderTargets());
    ASSERT_TRUE(GR_D3D_SetRenderTarget(0, surface));
    ASSERT_TRUE(GR_D3D_SetRenderTarget(1, other));
    EXPECT_EQ(GR_D3D_GetStageTexture(0), nullptr) << "a new target is unbound from the stages";

    Console_BeginCapture();
    // One attempt clashes with target slot 0 and the next with slot 1, so the check has to look at
    // more than the first slot. Both stages must stay empty.
    GR_D3D_SetTexture(0, surface);
    GR_D3D_SetTexture(1, other);
    const std::string log = Console_EndCapture();
    EXPECT_NE(log.find("Trying to set texture that is also bound as surface - bailing...\n"),
              std::string::npos);
    EXPECT_EQ(GR_D3D_GetStageTexture(0), nullptr);
    EXPECT_EQ(GR_D3D_GetStageTexture(1), nullptr);

    // Forced binds (and level 0) are not checked.
    GR_D3D_BindTexture(0, surface, true);
    EXPECT_EQ(GR_D3D_GetStageTexture(0), surface);
}

// Inside a pushed level whose other slots are empty, an unforced null bind is an unbind,
// never a clash with an empty slot (the present's unbind after the application surface
// relies on it).
TEST_F(RenderTargetTest, ANullTextureUnbindsInsideAPushedLevelWithEmptySlots) {
    DeviceTexture* surface = Target();
    DeviceTexture* other = Target();
    ASSERT_TRUE(GR_D3D_PushRenderTargets());
    ASSERT_TRUE(GR_D3D_SetRenderTarget(0, surface));
    GR_D3D_SetTexture(2, other);
    ASSERT_EQ(GR_D3D_GetStageTexture(2), other);
    // Counts the binds that reached the fake device. The difference from the earlier count shows
    // that the stage was emptied on the device and not only in the engine's own record.
    const auto deviceBinds = [&] {
        return std::count(scope_.device->calls.begin(), scope_.device->calls.end(), "SetTexture");
    };
    const auto before = deviceBinds();
    Console_BeginCapture();
    // Slots 1 to 3 of this level are null as well. Comparing the texture with the slots without
    // treating null apart would report a clash here.
    GR_D3D_SetTexture(2, nullptr);
    const std::string log = Console_EndCapture();
    EXPECT_EQ(GR_D3D_GetStageTexture(2), nullptr);
    EXPECT_EQ(log, "");
    EXPECT_EQ(deviceBinds(), before + 1) << "the device's stage is emptied too";
}

TEST_F(RenderTargetTest, ACurrentTargetIsNotDeletedAndAFlushedTextureIsMadeAgain) {
    DeviceTexture* surface = Target();
    ASSERT_TRUE(GR_D3D_PushRenderTargets());
    ASSERT_TRUE(GR_D3D_SetRenderTarget(0, surface));
    // The refusal to delete is raised as a script error. With trapping on and the flag cleared,
    // the test can read it through Error_WasRaised and carry on.
    Error_SetTrapped(true);
    Error_SetRaised(false);
    GR_Texture_Delete(surface);
    EXPECT_TRUE(Error_WasRaised());
    Error_SetTrapped(false);
    Error_SetRaised(false);
    EXPECT_EQ(GR_D3D_GetRenderTarget(), surface) << "still there, still drawn into";
    // The texture must be on the device at this point, or the zero handle after the flush would
    // prove nothing.
    ASSERT_NE(surface->handle, 0u);

    // Unlike deletion, a flush is allowed for a current target. It gives up the device's copy but
    // leaves the DeviceTexture usable, with handle 0 until its next use.
    GR_Texture_Flush(surface);
    EXPECT_EQ(surface->handle, 0u);
    EXPECT_EQ(GR_D3D_GetRenderTarget(), nullptr) << "a flushed texture leaves the targets";
    GR_D3D_SetTexture(0, surface);
    EXPECT_NE(surface->handle, 0u) << "its next use makes it again";

    // Flushing all without force keeps the textures marked keep.
    DeviceTexture* kept = GR_Texture_Create(4, 4, 0, TEXTURE_CREATE_KEEP, 6);
    made_.push_back(kept);
    // Binding makes sure that the kept texture has a handle to lose before the two flushes.
    GR_D3D_SetTexture(1, kept);
    GR_Texture_FlushAll(false);
    EXPECT_EQ(surface->handle, 0u);
    EXPECT_NE(kept->handle, 0u);
    GR_Texture_FlushAll(true);
    EXPECT_EQ(kept->handle, 0u);
}

TEST_F(RenderTargetTest, EveryFilledSlotIsBoundWithTheDepthSource) {
    DeviceTexture* a = Target(8);
    DeviceTexture* b = Target(16);
    GpuFakeDevice& device = *scope_.device;
    ASSERT_TRUE(GR_D3D_PushRenderTargets());
    ASSERT_TRUE(GR_D3D_SetRenderTarget(0, a));
    ASSERT_TRUE(GR_D3D_SetRenderTarget(2, b));
    // An empty slot between filled ones is sent as handle 0, so slot 2 stays at position 2 and
    // does not move up.
    EXPECT_EQ(device.targets, (std::vector<GpuHandle>{a->handle, 0, b->handle, 0}));
    EXPECT_EQ(device.depthTarget, a->handle) << "slot 0's texture is the depth source";
    int32_t w = 0, h = 0;
    GR_D3D_RenderTargetSize(&w, &h);
    EXPECT_EQ(w, 8) << "the first target's size";

    // Emptying slot 0 takes its depth buffer too; the size is the next target's.
    ASSERT_TRUE(GR_D3D_SetRenderTarget(0, nullptr));
    EXPECT_EQ(device.targets, (std::vector<GpuHandle>{0, 0, b->handle, 0}));
    EXPECT_EQ(device.depthTarget, 0u);
    GR_D3D_RenderTargetSize(&w, &h);
    EXPECT_EQ(w, 16);

    // A pushed level keeps both; popping binds the level below whole again.
    ASSERT_TRUE(GR_D3D_SetRenderTarget(0, a));
    // The push copies both targets. Slots 1 and 2 are then emptied in the new level only, so the
    // level below still has b for the pop to bind again.
    ASSERT_TRUE(GR_D3D_PushRenderTargets());
    ASSERT_TRUE(GR_D3D_SetRenderTarget(1, nullptr));
    ASSERT_TRUE(GR_D3D_SetRenderTarget(2, nullptr));
    EXPECT_EQ(device.targets, (std::vector<GpuHandle>{a->handle, 0, 0, 0}));
    ASSERT_TRUE(GR_D3D_PopRenderTargets());
    EXPECT_EQ(device.targets, (std::vector<GpuHandle>{a->handle, 0, b->handle, 0}));
    EXPECT_EQ(GR_D3D_GetDepthSource(), a);

    // A flushed target leaves every slot and the depth source.
    GR_Texture_Flush(b);
    // Flushing b clears its slot, and flushing a, which sits in slot 0, takes the depth source
    // with it.
    EXPECT_EQ(GR_D3D_GetRenderTarget(2), nullptr);
    GR_Texture_Flush(a);
    EXPECT_EQ(GR_D3D_GetDepthSource(), nullptr);
}

TEST_F(RenderTargetTest, OrdinaryTexturesAreClampedToTheDevicesLimit) {
    scope_.device->maxTextureSize = 4096;
    EXPECT_EQ(GR_D3D_MaxTextureSize(), 4096);
    // Each side is limited by itself: 5000 becomes 4096 while 100 stays, so the proportions are
    // not kept.
    DeviceTexture* t = GR_Texture_Create(5000, 100, 0, 0, 6);
    EXPECT_EQ(t->width, 4096);
    EXPECT_EQ(t->height, 100);
    // This texture was not added to made_, so the test deletes it itself.
    GR_Texture_Delete(t);
    // The device now claims 1048576, and the smaller of the two limits wins.
    scope_.device->maxTextureSize = 1 << 20;
    EXPECT_EQ(GR_D3D_MaxTextureSize(), kDeviceMaxTextureSize) << "never past the engine's own limit";
}

}  // namespace

}  // namespace render_target_test
