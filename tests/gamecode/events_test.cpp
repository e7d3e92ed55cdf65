// Scripted events: the event table's lookup (tolerant equality, table order, unknown ids),
// the delayed events of event_set_alarm on the data file's delayed-event object (when they
// fire, and that one below one step is dropped), queues, the rumble's timed event, the save
// chain's timing, the lamps, the bars sent out and the alert box.
#include <algorithm>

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

    // 34 is not in the table; 2.000004 is 2, whose save chain schedules 3; 30 finds no room
    // particle system to lift and stops there.
    const struct {
        double id;
        const char* line;
    } kWarned[] = {{34, "Event 34 not found"},
                   {2.000004, "CUSTOM ALARM INDEX 3 IN 105 FRAMES. (1.75 seconds)"},
                   {30, "Event 30: no instance of object 43, the rest of the event is skipped"}};
    for (const auto& c : kWarned) {
        AsCaller(qvl_Script_event_start, result, c.id, undefined);
        const std::vector<std::string> lines = LogLines();
        ASSERT_EQ(lines.size(), 1u) << c.id;
        EXPECT_TRUE(lines[0].ends_with(c.line)) << lines[0];
        EXPECT_EQ(IsWarning(lines[0]), c.id != 2.000004) << lines[0];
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
    EXPECT_NE(lines[0].find("> CUSTOM ALARM INDEX 15 IN 2 FRAMES. (0.03 seconds)"), std::string::npos)
        << lines[0];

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
        // One that would never fire is not left waiting: it goes at once, with a warning.
        EXPECT_EQ(Count(obj::o_setter_alarm), 0) << c.delay;
        const std::vector<std::string> lines = LogLines();
        const bool warned = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
            return IsWarning(l) && l.ends_with("steps never starts: dropped");
        });
        EXPECT_EQ(warned, c.firesIn == 0) << c.delay;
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
        EXPECT_EQ(Value_AsReal(Var(made, "depth", v)), -995) << "the box's own depth replaces -1000";
        EXPECT_EQ(Text(*Var(made, "text", v)), "Saved");
        EXPECT_DOUBLE_EQ(Value_AsReal(Var(made, "t", v)), c.steps) << c.seconds;
    }
    EXPECT_EQ(Count(obj::o_popup_event_box), 3);
}

TEST_F(EventsTest, LampsSwitchByIdOrAllAndSkipTheirRestingState) {
    // lamp_id, state before -> state after event 17 with data 2, then after 18 with -1.
    const struct {
        double id, before, on, off;
    } kLamps[] = {{2, 0, 27, 28}, {2, 3, 3, 28}, {5, 0, 0, 28}, {-4, 24, 24, 24}};
    std::vector<QBObjectBase*> lamps;
    for (const auto& l : kLamps) {
        Local made;
        CallBuiltin("instance_create_depth", made, 10.0, 10.0, 0.0, obj::o_env_break_lamp);
        lamps.push_back(Instance_Of(made.v));
        Set(lamps.back(), "lamp_id", l.id);
        Set(lamps.back(), "state", l.before);
    }
    Local result;
    Call(qvl_Script_event_start, result, 17.0, 2.0);
    for (size_t i = 0; i < lamps.size(); ++i) EXPECT_EQ(Get(lamps[i], "state"), kLamps[i].on) << i;
    Call(qvl_Script_event_start, result, 18.0, -1.0);
    for (size_t i = 0; i < lamps.size(); ++i) EXPECT_EQ(Get(lamps[i], "state"), kLamps[i].off) << i;
    // Without data only lamps whose id is -4 (noone) answer.
    Set(lamps[3], "state", 0);
    Local undefined;
    Call(qvl_Script_event_start, result, 17.0, undefined);
    EXPECT_EQ(Get(lamps[3], "state"), 27);
    EXPECT_EQ(Get(lamps[0], "state"), 28);
}

TEST_F(EventsTest, EventEightSendsTheBarsOut) {
    Local result, undefined;
    Call(qvl_Script_cutscene_set_borders, result, undefined, undefined);
    QBObjectBase* bars = Instance_Of(result.v);
    ASSERT_NE(bars, nullptr);
    Local no;
    Object_GetVar(bars, Variable_FindSlotId("is_out"), ARRAY_NO_INDEX, &no.v);
    EXPECT_FALSE(no.Truthy());
    Call(qvl_Script_event_start, result, 8.0, undefined);
    Local out;
    Object_GetVar(bars, Variable_FindSlotId("is_out"), ARRAY_NO_INDEX, &out.v);
    EXPECT_TRUE(out.Truthy());
    EXPECT_EQ(Get(bars, "size_max"), 0);
}

}  // namespace

}  // namespace events_test
