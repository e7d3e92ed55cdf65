// Scripted events: the event table's lookup (tolerant equality, table order, unknown ids),
// the delayed events of event_set_alarm on the data file's delayed-event object (when they
// fire, and that they never fire below one step), queues, and the rumble's timed event.
#include "game_room_support.h"
#include "objects.h"
#include "timesource/time_source.h"

namespace events_test {

namespace {

using gametest::GameRoomTest;

// The arguments of every call of RecordCall, in order (a non-number as -99).
std::vector<double> g_calledWith;

RValue* RecordCall(QBObjectBase*, QBObjectBase*, RValue* result, int argc, RValue** args) {
    for (int i = 0; i < argc; ++i)
        g_calledWith.push_back(Value_Kind(args[i]) == VALUE_NUMBER ? Value_AsReal(args[i]) : -99);
    return result;
}

class EventsTest : public GameRoomTest {
protected:
    void SetUp() override {
        GameRoomTest::SetUp();
        if (HasFatalFailure()) return;
        Local out;
        Call(qvl_Script_default_set_settings, out);
        (void)LogLines();
    }
    static double RoomDark() {
        Local v;
        return Value_AsReal(GetGlobal("ROOM_DARK", v));
    }
    // The only delayed-event instance (null when there is not exactly one).
    QBObjectBase* TheSetter() {
        if (Count(obj::o_setter_alarm) != 1) return nullptr;
        Local found;
        CallBuiltin("instance_find", found, obj::o_setter_alarm, 0.0);
        return Instance_Of(found.v);
    }
    static RValue* Var(QBObjectBase* instance, const char* name, Local& out) {
        Object_GetVar(instance, Variable_FindSlotId(name), ARRAY_NO_INDEX, &out.v);
        return &out.v;
    }
};

TEST_F(EventsTest, TheTableMatchesTolerantlyInOrderAndReportsUnknownIds) {
    Local result, undefined;
    Call(qvl_Script_event_start, result, 15.0, 35.0);
    EXPECT_DOUBLE_EQ(RoomDark(), 0.35);
    Call(qvl_Script_event_start, result, 15.000004, 50.0);  // within 0.00001 of 15
    EXPECT_DOUBLE_EQ(RoomDark(), 0.5);
    EXPECT_TRUE(IsUndefined(result.v));
    EXPECT_TRUE(LogLines().empty());

    Call(qvl_Script_event_start, result, 7.0);
    EXPECT_EQ(result.Real(), -1);
    Call(qvl_Script_event_start, result, 1.0);
    EXPECT_TRUE(IsUndefined(result.v));
    EXPECT_TRUE(LogLines().empty());

    // 34 is not in the table; -4.01 is its own entry, not -4; 2 waits for the save chain.
    const struct {
        double id;
        const char* line;
    } kWarned[] = {{34, "Event 34 not found"}, {-4.01, "Event -4.01 is not built"}, {2, "Event 2 is not built"}};
    for (const auto& c : kWarned) {
        Call(qvl_Script_event_start, result, c.id, undefined);
        const std::vector<std::string> lines = LogLines();
        ASSERT_EQ(lines.size(), 1u) << c.id;
        EXPECT_TRUE(lines[0].ends_with(std::string("> /!\\ ") + c.line)) << lines[0];
        EXPECT_TRUE(IsUndefined(result.v));
    }
}

TEST_F(EventsTest, DelayedEventHoldsItsDataAndFiresAfterItsSteps) {
    Local made, zero(0.0);
    SetGlobal("ROOM_DARK", zero.v);
    AsCaller(qvl_Script_event_set_alarm, made, 15.0, 2.0, 35.0);
    QBObjectBase* setter = TheSetter();
    ASSERT_NE(setter, nullptr);
    Local v;
    EXPECT_EQ(Value_AsReal(Var(setter, "ev_id", v)), 15);
    EXPECT_EQ(Value_AsReal(Var(setter, "tgr_data", v)), 35);
    EXPECT_EQ(Value_AsReal(Var(setter, "depth", v)), 7) << "at the caller's depth";
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("> CUSTOM ALARM INDEX 15 IN 2 FRAMES. (0.03 seconds)"), std::string::npos) << lines[0];

    Step();
    EXPECT_NE(RoomDark(), 0.35);
    EXPECT_EQ(Count(obj::o_setter_alarm), 1);
    Step();
    EXPECT_DOUBLE_EQ(RoomDark(), 0.35);
    EXPECT_EQ(Count(obj::o_setter_alarm), 0) << "the setter destroys itself";

    // Without data the event reads -4 (noone).
    AsCaller(qvl_Script_event_set_alarm, made, 15.0, 1.0);
    Step();
    EXPECT_DOUBLE_EQ(RoomDark(), -0.04);
}

TEST_F(EventsTest, DelaysBelowOneStepNeverFire) {
    // delay -> the step it fires in (0: never within four steps, the setter stays).
    const struct {
        double delay;
        int firesIn;
    } kCases[] = {{0, 0}, {0.5, 0}, {-3, 0}, {1, 1}, {1.9, 1}, {3, 3}};
    for (const auto& c : kCases) {
        Local made, data(c.delay + 100), zero(0.0);
        SetGlobal("ROOM_DARK", zero.v);
        AsCaller(qvl_Script_event_set_alarm, made, 15.0, c.delay, data);
        int fired = 0;
        for (int step = 1; step <= 4 && fired == 0; ++step) {
            Step();
            if (RoomDark() != 0) fired = step;
        }
        EXPECT_EQ(fired, c.firesIn) << c.delay;
        EXPECT_EQ(Count(obj::o_setter_alarm), c.firesIn == 0 ? 1 : 0) << c.delay;
        Local id;
        CallBuiltin("instance_destroy", id, obj::o_setter_alarm);
        room_->RemoveMarkedInstances(false);
    }
}

TEST_F(EventsTest, QueueDelaysEachEventFromNow) {
    Local ids, delays, out;
    MakeArray(ids, {7, 7, 7});
    MakeArray(delays, {1, 3, 3});
    AsCaller(qvl_Script_event_set_queue, out, ids, delays);
    EXPECT_EQ(Count(obj::o_setter_alarm), 3);
    Step();
    EXPECT_EQ(Count(obj::o_setter_alarm), 2);
    Step();
    EXPECT_EQ(Count(obj::o_setter_alarm), 2);
    Step();
    EXPECT_EQ(Count(obj::o_setter_alarm), 0);

    AsCaller(qvl_Script_event_set_queue, out, ids, 2.0);  // one number: all in the same step
    Step();
    EXPECT_EQ(Count(obj::o_setter_alarm), 3);
    Step();
    EXPECT_EQ(Count(obj::o_setter_alarm), 0);
}

TEST_F(EventsTest, RumbleSchedulesEventSevenCarryingThePad) {
    Local out, v;
    AsCaller(qvl_Script_device_gamepad_vibrate, out, 2.0, 30.0, 0.5);
    QBObjectBase* setter = TheSetter();
    ASSERT_NE(setter, nullptr);
    Var(setter, "ev_id", v);
    EXPECT_EQ(Value_Kind(&v.v), VALUE_INT64);
    EXPECT_EQ(v.Real(), 7);
    EXPECT_EQ(Value_AsReal(Var(setter, "gp_device", v)), 2);
    Local alarm;
    Object_GetVar(setter, Variable_FindSlotId("alarm"), 0, &alarm.v);
    EXPECT_EQ(alarm.Real(), 30);

    // A stop (duration -1) and a zero duration schedule nothing.
    AsCaller(qvl_Script_device_gamepad_vibrate, out, 2.0, -1.0, 0.0);
    AsCaller(qvl_Script_device_gamepad_vibrate, out, 2.0, 0.0, 0.5);
    EXPECT_EQ(Count(obj::o_setter_alarm), 1);
}

TEST_F(EventsTest, DeferredCallRunsTheFunctionOnceOneStepLater) {
    TimeSource_InitRoots();
    g_calledWith.clear();
    Local method, data, result;
    MakeMethod(&method.v, RecordCall, nullptr);
    MakeArray(data, {0, 1, 2});
    Element_Set(data, 0, method);
    Call(qvl_Script_event_start, result, 0.0, data);
    EXPECT_TRUE(g_calledWith.empty());
    TimeSource_StepWithDelta(16667);
    // The function gets the elements of the data as its arguments, itself first.
    EXPECT_EQ(g_calledWith, (std::vector<double>{-99, 1, 2}));
    TimeSource_StepWithDelta(16667);
    TimeSource_StepWithDelta(16667);
    EXPECT_EQ(g_calledWith.size(), 3u) << "once";
    TimeSource_FreeRoots();
}

TEST_F(EventsTest, AlertBoxHoldsItsTextForItsSeconds) {
    // seconds -> lifetime in steps at 60 steps a second (undefined: two seconds).
    const struct {
        bool given;
        double seconds;
        double steps;
    } kCases[] = {{false, 0, 120}, {true, 0.5, 30}, {true, 3, 180}};
    for (const auto& c : kCases) {
        Local box, text("Saved"), seconds, undefined, v;
        if (c.given)
            AsCaller(qvl_Script_event_create_alert, box, text, Local(c.seconds));
        else
            AsCaller(qvl_Script_event_create_alert, box, text, undefined);
        QBObjectBase* made = Instance_Of(box.v);
        ASSERT_NE(made, nullptr) << c.seconds;
        EXPECT_EQ(Value_AsReal(Var(made, "object_index", v)), obj::o_popup_event_box);
        EXPECT_EQ(Value_AsReal(Var(made, "depth", v)), -1000);
        EXPECT_EQ(Text(*Var(made, "text", v)), "Saved");
        EXPECT_DOUBLE_EQ(Value_AsReal(Var(made, "t", v)), c.steps) << c.seconds;
    }
    EXPECT_EQ(Count(obj::o_popup_event_box), 3);
}

}  // namespace

}  // namespace events_test
