// Keys and mouse from a real X server reach a fixture object: a window on the display, input
// sent by xdotool (through the X server's test extension, as a user's device would), and the
// window's message pump, the input step and the step's events in this process. Needs an X
// display and xdotool, and moves the display's pointer, so it is disabled in the test list:
// the input_keys_and_mouse_under_xvfb CTest entry, made only when xvfb-run and xdotool are
// installed, runs it on a virtual display of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "code/code.h"
#include "host/window.h"
#include "io/input_state.h"
#include "object/event_dispatch.h"
#include "object/event_lists.h"
#include "object/instance_test_support.h"
#include "object/object_event.h"
#include "option/header.h"
#include "run/room_world_support.h"
#include "run/window_proc.h"

namespace input_xvfb_test {

namespace {

using worldtest::MakeInstance;

constexpr const char* kTitle = "input fixture window";

struct Seen {
    int32_t id;
    int32_t type;
    int32_t subtype;
    bool operator==(const Seen&) const = default;
};
std::vector<Seen> g_Seen;

RValue* LogBody(QBObjectBase* self, QBObjectBase*, RValue* result, int, RValue**) {
    g_Seen.push_back({static_cast<CInstance*>(self)->id, CurrentEvent.type, CurrentEvent.subtype});
    return result;
}

CompiledFunctionEntry g_Bodies[] = {{"qvl_Object_xvfb_log", LogBody, nullptr}};

void TestGameInit(CompiledCodeInfo* info) {
    info->codeCount = 1;
    info->functions = g_Bodies;
}

bool HaveDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

bool HaveXdotool() {
    return std::system("command -v xdotool > /dev/null 2>&1") == 0;
}

// Runs xdotool with the arguments; true when it exits with 0.
bool Xdotool(const std::string& args) {
    return std::system(("xdotool " + args + " > /dev/null 2>&1").c_str()) == 0;
}

class InputXvfbTest : public worldtest::RoomWorldTest {
protected:
    void SetUp() override {
        if (!HaveDisplay()) GTEST_SKIP() << "no X display (CTest runs this under xvfb-run)";
        if (!HaveXdotool()) GTEST_SKIP() << "xdotool is not installed";
        OpenWorld(TestGameInit);
        Header_Reset();
        Window_ResetState();
        WindowProcHooks hooks;
        Input_FillWindowHooks(hooks);
        WindowProc_SetHooks(hooks);
        IO_Init();
        IO_SetWindowVisible(true);
        g_Seen.clear();
        HostWindowDesc desc;
        desc.title = kTitle;
        desc.x = 0;
        desc.y = 0;
        desc.width = 320;
        desc.height = 240;
        std::string error;
        ASSERT_TRUE(HostWindow_Create(desc, &error)) << error;
        windowMade_ = true;
        HostWindow_BringToFront();
    }
    void TearDown() override {
        if (windowMade_) HostWindow_Destroy();
        if (!HaveDisplay() || !HaveXdotool()) return;
        WindowProc_SetHooks(WindowProcHooks{});
        Window_ResetState();
        IO_Init();
        RoomWorldTest::TearDown();
    }

    // Pumps the window's messages and runs the input step and its events until pred holds
    // or the time is up.
    template <class Pred>
    static bool StepUntil(Pred pred, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            HostWindow_PumpEvents(WindowProc_Sink());
            IO_Update();
            IO_DispatchKeyEvents();
            HandleMouse();
            if (pred()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    static bool SeenEvent(int32_t id, int32_t type, int32_t subtype) {
        for (const Seen& s : g_Seen)
            if (s == Seen{id, type, subtype}) return true;
        return false;
    }

    bool windowMade_ = false;
};

TEST_F(InputXvfbTest, DISABLED_KeysAndMouseFromTheDisplayReachTheFixtureObject) {
    constexpr int32_t kA = 'A';
    CObjectKW* object = insttest::MakeObject(0);
    const std::pair<int32_t, int32_t> events[] = {
        {EVENT_TYPE_KEY_PRESS, kA}, {EVENT_TYPE_KEY_RELEASE, kA}, {EVENT_TYPE_MOUSE, 4},
        {EVENT_TYPE_MOUSE, 7},      {EVENT_TYPE_MOUSE, 10},
    };
    for (auto [type, subtype] : events) {
        auto event = std::make_unique<CEvent>(object->index);
        event->Load(0);
        object->AddOwnEvent(type, subtype, std::move(event));
    }
    Object_BuildEventLists();
    const int32_t sprite = insttest::MakeSprite(32, 32, SpriteRect{0, 0, 31, 31}, 0, 0)->index;
    CInstance* target = MakeInstance(0, 100, 100);  // its box covers window (100..131, 100..131)
    target->SetSprite(sprite);
    target->ComputeBoundingBox();
    CInstance* away = MakeInstance(0, 200, 20);
    away->SetSprite(sprite);
    away->ComputeBoundingBox();
    const int32_t id = target->id;

    // Let the window show, then put the pointer over the target (the X server's default
    // focus follows the pointer, so keys go to the window under it).
    StepUntil([] { return false; }, std::chrono::milliseconds(200));
    ASSERT_TRUE(Xdotool(std::string("search --sync --name '^") + kTitle + "$' mousemove --window %1 110 110"));
    ASSERT_TRUE(StepUntil([&] { return SeenEvent(id, EVENT_TYPE_MOUSE, 10); }))
        << "the pointer never entered the target";
    EXPECT_EQ(IO_Device_Mouse_X(0), 110);
    EXPECT_EQ(IO_Device_Mouse_Y(0), 110);

    ASSERT_TRUE(Xdotool("key a"));
    ASSERT_TRUE(StepUntil([&] { return SeenEvent(id, EVENT_TYPE_KEY_RELEASE, kA); })) << "no key release";
    // Down and up in separate steps: a release in the same step as its press cancels the
    // press (a click shorter than a step reports only the release).
    ASSERT_TRUE(Xdotool("mousedown 1"));
    ASSERT_TRUE(StepUntil([&] { return SeenEvent(id, EVENT_TYPE_MOUSE, 4); })) << "no button press";
    ASSERT_TRUE(Xdotool("mouseup 1"));
    ASSERT_TRUE(StepUntil([&] { return SeenEvent(id, EVENT_TYPE_MOUSE, 7); })) << "no button release";

    const std::vector<Seen> expected = {{id, EVENT_TYPE_MOUSE, 10},
                                        {id, EVENT_TYPE_KEY_PRESS, kA},
                                        {away->id, EVENT_TYPE_KEY_PRESS, kA},
                                        {id, EVENT_TYPE_KEY_RELEASE, kA},
                                        {away->id, EVENT_TYPE_KEY_RELEASE, kA},
                                        {id, EVENT_TYPE_MOUSE, 4},
                                        {id, EVENT_TYPE_MOUSE, 7}};
    EXPECT_EQ(g_Seen, expected) << "the button events go to the instance under the pointer only";
    EXPECT_EQ(IO_KeyboardString_Get(), "a");
}

}  // namespace

}  // namespace input_xvfb_test
