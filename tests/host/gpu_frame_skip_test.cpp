// The frame-skipping device wrapper over the recording fake: which frames reach the device,
// in what order held-back calls arrive, and with which bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/gpu_fake.h"
#include "host/gpu_frame_skip.h"

namespace gpu_frame_skip_test {

namespace {

constexpr uint32_t kStride = 8;          // two floats a vertex
constexpr uint32_t kRingBytes = 6 * 64;  // room for 8 quads before the ring wraps

class FrameSkipRig {
public:
    FrameSkipRig() {
        auto fake = std::make_unique<GpuFakeDevice>(64, 64);
        device = fake.get();
        skip = std::make_unique<GpuFrameSkipDevice>(std::move(fake));
        EXPECT_EQ(skip->CreateBuffer({GpuBufferKind::Vertex, kRingBytes, true}, nullptr, &ring), HR_S_OK);
        EXPECT_EQ(skip->CreateBuffer({GpuBufferKind::Constant, 64, true}, nullptr, &constants), HR_S_OK);
        GpuBlendDesc blend;
        EXPECT_EQ(skip->CreateBlendState(blend, &opaque), HR_S_OK);
        blend.enable = true;
        EXPECT_EQ(skip->CreateBlendState(blend, &translucent), HR_S_OK);
        GpuDepthStencilDesc depth;
        depth.depthEnable = true;
        depth.depthFunc = 2;  // less
        EXPECT_EQ(skip->CreateDepthStencilState(depth, &depthTest), HR_S_OK);
        GpuTextureDesc target{16, 16, true, true};
        EXPECT_EQ(skip->CreateTexture2D(target, nullptr, &surface), HR_S_OK);
        const std::vector<uint32_t> pixels(16, 0xFF0000FFu);
        EXPECT_EQ(skip->CreateTexture2D({4, 4}, pixels.data(), &picture), HR_S_OK);
        skip->SetBlendState(opaque);
        skip->SetTopology(GpuTopology::TriangleList);
        skip->SetViewport(0, 0, 64, 64);
        skip->SetConstantBuffer(GpuStage::Vertex, 0, constants);
        // Everything a frame sets is set once before the first: what was never set is left to
        // the device, so a first frame that sets a part for the first time differs from its
        // repeat.
        skip->SetVertexBuffer(ring, kStride, 0);
        skip->SetRenderTarget(0);
        skip->SetTexture(0, 0);
        skip->SetDepthStencilState(0, 0);
    }

    // Writes a quad of six vertices whose first float is `value` at the ring's next place and
    // draws it, as a vertex batch does (the ring wraps with a discard).
    void Quad(float value) {
        if (used + 6 * kStride > kRingBytes) used = 0;
        void* p = nullptr;
        ASSERT_EQ(skip->Map(ring, used == 0 ? GpuMapMode::WriteDiscard : GpuMapMode::WriteNoOverwrite, &p), HR_S_OK);
        float v[12] = {value, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
        std::memcpy(static_cast<uint8_t*>(p) + used, v, sizeof v);
        skip->Unmap(ring);
        skip->SetVertexBuffer(ring, kStride, 0);
        skip->Draw(6, used / kStride);
        used += 6 * kStride;
    }
    void Constants(float value) {
        void* p = nullptr;
        ASSERT_EQ(skip->Map(constants, GpuMapMode::WriteDiscard, &p), HR_S_OK);
        std::memcpy(p, &value, sizeof value);
        skip->Unmap(constants);
    }
    void Clear(GpuHandle target) {
        skip->SetRenderTarget(target);
        const float black[4] = {0, 0, 0, 1};
        skip->ClearRenderTarget(black);
    }
    // The usual frame: the back buffer cleared and one quad.
    void Plain(float value = 1.0f) {
        Clear(0);
        Quad(value);
    }
    // Runs `frames` frames of `draw`, each ended with a present.
    void Frames(int frames, const std::function<void()>& draw) {
        for (int i = 0; i < frames; ++i) {
            draw();
            skip->Present(0);
        }
    }
    int64_t Skipped() const { return skip->Stats().skipped; }
    size_t Count(const std::string& call) const { return std::count(device->calls.begin(), device->calls.end(), call); }
    // The first float of the last draw that reached the device.
    float LastValue() const {
        float v = -1;
        if (!device->draws.empty() && device->draws.back().bytes.size() >= 4)
            std::memcpy(&v, device->draws.back().bytes.data(), 4);
        return v;
    }

    GpuFakeDevice* device = nullptr;
    std::unique_ptr<GpuFrameSkipDevice> skip;
    GpuHandle ring = 0, constants = 0, opaque = 0, translucent = 0, depthTest = 0, surface = 0, picture = 0;
    uint32_t used = 0;
};

TEST(GpuFrameSkipTest, ARepeatedFrameReachesTheDeviceOnceAndAChangeShowsAtOnce) {
    FrameSkipRig r;
    r.Frames(6, [&] { r.Plain(); });
    EXPECT_EQ(r.device->presents.size(), 1u);
    EXPECT_EQ(r.device->draws.size(), 1u);
    EXPECT_EQ(r.Count("ClearRenderTarget"), 1u);
    EXPECT_EQ(r.Skipped(), 5);
    // The ring moved on every frame: the same vertex bytes at another place are the same frame.
    EXPECT_GT(r.used, 6 * kStride);

    r.Frames(1, [&] { r.Plain(2.0f); });
    EXPECT_EQ(r.device->presents.size(), 2u);
    ASSERT_EQ(r.device->draws.size(), 2u);
    EXPECT_EQ(r.LastValue(), 2.0f) << "the changed vertices reached the device's buffer";
    r.Frames(3, [&] { r.Plain(2.0f); });
    EXPECT_EQ(r.device->presents.size(), 2u) << "the new picture repeats: left out again";
}

// Each change, made before one frame that otherwise repeats the last, reaches the device.
TEST(GpuFrameSkipTest, AnyChangeOfWhatADrawDependsOnIsDrawn) {
    struct Case {
        const char* name;
        std::function<void(FrameSkipRig&)> change;
    };
    const std::vector<Case> cases = {
        {"vertex bytes",
         [](FrameSkipRig& r) {
             r.Clear(0);
             r.Quad(7.0f);
         }},
        {"constant buffer contents",
         [](FrameSkipRig& r) {
             r.Constants(3.0f);
             r.Plain();
         }},
        {"viewport",
         [](FrameSkipRig& r) {
             r.skip->SetViewport(0, 0, 32, 32);
             r.Plain();
         }},
        {"blend state",
         [](FrameSkipRig& r) {
             r.Clear(0);
             r.skip->SetBlendState(r.translucent);
             r.Quad(1.0f);
         }},
        {"texture uploaded",
         [](FrameSkipRig& r) {
             const uint32_t green = 0xFF00FF00u;
             EXPECT_EQ(r.skip->UpdateTexture(r.picture, 0, 1, 1, 1, 1, &green), HR_S_OK);
             r.Plain();
         }},
        {"clear colour",
         [](FrameSkipRig& r) {
             const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
             r.skip->SetRenderTarget(0);
             r.skip->ClearRenderTarget(grey);
             r.Quad(1.0f);
         }},
        {"one draw more",
         [](FrameSkipRig& r) {
             r.Plain();
             r.Quad(1.0f);
         }},
        {"one draw fewer", [](FrameSkipRig& r) { r.Clear(0); }},
    };
    for (const Case& c : cases) {
        FrameSkipRig r;
        r.skip->SetTexture(0, r.picture);
        r.Frames(3, [&] { r.Plain(); });
        ASSERT_EQ(r.device->presents.size(), 1u) << c.name;
        c.change(r);
        r.skip->Present(0);
        EXPECT_EQ(r.device->presents.size(), 2u) << c.name;
        EXPECT_GE(r.Count("Draw") + r.Count("ClearRenderTarget"), 3u) << c.name;
    }
}

// Frames whose picture depends on what a target held before them always reach the device;
// their look-alikes that do not are left out.
TEST(GpuFrameSkipTest, FramesThatReadWhatTheTargetsHeldAreNeverLeftOut) {
    struct Case {
        const char* name;
        bool leftOut;
        std::function<void(FrameSkipRig&)> frame;
    };
    const std::vector<Case> cases = {
        {"translucent draws over an uncleared surface", false,
         [](FrameSkipRig& r) {
             r.skip->SetRenderTarget(r.surface);
             r.skip->SetBlendState(r.translucent);
             r.Quad(1.0f);
         }},
        {"translucent draws after the surface's clear", true,
         [](FrameSkipRig& r) {
             r.Clear(r.surface);
             r.skip->SetBlendState(r.translucent);
             r.Quad(1.0f);
         }},
        {"opaque draws over an uncleared surface", true,
         [](FrameSkipRig& r) {
             r.skip->SetRenderTarget(r.surface);
             r.skip->SetBlendState(r.opaque);
             r.Quad(1.0f);
         }},
        {"a depth test against an uncleared depth buffer", false,
         [](FrameSkipRig& r) {
             r.Clear(r.surface);
             r.skip->SetDepthStencilState(r.depthTest, 0);
             r.Quad(1.0f);
         }},
        {"a depth test after the depth buffer's clear", true,
         [](FrameSkipRig& r) {
             r.Clear(r.surface);
             r.skip->ClearDepthStencil(1.0f, 0);
             r.skip->SetDepthStencilState(r.depthTest, 0);
             r.Quad(1.0f);
         }},
        {"a surface sampled, then cleared and redrawn", false,
         [](FrameSkipRig& r) {
             r.Clear(0);
             r.skip->SetTexture(0, r.surface);
             r.Quad(1.0f);
             r.skip->SetTexture(0, 0);
             r.Clear(r.surface);
             r.Quad(2.0f);
         }},
        {"a surface cleared and drawn, then sampled", true,
         [](FrameSkipRig& r) {
             r.skip->SetTexture(0, 0);
             r.Clear(r.surface);
             r.Quad(2.0f);
             r.Clear(0);
             r.skip->SetTexture(0, r.surface);
             r.Quad(1.0f);
         }},
        {"a surface drawn while sampling itself", false,
         [](FrameSkipRig& r) {
             r.Clear(r.surface);
             r.skip->SetTexture(0, r.surface);
             r.Quad(1.0f);
         }},
        {"a read-back in the frame", false,
         [](FrameSkipRig& r) {
             r.Plain();
             uint32_t pixel = 0;
             EXPECT_EQ(r.skip->ReadPixels(0, 0, 0, 1, 1, &pixel), HR_S_OK);
         }},
    };
    for (const Case& c : cases) {
        FrameSkipRig r;
        r.Frames(5, [&] { c.frame(r); });
        EXPECT_EQ(r.device->presents.size(), c.leftOut ? 1u : 5u) << c.name;
        EXPECT_EQ(r.Skipped(), c.leftOut ? 4 : 0) << c.name;
    }
}

TEST(GpuFrameSkipTest, AReadBackReplaysHeldCallsInOrderWithTheBytesOfTheirTime) {
    FrameSkipRig r;
    // Nine quads a frame in a ring of eight: the ring wraps (a discard) inside the frame and
    // its last quad is written where its second was, before the read-back comes.
    auto frame = [&] {
        r.Plain(1.0f);
        for (int i = 2; i <= 9; ++i) r.Quad(static_cast<float>(i));
    };
    r.Frames(1, frame);
    r.device->calls.clear();
    r.device->draws.clear();
    frame();
    EXPECT_TRUE(r.device->draws.empty()) << "held back while the frame repeats the last";
    uint32_t pixel = 0;
    EXPECT_EQ(r.skip->ReadPixels(0, 0, 0, 1, 1, &pixel), HR_S_OK);
    ASSERT_EQ(r.device->draws.size(), 9u);
    for (size_t i = 0; i < 9; ++i) {
        float first = 0;
        std::memcpy(&first, r.device->draws[i].bytes.data(), 4);
        EXPECT_EQ(first, static_cast<float>(i + 1)) << "draw " << i;
    }
    const auto& calls = r.device->calls;
    const auto clear = std::find(calls.begin(), calls.end(), "ClearRenderTarget");
    const auto draw = std::find(calls.begin(), calls.end(), "Draw");
    const auto read = std::find(calls.begin(), calls.end(), "ReadPixels");
    EXPECT_LT(clear, draw);
    EXPECT_LT(draw, read);
    EXPECT_EQ(std::find(read, calls.end(), "Draw"), calls.end()) << "every held draw came before the read";
    // The rest of the frame goes straight through.
    r.Quad(9.0f);
    EXPECT_EQ(r.LastValue(), 9.0f);
    r.skip->Present(0);
    EXPECT_EQ(r.device->presents.size(), 2u);
}

// The renderer remakes its state objects as state changes: a frame that releases and makes
// them again with the same descriptions still repeats the last, and the released objects
// still leave the device.
TEST(GpuFrameSkipTest, StateObjectsRemadeEachFrameKeyByTheirDescription) {
    FrameSkipRig r;
    GpuHandle blend = 0;
    r.Frames(5, [&] {
        r.skip->Release(blend);
        GpuBlendDesc desc;
        desc.enable = true;
        ASSERT_EQ(r.skip->CreateBlendState(desc, &blend), HR_S_OK);
        r.skip->SetBlendState(blend);
        r.Plain();
    });
    EXPECT_EQ(r.Skipped(), 4);
    const size_t live = r.device->LiveObjects();
    r.Frames(3, [&] {
        r.skip->Release(blend);
        ASSERT_EQ(r.skip->CreateBlendState({}, &blend), HR_S_OK);  // another description
        r.skip->SetBlendState(blend);
        r.Plain();
    });
    EXPECT_EQ(r.Skipped(), 4 + 2) << "the first frame with the new state is drawn";
    EXPECT_EQ(r.device->LiveObjects(), live) << "one blend state alive at a time";
}

// State set in a frame that was left out still reaches the device before the next draw.
TEST(GpuFrameSkipTest, StateSetInALeftOutFrameReachesTheDeviceLater) {
    FrameSkipRig r;
    r.skip->SetTexture(0, r.picture);
    r.Frames(1, [&] { r.Plain(); });
    r.Plain();
    r.skip->SetTexture(0, r.surface);  // after the last draw: the frame still repeats the last
    r.skip->Present(0);
    ASSERT_EQ(r.Skipped(), 1);
    r.Quad(5.0f);
    r.skip->Present(0);
    ASSERT_EQ(r.device->draws.size(), 2u);
    EXPECT_EQ(r.device->draws.back().texture, r.surface);
    EXPECT_EQ(r.LastValue(), 5.0f);
}

TEST(GpuFrameSkipTest, APictureLostByTheWindowIsPresentedAgain) {
    FrameSkipRig r;
    r.Frames(3, [&] { r.Plain(); });
    ASSERT_EQ(r.device->presents.size(), 1u);
    GpuFrameSkip_PictureLost();
    r.Frames(1, [&] { r.Plain(); });
    EXPECT_EQ(r.device->presents.size(), 2u);
    EXPECT_EQ(r.device->draws.size(), 2u) << "drawn in full, not only presented";
    r.Frames(2, [&] { r.Plain(); });
    EXPECT_EQ(r.device->presents.size(), 2u) << "one lost picture forces one frame";
}

// A game whose frames keep changing stops being compared for a while, draws correctly all the
// time, and is compared again afterwards.
TEST(GpuFrameSkipTest, ChangingFramesPauseTheComparisonAndStillDrawRight) {
    FrameSkipRig r;
    float value = 0;
    for (int i = 0; i < 200; ++i) {
        value += 1;
        r.Frames(1, [&] { r.Plain(value); });
        ASSERT_EQ(r.LastValue(), value) << "frame " << i;
    }
    EXPECT_EQ(r.device->presents.size(), 200u);
    r.Frames(400, [&] { r.Plain(value); });
    EXPECT_GT(r.Skipped(), 250) << "compared again once the pause ran out";
    EXPECT_LT(r.Skipped(), 399) << "the pause's frames were drawn";
}

TEST(GpuFrameSkipTest, BadCallsAreRefusedAsTheDeviceRefusesThem) {
    FrameSkipRig r;
    void* p = nullptr;
    GpuHandle fixed = 0;
    ASSERT_EQ(r.skip->CreateBuffer({GpuBufferKind::Vertex, 16, false}, nullptr, &fixed), HR_S_OK);
    EXPECT_EQ(r.skip->Map(fixed, GpuMapMode::WriteDiscard, &p), HR_E_INVALIDARG);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(r.skip->Map(12345, GpuMapMode::WriteDiscard, &p), HR_E_INVALIDARG);
    const uint8_t bytes[8] = {};
    r.skip->UpdateSubresource(fixed, 12, bytes, 8);  // past the end: ignored
    r.skip->UpdateSubresource(fixed, 8, bytes, 8);
    // A draw past the buffer's end and one from an unknown buffer come through unharmed.
    r.skip->SetVertexBuffer(fixed, 8, 0);
    r.skip->Draw(100, 1);
    r.skip->SetVertexBuffer(999, 8, 0);
    r.skip->Draw(3, 0);
    r.skip->Present(0);
    EXPECT_EQ(r.device->draws.size(), 2u);
    r.device->failCall = "Present";
    r.skip->Draw(3, 0);
    EXPECT_EQ(r.skip->Present(0), HR_E_FAIL);
    r.skip->Draw(3, 0);
    r.skip->Present(0);
    EXPECT_EQ(r.device->presents.size(), 2u) << "a failed present is not a picture to keep";
}

}  // namespace

}  // namespace gpu_frame_skip_test
