// The state manager's device objects kept by description: one object per description,
// met again without a new one, bounded, and released with the device.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "gpu_fake_support.h"
#include "graphics_api/render_state.h"
#include "graphics_api/state_manager.h"

namespace state_object_cache_test {

namespace {

int32_t Bits(float f) { return std::bit_cast<int32_t>(f); }

int Count(const GpuFakeDevice& device, const std::string& call) {
    return static_cast<int>(std::count(device.calls.begin(), device.calls.end(), call));
}

// Known values for every field the four kinds of object are made from.
void SetBase(D3DStateManager& m) {
    const int32_t states[][2] = {{6, 5},  {7, 6},  {34, 5}, {35, 6}, {12, 1},  {24, 15}, {1, 0},
                                 {4, 0},  {9, 4},  {25, 0}, {31, 255}, {32, 255}, {29, 8}, {26, 1},
                                 {27, 1}, {28, 1}, {2, 3},  {8, 1}};
    for (const auto& s : states) GR_D3D_ApplyRenderState(s[0], s[1]);
    const int32_t samplers[][2] = {{0, 1},         {1, 1}, {2, 0}, {3, 0}, {4, 0}, {5, Bits(0.0f)},
                                   {6, Bits(1000)}, {7, Bits(0.0f)}, {8, 16}};
    for (const auto& s : samplers) GR_D3D_ApplySamplerState(0, s[0], s[1]);
    m.legacyLodLimit = false;
    m.dirty |= D3DSM_ALL_BUT_CONSTANTS;
    D3DStateManager::Apply(m, false);
}

struct Bound {
    GpuHandle blend, depthStencil, rasterizer, sampler0;
    bool operator==(const Bound&) const = default;
};

Bound Current(const D3DStateManager& m) { return {m.blend, m.depthStencil, m.rasterizer, m.sampler[0]}; }

// Every field of every description makes its own object, and going back to the base
// description binds the base objects again without making or releasing anything.
TEST(StateObjectCacheTest, EachFieldKeysItsOwnObjectAndTheBaseIsFoundAgain) {
    FakeGpuScope gpu;
    D3DStateManager& m = D3DStateManager_Get();
    SetBase(m);
    const Bound base = Current(m);
    ASSERT_NE(base.blend, 0u);
    ASSERT_NE(base.sampler0, 0u);
    const D3DStateDesc baseDesc = m.desc;

    struct Change {
        bool sampler;
        int32_t index, value;
    };
    const Change changes[] = {
        {false, 6, 2},  {false, 7, 2},  {false, 34, 2}, {false, 35, 2}, {false, 12, 0}, {false, 24, 7},
        {false, 1, 1},  {false, 4, 1},  {false, 9, 3},  {false, 25, 1}, {false, 31, 15}, {false, 32, 15},
        {false, 29, 3}, {false, 26, 2}, {false, 27, 3}, {false, 28, 4}, {false, 2, 2},  {false, 8, 2},
        {true, 0, 0},   {true, 1, 0},   {true, 2, 1},   {true, 3, 1},   {true, 4, 1},   {true, 4, 2},
        {true, 5, Bits(1.0f)}, {true, 6, Bits(4.0f)}, {true, 7, Bits(0.5f)}, {true, 8, 4},
    };
    // Applies one change, and puts the base state back.
    const auto apply = [&m](const Change& c) {
        if (c.sampler) {
            GR_D3D_ApplySamplerState(0, c.index, c.value);
            m.dirty |= D3DSM_SAMPLER0;
        } else {
            GR_D3D_ApplyRenderState(c.index, c.value);
        }
        D3DStateManager::Apply(m, false);
    };
    const auto restore = [&m, &baseDesc] {
        m.desc = baseDesc;
        m.dirty |= D3DSM_ALL_BUT_CONSTANTS;
        D3DStateManager::Apply(m, false);
    };
    std::set<GpuHandle> made;
    for (const Change& c : changes) {
        apply(c);
        const Bound changed = Current(m);
        EXPECT_FALSE(changed == base) << "state " << c.index << (c.sampler ? " (sampler)" : "");
        for (GpuHandle h : {changed.blend, changed.depthStencil, changed.rasterizer, changed.sampler0}) {
            if (h != base.blend && h != base.depthStencil && h != base.rasterizer && h != base.sampler0) {
                EXPECT_TRUE(made.insert(h).second) << "state " << c.index << ": an object of another change";
            }
        }
        restore();
        EXPECT_TRUE(Current(m) == base) << "state " << c.index;
    }
    EXPECT_EQ(made.size(), std::size(changes));

    // Walking the same changes again finds every object: nothing made, nothing released.
    gpu.device->calls.clear();
    for (const Change& c : changes) {
        apply(c);
        restore();
    }
    for (const char* call : {"CreateBlendState", "CreateDepthStencilState", "CreateRasterizerState",
                             "CreateSamplerState", "Release"})
        EXPECT_EQ(Count(*gpu.device, call), 0) << call;
    EXPECT_GT(Count(*gpu.device, "SetBlendState"), 0) << "kept objects are still bound";

    // A NaN level of detail is one description, not a new one each time.
    GR_D3D_ApplySamplerState(0, 7, 0x7FC00000);
    m.dirty |= D3DSM_SAMPLER0;
    D3DStateManager::Apply(m, false);
    const GpuHandle nan = m.sampler[0];
    GR_D3D_ApplySamplerState(0, 7, Bits(0.0f));
    m.dirty |= D3DSM_SAMPLER0;
    D3DStateManager::Apply(m, false);
    GR_D3D_ApplySamplerState(0, 7, 0x7FC00000);
    m.dirty |= D3DSM_SAMPLER0;
    D3DStateManager::Apply(m, false);
    EXPECT_EQ(m.sampler[0], nan);
}

// Many descriptions keep the device's object count bounded; an object bound now (the
// blend state in use, every other stage's sampler) survives the clear-out.
TEST(StateObjectCacheTest, PastTheLimitUnusedObjectsAreReleasedButBoundOnesStay) {
    FakeGpuScope gpu;
    D3DStateManager& m = D3DStateManager_Get();
    SetBase(m);
    for (int32_t stage = 1; stage < 8; ++stage) {
        GR_D3D_ApplySamplerState(stage, 8, stage);  // a distinct sampler per stage
        m.dirty |= D3DSM_SAMPLER0 << stage;
    }
    D3DStateManager::Apply(m, false);
    GpuHandle others[8] = {};
    std::copy(std::begin(m.sampler), std::end(m.sampler), others);
    const size_t liveBefore = gpu.device->LiveObjects();

    const int32_t factors[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15};
    int distinct = 0;
    for (int32_t src : factors) {
        for (int32_t dest : factors) {
            GR_D3D_ApplyRenderState(6, src);
            GR_D3D_ApplyRenderState(7, dest);
            GR_D3D_ApplySamplerState(0, 8, 100 + distinct);
            m.dirty |= D3DSM_SAMPLER0;
            D3DStateManager::Apply(m, false);
            ++distinct;
            EXPECT_TRUE(gpu.device->IsLive(m.blend)) << distinct;
            EXPECT_TRUE(gpu.device->IsLive(m.sampler[0])) << distinct;
            EXPECT_LE(gpu.device->LiveObjects(), liveBefore + 2 * kStateObjectCacheLimit) << distinct;
        }
    }
    ASSERT_GT(distinct, static_cast<int>(2 * kStateObjectCacheLimit));
    EXPECT_GT(Count(*gpu.device, "Release"), 0) << "the clear-out ran";
    EXPECT_LE(m.objects.blend.Size(), kStateObjectCacheLimit);
    EXPECT_LE(m.objects.sampler.Size(), kStateObjectCacheLimit);
    for (int32_t stage = 1; stage < 8; ++stage) {
        EXPECT_EQ(m.sampler[stage], others[stage]) << stage;
        EXPECT_TRUE(gpu.device->IsLive(others[stage])) << "stage " << stage << "'s sampler was released";
    }
}

// Device loss releases every kept object; a new device never gets the old device's
// handles, even when it arrives without the old one being shut down.
TEST(StateObjectCacheTest, KeptObjectsGoWithTheirDevice) {
    FakeGpuScope gpu;
    D3DStateManager& m = D3DStateManager_Get();
    SetBase(m);
    GR_D3D_ApplyRenderState(6, 2);
    D3DStateManager::Apply(m, false);
    const GpuHandle other = m.blend;
    SetBase(m);
    const GpuHandle base = m.blend;
    ASSERT_NE(other, base);

    D3DStateManager::Release(m);
    EXPECT_FALSE(gpu.device->IsLive(base));
    EXPECT_FALSE(gpu.device->IsLive(other)) << "a kept object that was not bound";
    EXPECT_EQ(m.objects.blend.Size(), 0u);
    gpu.device->calls.clear();
    SetBase(m);
    EXPECT_EQ(Count(*gpu.device, "CreateBlendState"), 1) << "made again after the loss";
    EXPECT_TRUE(gpu.device->IsLive(m.blend));

    auto fresh = std::make_unique<GpuFakeDevice>(64, 48);
    GpuFakeDevice* device = fresh.get();
    ASSERT_TRUE(GR_D3D_Init(std::move(fresh), 64, 48, 0));
    gpu.device = device;
    device->calls.clear();
    SetBase(m);
    EXPECT_EQ(Count(*device, "CreateBlendState"), 1) << "the new device makes its own";
    EXPECT_TRUE(device->IsLive(m.blend));
    EXPECT_TRUE(device->IsLive(m.sampler[0]));
}

}  // namespace

}  // namespace state_object_cache_test
