// A room still alive when the process exits gives its layers back to pools that still
// exist: the live-room list is destroyed after the pools were (it is made first), which
// was a use-after-free on every exit with live rooms.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "room/layer.h"
#include "room/room.h"
#include "run/room_flow.h"

namespace layer_pool_exit_test {

namespace {

TEST(LayerPoolExit, ExitWithALiveRoomEndsCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            g_LiveRooms.push_back(std::make_unique<CRoom>());
            Layer_Create(g_LiveRooms.back().get(), 100, "kept");
            Layer_Create(g_LiveRooms.back().get(), 200, "also kept");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace

}  // namespace layer_pool_exit_test
