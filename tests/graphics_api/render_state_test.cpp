// The render-state cache, its state stack and the device layer's state objects and
// constant buffers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "code/console.h"
#include "gpu_fake_support.h"
#include "graphics_api/device_texture.h"
#include "graphics_api/render_state.h"
#include "graphics_api/state_manager.h"
#include "host/message_box.h"
#include "run/command_line.h"

namespace render_state_test {

namespace {

// Gives a cache with nothing pending. Reset marks the states for sending, and only the ApplyDirty
// after it makes the committed values equal the current ones; without that call the dirty-bit
// tests would start with bits already set.
RenderStateCache Fresh() {
    RenderStateCache c;
    RenderStateCache::Reset(c);
    RenderStateCache::ApplyDirty(c);
    return c;
}

TEST(RenderStateCacheTest, DirtyBitsFollowCurrentAgainstCommitted) {
    auto c = std::make_unique<RenderStateCache>(Fresh());
    // The default for this state is 1, so 0 differs from the committed value and sets its bit.
    // Writing 1 again clears the bit, because dirtiness is a comparison with the committed value
    // and not a record of writes.
    RenderStateCache::SetRenderState(*c, RS_blendenable, 0);
    EXPECT_EQ(c->renderDirty, uint64_t{1} << RS_blendenable);
    EXPECT_NE(c->summary, 0u);
    RenderStateCache::SetRenderState(*c, RS_blendenable, 1);
    EXPECT_EQ(c->renderDirty, 0u);
    EXPECT_EQ(c->summary, 0u) << "back to the committed value: nothing to flush";

    RenderStateCache::SetSamplerState(*c, 3, SS_magfilter, 0);
    EXPECT_EQ(c->summary, 1u) << "a sampler change shows as bit 0";
    RenderStateCache::SetSamplerState(*c, 8, SS_magfilter, 0);  // stage out of range
    RenderStateCache::SetSamplerState(*c, 0, 10, 5);            // state out of range
    // A read from a stage outside 0..7 returns 0 and does not touch the table.
    EXPECT_EQ(RenderStateCache::GetSamplerState(*c, 8, 0), 0);
    EXPECT_EQ(RenderStateCache::GetRenderState(*c, 36), 0);
    // The current and the committed value differ until the next ApplyDirty, so the two getters
    // must give 0 and 1 here.
    EXPECT_EQ(RenderStateCache::GetSamplerState(*c, 3, SS_magfilter), 0);
    EXPECT_EQ(RenderStateCache::GetCommittedSamplerState(*c, 3, SS_magfilter), 1);
}

// The five blend states set at once leave the cache as five single settings do: for every
// mix of values equal to or different from the current and the committed ones, with other
// states dirty or not, and a sampler dirty or not (the summary's bit 0).
TEST(RenderStateCacheTest, BlendStatesSetAtOnceAreTheFiveSingleSettings) {
    // The order matches the parameters of SetBlendStates, so values[i] goes to the same state on
    // both paths.
    const int32_t indices[] = {RS_srcblend, RS_destblend, RS_srcblendalpha, RS_destblendalpha, RS_sepalphaenable};
    // 32 masks with 3 starting points give 96 cases, each on a new cache so that no case inherits
    // dirty bits from the one before.
    for (int mask = 0; mask < (1 << 5); ++mask) {
        for (int start = 0; start < 3; ++start) {
            auto single = std::make_unique<RenderStateCache>(Fresh());
            // A start apart from the committed values: some blend states already changed,
            // another state dirty, a sampler dirty.
            if (start >= 1) {
                // The committed value is 6, so this bit is already dirty at the start. When the
                // mask then puts 6 back, the set-at-once path has to clear a bit and not only set
                // new ones.
                RenderStateCache::SetRenderState(*single, RS_destblend, 9);
                RenderStateCache::SetRenderState(*single, RS_zfunc, 3);
            }
            if (start == 2) RenderStateCache::SetSamplerState(*single, 0, SS_magfilter, 7);
            // The copy has to be made after the preparation and before the five single settings,
            // so that both paths begin from the same state.
            auto atOnce = std::make_unique<RenderStateCache>(*single);
            // Bit i of mask: state i takes its committed value again, else a new one.
            int32_t values[5];
            for (int i = 0; i < 5; ++i)
                values[i] = (mask >> i) & 1 ? single->committedRender[indices[i]] : 40 + i;
            // With mask 2, for example, the values are 40, 6, 42, 43 and 44: only the destination
            // factor returns to its committed value.
            for (int i = 0; i < 5; ++i) RenderStateCache::SetRenderState(*single, indices[i], values[i]);
            RenderStateCache::SetBlendStates(*atOnce, values[0], values[1], values[2], values[3], values[4]);
            EXPECT_EQ(atOnce->renderDirty, single->renderDirty) << "mask " << mask << " start " << start;
            EXPECT_EQ(atOnce->summary, single->summary) << "mask " << mask << " start " << start;
            // All render states are compared, not just the five, so a write to a neighbouring
            // state would show up too.
            for (int i = 0; i < RS_COUNT; ++i)
                EXPECT_EQ(atOnce->currentRender[i], single->currentRender[i]) << "state " << i << " mask " << mask;
        }
    }
}

TEST(RenderStateCacheTest, ResetRestoresDefaultsButKeepsStateZero) {
    auto c = std::make_unique<RenderStateCache>(Fresh());
    RenderStateCache::SetRenderState(*c, 0, 77);
    RenderStateCache::SetRenderState(*c, RS_zfunc, 8);
    // Committing before the reset makes 77 and 8 the committed values. State 0 then keeps its 77
    // through Reset, while RS_zfunc goes from 8 back to 4.
    RenderStateCache::ApplyDirty(*c);
    RenderStateCache::Reset(*c);
    // States are stored as int32_t, so a float state such as RS_fogend is compared by its bit
    // pattern and not by its numeric value.
    const struct {
        int32_t index, value;
    } defaults[] = {{0, 77},
                    {RS_fillmode, 3},
                    {RS_zwriteenable, 1},
                    {RS_srcblend, 5},
                    {RS_destblend, 6},
                    {RS_zfunc, 4},
                    {RS_alphatestfunc, 5},
                    {RS_blendenable, 1},
                    {RS_fogend, RenderState_FloatBits(1.0f)},
                    {RS_colorwriteenable, 15},
                    {RS_stencilfunc, 8},
                    {RS_stencilreadmask, -1},
                    {RS_destblendalpha, 6}};
    for (const auto& d : defaults)
        EXPECT_EQ(RenderStateCache::GetRenderState(*c, d.index), d.value) << d.index;
    EXPECT_EQ(RenderStateCache::GetSamplerState(*c, 7, SS_maxmip), RenderState_FloatBits(16.0f));
    EXPECT_EQ(RenderStateCache::GetSamplerState(*c, 7, SS_mipenable), 2);
    EXPECT_NE(c->summary, 0u) << "everything is sent again";
}

TEST(RenderStateStackTest, ThirtyOnePushesSucceedAndTheThirtySecondReports) {
    auto c = std::make_unique<RenderStateCache>(Fresh());
    auto m = std::make_unique<RenderStateManager>();
    Console_BeginCapture();
    // Every push saves a different value, i, so the value that a later pop brings back tells which
    // entry was read.
    for (int32_t i = 1; i <= 31; ++i) {
        RenderStateCache::SetRenderState(*c, RS_alphatestref, i);
        RenderStateManager::PushState(*m, *c);
    }
    EXPECT_EQ(Console_EndCapture(), "");
    EXPECT_EQ(m->count, 31);
    // 32 becomes the current value but is never saved. The pop at the end therefore has to change
    // it to 31, which shows that the refused pushes did not overwrite the top entry.
    RenderStateCache::SetRenderState(*c, RS_alphatestref, 32);
    Console_BeginCapture();
    RenderStateManager::PushState(*m, *c);
    EXPECT_EQ(Console_EndCapture(), "GPU state stack has run out of space\n");
    EXPECT_EQ(m->count, 31) << "nothing more saved";
    RenderStateManager::PushState(*m, *c);  // still bounded
    EXPECT_EQ(m->count, 31);
    RenderStateManager::PopState(*m, *c);
    EXPECT_EQ(RenderStateCache::GetRenderState(*c, RS_alphatestref), 31) << "the 31st push comes back";
}

TEST(RenderStateStackTest, PopAndPeekOnAnEmptyStackReport) {
    auto c = std::make_unique<RenderStateCache>(Fresh());
    auto m = std::make_unique<RenderStateManager>();
    RenderStateCache::SetRenderState(*c, RS_colorwriteenable, 3);
    RenderStateManager::PushState(*m, *c);
    RenderStateCache::SetRenderState(*c, RS_colorwriteenable, 9);
    // Peeking reads the saved 3 although the current value is already 9, and it leaves the stack
    // as it was: the pop below still finds the entry.
    EXPECT_EQ(RenderStateManager::PeekPrevState(*m, RS_colorwriteenable), 3);
    // A state index that the stack does not know reads as 0.
    EXPECT_EQ(RenderStateManager::PeekPrevState(*m, 40), 0);
    RenderStateManager::PopState(*m, *c);
    EXPECT_EQ(RenderStateCache::GetRenderState(*c, RS_colorwriteenable), 3);
    Console_BeginCapture();
    EXPECT_EQ(RenderStateManager::PeekPrevState(*m, RS_colorwriteenable), 0);
    // The value is moved away from 3 so that the effect of the next pop is visible. Popping an
    // empty stack reports, keeps the count at 0 and still loads entry 0, which holds the 3 saved
    // earlier.
    RenderStateCache::SetRenderState(*c, RS_colorwriteenable, 5);
    RenderStateManager::PopState(*m, *c);
    EXPECT_EQ(Console_EndCapture(),
              "RenderStateManager::PeekPrevState() - state stack is empty so nothing to read\n"
              "Attempting to drop below bottom of GPU state stack\n");
    EXPECT_EQ(m->count, 0);
    EXPECT_EQ(RenderStateCache::GetRenderState(*c, RS_colorwriteenable), 3) << "the bottom entry again";
}

TEST(RenderStateTest, BlendModesSetBothFactorPairs) {
    FakeGpuScope gpu;
    // Mode 9 is not one of the modes 0 to 3 and gets the same factors as mode 0.
    const struct {
        int32_t mode, src, dest;
    } modes[] = {{0, 5, 6}, {1, 5, 2}, {2, 5, 4}, {3, 1, 4}, {9, 5, 6}};
    for (const auto& m : modes) {
        GR_D3D_SetBlendMode(m.mode);
        const RenderStateCache& c = RenderState_Cache();
        EXPECT_EQ(RenderStateCache::GetRenderState(c, RS_srcblend), m.src) << m.mode;
        EXPECT_EQ(RenderStateCache::GetRenderState(c, RS_destblend), m.dest) << m.mode;
        EXPECT_EQ(RenderStateCache::GetRenderState(c, RS_srcblendalpha), m.src) << m.mode;
        EXPECT_EQ(RenderStateCache::GetRenderState(c, RS_destblendalpha), m.dest) << m.mode;
    }
    GR_Set_Texture_Interpolation(false);
    EXPECT_FALSE(GR_Get_Texture_Interpolation());
    // Stage 7 is the last valid one, so reading it shows that the setting reaches the end of the
    // sampler stages.
    EXPECT_EQ(RenderStateCache::GetSamplerState(RenderState_Cache(), 7, SS_minfilter), 0);
}

TEST(StateManagerTest, ASamplerIsBuiltOnlyForAStageWithATexture) {
    FakeGpuScope gpu;
    // Vertices still waiting are drawn before the mask is cleared, so that the bits read below
    // come from the sampler change alone.
    VertexBuilder_Flush();
    D3DStateManager& m = D3DStateManager_Get();
    m.dirty = 0;
    RenderStateCache::SetSamplerState(RenderState_Cache(), 3, SS_magfilter, 0);
    RenderStateCache::ApplyDirty(RenderState_Cache());
    // The sampler bits lie next to each other, one per stage, so stage 3 is the first bit shifted
    // by 3. No texture is bound there, so the changed filter must not ask for a sampler.
    EXPECT_EQ(m.dirty & (D3DSM_SAMPLER0 << 3), 0u);
    // The handle is nonzero, so the texture counts as already present on the device and binding it
    // does not have to make one.
    const DeviceTexture texture{.width = 1, .height = 1, .handle = 5};
    GR_D3D_SetTexture(3, &texture);
    EXPECT_NE(m.dirty & (D3DSM_SAMPLER0 << 3), 0u) << "binding the texture makes its sampler";
    // The texture is a local variable, so the stage has to let go of its address before the test
    // returns.
    GR_D3D_SetTexture(3, nullptr);
}

TEST(StateManagerTest, DepthTestAlsoWritesDepthOnlyUnderTheOlderRuntime) {
    D3DStateManager& m = D3DStateManager_Get();
    for (bool newer : {false, true}) {
        m.newerRuntime = newer;
        // Depth writing is turned off first and the depth test on second. Under the older runtime
        // the second call turns writing on again; under the newer one it stays off.
        GR_D3D_ApplyRenderState(RS_zwriteenable, 0);
        GR_D3D_ApplyRenderState(RS_ztestenable, 1);
        EXPECT_EQ(m.desc.depthWrite, !newer);
    }
    // The manager is shared, so the flag is set explicitly for the tests that follow.
    m.newerRuntime = true;
}

TEST(StateManagerTest, ConstantImagesMatchTheStates) {
    D3DStateDesc d;
    d.fogStart = 5.0f;
    d.fogEnd = 5.0f;
    // The reciprocal of 5 - 5 would be a division by zero, so 1 is used; with an end of 9 the
    // range is 4 and the scale 1 / 4.
    EXPECT_EQ(D3DStateManager_VertexMaterial(d).rcpFogRange, 1.0f) << "an empty fog range scales by 1";
    d.fogEnd = 9.0f;
    EXPECT_EQ(D3DStateManager_VertexMaterial(d).rcpFogRange, 0.25f);
    d.fogColour = 0x0000FF;
    // The reference is a byte in the state and a fraction in the constants: 51 / 255 = 0.2. The
    // fog colour's low byte is red, so it lands in element 0.
    d.alphaTestRef = 51;
    const PixelConstants p = D3DStateManager_PixelConstants(d);
    EXPECT_EQ(p.fogColour[0], 1.0f);
    EXPECT_EQ(p.fogColour[2], 0.0f);
    EXPECT_FLOAT_EQ(p.alphaRef, 0.2f);
}

// The calls named `name` the fake device saw since its last clear.
size_t CallsNamed(const GpuFakeDevice& device, const std::string& name) {
    size_t n = 0;
    for (const std::string& call : device.calls) n += call == name ? 1 : 0;
    return n;
}

// Rebuilding the constant buffers (as every shader switch back to the built-in shaders asks)
// binds them again but refills only those whose bytes changed.
TEST(StateManagerTest, ConstantBuffersAreRefilledOnlyWhenTheirBytesChange) {
    FakeGpuScope gpu;
    // Marks the buffers for rebuilding, forgets the calls recorded so far and draws one point. The
    // flush is what handles the dirty bits, so without the queued vertex there would be nothing to
    // look at.
    const auto draw = [&gpu] {
        D3DStateManager_Get().dirty |= D3DSM_CONSTANT_BUFFERS;
        gpu.device->calls.clear();
        VertexBuilder_Alloc(PRIMITIVE_POINT_LIST, nullptr, VERTEX_FORMAT_COLOURED, 1);
        VertexBuilder_Flush();
    };
    // The first draw may upload whatever earlier tests left different. Only the second is checked,
    // since the list of calls is cleared inside each draw.
    draw();
    draw();
    EXPECT_EQ(CallsNamed(*gpu.device, "UpdateSubresource"), 0u) << "nothing changed";
    EXPECT_EQ(CallsNamed(*gpu.device, "SetConstantBuffer"), 4u) << "all four are bound again";
    GR_D3D_ApplyRenderState(RS_fogcolor, 0x00FF00);
    draw();
    EXPECT_EQ(CallsNamed(*gpu.device, "UpdateSubresource"), 1u) << "the fog colour: the pixel constants";
    // The upload must also update the bytes kept for comparison, or this draw would send the same
    // fog colour again.
    draw();
    EXPECT_EQ(CallsNamed(*gpu.device, "UpdateSubresource"), 0u);
    // The fog colour belongs to the shared state, so it goes back to 0.
    GR_D3D_ApplyRenderState(RS_fogcolor, 0);
}

TEST(StateManagerTest, AFailedStateObjectIsReportedThroughTheMessagePath) {
    FakeGpuScope gpu;
    gpu.device->failCall = "CreateBlendState";
    gpu.device->failCode = HR_E_OUTOFMEMORY;
    // Marking the blend state dirty makes the flush create a state object, which is the call set
    // to fail.
    D3DStateManager_Get().dirty |= D3DSM_BLEND;
    Console_BeginCapture();
    VertexBuilder_Alloc(PRIMITIVE_POINT_LIST, nullptr, VERTEX_FORMAT_COLOURED, 1);
    VertexBuilder_Flush();
    const std::string log = Console_EndCapture();
    // The expected text stops before the line number, which moves with any edit of the source
    // file.
    EXPECT_NE(
        log.find(
            "Win32 function failed: HRESULT: 0x8007000e\n\nCall: GR_D3D_Device->CreateBlendState at line "),
        std::string::npos)
        << log;
    EXPECT_NE(log.find("in file /state_manager.cpp"), std::string::npos) << log;
    EXPECT_EQ(gpu.device->draws.size(), 1u) << "the draw still happens";
}

TEST(StateManagerTest, AFailedCallShowsABoxUnlessTheRunIsHeadless) {
    int shown = 0;
    MessageBoxScript script;
    // The script answers in place of a real box. It returns at once, so the run does not wait for
    // a click, and it counts how often it is asked.
    script.show = [&shown](const char*, const char* text, const std::vector<MessageBoxButton>&) {
        EXPECT_NE(std::string(text).find("Call: GR_D3D_Device->CreateBuffer at line 7"), std::string::npos);
        ++shown;
        return 1;
    };
    MessageBox_SetScript(script);
    Console_BeginCapture();
    // The same failure is reported twice, first with boxes allowed and then headless, so a count
    // of 1 means that only the first run asked.
    for (bool headless : {false, true}) {
        g_CommandLineOptions.headless = headless;
        GR_D3D_CheckHResult(HR_E_OUTOFMEMORY, "GR_D3D_Device->CreateBuffer", "/a/b.cpp", 7);
    }
    Console_EndCapture();
    // The option and the script are global, so both are put back; an empty script removes the
    // lambda, which refers to the local counter.
    g_CommandLineOptions.headless = false;
    MessageBox_SetScript({});
    EXPECT_EQ(shown, 1) << "the headless run only logs";
}

TEST(StateManagerTest, AfterADeviceLossNothingMoreIsReported) {
    Console_BeginCapture();
    // This code marks the device as lost, and the mark silences the next failure. The success code
    // after it would not be reported in any case.
    GR_D3D_CheckHResult(HR_DXGI_ERROR_DEVICE_REMOVED, "g_SwapChain->Present", "/x/gr_frame.cpp", 12);
    GR_D3D_CheckHResult(HR_E_FAIL, "GR_D3D_Device->CreateBuffer", "/x/y.cpp", 3);
    GR_D3D_CheckHResult(HR_S_OK, "nothing", "/x/y.cpp", 4);
    const std::string log = Console_EndCapture();
    // The whole log is compared, so a line from the second call would fail the test. The path is
    // cut to its last part, from /x/gr_frame.cpp to /gr_frame.cpp.
    EXPECT_EQ(log,
              "Win32 function failed: HRESULT: 0x887a0005\n\nCall: g_SwapChain->Present at line 12 in file "
              "/gr_frame.cpp\nDevice lost - reason: 0x887a0005\n");
    EXPECT_TRUE(GR_D3D_DeviceLost());
    // If the mark stayed set, failures that later tests provoke on purpose would go unreported.
    GR_D3D_SetDeviceLost(false);
}

}  // namespace

}  // namespace render_state_test
