// The room's draw through views on the real GL device: a view's camera places the room,
// its port places the picture in the target, and the camera follows its target before the
// frame is drawn. The 128 x 128 target leaves room around the ports.
#include "../header_test_support.h"
#include "graphics/draw_layer.h"
#include "graphics/draw_room.h"
#include "graphics/draw_state.h"
#include "graphics/surface.h"
#include "graphics/surface_stack.h"
#include "graphics_api/gl_fixture.h"
#include "graphics_api/view.h"
#include "object/instance.h"
#include "object/instance_map.h"
#include "room/camera.h"
#include "room/layer_pool.h"
#include "room/room.h"
#include "room/room_state.h"
#include "tilemap_test_support.h"

namespace draw_room_gl_test {

namespace {

using namespace tilemap_test;

constexpr uint32_t kRoomColour = 0xFF404040u;

class DrawRoomGLTest : public GLDeviceTest128 {
protected:
    void SetUp() override {
        GLDeviceTest128::SetUp();
        GR_Surface_Reset();  // no application surface size: ports unscaled
        TestHeader_UseRuntime(true);
        GR_ResetDrawColourState();
        LayerPool_ResetAll();
        CameraManager().DestroyAll();
        room_.width = 1000;
        room_.height = 1000;
        room_.viewsEnabled = true;
        room_.colour = 0x404040;  // each view clears its port to it
        g_CurrentRoom = &room_;
        GR_D3D_Clear(0xFF000000u, 1.0f, 7);
        tiles_.Make(false);
        // One cell of image 1 at room (110, 60).
        CLayer* layer = Layer_Create(&room_, 0, nullptr);
        CLayerElement* e = LayerElement_New(LAYER_ELEMENT_TILEMAP);
        e->tileSet = tiles_.tileSet;
        e->width = e->height = 1;
        e->x = 110;
        e->y = 60;
        e->cellStorage = {1};
        e->cells = e->cellStorage.data();
        Layer_AddElement(&room_, layer, e, false);
    }
    void TearDown() override {
        tiles_.Free();
        Layer_ClearRoom(&room_);
        g_CurrentRoom = nullptr;
        LayerPool_ResetAll();
        CameraManager().DestroyAll();
        GLDeviceTest128::TearDown();
    }
    // View v through a new camera showing (x, y, w, h) at the port.
    CCamera* View(int32_t v, float x, float y, float w, float h, ViewportRect port) {
        CameraViewDefinition def;
        def.viewX = int32_t(x), def.viewY = int32_t(y), def.viewWidth = int32_t(w),
        def.viewHeight = int32_t(h);
        def.speedX = def.speedY = -1;
        CCamera* camera = CameraManager().CreateFromRoomView(def);
        RoomView& view = room_.views[v];
        view.enabled = true;
        view.portX = port.x, view.portY = port.y, view.portWidth = port.w, view.portHeight = port.h;
        view.cameraId = camera->GetID();
        return camera;
    }

    CRoom room_;
    TileSetFixture tiles_;
};

TEST_F(DrawRoomGLTest, AViewCameraPlacesTheRoomAndItsPortPlacesThePicture) {
    View(0, 100, 50, 64, 48, {0, 0, 64, 48});
    Draw_Room(&room_);
    auto p = Read();
    EXPECT_EQ(At(p, 10, 10), kRed);  // room (110, 60)
    EXPECT_EQ(At(p, 17, 17), kWhite);
    EXPECT_EQ(At(p, 9, 10), kRoomColour);
    EXPECT_EQ(At(p, 63, 47), kRoomColour);
    EXPECT_EQ(At(p, 64, 10), 0xFF000000u);  // right of and below the port: untouched
    EXPECT_EQ(At(p, 10, 48), 0xFF000000u);
    EXPECT_EQ(CameraManager().GetActiveCamera(), nullptr);  // cleared after the view

    // A half-size port in the right half: the same room area at half scale, from x 32.
    GR_D3D_Clear(0xFF000000u, 1.0f, 7);
    room_.views[0].portX = 32;
    room_.views[0].portWidth = 32;
    room_.views[0].portHeight = 24;
    Draw_Room(&room_);
    p = Read();
    EXPECT_EQ(At(p, 32 + 5, 5), kRed);
    EXPECT_EQ(At(p, 32 + 8, 8), kWhite);
    EXPECT_EQ(At(p, 32 + 1, 20), kRoomColour);
    EXPECT_EQ(At(p, 5, 5), 0xFF000000u);  // outside the port: not cleared
    EXPECT_EQ(At(p, 40, 30), 0xFF000000u);
    EXPECT_EQ(GR_Get_Viewport().w, kWidth);  // the full viewport is back
}

TEST_F(DrawRoomGLTest, TwoViewsDrawTheRoomTwiceAndInvisibleViewsNotAtAll) {
    View(0, 100, 50, 32, 48, {0, 0, 32, 48});
    View(1, 90, 40, 32, 48, {32, 0, 32, 48});
    View(2, 0, 0, 64, 48, {64, 64, 64, 64});
    room_.views[2].enabled = false;
    Draw_Room(&room_);
    const auto p = Read();
    EXPECT_EQ(At(p, 10, 10), kRed);           // view 0: room (110, 60) at (10, 10)
    EXPECT_EQ(At(p, 32 + 20, 20), kRed);      // view 1: at (20, 20) inside its port
    EXPECT_EQ(At(p, 100, 100), 0xFF000000u);  // the invisible view's port is not even cleared
}

TEST_F(DrawRoomGLTest, AViewSurfaceIsSetWithTheViewsCameraCurrent) {
    // The stack entry of the view's surface keeps the camera that was current at the push;
    // the reset gives its view back, not whatever view was set before the room.
    View(0, 100, 50, 64, 48, {0, 0, 64, 48});
    const int32_t own = GR_Surface_Create(16, 16, -1, SURFACE_RGBA8UNORM);
    ASSERT_GE(own, 0);
    room_.views[0].surfaceId = own;
    GR_Set_View_Area(0, 0, 7, 7, 0);
    Draw_Room(&room_);
    EXPECT_EQ(At(Read(), 10, 10), 0xFF000000u);  // the room went into the surface
    const ViewArea& area = GR_Get_View_Area();
    EXPECT_EQ(area.x, 100);
    EXPECT_EQ(area.y, 50);
    EXPECT_EQ(area.w, 64);
    EXPECT_EQ(area.h, 48);
    EXPECT_EQ(CameraManager().GetActiveCamera(), nullptr);
    EXPECT_EQ(SurfaceStack_Depth(), 0);
    GR_Surface_Free(own, false);
}

TEST_F(DrawRoomGLTest, CamerasFollowTheirTargetBeforeTheRoomIsDrawn) {
    CCamera* camera = View(0, 0, 0, 64, 48, {0, 0, 64, 48});
    camera->SetBorder(1000, 1000);  // not wider than both borders: centred on the target
    auto* player = new CInstance(142.0f, 84.0f, 100001, -1, false);
    Instance_Register(player);
    camera->SetTarget(100001);
    Draw_Room(&room_);
    EXPECT_FLOAT_EQ(camera->GetViewX(), 142 - 32);
    EXPECT_FLOAT_EQ(camera->GetViewY(), 84 - 24);
    EXPECT_EQ(At(Read(), 0, 0), kRed);  // room (110, 60) at the view's corner
    Instance_Destroy(player);  // out of the id map and the collector's table before it goes
}

}  // namespace

}  // namespace draw_room_gl_test
