// The player's stat totals (the base stats plus the held and the three equipped items, the
// speed through the items' speed cost, floored once) and the Room Start that clears what
// must not survive a room change and refreshes those totals.
#include <cmath>

#include "game_assets.h"
#include "items_support.h"

namespace player_stats_test {

namespace {

using gametest::ItemFile;
using gametest::ItemsTest;

// Runs the stat script on a new game whose items, slots and base stats are all known, so that each
// total can be worked out by hand. base_ and total_ refer to the live parts of the player's
// record: writes through base_ reach the script, and its results are read through total_, with no
// new lookup after a call.
class PlayerStatsTest : public ItemsTest {
protected:
    void SetUp() override {
        ItemsTest::SetUp();
        if (HasFatalFailure()) return;
        WriteAllItems();
        const struct {
            int id;
            double str, spd;
        } kItems[] = {{0, 0, 0}, {40, 3, -1}, {41, 2, 0}, {42, 0, 0}, {43, 1, 0}};
        // These five replace the entries WriteAllItems has just written, so they must come after
        // it, and they are in place before the controller and the new game are made. Item 0 is
        // what an empty slot holds and adds nothing.
        for (const auto& i : kItems) {
            ItemFile item;
            item.kind = i.id == 0 ? "NONE" : "SWORD";
            item.str = i.str;
            // Only STR and SPD differ between the items, so a DEF total comes from the base alone.
            item.def = item.con = item.lck = 0;
            item.spd = i.spd;
            item.tier = 1;
            WriteItem(i.id, item.Json());
        }
        controller_ = CreateController();
        ASSERT_NE(controller_, nullptr);
        Local out;
        Call(qvl_Script_game_set_newgame, out, 0.0);
        // All four held slots and three equipment slots are emptied after the new game is set up,
        // so that nothing it may have put there adds to a total.
        for (int32_t slot = 0; slot < 4; ++slot) Put("HUD_items_id", slot, 0);
        for (int32_t slot = 0; slot < 3; ++slot) Put("HUD_equip_id", slot, 0);
        SetGlobal("HUD_item_selected", Local(0.0).v);
        Local list, id, record;
        Var(controller_, "players_list", list);
        GetGlobal("Player_id", id);
        CallBuiltin("ds_list_find_value", record, list, id);
        gametest::RecordMember(record, {"BASE"}, base_);
        gametest::RecordMember(record, {"TOTAL"}, total_);
        ASSERT_EQ(Value_Kind(&base_.v), VALUE_OBJECT);
        // The base is zeroed, and each test then sets just the stat it looks at.
        for (const char* stat : {"STR", "DEF", "CON", "LCK", "SPD"}) SetStat(base_, stat, 0);
    }
    // The part must already hold an object, as its kind is not checked here; SetUp asserts that
    // for base_.
    static void SetStat(const Local& part, const char* stat, double value) {
        Local v(value);
        Object_SetVar(part.v.obj, Variable_FindSlotId(stat), ARRAY_NO_INDEX, &v.v);
    }
    static double StatOf(const Local& part, const char* stat) {
        Local v;
        return gametest::RecordMember(part, {stat}, v).Real();
    }
    void UpdateStats() {
        Local out;
        Call(qvl_Script_player_update_stats, out);
    }

    QBObjectBase* controller_ = nullptr;
    Local base_, total_;
};

// The sums are 12.6 + 3 = 15.6, 12 + 3 + 2 + 1 = 18, 5.54 - 1 = 4.54, 0.5 - 1 = -0.5 and -2.25.
// The last two tell a floor from a cut toward zero, which would give 0 and -2 instead of -1 and
// -3.
TEST_F(PlayerStatsTest, EachTotalIsTheFloorOfTheWholeSum) {
    const struct {
        const char* stat;
        double base;
        double held, equip0, equip2;  // item ids
        double total;
    } kCases[] = {
        {"STR", 12.6, 40, 0, 0, 15},       // 15.6
        {"STR", 12, 40, 41, 43, 18},       // the three equipment slots count too
        {"SPD", 5.54, 40, 0, 0, 4},        // the speed takes the held item's speed cost
        {"SPD", 0.5, 40, 0, 0, -1},        // -0.5: nothing clamps a negative total
        {"DEF", -2.25, 0, 0, 0, -3},
    };
    for (const auto& c : kCases) {
        SetStat(base_, c.stat, c.base);
        // Every case writes the same three slots, so no item is left over from the case before.
        // The middle equipment slot keeps item 0 from SetUp.
        Put("HUD_items_id", 0, c.held);
        Put("HUD_equip_id", 0, c.equip0);
        Put("HUD_equip_id", 2, c.equip2);
        UpdateStats();
        EXPECT_EQ(StatOf(total_, c.stat), c.total) << c.stat << " " << c.base;
        SetStat(base_, c.stat, 0);
    }
}

// Item 41 lies in the second slot from the start but counts only once that slot is selected: 10 +
// 3, then 10 + 2, never 15. The base stays 10 throughout, so repeated updates do not pile up.
TEST_F(PlayerStatsTest, OnlyTheSelectedSlotsItemCountsAndHpAndStaStay) {
    SetStat(base_, "STR", 10);
    SetStat(total_, "HP", 321);
    SetStat(total_, "STA", 45);
    Put("HUD_items_id", 0, 40);  // STR 3
    Put("HUD_items_id", 1, 41);  // STR 2
    UpdateStats();
    EXPECT_EQ(StatOf(total_, "STR"), 13);
    SetGlobal("HUD_item_selected", Local(1.0).v);
    UpdateStats();
    EXPECT_EQ(StatOf(total_, "STR"), 12) << "the old held item's part is replaced";
    SetGlobal("HUD_item_selected", Local(2.0).v);
    UpdateStats();
    EXPECT_EQ(StatOf(total_, "STR"), 10) << "an empty slot adds item 0's nothing";
    EXPECT_EQ(StatOf(total_, "HP"), 321);
    EXPECT_EQ(StatOf(total_, "STA"), 45);
    EXPECT_EQ(StatOf(base_, "STR"), 10);
}

// The Room Start of a player carried in from another room.
class PlayerRoomStartTest : public PlayerStatsTest {
protected:
    void SetUp() override {
        PlayerStatsTest::SetUp();
        if (HasFatalFailure()) return;
        // The room is large enough for the player at (300, 300) to stand well inside it.
        room_->width = 1000;
        room_->height = 1000;
        // Built directly, and only registered and added to the room, so the values set below are
        // the ones Room Start finds.
        player_ = new CInstance(300.0f, 300.0f, 100700, static_cast<int32_t>(obj::o_Player_Rora), true);
        Instance_Register(player_);
        room_->AddInstance(player_);
        // The box follows from the mask, and the water test reads bbox_top to place its pool.
        Set("mask_index", game_asset::sprite_spr_player_mask);
        // Arriving locked, falling, mid-combo, with the light shrunk by the transition walk.
        SetInt("main_state", 2);
        SetInt("state", 10);
        Set("yspd", 4.5);
        Set("xspd", 1.5);
        Local yes;
        Value_SetBool(&yes.v, true);
        SetVar(player_, "auto_move", yes.v);
        Set("light_rad_mult", 0.4);
        Set("combo_t", 12);
        Set("combo_count", 2);
        Set("last_x", 20);
        Set("last_y", 30);
        Set("depth", 5);
    }
    void Set(const char* name, double value) { SetVar(player_, name, Local(value).v); }
    // For the states, which are stored here as 64-bit integers, where Set stores reals. Get reads
    // both as a real, so the tests compare them alike.
    void SetInt(const char* name, int64_t value) {
        Local v;
        Value_SetInt64(&v.v, value);
        SetVar(player_, name, v.v);
    }
    double Get(const char* name) {
        Local v;
        return Var(player_, name, v).Real();
    }
    void RoomStart() {
        Local out;
        // Calls the event's function directly, with the player as both self and other, so nothing
        // else of a room change takes part.
        qvl_Object_parent_Player_Other_4(player_, player_, &out.v, 0, nullptr);
    }

    CInstance* player_ = nullptr;
};

TEST_F(PlayerRoomStartTest, APlayerArrivingLockedAndFallingStandsFreeWithItsSpeedKept) {
    // With only item 0 in the slots the total is the floor of the base, 7. The stale values that
    // must go were all set in SetUp.
    SetStat(base_, "STR", 7.5);
    RoomStart();
    EXPECT_EQ(Get("main_state"), 0) << "on land";
    EXPECT_EQ(Get("state"), 3);
    EXPECT_EQ(Get("yspd"), 0);
    EXPECT_EQ(Get("xspd"), 1.5) << "the horizontal speed is carried in";
    Local move;
    EXPECT_FALSE(Var(player_, "auto_move", move).Truthy());
    EXPECT_EQ(Get("light_rad_mult"), 1);
    EXPECT_EQ(Get("combo_t"), 0);
    EXPECT_EQ(Get("combo_count"), 0) << "the next attack starts a new combo";
    EXPECT_EQ(Get("last_x"), 300) << "the entry point is the safe position";
    EXPECT_EQ(Get("last_y"), 300);
    EXPECT_EQ(Get("depth"), -10);
    EXPECT_EQ(StatOf(total_, "STR"), 7) << "the totals are recomputed";
}

TEST_F(PlayerRoomStartTest, ThePlayerStartsInWaterWhenJustBelowTheTopOfItsBoxIs) {
    // Read once before the loop: both pools are measured from the same box top.
    const double top = Get("bbox_top");
    // Water whose top edge is 3 pixels below the player's box top: the test point, 4 below,
    // lies in it; 5 below, it does not.
    for (double depth : {3.0, 5.0}) {
        QBObjectBase* water = Make(obj::o_Block_Water, 292, top + depth);
        SetVar(water, "y", Local(top + depth).v);  // a pool's Create lowers it 2 pixels into its tiles
        // Set back to the locked state for each depth, so that the expected 1 or 0 comes from this
        // Room Start and not from the round before.
        SetInt("main_state", 2);
        RoomStart();
        EXPECT_EQ(Get("main_state"), depth < 4 ? 1 : 0) << depth;
        Local out;
        // The pool must be gone before the next round: its top edge at 3 below would still hold
        // the test point at 4 and hide the result for 5.
        CallBuiltin("instance_destroy", out, Local(static_cast<double>(static_cast<CInstance*>(water)->id)));
        room_->RemoveMarkedInstances(false);
    }
}

}  // namespace

}  // namespace player_stats_test
