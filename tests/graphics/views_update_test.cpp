// The classic views' follow step: centred when the borders meet, pushed by the border
// otherwise, kept inside the room, and limited by the speed.
#include <gtest/gtest.h>

#include "graphics/views_update.h"
#include "room/room.h"

namespace views_update_test {

namespace {

TEST(ViewsUpdate, AViewFollowsItsTargetWithinBordersRoomAndSpeed) {
    const struct {
        const char* what;
        float vx, vw;
        int32_t border, speed;
        float target;
        float want;
    } cases[] = {
        {"borders meet: centred", 100, 60, 30, -1, 400, 370},
        {"inside the borders: still", 100, 200, 32, -1, 200, 100},
        {"past the right border", 100, 200, 32, -1, 290, 122},
        {"past the left border", 100, 200, 32, -1, 110, 78},
        {"kept inside the room's left", 10, 200, 32, -1, 5, 0},
        {"kept inside the room's right", 700, 200, 32, -1, 990, 800},
        {"a jump of 100 at speed 4", 100, 200, 32, 4, 390, 104},
        {"speed 0 never moves", 100, 200, 32, 0, 390, 100},
    };
    for (const auto& c : cases) {
        RoomView view;
        view.viewX = c.vx;
        view.viewWidth = c.vw;
        view.borderX = c.border;
        view.hspeed = c.speed;
        view.viewY = 50;  // the vertical axis stays: its target sits inside its borders
        view.viewHeight = 100;
        view.borderY = 10;
        View_Follow(&view, c.target, 100, 1000, 600);
        EXPECT_EQ(view.viewX, c.want) << c.what;
        EXPECT_EQ(view.viewY, 50.0f) << c.what;
    }
}

}  // namespace

}  // namespace views_update_test
