// The debugger's surface and texture read-out on the real GL device: a surface by id and
// the same pixels by its texture id, with their sizes; a missing surface, a texture that is
// not RGBA8 and a freed surface answer -1.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "debug/debug_packet.h"
#include "debug/debugger_link.h"
#include "debug_test_client.h"
#include "graphics/draw_shapes.h"
#include "graphics/surface.h"
#include "graphics/surface_stack.h"
#include "graphics_api/gl_fixture.h"

namespace {

using debugtest::Bytes;
using debugtest::Reply;

Reply Ask(uint32_t command, const std::vector<uint8_t>& payload) {
    const std::vector<uint8_t> message = debugtest::Request(command, payload);
    ProcessDebugPacket(nullptr, message.data(), message.size());
    size_t size = 0;
    const uint8_t* bytes = Debug_LastReply(&size);
    EXPECT_GE(size, 8u);
    return Reply(size < 8 ? std::vector<uint8_t>{} : std::vector<uint8_t>(bytes + 8, bytes + size));
}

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

TEST_F(DebugSurfacesGLTest, SurfacesAndTexturesSendTheirPixels) {
    const int32_t surface = GR_Surface_Create(4, 2, -1, SURFACE_RGBA8UNORM);
    const int32_t floatSurface = GR_Surface_Create(2, 2, -1, SURFACE_R32FLOAT);
    ASSERT_GE(floatSurface, 0);
    const int32_t gone = GR_Surface_Create(2, 2, -1, SURFACE_RGBA8UNORM);
    GR_Surface_Free(gone, true);
    ASSERT_TRUE(GR_Surface_Set_Target_Main(surface));
    GR_Draw_Clear_Alpha(0x0000FF, 1.0f);  // red
    ASSERT_TRUE(GR_Surface_Reset_Target());
    const int32_t texture = GR_Surface_Get_Texture(surface);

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
        EXPECT_EQ(r.S32(), byTexture ? -1 : surface);
        EXPECT_EQ(r.U32(), 4u);
        EXPECT_EQ(r.U32(), 2u);
        ASSERT_EQ(r.U32(), 32u);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(r.U32(), 0xFF0000FFu) << "pixel " << i;
    }
    EXPECT_EQ(r.S32(), -1) << "no such surface";
    EXPECT_EQ(r.S32(), -1) << "not an RGBA8 surface";
    EXPECT_EQ(r.S32(), -1) << "a freed surface";
    EXPECT_TRUE(r.AtEnd());
}

}  // namespace
