// Picking an instance with the mouse while the debugger holds the game: presses arrive
// through the window procedure while no input step runs, the window point is converted to
// the room, the first instance of the list that contains the point is picked (deactivated
// and deleted ones are passed over), a press on nothing gives -1, and command 15 answers
// the picked id.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "../object/instance_test_support.h"
#include "debug/debug_packet.h"
#include "debug/debugger_link.h"
#include "debug_test_client.h"
#include "io/input_state.h"
#include "object/object_table.h"
#include "room/room.h"
#include "room/room_state.h"
#include "run/window_proc.h"

namespace debug_pick_test {

namespace {

class DebugPickTest : public insttest::InstanceTest {
protected:
    void SetUp() override {
        InstanceTest::SetUp();
        Window_ResetState();
        WindowProcHooks hooks;
        Input_FillWindowHooks(hooks);
        WindowProc_SetHooks(hooks);
        IO_Init();
        Debug_ResetLink();
        // The window shows the 64 x 48 room at twice its size.
        room_ = std::make_unique<CRoom>();
        room_->width = 64;
        room_->height = 48;
        g_CurrentRoom = room_.get();
        IO_SetClientSize(128, 96);
        CSprite* sprite = insttest::MakeSprite(8, 8, SpriteRect{0, 0, 7, 7}, 0, 0);
        insttest::MakeObject(0)->spriteIndex = sprite->index;
        ASSERT_TRUE(Debug_StartServer(nullptr, 0));
        Debug_SetPaused(true);
    }
    void TearDown() override {
        Debug_ResetLink();
        room_->activeList.Reset();
        g_CurrentRoom = nullptr;
        room_.reset();
        IO_SetClientSize(0, 0);
        WindowProc_SetHooks(WindowProcHooks{});
        Window_ResetState();
        IO_Init();
        InstanceTest::TearDown();
    }
    CInstance* Place(int32_t id, float x, float y) {
        auto* instance = new CInstance(x, y, id, 0, true);
        Instance_Register(instance);
        room_->activeList.Append(instance);
        return instance;
    }
    // A press and release of the left button at a window point, each followed by a service.
    static void Click(int32_t wx, int32_t wy) {
        WindowProc_Sink().onMouseButton(kMouseLeft, true, wx, wy);
        Debug_Tick();
        WindowProc_Sink().onMouseButton(kMouseLeft, false, wx, wy);
        Debug_Tick();
    }
    static int32_t AskPicked() {
        const std::vector<uint8_t> message = debugtest::Request(15);
        ProcessDebugPacket(nullptr, message.data(), message.size());
        size_t size = 0;
        const uint8_t* bytes = Debug_LastReply(&size);
        EXPECT_EQ(size, 16u);
        if (size != 16) return -2;
        uint32_t command = 0;
        int32_t id = 0;
        std::memcpy(&command, bytes + 8, 4);
        std::memcpy(&id, bytes + 12, 4);
        EXPECT_EQ(command, 15u);
        return id;
    }

    std::unique_ptr<CRoom> room_;
};

TEST_F(DebugPickTest, PressesWhileHeldPickTheFirstInstanceUnderTheMouse) {
    CInstance* a = Place(100001, 10, 10);  // covers room 10..17
    CInstance* b = Place(100002, 14, 10);  // overlaps a on 14..17
    CInstance* c = Place(100003, 40, 30);
    EXPECT_EQ(AskPicked(), -1) << "before any press";

    struct Case {
        const char* what;
        int32_t wx, wy;  // window point (room point x 2)
        int32_t picked;
    };
    const Case cases[] = {
        {"a alone", 22, 22, a->id},
        {"where a and b overlap: the first in the list", 30, 22, a->id},
        {"b alone", 40, 22, b->id},
        {"c", 82, 62, c->id},
        {"nothing there", 120, 90, -1},
        {"b again", 40, 22, b->id},
    };
    for (const Case& k : cases) {
        Click(k.wx, k.wy);
        EXPECT_EQ(AskPicked(), k.picked) << k.what;
    }
    // Instances that do not count are passed over: the press goes through to b.
    a->instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
    Click(30, 22);
    EXPECT_EQ(AskPicked(), b->id) << "a deactivated";
    b->instanceFlags |= INSTANCE_FLAG_DELETED;
    Click(30, 22);
    EXPECT_EQ(AskPicked(), -1) << "a deactivated and b deleted";
}

TEST_F(DebugPickTest, OnlyAPressWhileHeldPicks) {
    CInstance* a = Place(100001, 10, 10);
    Debug_SetPaused(false);
    Click(22, 22);
    EXPECT_EQ(AskPicked(), -1) << "the running game picks nothing";
    Debug_SetPaused(true);
    // A button held down from before does not pick again until it is pressed anew.
    WindowProc_Sink().onMouseButton(kMouseLeft, true, 22, 22);
    Debug_Tick();
    EXPECT_EQ(AskPicked(), a->id);
    a->x = 40;  // moved away under the still-held button
    a->instanceFlags |= INSTANCE_FLAG_BBOX_STALE;
    Debug_Tick();
    EXPECT_EQ(AskPicked(), a->id) << "no new press, no new pick";
    WindowProc_Sink().onMouseButton(kMouseLeft, false, 22, 22);
    Debug_Tick();
    Click(22, 22);
    EXPECT_EQ(AskPicked(), -1);
}

}  // namespace

}  // namespace debug_pick_test
