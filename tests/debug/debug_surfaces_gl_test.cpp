// The debugger's surface and texture read-out on the real GL device: a surface by id and
// the same pixels by its texture id, with their sizes; a missing surface, a texture that is
// not RGBA8 and a freed surface answer -1. The held state's render-state block and its
// lists of live textures and surfaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "debug/debug_packet.h"
#include "debug/debugger_link.h"
#include "debug_test_client.h"
#include "graphics/draw_shapes.h"
#include "graphics/draw_state.h"
#include "graphics/surface.h"
#include "graphics/surface_stack.h"
#include "graphics_api/gl_fixture.h"
#include "graphics_api/render_state.h"
#include "sprite/texture_table.h"

namespace debug_surfaces_gl_test {

namespace {

using debugtest::Bytes;
using debugtest::Reply;

// Sends one request through the packet handler and copies out the body after the 8 header bytes. A
// short reply gives an empty body, which keeps the range from running backwards.
Reply Ask(uint32_t command, const std::vector<uint8_t>& payload) {
    const std::vector<uint8_t> message = debugtest::Request(command, payload);
    ProcessDebugPacket(nullptr, message.data(), message.size());
    size_t size = 0;
    const uint8_t* bytes = Debug_LastReply(&size);
    EXPECT_GE(size, 8u);
    return Reply(size < 8 ? std::vector<uint8_t>{} : std::vector<uint8_t>(bytes + 8, bytes + size));
}

// The device must exist before surfaces are reset and must outlive them, so the base class goes
// first in SetUp and last in TearDown.
class DebugSurfacesGLTest : public GLDeviceTest {
protected:
    void SetUp() override {
        GLDeviceTest::SetUp();
        GR_Surface_Reset();
        Debug_ResetLink();
    }
    void TearDown() override {
        Debug_ResetLink();
        GR_Surface_Reset();
        GLDeviceTest::TearDown();
    }
};

// Asks for five entries in one request, so a failed entry must also leave the ones after it
// readable.
TEST_F(DebugSurfacesGLTest, SurfacesAndTexturesSendTheirPixels) {
    const int32_t surface = GR_Surface_Create(4, 2, -1, SURFACE_RGBA8UNORM);
    const int32_t floatSurface = GR_Surface_Create(2, 2, -1, SURFACE_R32FLOAT);
    ASSERT_GE(floatSurface, 0);
    const int32_t gone = GR_Surface_Create(2, 2, -1, SURFACE_RGBA8UNORM);
    GR_Surface_Free(gone, true);
    // The clear goes to the current target, so the surface is bound for it and released before the
    // pixels are read.
    ASSERT_TRUE(GR_Surface_Set_Target_Main(surface));
    GR_Draw_Clear_Alpha(0x0000FF, 1.0f);  // red
    ASSERT_TRUE(GR_Surface_Reset_Target());
    const int32_t texture = GR_Surface_Get_Texture(surface);

    // Each entry is an id and a word saying what it names: 0 for a surface, 1 for a texture.
    Reply r = Ask(18, Bytes()
                          .S32(5)
                          .S32(surface).U32(0)
                          .S32(texture).U32(1)
                          .S32(999).U32(0)
                          .S32(floatSurface).U32(0)
                          .S32(gone).U32(0)
                          .data);
    EXPECT_EQ(r.U32(), 18u);
    ASSERT_EQ(r.U32(), 5u);
    for (const bool byTexture : {false, true}) {
        SCOPED_TRACE(byTexture);
        EXPECT_EQ(r.S32(), texture);
        // The texture id comes first in both entries. The surface id is -1 when the request named
        // the texture.
        EXPECT_EQ(r.S32(), byTexture ? -1 : surface);
        EXPECT_EQ(r.U32(), 4u);
        EXPECT_EQ(r.U32(), 2u);
        // 4 x 2 pixels of 4 bytes make 32 bytes. Red with full alpha is FF 00 00 FF in memory,
        // read here as the word 0xFF0000FF.
        ASSERT_EQ(r.U32(), 32u);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(r.U32(), 0xFF0000FFu) << "pixel " << i;
    }
    // A failed entry is one word of -1 without sizes or pixels, and the three come in the order
    // asked.
    EXPECT_EQ(r.S32(), -1) << "no such surface";
    EXPECT_EQ(r.S32(), -1) << "not an RGBA8 surface";
    EXPECT_EQ(r.S32(), -1) << "a freed surface";
    EXPECT_TRUE(r.AtEnd());
}

// Holds the game, asks for the graphics and texture blocks, and compares them with the live caches
// and tables.
TEST_F(DebugSurfacesGLTest, HeldStateListsRenderStatesTexturesAndSurfaces) {
    const int32_t first = GR_Surface_Create(4, 4, -1, SURFACE_RGBA8UNORM);
    // Freed from between two live surfaces, so the listing has to step over a gap in the ids.
    const int32_t gone = GR_Surface_Create(4, 4, -1, SURFACE_RGBA8UNORM);
    const int32_t third = GR_Surface_Create(2, 2, -1, SURFACE_R32FLOAT);
    ASSERT_GE(third, 0);
    // The texture id must be taken before the free, while the surface can still be looked up.
    const int32_t goneTexture = GR_Surface_Get_Texture(gone);
    GR_Surface_Free(gone, true);
    RenderStateCache& cache = RenderState_Cache();
    RenderStateCache::SetRenderState(cache, RS_srcblend, 9);
    RenderStateCache::SetRenderState(cache, RS_srcblendalpha, 4);  // the last of the 35 sent
    GR_Draw_Set_Colour(0x123456);
    GR_Draw_Set_Alpha(0.5f);
    // The held state carries more fields than the running one, among them the blocks checked
    // below.
    Debug_SetPaused(true);

    Reply r = Ask(11, Bytes().S32(0x6).data);  // graphics state and textures only
    EXPECT_EQ(r.U32(), 11u);
    EXPECT_EQ(r.U32(), 1u);  // held
    r.U32();                 // heap figure
    r.U64();                 // pooled bytes
    EXPECT_EQ(r.U64(), ~uint64_t{0}) << "no script frame is current";
    EXPECT_EQ(r.U32(), 0u);  // globals not asked for
    EXPECT_EQ(r.Text(), "");
    for (int i = 0; i < 6; ++i) r.U32();  // data-structure table sizes
    EXPECT_EQ(r.U32(), 0u);               // instance ids not asked for

    // 35 render states, then draw colour, draw alpha and a last word that is 0 here, make 38.
    ASSERT_EQ(r.U32(), 38u);
    std::vector<uint32_t> values;
    for (int i = 0; i < 38; ++i) values.push_back(r.U32());
    for (int i = 0; i < 35; ++i)
        EXPECT_EQ(values[static_cast<size_t>(i)], static_cast<uint32_t>(cache.currentRender[i])) << "state " << i;
    EXPECT_EQ(values[RS_srcblend], 9u);
    EXPECT_EQ(values[RS_srcblendalpha], 4u);
    EXPECT_EQ(values[35], 0x123456u) << "draw colour";
    // Alpha goes out as a byte value rounded down: 0.5 x 255 = 127.5 becomes 127.
    EXPECT_EQ(values[36], 127u) << "draw alpha";
    EXPECT_EQ(values[37], 0u);

    // Both counts stand before both lists, so the surface count is read before the first texture
    // id.
    const uint32_t textures = r.U32();
    ASSERT_EQ(r.U32(), 2u) << "two live surfaces";
    std::vector<int32_t> listed;
    for (uint32_t i = 0; i < textures; ++i) listed.push_back(r.S32());
    for (int32_t id : listed) EXPECT_NE(Texture_GetRecord(id), nullptr) << id << " is not in use";
    int32_t inUse = 0;
    // Counts the table's live records, so the list is checked for missing entries as well as for
    // dead ones.
    for (int32_t id = 0; id < Texture_GetCount(); ++id) inUse += Texture_GetRecord(id) != nullptr;
    EXPECT_EQ(static_cast<int32_t>(listed.size()), inUse);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), goneTexture), 0) << "the freed surface's texture";
    // The float surface's texture is listed although a pixel request for such a surface is
    // answered with -1.
    EXPECT_EQ(std::count(listed.begin(), listed.end(), GR_Surface_Get_Texture(third)), 1);
    for (const int32_t surface : {first, third}) {  // in id order
        EXPECT_EQ(r.S32(), surface);
        EXPECT_EQ(r.S32(), GR_Surface_Get_Texture(surface));
    }
    EXPECT_EQ(r.Text(), "");  // no error holds the game
    EXPECT_TRUE(r.AtEnd());

    // Without the two flags both blocks are absent.
    r = Ask(11, Bytes().S32(0).data);
    // Skips command, held word, heap figure, pooled bytes, script frame and globals, 32 bytes in
    // all. After the text come six table sizes and the instance count, 28 bytes.
    r.at += 4 + 4 + 4 + 8 + 8 + 4;
    r.Text();
    r.at += 6 * 4 + 4;
    // The counts of render states, textures and surfaces are still sent as zeros, so the error
    // text keeps its place after them.
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.Text(), "");
    EXPECT_TRUE(r.AtEnd());
}

}  // namespace

}  // namespace debug_surfaces_gl_test
