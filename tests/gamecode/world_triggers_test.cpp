// The triggers the player's contact fires: the camera-zone switches apply the zone of the
// side the player stands on (strictly left of or above the border for the first side), once
// per crossing, with its limits, the instances in its area, its music and darkness; a side
// of -1 fires nothing. The event trigger starts its event once per arming, marks its flag,
// and either goes or re-arms only after the player has been off it long enough.
#include "game_assets.h"
#include "player_support.h"

namespace world_triggers_test {

namespace {

using gametest::PlayerTest;

constexpr double kHor = game_asset::object_o_tgr_rmchange_hor;
constexpr double kVer = game_asset::object_o_tgr_rmchange_ver;
constexpr double kEventTrigger = game_asset::object_o_tgr_event;

class ZoneSwitchTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        if (HasFatalFailure()) return;
        AudioAsAtGameStart();
        camera_ = Instance_Of(Local(obj::o_Controller_camera).v);
        ASSERT_NE(camera_, nullptr);
        MakePlayer(100, 100);
        SetRoomDark(0.5);
    }
    // A zone numbered id over [left, right] x [top, bottom], with no music or darkness.
    QBObjectBase* Zone(double id, double left, double right, double top, double bottom) {
        QBObjectBase* zone = Make(obj::o_rm_camera_view, 0, 0);
        Local xs, ys;
        MakeArray(xs, {left, right});
        MakeArray(ys, {top, bottom});
        Set(zone, "camera_id", id);
        Object_SetVar(zone, Variable_FindSlotId("x_limits"), ARRAY_NO_INDEX, &xs.v);
        Object_SetVar(zone, Variable_FindSlotId("y_limits"), ARRAY_NO_INDEX, &ys.v);
        return zone;
    }
    void TouchHor(QBObjectBase* sw) {
        Local out;
        qvl_Object_parent_Player_Collision_o_tgr_rmchange_hor(player_, sw, &out.v, 0, nullptr);
    }
    void TouchVer(QBObjectBase* sw) {
        Local out;
        qvl_Object_parent_Player_Collision_o_tgr_rmchange_ver(player_, sw, &out.v, 0, nullptr);
    }
    static void SetRoomDark(double v) { SetGlobal("ROOM_DARK", Local(v).v); }
    static double RoomDark() {
        Local v;
        return Value_AsReal(GetGlobal("ROOM_DARK", v));
    }
    std::vector<double> Target(const char* member) const {
        Local v;
        Object_GetVar(camera_, Variable_FindSlotId(member), ARRAY_NO_INDEX, &v.v);
        if (Value_Kind(&v.v) != VALUE_ARRAY) return {};
        return {Value_AsReal(&v.v.arr->elements[0]), Value_AsReal(&v.v.arr->elements[1])};
    }
    static double Id(QBObjectBase* o) { return Get(o, "id"); }

    QBObjectBase* camera_ = nullptr;
};

TEST_F(ZoneSwitchTest, TheHorizontalSwitchAppliesTheZoneOfThePlayersSideOncePerCrossing) {
    QBObjectBase* left = Zone(1, 0, 400, 0, 216);
    QBObjectBase* right = Zone(2, 400, 1200, 16, 300);
    QBObjectBase* sw = Make(kHor, 200, 0);
    EXPECT_EQ(Get(sw, "camera_id_left"), -1);
    EXPECT_EQ(Get(sw, "transition_speed"), 1);
    EXPECT_EQ(Get(sw, "image_blend"), 65280);
    Set(sw, "camera_id_left", 1);
    Set(sw, "camera_id_right", 2);
    Set(sw, "transition_speed", 3);

    Set("x", 199.5);
    TouchHor(sw);
    EXPECT_EQ(Get(left, "active"), 1);
    EXPECT_EQ(Get(right, "active"), 0);
    EXPECT_EQ(Get(camera_, "camera_index"), 1);
    EXPECT_EQ(Get(camera_, "camera_setting_id"), Id(left));
    EXPECT_EQ(Get(camera_, "transition_spd"), 3);
    EXPECT_EQ(Target("xborder_final"), (std::vector<double>{0, 400}));
    EXPECT_EQ(Target("yborder_final"), (std::vector<double>{0, 216}));
    EXPECT_EQ(Get(main_, "varcheck_deactivate"), 1);

    // Standing on it again changes nothing: the zone is active already.
    Set(camera_, "camera_setting_id", -7);
    TouchHor(sw);
    EXPECT_EQ(Get(camera_, "camera_setting_id"), -7);

    // Exactly on the switch's x is its right side; the left zone is let go.
    Set("x", 200);
    TouchHor(sw);
    EXPECT_EQ(Get(left, "active"), 0);
    EXPECT_EQ(Get(right, "active"), 1);
    EXPECT_EQ(Get(camera_, "camera_index"), 2);
    EXPECT_EQ(Get(camera_, "camera_setting_id"), Id(right));
    EXPECT_EQ(Target("xborder_final"), (std::vector<double>{400, 1200}));
    EXPECT_EQ(Target("yborder_final"), (std::vector<double>{16, 300}));

    // And back: the left zone once more.
    Set("x", 150);
    TouchHor(sw);
    EXPECT_EQ(Get(left, "active"), 1);
    EXPECT_EQ(Get(right, "active"), 0);
}

TEST_F(ZoneSwitchTest, ASideWithoutAZoneFiresNothing) {
    QBObjectBase* right = Zone(2, 400, 1200, 0, 216);
    QBObjectBase* hor = Make(kHor, 200, 0);
    Set(hor, "camera_id_right", 2);
    Set(hor, "transition_speed", 4);
    QBObjectBase* ver = Make(kVer, 0, 300);
    Set(ver, "camera_id_bottom", 2);
    Set(ver, "transition_speed", 5);
    Set(camera_, "transition_spd", 0.5);

    Set("x", 100);
    TouchHor(hor);
    Set("y", 291);  // above the border 8 pixels over the switch's y
    TouchVer(ver);
    EXPECT_EQ(Get(right, "active"), 0);
    EXPECT_EQ(Get(camera_, "transition_spd"), 0.5) << "no speed handed over either";
}

TEST_F(ZoneSwitchTest, TheVerticalSwitchsBorderLiesEightPixelsAboveIt) {
    QBObjectBase* top = Zone(5, 0, 384, 0, 300);
    QBObjectBase* bottom = Zone(6, 0, 384, 300, 600);
    QBObjectBase* sw = Make(kVer, 0, 300);
    Set(sw, "camera_id_top", 5);
    Set(sw, "camera_id_bottom", 6);
    const struct {
        double y;
        double active;  // the zone then active
    } kCases[] = {{291.5, 5}, {292, 6}, {250, 5}, {400, 6}};
    for (const auto& c : kCases) {
        Set("y", c.y);
        TouchVer(sw);
        EXPECT_EQ(Get(camera_, "camera_index"), c.active) << c.y;
        EXPECT_EQ(Get(top, "active"), c.active == 5 ? 1 : 0) << c.y;
        EXPECT_EQ(Get(bottom, "active"), c.active == 6 ? 1 : 0) << c.y;
    }
}

TEST_F(ZoneSwitchTest, AZoneBringsItsMusicAndDarknessAndWakesItsArea) {
    QBObjectBase* dark = Zone(1, 0, 400, 0, 216);
    QBObjectBase* lit = Zone(2, 400, 800, 0, 216);
    Zone(3, 800, 1200, 0, 216);  // no darkness or music of its own
    Set(dark, "area_darkness", 40);
    Set(dark, "area_song", 2);
    Set(lit, "area_darkness", 0);
    QBObjectBase* sw = Make(kHor, 600, 0);
    // A block asleep inside zone 2's area and one beyond it.
    QBObjectBase* inside = Solid(obj::o_Block, 500, 100);
    Solid(obj::o_Block, 1300, 100);
    Local out;
    CallBuiltin("instance_deactivate_object", out, obj::o_Block);
    ASSERT_EQ(Count(obj::o_Block), 0);

    // The area woken is [left, left + right] x [top, top + bottom]: zone 3, over 800 to 1200,
    // wakes the block at 1300 as well.
    const struct {
        double zone;
        double darkBefore, darkAfter;
        double music;  // ROOM_MUSIC afterwards
        int32_t blocks;  // blocks awake afterwards
    } kCases[] = {{1, 0.9, 0.4, 2, 0}, {2, 0.9, 0, 2, 1}, {3, 0.9, 0.9, 2, 2}};
    for (const auto& c : kCases) {
        SetRoomDark(c.darkBefore);
        Set(sw, "camera_id_left", c.zone);
        Set("x", 100);
        TouchHor(sw);
        EXPECT_DOUBLE_EQ(RoomDark(), c.darkAfter) << c.zone;
        Local music;
        EXPECT_EQ(Value_AsReal(GetGlobal("ROOM_MUSIC", music)), c.music) << c.zone;
        EXPECT_EQ(Count(obj::o_Block), c.blocks) << c.zone;
        if (c.blocks == 1) {
            Local found;
            CallBuiltin("instance_find", found, obj::o_Block, 0.0);
            EXPECT_EQ(Instance_Of(found.v), inside);
        }
    }
}

class EventTriggerTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        if (HasFatalFailure()) return;
        Local out;
        Call(qvl_Script_default_set_file, out);
        MakePlayer(100, 100);
        trigger_ = Make(kEventTrigger, 100, 100);
        Set(trigger_, "event_id", 15);  // the room's darkness from its data
        Set(trigger_, "tgr_data", 30);
        SetGlobal("ROOM_DARK", Local(0.0).v);
    }
    void Touch() {
        Local out;
        qvl_Object_parent_Player_Collision_o_tgr_event(player_, trigger_, &out.v, 0, nullptr);
    }
    // Fired since the last call: ROOM_DARK went to 0.3 (and is set back to 0).
    static bool Fired() {
        Local v;
        const bool fired = Value_AsReal(GetGlobal("ROOM_DARK", v)) > 0.29;
        SetGlobal("ROOM_DARK", Local(0.0).v);
        return fired;
    }
    void StepTrigger(int n) {
        for (int i = 0; i < n; ++i) {
            Local out;
            qvl_Object_o_tgr_event_Step_0(trigger_, trigger_, &out.v, 0, nullptr);
        }
    }
    static double Flag(int act, int index) {
        Local flags;
        GetGlobal("flags_events", flags);
        return Value_AsReal(&flags.v.arr->elements[act].arr->elements[index]);
    }

    QBObjectBase* trigger_ = nullptr;
};

TEST_F(EventTriggerTest, AOneTimeTriggerStartsItsEventMarksItsFlagAndGoes) {
    EXPECT_EQ(Get(trigger_, "act_id"), 10);
    EXPECT_EQ(Get(trigger_, "flag_id"), -1);
    EXPECT_EQ(Get(trigger_, "depth"), -10);
    EXPECT_EQ(Get(trigger_, "deactivate_t"), 0);
    Set(trigger_, "flag_id", 3);
    Touch();
    EXPECT_TRUE(Fired());
    EXPECT_EQ(Flag(10, 3), 1);
    room_->RemoveMarkedInstances(false);
    EXPECT_EQ(Count(kEventTrigger), 0);
}

TEST_F(EventTriggerTest, WithoutAFlagNoFlagIsTouched) {
    Set(trigger_, "act_id", 2);
    Touch();
    EXPECT_TRUE(Fired());
    for (int act : {2, 10})
        for (int index : {0, 1, 3, 255}) EXPECT_EQ(Flag(act, index), -1) << act << " " << index;
}

TEST_F(EventTriggerTest, ARearmingTriggerFiresOncePerVisit) {
    SetFlag(trigger_, "respawn_trigger", true);
    Touch();
    EXPECT_TRUE(Fired());
    EXPECT_EQ(Get(trigger_, "deactivate_t"), 45);
    // Staying on it: no second start, and the cool-down does not run.
    StepTrigger(100);
    Touch();
    EXPECT_FALSE(Fired());
    EXPECT_EQ(Get(trigger_, "deactivate_t"), 45);
    // Off it: 44 steps are not enough, the 45th re-arms it.
    Set("x", 400);
    StepTrigger(44);
    Set("x", 100);
    Touch();
    EXPECT_FALSE(Fired());
    Set("x", 400);
    StepTrigger(1);
    EXPECT_EQ(Get(trigger_, "deactivate_t"), 0);
    StepTrigger(5);
    EXPECT_EQ(Get(trigger_, "deactivate_t"), 0);
    Set("x", 100);
    Touch();
    EXPECT_TRUE(Fired());
    room_->RemoveMarkedInstances(false);
    EXPECT_EQ(Count(kEventTrigger), 1);
}

}  // namespace

}  // namespace world_triggers_test
