// The gesture recogniser fed at the window procedure's event sink, as presses arrive from the
// system: taps and tap counts, double taps, drags with and without a flick, pinches and
// rotations, the events reaching the instances under the gesture and the global gesture
// events, their maps, and the conditions under which nothing is recognised.
#include "io/gesture.h"
#include "../header_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "code/code.h"
#include "code/script_error.h"
#include "datafile/chunk_header.h"
#include "datafile/image_builder.h"
#include "host/clock.h"
#include "host/window.h"
#include "io/input_state.h"
#include "object/event_dispatch.h"
#include "object/event_lists.h"
#include "object/instance_test_support.h"
#include "object/object_event.h"
#include "option/header.h"
#include "room/room.h"
#include "room/room_state.h"
#include "run/room_world_support.h"
#include "run/window_proc.h"
#include "support/ds_map.h"
#include "support/ds_registry.h"
#include "variable/global_variables.h"

namespace gesture_test {

namespace {

using worldtest::MakeInstance;

constexpr int32_t kGesture = EVENT_TYPE_GESTURE;
// The step counts in these tests are really times: 5 steps are 0.1 s. A change here shifts every
// wait and speed below.
constexpr int64_t kStepMicros = 20000;  // 50 steps a second
constexpr float kDpi = 96.0f;           // so 0.1 inch is 9.6 window pixels

using MapSnapshot = std::map<std::string, double>;

// A gesture event as a handler saw it.
struct Seen {
    // The entries are copied while the handler runs, because the event's map is gone one step
    // later. The map index is kept as well, so that tests can compare maps between events or look
    // one up afterwards. An index of -1 means that there was no map.
    int32_t id = 0;
    int32_t subtype = 0;
    int32_t step = 0;
    int32_t map = -1;
    MapSnapshot entries;
};
// LogBody appends here and the tests read it back, so the order of the entries is the order in
// which handlers ran.
std::vector<Seen> g_Seen;
// Number of the current step. Step raises it before any input is processed, so events of the first
// step carry 1.
int32_t g_Step = 0;

// Copies a map into a plain one with its values read as reals. A missing map gives an empty
// result, and entries whose key has no text are left out.
MapSnapshot Snapshot(int32_t index) {
    MapSnapshot out;
    CDS_Map* map = DsMap_Find(index);
    if (map == nullptr) return out;
    map->ForEach([&](CDS_MapEntry* entry) {
        if (entry->key.str != nullptr && entry->key.str->text != nullptr)
            out[entry->key.str->text] = Value_AsReal(&entry->value);
    });
    return out;
}

// The handler behind each logged event. It reads g_EventDataMap and CurrentEvent here because they
// describe the event only while it is running, and it takes self as the instance that receives the
// event.
RValue* LogBody(QBObjectBase* self, QBObjectBase*, RValue* result, int, RValue**) {
    const int32_t map = g_EventDataMap;
    g_Seen.push_back({static_cast<CInstance*>(self)->id, CurrentEvent.subtype, g_Step, map, Snapshot(map)});
    return result;
}

// The only code entry of the test game, at index 0, which is the index ObjectWith loads into its
// events. The codeCount set in TestGameInit has to match the length of this table.
CompiledFunctionEntry g_Bodies[] = {{"qvl_Object_gesture_log", LogBody, nullptr}};

void TestGameInit(CompiledCodeInfo* info) {
    info->codeCount = 1;
    info->functions = g_Bodies;
}

// Returning true says that the display reported its density. A query returning false makes the
// recogniser fall back on its own assumption.
bool FixedDpi(float* x, float* y) {
    *x = kDpi;
    *y = kDpi;
    return true;
}

// Only the runtime generation differs between the two headers: 2 lets gestures be recognised, 1
// keeps them off.
void UseHeader(bool newer) {
    datafile::Gen8Chunk header;
    header.runtimeGeneration = newer ? 2 : 1;
    TestHeader_Use(header);
}

HostEventSink& Sink() {
    return WindowProc_Sink();
}

class GestureTest : public worldtest::RoomWorldTest {
protected:
    void SetUp() override {
        // Opening the world has to come before the stepped clock is chosen, or the fixture below
        // would undo the choice and the steps would run on real time.
        OpenWorld(TestGameInit);  // the instance fixture puts the real clock back first
        Host_UseSteppedClock(true);
        UseHeader(true);
        DsTables_ResetForTest();
        Window_ResetState();
        WindowProcHooks hooks;
        // These hooks carry what the tests send to the sink into the input state. Without them
        // presses and moves would not reach the recogniser.
        Input_FillWindowHooks(hooks);
        WindowProc_SetHooks(hooks);
        IO_Init();
        IO_SetWindowVisible(true);
        Gesture_SetDpiQueryForTest(FixedDpi);
        g_Seen.clear();
        g_Step = 0;
        // A 64 x 64 box from the instance's position.
        sprite_ = insttest::MakeSprite(64, 64, SpriteRect{0, 0, 63, 63}, 0, 0)->index;
    }
    void TearDown() override {
        // The recogniser, hooks and input state are cleared while the world still stands. The base
        // class then closes the world, and the header and the real clock are put back last, so
        // that other tests find the usual globals.
        Gesture_Reset();
        Gesture_SetDpiQueryForTest(nullptr);
        WindowProc_SetHooks(WindowProcHooks{});
        Window_ResetState();
        IO_SetWindowVisible(true);
        IO_Init();
        DsTables_ResetForTest();
        RoomWorldTest::TearDown();
        Header_Reset();
        Host_UseSteppedClock(false);
    }

    // An object with the logging handler for each gesture subtype, lists rebuilt.
    static void ObjectWith(int32_t index, std::initializer_list<int32_t> subtypes) {
        // Call this before the first Step of a test. The recogniser looks for gesture handlers at
        // that step, and if it finds none it stays off until Gesture_Reset.
        CObjectKW* object = insttest::MakeObject(index);
        for (int32_t subtype : subtypes) {
            // The object takes ownership of the event through the move, so the pointer must not be
            // used after AddOwnEvent.
            auto event = std::make_unique<CEvent>(object->index);
            event->Load(0);
            object->AddOwnEvent(kGesture, subtype, std::move(event));
        }
        // The lists are built from the events the objects have at this moment, so this has to
        // follow the last AddOwnEvent.
        Object_BuildEventLists();
    }
    // The box is computed after the sprite is set, since its size comes from the sprite. An
    // instance at (100, 100) then covers 100 to 163 on both axes, which includes the point (110,
    // 120).
    CInstance* Boxed(int32_t objectIndex, float x, float y) {
        CInstance* instance = MakeInstance(objectIndex, x, y);
        instance->SetSprite(sprite_);
        instance->ComputeBoundingBox();
        return instance;
    }
    // One step: the clock moves on, then the input step and the mouse events.
    static void Step(int32_t count = 1) {
        for (int32_t i = 0; i < count; ++i) {
            // The order matters: the number and the clock move first, so that the input sampled by
            // IO_Update carries this step's time, and HandleMouse comes after it. One call moves
            // the clock by 0.02 s.
            ++g_Step;
            Host_AdvanceSteppedClock(kStepMicros);
            IO_Update();
            HandleMouse();
        }
    }
    // The move comes first so that the pointer is already in place when the button goes down.
    // Nothing is recognised until the next Step samples the press.
    static void Press(int32_t x, int32_t y) {
        Sink().onMouseMove(x, y);
        Sink().onMouseButton(kMouseLeft, true, x, y);
    }
    static void Move(int32_t x, int32_t y) { Sink().onMouseMove(x, y); }
    static void Release(int32_t x, int32_t y) { Sink().onMouseButton(kMouseLeft, false, x, y); }
    // A press, held for steps, then let go.
    static void Tap(int32_t x, int32_t y, int32_t heldSteps = 1) {
        // Takes heldSteps + 1 steps in all. With the default the press is sampled in the first
        // step and the release in the second, and a tap reported at once is in g_Seen when this
        // returns.
        Press(x, y);
        Step(heldSteps);
        Release(x, y);
        Step();
    }
    // The subtypes seen, in order.
    static std::vector<int32_t> Subtypes() {
        std::vector<int32_t> out;
        for (const Seen& s : g_Seen) out.push_back(s.subtype);
        return out;
    }
    // The events of one subtype, in order.
    static std::vector<Seen> Of(int32_t subtype) {
        // Returns copies, so the result stays usable after g_Seen is cleared.
        std::vector<Seen> out;
        for (const Seen& s : g_Seen)
            if (s.subtype == subtype) out.push_back(s);
        return out;
    }

    // Sprite index that Boxed gives to its instances, valid once SetUp has made the sprite.
    int32_t sprite_ = -1;
};

// ---- Taps --------------------------------------------------------------------------------

TEST_F(GestureTest, ReleasedPressIsATapAtOnceForTheInstanceUnderItAndGlobally) {
    ObjectWith(0, {GESTURE_TAP, Gesture_EventSubtype(GESTURE_TAP, true)});
    const int32_t under = Boxed(0, 100, 100)->id;
    const int32_t away = Boxed(0, 400, 300)->id;
    Tap(110, 120, 5);  // held 0.1 s: below the drag time, so no drag
    const int32_t global = Gesture_EventSubtype(GESTURE_TAP, true);
    // Two instances give three events: the plain tap reaches the one under the press, then the
    // global tap reaches both, wherever they are.
    ASSERT_EQ(g_Seen.size(), 3u);
    EXPECT_EQ(g_Seen[0].id, under);
    EXPECT_EQ(g_Seen[0].subtype, GESTURE_TAP);
    EXPECT_EQ(g_Seen[0].step, 6) << "the tap goes out in the step of the release";
    EXPECT_EQ((std::vector<int32_t>{g_Seen[1].id, g_Seen[2].id}), (std::vector<int32_t>{under, away}));
    EXPECT_EQ(g_Seen[1].subtype, global);
    const MapSnapshot& map = g_Seen[0].entries;
    EXPECT_EQ(map.size(), 21u) << "20 position entries and the tap count";
    EXPECT_EQ(map.at("tapcount"), 1.0);
    EXPECT_EQ(map.at("touch"), 0.0);
    EXPECT_EQ(map.at("rawposX"), 110.0);
    EXPECT_EQ(map.at("rawposY"), 120.0);
    EXPECT_EQ(map.at("posX"), 110.0);  // no views: the window maps one to one onto the room
    EXPECT_EQ(map.at("guiposY"), 120.0);
    EXPECT_EQ(map.at("rawstartposX"), 110.0);
    EXPECT_EQ(map.at("viewstartposY"), 120.0);
    EXPECT_EQ(g_Seen[1].map, g_Seen[0].map) << "the global event shares the map";
    g_Seen.clear();
    Step(10);
    EXPECT_TRUE(g_Seen.empty()) << "one tap, then nothing";
}

TEST_F(GestureTest, SecondPressDecidesBetweenDoubleTapAndANewTap) {
    struct Case {
        const char* name;
        int32_t secondX;
        int32_t waitSteps;                                 // steps between the release and the second press
        std::vector<std::pair<int32_t, double>> expected;  // subtype, tap count (0 for none)
    };
    // A point 2 pixels across and 1 down is well within 0.1 inch, or 9.6 pixels, while 90 pixels
    // is not. The release is sampled in step 2, so with 1 wait step the second press comes in step
    // 4, 0.04 s later. With 6 it comes in step 9, 0.14 s later and past the 0.1 s limit.
    const Case cases[] = {
        {"near and soon: counted tap and double tap",
         112,
         1,
         {{GESTURE_TAP, 1}, {GESTURE_TAP, 2}, {GESTURE_DOUBLE_TAP, 0}}},
        {"far: a second tap of its own", 200, 1, {{GESTURE_TAP, 1}, {GESTURE_TAP, 1}}},
        {"late: a second tap of its own", 112, 6, {{GESTURE_TAP, 1}, {GESTURE_TAP, 1}}},
    };
    ObjectWith(0, {GESTURE_TAP, GESTURE_DOUBLE_TAP});
    // The boxes cover x from 80 to 143 and from 180 to 243, so each tap hits exactly one instance
    // and is logged once.
    Boxed(0, 80, 80);   // under the first press
    Boxed(0, 180, 80);  // under the far second press
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the last tap of the case before, which could otherwise pair with the first tap
        // of this one.
        Gesture_Reset();
        g_Seen.clear();
        Tap(110, 110);
        Step(c.waitSteps);
        Tap(c.secondX, 111);
        Step(10);
        std::vector<std::pair<int32_t, double>> seen;
        // The double tap is expected without a tapcount entry, so 0 stands for its absence.
        for (const Seen& s : g_Seen)
            seen.emplace_back(s.subtype, s.entries.count("tapcount") ? s.entries.at("tapcount") : 0);
        EXPECT_EQ(seen, c.expected);
    }
}

TEST_F(GestureTest, WithoutTapCountingATapWaitsOutTheDoubleTapTime) {
    ObjectWith(0, {GESTURE_TAP, GESTURE_DOUBLE_TAP});
    Boxed(0, 80, 80);
    // With counting off, a first tap cannot be reported at once, because a second press may still
    // turn it into a double tap.
    Gesture_Settings().tapCount = false;
    Tap(100, 100);  // released in step 2
    Step(4);        // 0.08 s after the release
    EXPECT_TRUE(g_Seen.empty());
    Step(2);
    ASSERT_EQ(Subtypes(), std::vector<int32_t>{GESTURE_TAP});
    // Step 7 is exactly 0.1 s after the release in step 2 and still waits. Step 8, at 0.12 s, is
    // the first one past the limit.
    EXPECT_EQ(g_Seen[0].step, 2 + 6) << "first step more than 0.1 s after the release";
    EXPECT_EQ(g_Seen[0].entries.at("tapcount"), 1.0);

    g_Seen.clear();
    Tap(100, 100);
    // The second press is sampled 0.02 s after the first release and 1 pixel away, so it uses up
    // the waiting tap and no separate tap event follows.
    Tap(101, 100);  // near and soon: only the double tap
    Step(10);
    EXPECT_EQ(Subtypes(), std::vector<int32_t>{GESTURE_DOUBLE_TAP});
}

// ---- Drags -------------------------------------------------------------------------------

TEST_F(GestureTest, HeldStillPastTheDragTimeStartsADragThatFollowsThePress) {
    ObjectWith(0, {GESTURE_DRAG_START, GESTURE_DRAGGING, GESTURE_DRAG_END, GESTURE_FLICK, GESTURE_TAP});
    const int32_t under = Boxed(0, 100, 100)->id;
    Press(110, 110);
    // The press is first sampled in step 1, so step 8 is 7 x 0.02 = 0.14 s later. The two further
    // steps reach 0.18 s, and the drag starts in one of them without any movement.
    Step(8);  // 0.14 s after the first sample
    EXPECT_TRUE(g_Seen.empty());
    Step(2);
    ASSERT_EQ(Subtypes(), std::vector<int32_t>{GESTURE_DRAG_START});
    EXPECT_EQ(g_Seen[0].id, under);
    EXPECT_EQ(g_Seen[0].entries.at("rawposX"), 110.0);
    EXPECT_EQ(g_Seen[0].entries.at("rawdiffX"), 0.0);
    g_Seen.clear();

    // An instance made under the start point now is not in the drag's list.
    Boxed(0, 100, 100);
    // The new instance covers the start point too, yet both dragging events below go to the first
    // one alone: the receivers are fixed when the drag starts.
    Move(113, 110);
    Step();
    Step();  // no movement: no dragging event
    Move(113, 118);
    Step();
    const std::vector<Seen> dragging = Of(GESTURE_DRAGGING);
    ASSERT_EQ(dragging.size(), 2u);
    EXPECT_EQ(dragging[0].id, under);
    EXPECT_EQ(dragging[1].id, under);
    EXPECT_EQ(dragging[0].entries.at("rawdiffX"), 3.0);
    EXPECT_EQ(dragging[1].entries.at("rawdiffY"), 8.0);
    EXPECT_EQ(dragging[1].entries.at("rawstartposX"), 110.0);
    EXPECT_EQ(g_Seen.size(), 2u);
    Release(113, 118);
    Step();
    // A press that became a drag does not also count as a tap when it is let go.
    EXPECT_TRUE(Of(GESTURE_TAP).empty());
}

TEST_F(GestureTest, RoomPositionsGoThroughTheViewWhereTheGestureBegan) {
    // Views without cameras: a window point becomes its place in the view's port.
    room_->viewsEnabled = true;
    // Sets only the port, the rectangle a view takes up in the window. Here a window point is
    // turned into a room point by subtracting the port's corner.
    const auto view = [&](int32_t i, int32_t x, int32_t y, int32_t w, int32_t h) {
        RoomView& v = room_->views[static_cast<size_t>(i)];
        v.enabled = true;
        v.portX = x, v.portY = y, v.portWidth = w, v.portHeight = h;
    };
    view(0, 0, 0, 640, 480);
    view(1, 20, 20, 100, 100);  // on top, near the window's top-left corner
    ObjectWith(0, {GESTURE_DRAG_START, GESTURE_DRAGGING});
    const int32_t under = Boxed(0, 0, 0)->id;  // under window (50, 50) = (30, 30) through view 1
    // Both ports contain (50, 50). View 1 wins, and the start becomes 50 - 20 = 30 on each axis.
    Press(50, 50);
    Step(10);
    Move(300, 300);  // now only in view 0
    Step();
    ASSERT_EQ(Subtypes(), (std::vector<int32_t>{GESTURE_DRAG_START, GESTURE_DRAGGING}));
    EXPECT_EQ(g_Seen[0].id, under);
    const MapSnapshot& map = g_Seen[1].entries;
    EXPECT_EQ(map.at("rawposX"), 300.0);
    // The window x of 300 less the port's 20 gives 280, although the point has left view 1. View 0
    // would have given 300.
    EXPECT_EQ(map.at("posX"), 280.0) << "through view 1, not view 0 where the point is now";
    // Both ends go through the same view, 280 - 30 = 250, so the difference has no jump from
    // changing views.
    EXPECT_EQ(map.at("diffX"), 250.0);
    EXPECT_EQ(map.at("viewstartposY"), 30.0);
    Release(300, 300);
}

TEST_F(GestureTest, ReleaseSpeedDecidesTheFlick) {
    struct Case {
        int32_t lastStepPixels;  // movement of the last held step (0.02 s)
        bool flick;
    };
    // 192 pixels a second is the 2 inches a second of the default flick speed.
    const Case cases[] = {{1, false}, {3, false}, {5, true}, {30, true}};
    ObjectWith(0, {GESTURE_DRAG_END, GESTURE_FLICK});
    ObjectWith(1, {GESTURE_FLICK});
    // The drag starts at (110, 110) inside this box and ends at (310, 110) inside the other, and
    // neither box holds both points.
    const int32_t dragged = Boxed(0, 100, 100)->id;
    // A flick instance where the drag ends (it is not under the start).
    const int32_t atEnd = Boxed(1, 300, 100)->id;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastStepPixels);
        Gesture_Reset();
        g_Seen.clear();
        Press(110, 110);
        Step();
        Move(140, 110);  // 0.3 inch in one step: a drag at once
        Step();
        // This long move covers at least 140 pixels in one step, so a speed averaged over the
        // whole drag would make each case a flick. Only the last move counts: 3 pixels in 0.02 s
        // are 150 a second, below 192, while 5 pixels are 250.
        Move(310 - c.lastStepPixels, 110);
        Step();
        Move(310, 110);
        Step();
        // The button goes up where the pointer already is, and the speed of the last movement must
        // still count in this step.
        Release(310, 110);
        Step();
        const std::vector<Seen> ends = Of(GESTURE_DRAG_END);
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0].id, dragged);
        EXPECT_EQ(ends[0].entries.at("isflick"), c.flick ? 1.0 : 0.0);
        std::vector<int32_t> flicked;
        for (const Seen& s : Of(GESTURE_FLICK)) flicked.push_back(s.id);
        // A flick reaches the instances the drag began with and then those under its end point, in
        // that order. The drag end above went to the dragged instance alone.
        EXPECT_EQ(flicked, c.flick ? (std::vector<int32_t>{dragged, atEnd}) : std::vector<int32_t>{});
    }
}

// ---- Two touches -------------------------------------------------------------------------

TEST_F(GestureTest, TwoTouchesMovingApartOrTogetherPinchOutOrIn) {
    struct Case {
        const char* name;
        int32_t spread;  // pixels each touch moves outwards per step (negative: inwards)
        int32_t kind;
    };
    const Case cases[] = {{"apart", 4, GESTURE_PINCH_OUT}, {"together", -4, GESTURE_PINCH_IN}};
    ObjectWith(0, {GESTURE_PINCH_START, GESTURE_PINCH_IN, GESTURE_PINCH_OUT, GESTURE_PINCH_END});
    const int32_t under = Boxed(0, 220, 170)->id;  // holds the midpoint (250, 200)
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gesture_Reset();
        g_Seen.clear();
        // The mouse supplies the first touch and a system pointer the second, which is how one
        // test gets two devices.
        Press(200, 200);                                   // device 0
        Sink().onPointer(HOST_POINTER_DOWN, 7, 300, 200);  // the next free pointer slot: device 1
        Step();
        // Each touch moves 4 pixels a step and 32 in all, far past the 9.6 pixels needed to start.
        // The distance between them goes from 100 to 164 or down to 36, so the touches never
        // cross. Equal and opposite moves keep the midpoint at x 250.
        for (int32_t k = 1; k <= 8; ++k) {
            Move(200 - c.spread * k, 200);
            Sink().onPointer(HOST_POINTER_UPDATE, 7, 300 + c.spread * k, 200);
            Step();
        }
        // One touch is lifted a step before the other, and the pinch must still end just once.
        Sink().onPointer(HOST_POINTER_UP, 7, 300 + c.spread * 8, 200);
        Step();
        Release(200 - c.spread * 8, 200);
        Step();
        ASSERT_GE(g_Seen.size(), 3u);
        EXPECT_EQ(g_Seen.front().subtype, GESTURE_PINCH_START);
        EXPECT_EQ(g_Seen.front().id, under);
        EXPECT_EQ(g_Seen.front().entries.at("relativescale"), 1.0);
        EXPECT_EQ(g_Seen.front().entries.at("absolutescale"), 1.0);
        EXPECT_EQ(g_Seen.front().entries.at("touch1"), 0.0);
        EXPECT_EQ(g_Seen.front().entries.at("touch2"), 1.0);
        EXPECT_EQ(g_Seen.front().entries.size(), 23u);
        EXPECT_EQ(g_Seen.back().subtype, GESTURE_PINCH_END);
        const std::vector<Seen> changes = Of(c.kind);
        ASSERT_FALSE(changes.empty());
        EXPECT_EQ(changes.size() + 2, g_Seen.size()) << "nothing but the start, the changes and the end";
        double lastAbsolute = 1.0;
        for (const Seen& s : changes) {
            const double relative = s.entries.at("relativescale");
            const double absolute = s.entries.at("absolutescale");
            EXPECT_TRUE(c.spread > 0 ? relative > 1.0 : relative < 1.0) << relative;
            EXPECT_TRUE(c.spread > 0 ? absolute > lastAbsolute : absolute < lastAbsolute) << absolute;
            // The absolute scale is the running product of the relative ones, counted from 1 at
            // the start event.
            EXPECT_NEAR(absolute, lastAbsolute * relative, 1e-6);
            lastAbsolute = absolute;
            EXPECT_EQ(s.entries.at("rawmidpointX"), 250.0);
        }
    }
}

TEST_F(GestureTest, RotationThroughZeroDegreesGivesSmallChangesOfOneSign) {
    ObjectWith(0, {GESTURE_ROTATE_START, GESTURE_ROTATING, GESTURE_ROTATE_END});
    // The receiver is found by the midpoint of the touches, not by either touch. At -30 degrees
    // the second touch is at (287, 150), so the midpoint is about (243, 175), inside this box.
    const int32_t under = Boxed(0, 220, 170)->id;
    constexpr double kRadius = 100.0;
    // Window positions are whole pixels, so the point is rounded. At a radius of 100 that can turn
    // the direction by about 0.4 degrees.
    const auto At = [&](int32_t degrees, int32_t* x, int32_t* y) {
        const double t = degrees * std::numbers::pi / 180.0;
        *x = static_cast<int32_t>(std::lround(200 + kRadius * std::cos(t)));
        *y = static_cast<int32_t>(std::lround(200 + kRadius * std::sin(t)));
    };
    int32_t x = 0, y = 0;
    At(-30, &x, &y);
    // The first touch is held still at the centre, so the angle between the touches is simply the
    // angle of the second one.
    Press(200, 200);
    Sink().onPointer(HOST_POINTER_DOWN, 3, x, y);
    Step();
    // Holds the angle sent in step n at index n - 1. Step 1 used -30 degrees, so the list starts
    // with it and grows by one for each further step.
    std::vector<int32_t> angleAtStep(1, -30);
    for (int32_t degrees = -28; degrees <= 30; degrees += 2) {
        At(degrees, &x, &y);
        Sink().onPointer(HOST_POINTER_UPDATE, 3, x, y);
        Step();
        angleAtStep.push_back(degrees);
    }
    Sink().onPointer(HOST_POINTER_UP, 3, x, y);
    Step();
    Release(200, 200);
    Step();
    ASSERT_GE(g_Seen.size(), 3u);
    EXPECT_EQ(g_Seen.front().subtype, GESTURE_ROTATE_START);
    EXPECT_EQ(g_Seen.front().id, under);
    EXPECT_EQ(g_Seen.front().entries.at("absoluteangle"), 0.0);
    EXPECT_EQ(g_Seen.back().subtype, GESTURE_ROTATE_END);
    const std::vector<Seen> turns = Of(GESTURE_ROTATING);
    bool before = false, after = false;
    double sum = 0.0;
    for (const Seen& s : turns) {
        const double relative = s.entries.at("relativeangle");
        // Each step turns 2 degrees, and rounding at both ends can change that by about 0.8, so
        // the bounds leave room. A missed wrap at 0 degrees would show up as a jump of nearly a
        // full turn.
        EXPECT_GT(relative, 0.5) << "step " << s.step;
        EXPECT_LT(relative, 4.0) << "step " << s.step;
        sum += relative;
        EXPECT_NEAR(s.entries.at("absoluteangle"), sum, 1e-6);
        const int32_t degrees = angleAtStep[static_cast<size_t>(s.step - 1)];
        before = before || degrees < 0;
        after = after || degrees > 0;
    }
    EXPECT_TRUE(before && after) << "the turns cover both sides of the 0 degree direction";
    // The end event carries the total turned so far, the sum of the relative angles.
    EXPECT_NEAR(g_Seen.back().entries.at("absoluteangle"), sum, 1e-6);
}

// Each inch-based default (0.1 inch for drags, double taps and pinches, 2 inches a second for
// flicks) just below and just above its threshold, with the display's 96 dots per inch and
// with a display that reports none (96 is then assumed).
TEST_F(GestureTest, InchThresholdsAtNinetySixDotsPerInch) {
    using Scenario = void (*)(int32_t pixels);
    // Scenario is a plain function pointer, so these lambdas cannot capture. They work because
    // Press, Move, Release, Tap and Step are static. This one lasts three steps, too short for the
    // drag time, so distance alone decides.
    const Scenario moveOnce = [](int32_t d) {
        Press(100, 100);
        Step();
        Move(100 + d, 100);
        Step();
        Release(100 + d, 100);
        Step();
    };
    // The ten steps at the end give a second press that is not paired time to settle.
    const Scenario tapTwice = [](int32_t d) {
        Tap(110, 110);
        Step();
        Tap(110 + d, 110);
        Step(10);
    };
    // The first move of 30 pixels starts the drag, and d is then the whole of the last step. Over
    // 0.02 s, 3 pixels make 150 a second and 4 make 200, on either side of 192.
    const Scenario dragThenLastStep = [](int32_t d) {
        Press(110, 110);
        Step();
        Move(140, 110);
        Step();
        Move(140 + d, 110);
        Step();
        Release(140 + d, 110);
        Step();
    };
    // Each touch moves d outwards in a single step, so the midpoint stays at (250, 200), and both
    // are lifted in the same step.
    const Scenario spreadOnce = [](int32_t d) {
        Press(200, 200);
        Sink().onPointer(HOST_POINTER_DOWN, 5, 300, 200);
        Step();
        Move(200 - d, 200);
        Sink().onPointer(HOST_POINTER_UPDATE, 5, 300 + d, 200);
        Step();
        Sink().onPointer(HOST_POINTER_UP, 5, 300 + d, 200);
        Release(200 - d, 200);
        Step();
    };
    struct Case {
        const char* name;
        Scenario run;
        int32_t pixels;
        int32_t subtype;
        bool seen;
    };
    // At 96 dots per inch 0.1 inch is 9.6 pixels, so 9 and 10 are the nearest whole pixels on each
    // side of the limit.
    const Case cases[] = {
        {"moved 9 px: a tap", moveOnce, 9, GESTURE_DRAG_START, false},
        {"moved 10 px: a drag", moveOnce, 10, GESTURE_DRAG_START, true},
        {"second tap 9 px away: double tap", tapTwice, 9, GESTURE_DOUBLE_TAP, true},
        {"second tap 10 px away: none", tapTwice, 10, GESTURE_DOUBLE_TAP, false},
        {"last step 3 px in 0.02 s: no flick", dragThenLastStep, 3, GESTURE_FLICK, false},
        {"last step 4 px in 0.02 s: flick", dragThenLastStep, 4, GESTURE_FLICK, true},
        {"touches 9 px apart each: no pinch", spreadOnce, 9, GESTURE_PINCH_START, false},
        {"touches 10 px apart each: pinch", spreadOnce, 10, GESTURE_PINCH_START, true},
    };
    ObjectWith(0, {GESTURE_TAP, GESTURE_DOUBLE_TAP, GESTURE_DRAG_START, GESTURE_FLICK, GESTURE_PINCH_START});
    Boxed(0, 80, 80);    // under every single touch
    Boxed(0, 220, 170);  // under the pinch's midpoint (250, 200)
    // The second query fails and leaves its outputs unset. The same cases must then give the same
    // results, which shows that 96 is used in place of a reported density.
    const GestureDpiQuery queries[] = {FixedDpi, [](float*, float*) { return false; }};
    for (GestureDpiQuery query : queries) {
        Gesture_SetDpiQueryForTest(query);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (query == FixedDpi ? ", display 96 dpi" : ", no display dpi"));
            Gesture_Reset();
            g_Seen.clear();
            c.run(c.pixels);
            const std::vector<int32_t> seen = Subtypes();
            // Checks only whether the subtype in question turned up. Other events, such as the tap
            // from a 9 pixel move, are allowed.
            EXPECT_EQ(std::count(seen.begin(), seen.end(), c.subtype) > 0, c.seen);
        }
    }
}

// ---- When nothing is recognised ----------------------------------------------------------

TEST_F(GestureTest, NoRecognitionUnderTheOlderRuntimeOrWhileTheWindowIsHidden) {
    struct Case {
        const char* name;
        bool newer;
        bool visible;
        size_t expected;
    };
    const Case cases[] = {
        {"newer, shown", true, true, 1}, {"older", false, true, 0}, {"hidden", true, false, 0}};
    ObjectWith(0, {GESTURE_TAP});
    Boxed(0, 80, 80);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseHeader(c.newer);
        IO_SetWindowVisible(c.visible);
        // The reset comes after the header and visibility are set, so each case starts as a new
        // run under its own conditions.
        Gesture_Reset();
        g_Seen.clear();
        Tap(100, 100);
        Step(10);
        EXPECT_EQ(g_Seen.size(), c.expected);
    }
}

// The search for gesture handlers is made once per run. A handler added later is not noticed,
// which is why the other tests set up their objects before they step.
TEST_F(GestureTest, NoGestureObjectAtTheFirstStepMeansNoneForTheRun) {
    Step();  // the first step finds no object with a gesture event
    ObjectWith(0, {GESTURE_TAP});
    Boxed(0, 80, 80);
    Tap(100, 100);
    Step(10);
    EXPECT_TRUE(g_Seen.empty());
    Gesture_Reset();  // a new run counts again
    Tap(100, 100);
    EXPECT_EQ(Subtypes(), std::vector<int32_t>{GESTURE_TAP});
}

TEST_F(GestureTest, EventDataIsTheEventsMapOnlyWhileItRunsAndTheMapLastsOneStep) {
    ObjectWith(0, {GESTURE_TAP});
    Boxed(0, 80, 80);
    EXPECT_EQ(g_EventDataMap, -1);
    Tap(100, 100);
    ASSERT_EQ(g_Seen.size(), 1u);
    const int32_t map = g_Seen[0].map;
    EXPECT_GE(map, 0);
    // The index is back to -1 once the handler has returned, so code outside a gesture event finds
    // no event data.
    EXPECT_EQ(g_EventDataMap, -1);
    EXPECT_NE(DsMap_Find(map), nullptr) << "a script may keep reading it until the next step";
    // One more step frees the map, so a handler that wants its values for longer has to copy them,
    // as Snapshot does.
    Step();
    EXPECT_EQ(DsMap_Find(map), nullptr);
}

TEST_F(GestureTest, DestroyedAndDeactivatedInstancesAreSkipped) {
    ObjectWith(0, {GESTURE_TAP, Gesture_EventSubtype(GESTURE_TAP, true)});
    CInstance* deactivated = Boxed(0, 80, 80);
    CInstance* live = Boxed(0, 80, 80);
    // Both instances cover the tapped point and have the same handlers, so this flag is the only
    // difference between them.
    deactivated->instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
    Tap(100, 100);
    std::vector<int32_t> ids;
    for (const Seen& s : g_Seen) ids.push_back(s.id);
    // The live instance is listed twice, once for the tap under the press and once for the global
    // tap. The flagged one is missing from both.
    EXPECT_EQ(ids, (std::vector<int32_t>{live->id, live->id}));
    deactivated->instanceFlags &= ~INSTANCE_FLAG_DEACTIVATED;
}

// Fractions of a microsecond are cut off, not rounded: 0.0000019 s is 1.9 microseconds and gives
// 1. NaN gives 0, and values too large for the type stop at its limits, since converting them
// directly would be undefined in C++.
TEST(GestureSettings, SecondsBecomeWholeMicrosecondsWhateverComesIn) {
    const std::pair<double, int64_t> cases[] = {
        {0.16, 160000},    {0.0000019, 1},     {-0.5, -500000},
        {std::nan(""), 0}, {1e300, INT64_MAX}, {-1e300, INT64_MIN},
    };
    for (const auto& [seconds, micros] : cases)
        EXPECT_EQ(Gesture_SecondsToMicros(seconds), micros) << seconds;
}

}  // namespace

}  // namespace gesture_test
