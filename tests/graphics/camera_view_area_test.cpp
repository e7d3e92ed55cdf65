// View areas applied to cameras: the cache of recent two-dimensional set-ups (a hit copies,
// a miss builds, the oldest stamp makes way), the camera's matrices reaching the device
// with the same pixels as the view code's own set-up, and the surface stack going through
// the default camera when the camera system is on.
#include "graphics/camera_view_area.h"
#include "function/function_registry.h"
#include "function/function_surface.h"
#include "graphics/draw_shapes.h"
#include "graphics/draw_state.h"
#include "graphics/surface.h"
#include "graphics/surface_read.h"
#include "graphics/surface_stack.h"
#include "graphics_api/gl_fixture.h"
#include "graphics_api/view.h"
#include "header_test_support.h"
#include "room/camera.h"

namespace camera_view_area_test {

namespace {

class CameraViewAreaTest : public ::testing::Test {
protected:
    void SetUp() override {
        CameraCache_Clear();
        CameraManager().DestroyAll();
        camera_ = CameraManager().CreateCamera();
    }
    void TearDown() override {
        CameraManager().DestroyAll();
        CameraCache_Clear();
    }
    CCamera* camera_ = nullptr;
};

TEST_F(CameraViewAreaTest, TheSameAreaTwiceIsBuiltOnce) {
    Camera_SetViewArea(10, 20, 320, 240, 0, camera_);
    Camera_SetViewArea(10, 20, 320, 240, 0, camera_);
    EXPECT_EQ(CameraCache_Builds(), 1);
    EXPECT_EQ(camera_->GetViewX(), 10.0f);
    EXPECT_EQ(camera_->GetViewWidth(), 320.0f);
    Camera_SetViewArea(10, 20, 320, 240, 45, camera_);
    EXPECT_EQ(CameraCache_Builds(), 2);
    EXPECT_EQ(camera_->GetViewAngle(), 45.0f);
    Camera_SetViewArea(0, 0, 1, 1, 0, nullptr);  // no camera: nothing
    EXPECT_EQ(CameraCache_Builds(), 2);
}

TEST_F(CameraViewAreaTest, TheSeventeenthAreaReplacesTheOldestStamp) {
    for (int i = 0; i < kCameraCacheEntries; ++i) {
        Camera_SetViewArea(float(i), 0, 100, 100, 0, camera_);
        VertexBuilder_EndFrame();  // each area gets a later stamp
    }
    const int32_t second = CameraCache_Find(1, 0, 100, 100, 0);
    ASSERT_GE(second, 0);
    Camera_SetViewArea(0, 0, 100, 100, 0, camera_);  // the first is used again: now the newest
    VertexBuilder_EndFrame();
    Camera_SetViewArea(500, 0, 100, 100, 0, camera_);
    EXPECT_EQ(CameraCache_Find(500, 0, 100, 100, 0), second);
    EXPECT_EQ(CameraCache_Find(1, 0, 100, 100, 0), -1);
    EXPECT_GE(CameraCache_Find(0, 0, 100, 100, 0), 0);
    EXPECT_EQ(CameraCache_Builds(), kCameraCacheEntries + 1);
}

class CameraViewAreaGLTest : public GLDeviceTest {
protected:
    void SetUp() override {
        GLDeviceTest::SetUp();
        CameraManager().DestroyAll();
        CameraCache_Clear();
        GR_ResetDrawColourState();
        int32_t unused = -1;
        if (!Function_Find("surface_create", &unused)) {
            Surface_Register();
            Surface_RegisterScreenSave();
        }
    }
    void TearDown() override {
        GR_Surface_Reset();
        CameraManager().DestroyAll();
        CameraCache_Clear();
        Header_Reset();
        GLDeviceTest::TearDown();
    }
    // The frame with a rectangle drawn in room coordinates after the view was set up.
    static std::vector<uint32_t> Drawn() {
        GR_Draw_Clear(0xFF000000u);
        GR_Draw_Set_Colour(0x00FF00);
        GR_Draw_Rectangle(20, 10, 30, 20, false);
        return Read();
    }
};

TEST_F(CameraViewAreaGLTest, ACameraViewDrawsLikeTheViewCodesOwn) {
    CCamera* camera = CameraManager().CreateCamera();
    for (const ViewArea& a :
         {ViewArea{0, 0, 64, 48, 0}, ViewArea{10, 5, 32, 24, 0}, ViewArea{0, 0, 64, 48, 90}}) {
        GR_Set_View_Area(a.x, a.y, a.w, a.h, a.angle);
        const auto expected = Drawn();
        GR_Set_View_Area(0, 0, 1, 1, 0);
        Camera_SetViewArea(a.x, a.y, a.w, a.h, a.angle, camera);
        EXPECT_EQ(GR_Get_View_Area().w, a.w);
        EXPECT_EQ(Drawn(), expected) << a.x << "," << a.y << " angle " << a.angle;
    }
}

TEST_F(CameraViewAreaGLTest, WithCamerasASurfaceIsDrawnThroughTheDefaultCameraAndTheViewComesBack) {
    TestHeader_UseRuntime(true);
    CCamera* fallback = CameraManager().CreateCamera();
    CameraManager().SetDefaultCameraId(fallback->GetID());
    CCamera* view = CameraManager().CreateCamera();
    CameraManager().SetActiveCamera(view->GetID());
    Camera_SetViewArea(0, 0, 64, 48, 0, view);

    const int32_t s = GR_Surface_Create(16, 16, -1, SURFACE_RGBA8UNORM);
    ASSERT_TRUE(GR_Surface_Set_Target_Main(s));
    EXPECT_EQ(CameraManager().GetActiveCamera(), fallback);
    EXPECT_EQ(fallback->GetViewWidth(), 16.0f);
    GR_Draw_Clear(0xFF000000u);
    GR_Draw_Set_Colour(0x0000FF);
    GR_Draw_Rectangle(0, 0, 7, 15, false);  // the surface's left half
    ASSERT_TRUE(GR_Surface_Reset_Target());
    EXPECT_EQ(GR_Get_Viewport().w, kWidth);

    const auto pixels = Drawn();  // back on the screen through the 64 x 48 area
    EXPECT_EQ(At(pixels, 20, 10), 0xFF00FF00u);
    EXPECT_EQ(At(pixels, 31, 21), 0xFF000000u);
    for (auto [x, expected] : {std::pair{3, 0xFF0000FFu}, {10, 0xFF000000u}}) {
        RValue pixel{};
        ASSERT_TRUE(Surface_ReadPixel(&pixel, s, x, 3));
        EXPECT_EQ(static_cast<uint32_t>(pixel.real), expected) << x;
    }
}

}  // namespace

}  // namespace camera_view_area_test
