// The input events of the step: Keyboard, Key Press and Key Release from the keys seen at
// the window procedure, and the Mouse events with their position tests, enter and leave,
// the global button events and the wheel, in the order the step performs them.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "code/code.h"
#include "code/script_error.h"
#include "io/gamepad.h"
#include "io/gamepad_mapping.h"
#include "io/gamepad_poll.h"
#include "io/input_state.h"
#include "object/event_dispatch.h"
#include "object/event_lists.h"
#include "object/instance_test_support.h"
#include "object/object_event.h"
#include "option/header.h"
#include "room/room.h"
#include "room/room_state.h"
#include "run/room_world_support.h"
#include "run/tick.h"
#include "run/window_proc.h"

namespace input_events_test {

namespace {

using worldtest::MakeInstance;

// The code given to the sink's key calls comes back unchanged as the subtype of the key events, so
// these serve both as input and as expected subtype.
constexpr int32_t kA = 'A';
constexpr int32_t kB = 'B';
constexpr int32_t kKey = EVENT_TYPE_KEYBOARD;
constexpr int32_t kPress = EVENT_TYPE_KEY_PRESS;
constexpr int32_t kRelease = EVENT_TYPE_KEY_RELEASE;
constexpr int32_t kMouse = EVENT_TYPE_MOUSE;

// (instance id, type, subtype) of every handler run.
struct Seen {
    int32_t id;
    int32_t type;
    int32_t subtype;
    // Lets EXPECT_EQ compare whole vectors of records, so a test checks which handlers ran, for
    // which instance, and in what order, all at once.
    bool operator==(const Seen&) const = default;
};
// Global because the bodies are plain function pointers with no way to reach the fixture. SetUp
// empties it, and a test that checks several steps one by one clears it in between.
std::vector<Seen> g_Seen;
// Id of the instance SpawnBody made. A negative value means none yet and is what allows the next
// run to make one, so SetUp must restore -1.
int32_t g_Spawned = -1;

CInstance* AsInstance(QBObjectBase* o) {
    // An unchecked downcast: it holds because the bodies are attached to object events alone,
    // where self is an instance.
    return static_cast<CInstance*>(o);
}

RValue* LogBody(QBObjectBase* self, QBObjectBase*, RValue* result, int, RValue**) {
    // The event is read from CurrentEvent while it is being dispatched, so this one body can serve
    // every type and subtype and still tell them apart.
    g_Seen.push_back({AsInstance(self)->id, CurrentEvent.type, CurrentEvent.subtype});
    return result;
}

// Logs, then the first time makes another instance of the same object.
RValue* SpawnBody(QBObjectBase* self, QBObjectBase* other, RValue* result, int argc, RValue** args) {
    LogBody(self, other, result, argc, args);
    // Without the test for a negative id, each further run, including those of the new instance,
    // would add yet another instance.
    if (g_Spawned < 0) g_Spawned = MakeInstance(AsInstance(self)->objectIndex, 0, 0)->id;
    return result;
}

// Each value is the index of its body in g_Bodies and is what ObjectWith loads into an event, so
// the two lists must keep the same order. kBodyCount stays last because it gives the table its
// size.
enum Body : int32_t { kLog = 0, kSpawn, kBodyCount };

CompiledFunctionEntry g_Bodies[kBodyCount] = {
    {"qvl_Object_input_log", LogBody, nullptr},
    {"qvl_Object_input_spawn", SpawnBody, nullptr},
};

// Handed to OpenWorld, which gets the bodies from here in place of a compiled game's function
// table.
void TestGameInit(CompiledCodeInfo* info) {
    info->codeCount = kBodyCount;
    info->functions = g_Bodies;
}

// The tests report input here, as a host window would. It passes through the hooks installed in
// SetUp and takes effect in a step after the next IO_Update.
HostEventSink& Sink() {
    return WindowProc_Sink();
}

// Each test builds objects whose handlers log themselves, feeds input through Sink() or Pad(),
// runs steps, and compares the log with the expected order. Input state and hooks are global, so
// SetUp and TearDown both reset them to keep tests independent.
class InputEventsTest : public worldtest::RoomWorldTest {
protected:
    void SetUp() override {
        OpenWorld(TestGameInit);
        Header_Reset();
        Window_ResetState();
        WindowProcHooks hooks;
        // The input code fills in the hooks and the window procedure then receives them. Both
        // calls are needed for the sink's reports to reach the input state.
        Input_FillWindowHooks(hooks);
        WindowProc_SetHooks(hooks);
        IO_Init();
        IO_SetWindowVisible(true);
        // A poster that does nothing, so device notices from the gamepad code add no events to the
        // log.
        Gamepad_SetEventPosterForTest([](const char*, int32_t) {});
        GamepadMapping_ClearDatabase();
        // The gamepad code is given a pointer to a fixture member, so TearDown has to stop it
        // before the fixture goes away.
        Gamepad_StartWithBackend(&pads_);
        g_Seen.clear();
        g_Spawned = -1;
        // The rectangle's edges are inclusive: 0 to 31 is 32 pixels. An instance placed at (100,
        // 100) therefore covers 100 to 131 on both axes.
        sprite_ = insttest::MakeSprite(32, 32, SpriteRect{0, 0, 31, 31}, 0, 0)->index;
    }
    void TearDown() override {
        // Stopped first, while pads_ still exists. The base class's TearDown comes last, after
        // everything set on top of its world has been undone.
        Gamepad_Stop();
        Gamepad_SetEventPosterForTest(nullptr);
        Run_SetStepServices(StepServices{});
        WindowProc_SetHooks(WindowProcHooks{});
        Window_ResetState();
        IO_SetWindowVisible(true);
        IO_Init();
        RoomWorldTest::TearDown();
    }

    // An object with a handler for each (type, subtype), lists rebuilt.
    CObjectKW* ObjectWith(int32_t index, std::initializer_list<std::pair<int32_t, int32_t>> events,
                          Body body = kLog) {
        CObjectKW* object = insttest::MakeObject(index);
        for (auto [type, subtype] : events) {
            // A separate event for each pair, since the object takes ownership of the one it is
            // given. All of them load the same body.
            auto event = std::make_unique<CEvent>(object->index);
            event->Load(body);
            object->AddOwnEvent(type, subtype, std::move(event));
        }
        // Has to follow the adding of the events: dispatch works from these lists, which are built
        // from the objects' handlers as they stand now.
        Object_BuildEventLists();
        return object;
    }
    // An instance whose 32 x 32 box starts at its position.
    CInstance* Boxed(int32_t objectIndex, float x, float y) {
        CInstance* instance = MakeInstance(objectIndex, x, y);
        // The sprite goes first because the box is computed from it. The position tests of the
        // mouse events need that box.
        instance->SetSprite(sprite_);
        instance->ComputeBoundingBox();
        return instance;
    }
    // One input step and the step's input events.
    static void Step() {
        // IO_Update turns what the sink collected since the last step into this step's state, so
        // it must precede the dispatching. Keys, joysticks and mouse then follow in the order
        // Run_Step uses, as the last test records.
        IO_Update();
        IO_DispatchKeyEvents();
        Joystick_Poll();
        HandleMouse();
    }
    // A scripted device with two axes and eight buttons (no mapping: raw values in its slot).
    void Pad(int32_t id, float x, float y, int32_t button = -1) {
        HostJoystickState state;
        state.id = id;
        state.name = "Stick";
        state.axes = {x, y};
        // Eight buttons, all up. The index counts from 0, so button 0 is the joystick's button 1
        // (subtype 21) and 7 is button 8 (subtype 28). It must be -1 for none or 0 to 7, as the
        // write below is not range-checked.
        state.buttons.assign(8, 0.0f);
        if (button >= 0) state.buttons[static_cast<size_t>(button)] = 1.0f;
        pads_.Set(state);
    }
    // Drops the instance ids, for tests where a single instance makes them redundant. Tests with
    // several instances compare g_Seen itself.
    static std::vector<std::pair<int32_t, int32_t>> Events() {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const Seen& s : g_Seen) out.emplace_back(s.type, s.subtype);
        return out;
    }

    int32_t sprite_ = -1;
    HostScriptedPads pads_;
};

using EventList = std::vector<std::pair<int32_t, int32_t>>;

// ---- Keyboard ------------------------------------------------------------------------------

TEST_F(InputEventsTest, NothingHeldRunsTheNoKeyEventsEveryStep) {
    // For all three key event types, subtype 0 stands for no key and 1 for any key. With nothing
    // held, each type runs its 0 on both steps, which gives six entries, and no 1.
    ObjectWith(0, {{kKey, 0}, {kKey, 1}, {kPress, 0}, {kPress, 1}, {kRelease, 0}, {kRelease, 1}});
    MakeInstance(0, 0, 0);
    Step();
    Step();
    EXPECT_EQ(Events(),
              (EventList{{kKey, 0}, {kPress, 0}, {kRelease, 0}, {kKey, 0}, {kPress, 0}, {kRelease, 0}}));
}

TEST_F(InputEventsTest, KeysInAscendingOrderThenTheAnyKeyEvents) {
    ObjectWith(0, {{kKey, kA},
                   {kPress, kA},
                   {kRelease, kA},
                   {kKey, kB},
                   {kRelease, kB},
                   {kKey, 1},
                   {kPress, 1},
                   {kRelease, 1},
                   {kKey, 0},
                   {kPress, 0},
                   {kRelease, 0}});
    MakeInstance(0, 0, 0);
    // B goes down a step earlier, and that step's log is dropped, so that the next step sees B
    // released without a press.
    Sink().onKeyDown(kB, false, false, false);
    Step();
    g_Seen.clear();
    Sink().onKeyUp(kB, false, false);
    Sink().onKeyDown(kA, false, false, false);
    Step();
    // B's release was reported before A's press, yet it runs after A's events: arrival order does
    // not count. B's Keyboard handler stays silent because B was not pressed in this step.
    EXPECT_EQ(Events(),
              (EventList{{kKey, kA}, {kPress, kA}, {kRelease, kB}, {kKey, 1}, {kPress, 1}, {kRelease, 1}}));
    g_Seen.clear();
    Step();  // A still held: no press, no release
    // The types are judged separately: Keyboard has a key and runs its any-key event, while Key
    // Press and Key Release have none this step and fall back to subtype 0.
    EXPECT_EQ(Events(), (EventList{{kKey, kA}, {kKey, 1}, {kPress, 0}, {kRelease, 0}}));
    Sink().onKeyUp(kA, false, false);
}

TEST_F(InputEventsTest, KeyPressedAndReleasedBetweenStepsRunsAllThree) {
    ObjectWith(0, {{kKey, kA}, {kPress, kA}, {kRelease, kA}});
    MakeInstance(0, 0, 0);
    // Both reports arrive before one IO_Update. The key is already up when the step begins, but it
    // still counts as held for that step, so a quick tap is not lost.
    Sink().onKeyDown(kA, false, false, false);
    Sink().onKeyUp(kA, false, false);
    Step();
    EXPECT_EQ(Events(), (EventList{{kKey, kA}, {kPress, kA}, {kRelease, kA}}));
}

TEST_F(InputEventsTest, InstanceMadeDuringADispatchMissesIt) {
    // Both events share the spawning body, but the guard on g_Spawned lets the first run alone
    // make an instance. The Key Press therefore reaches two instances and makes no third.
    ObjectWith(0, {{kKey, kA}, {kPress, kA}}, kSpawn);
    const int32_t first = MakeInstance(0, 0, 0)->id;
    Sink().onKeyDown(kA, false, false, false);
    Step();
    // The new instance misses the Keyboard event it was made in, not the Key Press after it.
    EXPECT_EQ(g_Seen, (std::vector<Seen>{{first, kKey, kA}, {first, kPress, kA}, {g_Spawned, kPress, kA}}));
    Sink().onKeyUp(kA, false, false);
}

// ---- Mouse ---------------------------------------------------------------------------------

TEST_F(InputEventsTest, ButtonEventsPositionTestedThenGlobal) {
    ObjectWith(0, {{kMouse, 0},
                   {kMouse, 3},
                   {kMouse, 4},
                   {kMouse, 7},
                   {kMouse, 12},
                   {kMouse, 13},
                   {kMouse, 50},
                   {kMouse, 53},
                   {kMouse, 56}});
    const int32_t under = Boxed(0, 100, 100)->id;
    const int32_t away = Boxed(0, 300, 300)->id;
    Sink().onMouseMove(110, 110);
    Sink().onMouseButton(kMouseLeft, true, 110, 110);
    Step();
    // The mouse at (110, 110) is inside the first box, 100 to 131, and outside the second, 300 to
    // 331. Held events come first (0, then global 50), then pressed ones (4, 12, 53). Subtype 12
    // reaches both instances, so it has no position test.
    EXPECT_EQ(g_Seen, (std::vector<Seen>{{under, kMouse, 0},
                                         {under, kMouse, 50},
                                         {away, kMouse, 50},
                                         {under, kMouse, 4},
                                         {under, kMouse, 12},
                                         {away, kMouse, 12},
                                         {under, kMouse, 53},
                                         {away, kMouse, 53}}));
    g_Seen.clear();
    Sink().onMouseButton(kMouseLeft, false, 110, 110);
    Step();
    // With no button down any more, subtype 3 runs under the mouse, followed by the release
    // events: 7 is position tested, while 13 and 56 reach both instances.
    EXPECT_EQ(g_Seen, (std::vector<Seen>{{under, kMouse, 3},
                                         {under, kMouse, 7},
                                         {under, kMouse, 13},
                                         {away, kMouse, 13},
                                         {under, kMouse, 56},
                                         {away, kMouse, 56}}));
}

TEST_F(InputEventsTest, TwoButtonsPressedRunTheAnyPressedEventTwice) {
    ObjectWith(0, {{kMouse, 12}});
    // No sprite is needed, since subtype 12 does not test the position. It runs once for each
    // button that went down, hence two entries from one instance.
    MakeInstance(0, 0, 0);
    Sink().onMouseButton(kMouseLeft, true, 0, 0);
    Sink().onMouseButton(kMouseMiddle, true, 0, 0);
    Step();
    EXPECT_EQ(Events(), (EventList{{kMouse, 12}, {kMouse, 12}}));
    Sink().onMouseButton(kMouseLeft, false, 0, 0);
    Sink().onMouseButton(kMouseMiddle, false, 0, 0);
}

TEST_F(InputEventsTest, EnterAndLeaveFollowTheMouse) {
    ObjectWith(0, {{kMouse, 10}, {kMouse, 11}});
    const int32_t a = Boxed(0, 0, 0)->id;
    const int32_t b = Boxed(0, 100, 0)->id;
    Sink().onMouseMove(10, 10);
    Step();  // a under the mouse at its first test; b outside from the start: no Leave
    EXPECT_EQ(g_Seen, (std::vector<Seen>{{a, kMouse, 10}}));
    g_Seen.clear();
    Step();
    EXPECT_TRUE(g_Seen.empty()) << "staying inside runs nothing";
    Sink().onMouseMove(110, 10);
    Step();
    // The mouse goes from box a (0 to 31) to box b (100 to 131). Enter runs before Leave, although
    // the instance being left was made first.
    EXPECT_EQ(g_Seen, (std::vector<Seen>{{b, kMouse, 10}, {a, kMouse, 11}}));
}

TEST_F(InputEventsTest, WheelEventsLastOneStep) {
    ObjectWith(0, {{kMouse, 60}, {kMouse, 61}});
    MakeInstance(0, 0, 0);
    Sink().onMouseWheel(0, 0, 120);
    Step();
    // A step with no new wheel report: it must add nothing, so three steps give just two entries,
    // 60 for the positive turn and 61 for the negative one.
    Step();
    Sink().onMouseWheel(0, 0, -120);
    Step();
    EXPECT_EQ(Events(), (EventList{{kMouse, 60}, {kMouse, 61}}));
}

TEST_F(InputEventsTest, HiddenWindowRunsNoMouseEvents) {
    ObjectWith(0, {{kMouse, 3}, {kMouse, 10}, {kMouse, 60}, {kKey, 0}});
    Boxed(0, 0, 0);
    // Each mouse handler would otherwise have a cause: no button is down, the mouse starts over
    // the box at the origin, and the wheel turns.
    IO_SetWindowVisible(false);
    Sink().onMouseWheel(0, 0, 120);
    Step();
    EXPECT_EQ(Events(), (EventList{{kKey, 0}})) << "the keyboard events still run";
}

TEST_F(InputEventsTest, TheStepRunsInputEventsBetweenBeginStepAndStep) {
    ObjectWith(0, {{EVENT_TYPE_STEP, 1}, {EVENT_TYPE_STEP, 0}, {kKey, kA}, {kMouse, 3}});
    Boxed(0, 0, 0);
    StepServices services;
    // These services are how Run_Step gets its input events, in place of the fixture's Step().
    // IO_Update is not part of them and is called before it.
    Input_FillStepServices(services);
    Run_SetStepServices(services);
    Sink().onKeyDown(kA, false, false, false);
    IO_Update();
    Run_Step();
    // Step subtype 1 is Begin Step and 0 is Step. Subtype 3 runs because no mouse button is down
    // and the mouse starts inside the box.
    EXPECT_EQ(Events(), (EventList{{EVENT_TYPE_STEP, 1}, {kKey, kA}, {kMouse, 3}, {EVENT_TYPE_STEP, 0}}));
    Sink().onKeyUp(kA, false, false);
}

// ---- Legacy joysticks ----------------------------------------------------------------------

// Joystick 1 answers with 16..19 (left, right, up, down) and 21..28 (buttons 1..8), joystick 2
// with 31..34 and 36..43; a legacy axis reads 0..65535 with the directions below 20000 and
// above 44000, so -1..1 device values cross at about -0.39 and +0.34.
TEST_F(InputEventsTest, JoystickDirectionsAndButtonsFollowTheAxisThresholds) {
    ObjectWith(0, {{kMouse, 16}, {kMouse, 17}, {kMouse, 18}, {kMouse, 19}, {kMouse, 21}, {kMouse, 28},
                   {kMouse, 31}, {kMouse, 34}, {kMouse, 36}, {kMouse, 43}});
    MakeInstance(0, 0, 0);
    struct Case {
        float x, y;
        int32_t button;
        EventList expected;
    };
    // The axes are independent, so a diagonal such as (1, 1) reads 65535 on both and runs right
    // (17) and down (19). Directions come before buttons: (0, -1) with button 0 gives 18, then 21.
    const Case cases[] = {
        {0.0f, 0.0f, -1, {}},
        {-1.0f, 0.0f, -1, {{kMouse, 16}}},
        {1.0f, 1.0f, -1, {{kMouse, 17}, {kMouse, 19}}},
        {0.0f, -1.0f, 0, {{kMouse, 18}, {kMouse, 21}}},
        {-0.38f, 0.0f, 7, {{kMouse, 28}}},  // 20316: still centred
        {-0.40f, 0.0f, -1, {{kMouse, 16}}},  // 19660
        {0.34f, 0.33f, -1, {}},              // 43909 and 43581: still centred
        {0.35f, 0.0f, -1, {{kMouse, 17}}},   // 44236
    };
    for (const Case& c : cases) {
        Pad(1, c.x, c.y, c.button);
        g_Seen.clear();
        Step();
        EXPECT_EQ(Events(), c.expected) << "x " << c.x << " y " << c.y << " button " << c.button;
    }
    Pad(2, 0.0f, 1.0f, 7);  // takes slot 5: joystick 2, seen after the device notice
    // Centres joystick 1 and lets go of its buttons, so whatever is logged next can come from
    // joystick 2 alone.
    Pad(1, 0.0f, 0.0f);
    g_Seen.clear();
    Step();
    EXPECT_TRUE(Events().empty()) << "joystick 2 was not there at the probe";
    Joystick_Probe();
    Step();
    // The y axis at 1 is joystick 2's down, 34, and button index 7 is its eighth button, 43.
    EXPECT_EQ(Events(), (EventList{{kMouse, 34}, {kMouse, 43}}));
}

TEST_F(InputEventsTest, AJoystickHeldLeftRunsItsEventEveryStep) {
    ObjectWith(0, {{kMouse, 16}});
    MakeInstance(0, 0, 0);
    Pad(1, -1.0f, 0.0f);
    Step();
    Step();
    // Directions go by the stick's position, not by a change in it: the second step runs the event
    // again with no new device state.
    EXPECT_EQ(Events(), (EventList{{kMouse, 16}, {kMouse, 16}}));
}

TEST_F(InputEventsTest, ARunWhoseFirstPollFindsNoJoystickEventNeverPolls) {
    ObjectWith(0, {{kKey, 0}});
    MakeInstance(0, 0, 0);
    Pad(1, -1.0f, 0.0f);
    Step();
    // The first step's poll found no object with a joystick event and turned polling off. Adding a
    // handler now does not turn it back on, even with the stick held left.
    ObjectWith(1, {{kMouse, 16}});
    MakeInstance(1, 0, 0);
    Step();
    EXPECT_EQ(Events(), (EventList{{kKey, 0}, {kKey, 0}}));
    g_Seen.clear();
    IO_Init();  // a new run counts again
    Step();
    EXPECT_EQ(Events(), (EventList{{kKey, 0}, {kMouse, 16}}));
}

TEST_F(InputEventsTest, WithoutAGamepadBackEndNoJoystickAnswers) {
    Gamepad_Stop();
    Gamepad_Start(nullptr);  // what "-nodirectinput" starts
    ObjectWith(0, {{kMouse, 16}, {kMouse, 21}});
    MakeInstance(0, 0, 0);
    // The scripted device is still filled in, but nothing reads it after the restart without a
    // back end. The second probe below finds no joystick either.
    Pad(1, -1.0f, 0.0f, 0);
    Step();
    Joystick_Probe();
    Step();
    EXPECT_TRUE(Events().empty());
}

// A fixture object with one handler for each input event that runs without input records
// the order the step performs them in: idle steps, then a step with a key, a button and a
// joystick button pressed at once.
TEST_F(InputEventsTest, FixtureObjectRecordsTheStepsInputEventOrder) {
    ObjectWith(0, {{EVENT_TYPE_STEP, 1}, {EVENT_TYPE_STEP, 0}, {kKey, 0}, {kKey, 1}, {kKey, kA},
                   {kPress, 0}, {kPress, 1}, {kPress, kA}, {kRelease, 0}, {kRelease, 1},
                   {kMouse, 0}, {kMouse, 3}, {kMouse, 4}, {kMouse, 12}, {kMouse, 16}, {kMouse, 21},
                   {kMouse, 50}, {kMouse, 53}});
    Boxed(0, 0, 0);
    StepServices services;
    Input_FillStepServices(services);
    Run_SetStepServices(services);
    // The joystick is present but centred from the start, so the idle steps show that a connected
    // device alone runs no joystick event.
    Pad(1, 0.0f, 0.0f);
    Sink().onMouseMove(5, 5);
    const EventList idle = {{EVENT_TYPE_STEP, 1}, {kKey, 0},   {kPress, 0}, {kRelease, 0},
                            {kMouse, 3},          {EVENT_TYPE_STEP, 0}};
    // Repeated to show that the idle order is the same every step and nothing carries over from
    // one to the next.
    for (int step = 0; step < 3; ++step) {
        g_Seen.clear();
        IO_Update();
        Run_Step();
        EXPECT_EQ(Events(), idle) << "idle step " << step;
    }
    Sink().onKeyDown(kA, false, false, false);
    Sink().onMouseButton(kMouseLeft, true, 5, 5);
    Pad(1, -1.0f, 0.0f, 0);
    g_Seen.clear();
    IO_Update();
    Run_Step();
    // Key Release still runs its no-key event, as nothing was released. Joystick events come
    // before the mouse buttons, and subtype 3 is gone because a button is down. The rest is held
    // (0, 50), then pressed (4, 12, 53), all between Begin Step and Step.
    EXPECT_EQ(Events(), (EventList{{EVENT_TYPE_STEP, 1},
                                   {kKey, kA},
                                   {kPress, kA},
                                   {kKey, 1},
                                   {kPress, 1},
                                   {kRelease, 0},
                                   {kMouse, 16},
                                   {kMouse, 21},
                                   {kMouse, 0},
                                   {kMouse, 50},
                                   {kMouse, 4},
                                   {kMouse, 12},
                                   {kMouse, 53},
                                   {EVENT_TYPE_STEP, 0}}));
    Sink().onKeyUp(kA, false, false);
    Sink().onMouseButton(kMouseLeft, false, 5, 5);
}

}  // namespace

}  // namespace input_events_test
