// The frame's view records: what the view update records, room positions in port pixels
// (legacy views, turned views, cameras), and the monitor a window belongs to.
#include <gtest/gtest.h>

#include "../header_test_support.h"
#include "builtin_call.h"
#include "function/function_gui_size.h"
#include "graphics/draw_room.h"
#include "graphics/view_ports.h"
#include "room/camera.h"
#include "room/room.h"
#include "room/room_state.h"

namespace view_ports_test {

namespace {

class ViewPortsTest : public ::testing::Test {
protected:
    void SetUp() override {
        View_ResetAll();
        CameraManager().DestroyAll();
    }
    void TearDown() override {
        View_ResetAll();
        CameraManager().DestroyAll();
        Header_Reset();
    }
};

TEST_F(ViewPortsTest, TheViewUpdateRecordsTheVisibleViewsOnly) {
    TestHeader_UseRuntime(false);
    CRoom room;
    room.viewsEnabled = true;
    room.views[1].enabled = true;
    room.views[1].portX = 5;
    room.views[1].viewWidth = 320;
    room.views[1].surfaceId = 4;
    room.views[6].enabled = true;
    View_RecordPort(3, 0, 0, 1, 1, 0, 0, 1, 1, 0, -1, -1);  // last frame's view 3
    View_UpdateAll(&room);
    EXPECT_EQ(View_RecordCount(), 2);
    EXPECT_FALSE(View_GetRecord(3)->inUse);
    const ViewPortRecord* r = View_GetRecord(1);
    EXPECT_TRUE(r->inUse);
    EXPECT_EQ(r->portX, 5);
    EXPECT_EQ(r->viewWidth, 320);
    EXPECT_EQ(r->surfaceId, 4);
    room.viewsEnabled = false;
    View_UpdateAll(&room);
    EXPECT_EQ(View_RecordCount(), 0);
    EXPECT_EQ(View_GetRecord(32), nullptr);
    View_RecordPort(40, 0, 0, 1, 1, 0, 0, 1, 1, 0, -1, -1);  // ignored
    EXPECT_EQ(View_RecordCount(), 0);
}

TEST_F(ViewPortsTest, RoomPositionsLandInThePortOfALegacyView) {
    TestHeader_UseRuntime(false);
    // View (100, 50, 200, 100) shown in port (10, 20, 400, 200): twice the size.
    View_RecordPort(0, 10, 20, 400, 200, 100, 50, 200, 100, 0, -1, -1);
    const struct {
        float x, y, px, py;
    } cases[] = {{100, 50, 10, 20}, {150, 75, 110, 70}, {300, 150, 410, 220}, {100.25f, 50, 10, 20}};
    for (const auto& c : cases) {
        float px = 0, py = 0;
        View_RoomToPort(0, c.x, c.y, &px, &py);
        EXPECT_EQ(px, c.px) << c.x << "," << c.y;
        EXPECT_EQ(py, c.py);
    }
    // Turned 90 degrees: the view's centre stays at the port's centre.
    View_RecordPort(1, 0, 0, 200, 200, 0, 0, 200, 200, 90, -1, -1);
    float px = 0, py = 0;
    View_RoomToPort(1, 100, 100, &px, &py);
    EXPECT_EQ(px, 100);
    EXPECT_EQ(py, 100);
    View_RoomToPort(1, 150, 100, &px, &py);  // u = 50, v = 0: x = cos 90 * 50, y = -sin 90 * 50
    EXPECT_EQ(px, 100);
    EXPECT_EQ(py, 50);
    // Unrecorded views give the rounded position (ties to even).
    View_RoomToPort(5, 2.5f, 3.5f, &px, &py);
    EXPECT_EQ(px, 2);
    EXPECT_EQ(py, 4);
}

TEST_F(ViewPortsTest, CameraViewsMapThroughTheViewProjection) {
    TestHeader_UseRuntime(true);
    CameraViewDefinition def;
    def.viewX = 100, def.viewY = 50, def.viewWidth = 200, def.viewHeight = 100;
    CCamera* camera = CameraManager().CreateFromRoomView(def);
    View_RecordPort(0, 10, 20, 400, 200, 0, 0, 1, 1, 0, -1, camera->GetID());
    float px = 0, py = 0;
    View_RoomToPort(0, 200, 100, &px, &py);  // the view's centre
    EXPECT_EQ(px, 210);
    EXPECT_EQ(py, 120);
    View_RoomToPort(0, 100, 50, &px, &py);  // its top-left corner: the port's (clip y -1 is the top)
    EXPECT_EQ(px, 10);
    EXPECT_EQ(py, 20);
    CameraManager().DestroyCamera(camera->GetID());
    View_RoomToPort(0, 100.6f, 50, &px, &py);  // camera gone: the rounded position
    EXPECT_EQ(px, 101);
}

TEST_F(ViewPortsTest, ANewRunDrawsThroughTheApplicationSurfaceAgain) {
    Function_Clear();
    GuiSize_Register();
    builtintest::Call("application_surface_enable", {0.0});
    builtintest::Call("application_surface_draw_enable", {0.0});
    Function_Clear();
    ASSERT_FALSE(AppSurface_GetSwitches().enabled);
    View_ResetAll();
    EXPECT_TRUE(AppSurface_GetSwitches().enabled);
    EXPECT_TRUE(AppSurface_GetSwitches().drawnAutomatically);
}

TEST(WindowFindMonitorTest, LargestOverlapWinsAndNearestOnlyWhenAsked) {
    const MonitorRect monitors[] = {{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}, {0, 1080, 1920, 2160}};
    // 200 px on monitor 0, 300 px on monitor 1.
    EXPECT_EQ(Window_FindMonitor(1720, 100, 500, 300, monitors, 3, false), 1);
    EXPECT_EQ(Window_FindMonitor(100, 100, 500, 300, monitors, 3, false), 0);
    // Entirely off to the right of monitor 1, and below-left of everything.
    EXPECT_EQ(Window_FindMonitor(5000, 100, 100, 100, monitors, 3, false), -1);
    EXPECT_EQ(Window_FindMonitor(5000, 100, 100, 100, monitors, 3, true), 1);
    EXPECT_EQ(Window_FindMonitor(-500, 3000, 100, 100, monitors, 3, true), 2);
    EXPECT_EQ(Window_FindMonitor(0, 0, 10, 10, monitors, 0, true), -1);
}

}  // namespace

}  // namespace view_ports_test
