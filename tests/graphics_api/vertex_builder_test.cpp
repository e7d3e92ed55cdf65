// The vertex batch against the recording device: which allocations share a draw, fans,
// ring buffers across frames, state changes and refused formats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "code/console.h"
#include "gpu_fake_support.h"
#include "graphics_api/device_texture.h"
#include "graphics_api/gr_texture.h"
#include "graphics_api/render_state.h"
#include "host/message_box.h"

namespace vertex_builder_test {

namespace {

class VertexBuilderTest : public ::testing::Test {
protected:
    FakeGpuScope gpu_;

    static VertexColoured* Alloc(int32_t type, int32_t n,
                                 const DeviceTexture* texture = VERTEX_TEXTURE_NONE) {
        return static_cast<VertexColoured*>(VertexBuilder_Alloc(type, texture, VERTEX_FORMAT_COLOURED, n));
    }
    static void SetState(int32_t index, int32_t value) {
        RenderStateCache::SetRenderState(RenderState_Cache(), index, value);
    }
};

TEST_F(VertexBuilderTest, AllocationsShareADrawWhileTypeTextureAndFormatStayTheSame) {
    const DeviceTexture a{.width = 1, .height = 1, .handle = 7}, b{.width = 1, .height = 1, .handle = 8};
    const struct {
        int32_t type;
        const DeviceTexture* texture;
        int32_t format, count;
    } calls[] = {
        {PRIMITIVE_TRIANGLE_LIST, &a, VERTEX_FORMAT_TEXTURED, 6},
        {PRIMITIVE_TRIANGLE_LIST, &a, VERTEX_FORMAT_TEXTURED, 3},  // joins
        {PRIMITIVE_TRIANGLE_LIST, &b, VERTEX_FORMAT_TEXTURED, 3},  // another texture
        {PRIMITIVE_TRIANGLE_LIST, &b, VERTEX_FORMAT_COLOURED, 3},  // another format
        {PRIMITIVE_LINE_LIST, &b, VERTEX_FORMAT_COLOURED, 2},      // another type
        {PRIMITIVE_TRIANGLE_STRIP, &b, VERTEX_FORMAT_COLOURED, 4},
        {PRIMITIVE_TRIANGLE_STRIP, &b, VERTEX_FORMAT_COLOURED, 4},  // strips never share
        {PRIMITIVE_LINE_STRIP, &b, VERTEX_FORMAT_COLOURED, 2},
        {PRIMITIVE_LINE_STRIP, &b, VERTEX_FORMAT_COLOURED, 2},
    };
    for (const auto& c : calls) ASSERT_NE(VertexBuilder_Alloc(c.type, c.texture, c.format, c.count), nullptr);
    const auto batches = gpu_.Batches();
    const int32_t counts[] = {9, 3, 3, 2, 4, 4, 2, 2};
    ASSERT_EQ(batches.size(), std::size(counts));
    for (size_t i = 0; i < batches.size(); ++i) EXPECT_EQ(batches[i].count, counts[i]) << i;
    EXPECT_EQ(batches[0].texture, 7u);
    EXPECT_EQ(batches[0].bytes.size(), 9u * 24u);
}

TEST_F(VertexBuilderTest, AFanIsDrawnAsTheListOfItsTriangles) {
    VertexColoured* v = Alloc(PRIMITIVE_TRIANGLE_FAN, 5);
    for (int i = 0; i < 5; ++i) v[i] = {static_cast<float>(i), 0, 0, 0};
    Alloc(PRIMITIVE_TRIANGLE_FAN, 2);  // too short: drawn as nothing
    const auto batches = gpu_.Batches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].type, PRIMITIVE_TRIANGLE_LIST);
    ASSERT_EQ(batches[0].count, 9);
    const float expected[] = {0, 1, 2, 0, 2, 3, 0, 3, 4};
    for (int i = 0; i < 9; ++i) {
        VertexColoured out;
        std::memcpy(&out, batches[0].bytes.data() + i * sizeof out, sizeof out);
        EXPECT_EQ(out.x, expected[i]) << i;
    }
}

TEST_F(VertexBuilderTest, SettingAStateAndBackCausesNoFlushButAChangeDrawsTheOldBatchFirst) {
    Alloc(PRIMITIVE_TRIANGLE_LIST, 64);  // room for what follows in one batch
    gpu_.Batches();                      // and the device layer is up to date from here
    gpu_.Clear();
    Alloc(PRIMITIVE_TRIANGLE_LIST, 3);
    SetState(RS_blendenable, 0);
    SetState(RS_blendenable, 1);
    EXPECT_EQ(RenderState_Cache().summary, 0u);
    EXPECT_EQ(RenderState_Cache().renderDirty, 0u);
    Alloc(PRIMITIVE_TRIANGLE_LIST, 3);
    EXPECT_TRUE(gpu_.device->draws.empty()) << "still one batch";

    SetState(RS_cullmode, 2);
    Alloc(PRIMITIVE_TRIANGLE_LIST, 3);
    ASSERT_EQ(gpu_.device->draws.size(), 1u) << "the change flushed the pending batch";
    EXPECT_EQ(gpu_.device->draws[0].count, 6u);
    VertexBuilder_Flush();
    // The new rasteriser is made for the next batch only: after the first draw.
    const auto& calls = gpu_.device->calls;
    const auto first = std::find(calls.begin(), calls.end(), "Draw");
    const auto made = std::find(calls.begin(), calls.end(), "CreateRasterizerState");
    EXPECT_LT(first, made);
    EXPECT_LT(made, std::find(first + 1, calls.end(), "Draw"));
}

TEST_F(VertexBuilderTest, ARingBufferUsedThisFrameIsNotReusedAndIsDiscardedNextFrame) {
    // Fill most of the first ring buffer, then ask for more than is left.
    const int32_t big = VertexBuilder_GetRingBufferSize() / 16 - 100;
    Alloc(PRIMITIVE_TRIANGLE_LIST, big);
    VertexBuilder_Flush();
    Alloc(PRIMITIVE_LINE_LIST, 200);
    VertexBuilder_Flush();
    ASSERT_EQ(gpu_.device->draws.size(), 2u);
    EXPECT_NE(gpu_.device->draws[0].buffer, gpu_.device->draws[1].buffer) << "a second buffer, not a rewrite";
    EXPECT_EQ(VertexBuilder_Stats().ringBuffers, 2);

    VertexBuilder_EndFrame();
    gpu_.device->maps.clear();
    Alloc(PRIMITIVE_LINE_LIST, 200);
    VertexBuilder_Flush();
    Alloc(PRIMITIVE_POINT_LIST, big);  // no room behind: the older buffer, free since last frame
    VertexBuilder_Flush();
    ASSERT_EQ(gpu_.device->maps.size(), 2u);
    EXPECT_EQ(gpu_.device->maps[0].mode, GpuMapMode::WriteNoOverwrite) << "appends behind this frame's data";
    EXPECT_EQ(gpu_.device->maps[1].mode, GpuMapMode::WriteDiscard) << "reused from offset 0";
    EXPECT_EQ(gpu_.device->draws.back().offset, 0u);
    EXPECT_EQ(VertexBuilder_Stats().ringBuffers, 2) << "no third buffer";
}

TEST_F(VertexBuilderTest, ABatchLargerThanARingBufferGetsOneOfExactlyItsSize) {
    const int32_t n = 0x90000 / 36 + 10;
    ASSERT_NE(VertexBuilder_Alloc(PRIMITIVE_POINT_LIST, nullptr, VERTEX_FORMAT_NORMAL_TEXTURED, n), nullptr);
    VertexBuilder_Flush();
    ASSERT_EQ(gpu_.device->draws.size(), 1u);
    EXPECT_EQ(gpu_.device->BufferSize(gpu_.device->draws[0].buffer), static_cast<uint32_t>(n * 36));
}

// A long run of one kind is drawn in batches of at most 6,144 vertices, so the device can
// draw the first while the next is written, whether the quads come one by one or as one
// reservation of many; a single reservation above that is still drawn whole.
TEST_F(VertexBuilderTest, ALongRunOfOneKindIsDrawnInBatchesOfAtMost6144Vertices) {
    const DeviceTexture page{.width = 1, .height = 1, .handle = 7};
    auto quadsOneByOne = [&page](int quads) {
        for (int i = 0; i < quads; ++i)
            ASSERT_NE(VertexBuilder_Alloc(PRIMITIVE_TRIANGLE_LIST, &page, VERTEX_FORMAT_TEXTURED, 6),
                      nullptr);
    };
    auto counts = [this] {
        std::vector<int32_t> out;
        for (const auto& b : gpu_.Batches()) out.push_back(b.count);
        gpu_.Clear();
        return out;
    };
    // The batch memory grows over its first overflows: after one such run it holds the limit.
    quadsOneByOne(2500);
    counts();
    quadsOneByOne(2500);
    EXPECT_EQ(counts(), (std::vector<int32_t>{6144, 6144, 2712}));

    int32_t groups = 0;
    for (int left = 2500; left > 0; left -= groups) {
        ASSERT_NE(VertexBuilder_AllocGroups(PRIMITIVE_TRIANGLE_LIST, &page, VERTEX_FORMAT_TEXTURED, 6, left,
                                            &groups),
                  nullptr);
        ASSERT_GT(groups, 0);
    }
    EXPECT_EQ(counts(), (std::vector<int32_t>{6144, 6144, 2712}));

    ASSERT_NE(VertexBuilder_Alloc(PRIMITIVE_TRIANGLE_LIST, &page, VERTEX_FORMAT_TEXTURED, 9000), nullptr);
    EXPECT_EQ(counts(), (std::vector<int32_t>{9000}));
}

TEST_F(VertexBuilderTest, RefusedAllocationsChangeNothing) {
    Console_BeginCapture();
    EXPECT_EQ(Alloc(PRIMITIVE_LINE_LIST, 0), nullptr);
    EXPECT_EQ(Alloc(PRIMITIVE_LINE_LIST, -4), nullptr);
    EXPECT_EQ(Alloc(PRIMITIVE_LINE_LIST, 0x7FFFFFFF), nullptr) << "a broken count, not a huge allocation";
    // An unknown run-time format is refused rather than drawn with a made-up stride.
    EXPECT_EQ(VertexBuilder_Alloc(PRIMITIVE_LINE_LIST, nullptr, 0x1000005, 4), nullptr);
    const std::string log = Console_EndCapture();
    EXPECT_NE(log.find("Invalid vertex format: 0x1000005\n"), std::string::npos) << log;
    EXPECT_TRUE(gpu_.Batches().empty());
    EXPECT_EQ(VertexBuilder_Stats().type, -1);
}

TEST_F(VertexBuilderTest, UnreserveGivesBackTheLastVertices) {
    Alloc(PRIMITIVE_TRIANGLE_LIST, 9);
    VertexBuilder_Unreserve(3);
    const auto batches = gpu_.Batches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].count, 6);
}

// A run reserved at once is room in the mapped device buffer itself: the buffer is mapped
// once, the run's and a joining reservation's vertices are drawn from where they were written,
// and what was given back is not drawn.
TEST_F(VertexBuilderTest, ARunOfGroupsIsWrittenInTheMappedBufferAndDrawnFromThere) {
    int32_t groups = 0;
    auto* v = static_cast<VertexColoured*>(VertexBuilder_AllocGroups(
        PRIMITIVE_TRIANGLE_LIST, VERTEX_TEXTURE_NONE, VERTEX_FORMAT_COLOURED, 3, 5, &groups));
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(groups, 5);
    ASSERT_EQ(gpu_.device->maps.size(), 1u) << "mapped when the run began";
    for (int i = 0; i < 9; ++i) v[i] = {static_cast<float>(i), 1, 2, 0xFF000000u + static_cast<uint32_t>(i)};
    VertexBuilder_Unreserve(6);
    auto* joined = Alloc(PRIMITIVE_TRIANGLE_LIST, 3);
    ASSERT_EQ(joined, v + 9) << "a joining reservation follows in the same buffer";
    for (int i = 0; i < 3; ++i)
        joined[i] = {static_cast<float>(9 + i), 1, 2, 0xFF000009u + static_cast<uint32_t>(i)};
    const auto batches = gpu_.Batches();
    ASSERT_EQ(batches.size(), 1u);
    ASSERT_EQ(batches[0].count, 12);
    EXPECT_EQ(gpu_.device->maps.size(), 1u) << "the flush copies nothing";
    for (int i = 0; i < 12; ++i) {
        VertexColoured drawn;
        std::memcpy(&drawn, batches[0].bytes.data() + i * sizeof drawn, sizeof drawn);
        EXPECT_EQ(drawn.x, static_cast<float>(i));
        EXPECT_EQ(drawn.colour, 0xFF000000u + static_cast<uint32_t>(i));
    }

    // The next run goes on behind the first in the same buffer without discarding it.
    VertexBuilder_AllocGroups(PRIMITIVE_TRIANGLE_LIST, VERTEX_TEXTURE_NONE, VERTEX_FORMAT_COLOURED, 3, 1,
                              &groups);
    VertexBuilder_Flush();
    ASSERT_EQ(gpu_.device->maps.size(), 2u);
    EXPECT_EQ(gpu_.device->maps[1].mode, GpuMapMode::WriteNoOverwrite);
    EXPECT_EQ(gpu_.device->draws.back().offset, 12u * sizeof(VertexColoured));
}

// A run still open at the frame's end is given back to the device undrawn, and a device that
// cannot map when a run begins gets the run through memory instead.
TEST_F(VertexBuilderTest, AnOpenRunIsUnmappedAtTheFrameEndAndAFailedMapFallsBackToMemory) {
    int32_t groups = 0;
    ASSERT_NE(VertexBuilder_AllocGroups(PRIMITIVE_LINE_LIST, VERTEX_TEXTURE_NONE, VERTEX_FORMAT_COLOURED, 2,
                                        4, &groups),
              nullptr);
    VertexBuilder_EndFrame();
    EXPECT_EQ(std::count(gpu_.device->calls.begin(), gpu_.device->calls.end(), "Unmap"), 1);
    EXPECT_TRUE(gpu_.Batches().empty());

    gpu_.device->failCall = "Map";
    auto* v = static_cast<VertexColoured*>(VertexBuilder_AllocGroups(PRIMITIVE_LINE_LIST, VERTEX_TEXTURE_NONE,
                                                                     VERTEX_FORMAT_COLOURED, 2, 4, &groups));
    ASSERT_NE(v, nullptr);
    ASSERT_GE(groups, 1);  // as many as the memory in hand holds
    const int32_t n = 2 * groups;
    for (int i = 0; i < n; ++i) v[i] = {static_cast<float>(i), 0, 0, 0};
    const auto batches = gpu_.Batches();
    ASSERT_EQ(batches.size(), 1u);
    ASSERT_EQ(batches[0].count, n);
    VertexColoured last;
    std::memcpy(&last, batches[0].bytes.data() + (n - 1) * sizeof last, sizeof last);
    EXPECT_EQ(last.x, static_cast<float>(n - 1));
}

TEST_F(VertexBuilderTest, EachBuiltInFormatDrawsWithItsOwnPairAndLayout) {
    Alloc(PRIMITIVE_TRIANGLE_LIST, 3);
    VertexBuilder_Alloc(PRIMITIVE_TRIANGLE_LIST, nullptr, VERTEX_FORMAT_TEXTURED, 3);
    VertexBuilder_Alloc(PRIMITIVE_TRIANGLE_LIST, nullptr, VERTEX_FORMAT_NORMAL_TEXTURED, 3);
    GR_D3D_SetLighting(1);
    VertexBuilder_Alloc(PRIMITIVE_TRIANGLE_LIST, nullptr, VERTEX_FORMAT_NORMAL_TEXTURED, 3);
    VertexBuilder_Flush();
    GR_D3D_SetLighting(0);
    const auto& d = gpu_.device->draws;
    ASSERT_EQ(d.size(), 4u);
    EXPECT_NE(d[0].vertexShader, d[1].vertexShader);
    EXPECT_NE(d[1].vertexShader, d[2].vertexShader);
    EXPECT_NE(d[2].vertexShader, d[3].vertexShader) << "lighting picks the lit pair";
    EXPECT_EQ(d[2].layout, d[3].layout);
    EXPECT_NE(d[0].layout, d[1].layout);
}

size_t CallsNamed(const GpuFakeDevice& device, const char* name) {
    return static_cast<size_t>(std::count(device.calls.begin(), device.calls.end(), name));
}

TEST(VertexBuilderStartTest, StartingADeviceCompilesNoBuiltInShader) {
    auto owned = std::make_unique<GpuFakeDevice>(64, 48);
    GpuFakeDevice* device = owned.get();
    GR_D3D_Init(std::move(owned), 64, 48, 0);
    const size_t shaders = CallsNamed(*device, "CreateShader"), draws = CallsNamed(*device, "Draw");
    GR_D3D_Shutdown();
    EXPECT_EQ(shaders, 0u) << "each pair waits for its first draw";
    EXPECT_EQ(draws, 0u) << "the start's clear is a device clear";
}

TEST_F(VertexBuilderTest, ABuiltInPairIsCompiledAtItsFirstDrawAndNeverAgain) {
    const struct {
        const char* what;
        int32_t format;
        bool lit, alphaTest;
        size_t shaders, layouts;
    } draws[] = {
        {"textured: its pair and layout", VERTEX_FORMAT_TEXTURED, false, false, 2, 1},
        {"textured again: nothing", VERTEX_FORMAT_TEXTURED, false, false, 0, 0},
        {"textured with the alpha test: that pixel variant alone", VERTEX_FORMAT_TEXTURED, false, true, 1, 0},
        {"normal-textured: the unlit pair and the format's layout", VERTEX_FORMAT_NORMAL_TEXTURED, false, false, 2,
         1},
        {"lit: its own pair, the format's layout kept", VERTEX_FORMAT_NORMAL_TEXTURED, true, false, 2, 0},
        {"lit again: nothing", VERTEX_FORMAT_NORMAL_TEXTURED, true, false, 0, 0},
    };
    for (const auto& d : draws) {
        GR_D3D_SetLighting(d.lit ? 1 : 0);
        SetState(RS_alphatestenable, d.alphaTest ? 1 : 0);
        gpu_.device->calls.clear();
        VertexBuilder_Alloc(PRIMITIVE_TRIANGLE_LIST, nullptr, d.format, 3);
        VertexBuilder_Flush();
        EXPECT_EQ(CallsNamed(*gpu_.device, "CreateShader"), d.shaders) << d.what;
        EXPECT_EQ(CallsNamed(*gpu_.device, "CreateInputLayout"), d.layouts) << d.what;
        EXPECT_EQ(CallsNamed(*gpu_.device, "Draw"), 1u) << d.what;
    }
    GR_D3D_SetLighting(0);
    SetState(RS_alphatestenable, 0);
}

TEST_F(VertexBuilderTest, ABuiltInVertexShaderThatFailsIsReportedAtItsFirstDrawOnly) {
    int boxes = 0;
    MessageBoxScript script;
    script.show = [&boxes](const char*, const char*, const std::vector<MessageBoxButton>&) {
        ++boxes;
        return 1;
    };
    MessageBox_SetScript(script);
    gpu_.device->failCall = "CreateShader";  // the textured pair's vertex stage comes first
    std::string log[2];
    size_t compiles[2] = {};
    for (int round = 0; round < 2; ++round) {
        gpu_.device->calls.clear();
        Console_BeginCapture();
        VertexBuilder_Alloc(PRIMITIVE_TRIANGLE_LIST, nullptr, VERTEX_FORMAT_TEXTURED, 3);
        VertexBuilder_Flush();
        log[round] = Console_EndCapture();
        compiles[round] = CallsNamed(*gpu_.device, "CreateShader");
    }
    MessageBox_SetScript({});
    EXPECT_NE(log[0].find("Win32 function failed: HRESULT: 0x80004005\n\nCall: GR_D3D_Device->CreateVertexShader"),
              std::string::npos)
        << log[0];
    EXPECT_EQ(compiles[0], 2u) << "the failed vertex stage, then the pixel stage";
    EXPECT_EQ(log[1].find("CreateVertexShader"), std::string::npos) << log[1];
    EXPECT_EQ(compiles[1], 0u) << "not compiled again on every draw";
    EXPECT_EQ(boxes, 1);
}

// A texture on the device without mips, drawn after mipmapping is switched on while another
// texture is bound, is made again with its chain when its batch binds it: the batch is drawn
// once, not again from inside the release of the old device texture.
TEST_F(VertexBuilderTest, ABatchWhoseTextureIsRemadeAtItsBindIsDrawnOnce) {
    const uint32_t pixels[16] = {};
    TextureInfo info;
    DeviceTexture* a =
        GR_Texture_CreateFromPixels(reinterpret_cast<const uint8_t*>(pixels), sizeof pixels, 4, 4, &info);
    DeviceTexture* b =
        GR_Texture_CreateFromPixels(reinterpret_cast<const uint8_t*>(pixels), sizeof pixels, 4, 4, &info);
    const int32_t mips = RenderStateCache::GetSamplerState(RenderState_Cache(), 0, SS_mipenable);
    ASSERT_TRUE(SetupD3DTexture(a, MIP_MODE_OFF));
    ASSERT_NE(VertexBuilder_Alloc(PRIMITIVE_TRIANGLE_LIST, b, VERTEX_FORMAT_TEXTURED, 3), nullptr);
    VertexBuilder_Flush();  // b is bound
    RenderStateCache::SetSamplerState(RenderState_Cache(), 0, SS_mipenable, MIP_MODE_ON);
    VertexBuilder_Flush();
    gpu_.Clear();
    ASSERT_NE(VertexBuilder_Alloc(PRIMITIVE_TRIANGLE_LIST, a, VERTEX_FORMAT_TEXTURED, 3), nullptr);
    const auto batches = gpu_.Batches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].texture, a->handle);
    EXPECT_TRUE(a->deviceHasMips);
    RenderStateCache::SetSamplerState(RenderState_Cache(), 0, SS_mipenable, mips);
    VertexBuilder_Flush();
    GR_Texture_Delete(a);
    GR_Texture_Delete(b);
}

}  // namespace

}  // namespace vertex_builder_test
