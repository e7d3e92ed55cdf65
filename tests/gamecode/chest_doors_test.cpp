// The chest and the area door, the interactables of the world: a chest wobbles 20 steps, then
// opens with its alert, item, flag and soul orbs, and comes back open on the next visit when
// it has a flag; an item id outside the table opens it without naming or giving an item. An
// area door leaves through the zone transition of its side with its room, place and camera.
#include <map>
#include <set>
#include <string>

#include "game_assets.h"
#include "object/instance_commands.h"
#include "player_support.h"

namespace chest_doors_test {

namespace {

using gametest::PlayerTest;

constexpr double kChest = game_asset::object_o_interact_chest;
constexpr double kAreaDoor = game_asset::object_o_interact_area_door;
constexpr double kAlert = game_asset::object_o_popup_event_box;
constexpr double kOrb = game_asset::object_o_vfx_soul_stamina;
constexpr double kZone = game_asset::object_o_transition_zone;
// Floor height that the standing player, the chests and the doors share, so that each object made
// at the player's x is also within reach.
constexpr double kGround = 400;
constexpr double kCabbage = 138;

// Calls the compiled events of one object directly instead of running the whole room, so step
// counts are exact and nothing else moves in between. The door's growth test is the exception and
// steps the room.
class InteractablesTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so it has to be
        // checked here before the player is used.
        if (HasFatalFailure()) return;
        Local out;
        Call(qvl_Script_default_set_file, out);
        StandingPlayer(200, kGround);
        (void)LogLines();
    }
    // A chest at the player's feet with the presets given, made as a room makes it (its
    // Pre-Create, the room's values, then its Create).
    QBObjectBase* Chest(double item, double amount, double flag, double act, double xscale = 1) {
        Local vars;
        // Num writes six decimals, so 2.5 becomes 2.500000 and -1 becomes -1.000000, both valid
        // JSON numbers. The parsed struct is handed to the creation call, which lets Create
        // already see the flag and decide whether the chest starts open.
        Json("{\"ITEM_ID\": " + Num(item) + ", \"ITEM_AMOUNT\": " + Num(amount) + ", \"ev_flag\": " + Num(flag) +
                 ", \"act_flag\": " + Num(act) + ", \"image_xscale\": " + Num(xscale) + "}",
             vars);
        QBObjectBase* chest = Instance_CreateDepth(static_cast<int32_t>(kChest), static_cast<float>(Get("x")),
                                                   static_cast<float>(kGround), 0, nullptr, vars.v.obj);
        return chest;
    }
    static std::string Num(double v) { return std::to_string(v); }
    static void Json(const std::string& text, Local& out) {
        Local json;
        Value_SetString(&json.v, text.c_str());
        CallBuiltin("json_parse", out, json);
    }
    // The player uses the object: its user event 0 with the player as other.
    void Use(QBObjectBase* o, CompiledFunction userEvent0 = qvl_Object_o_interact_chest_Other_10) {
        Local out;
        Set("state", 11);
        userEvent0(o, player_, &out.v, 0, nullptr);
    }
    static void StepChest(QBObjectBase* chest, int n) {
        for (int i = 0; i < n; ++i) {
            Local out;
            qvl_Object_o_interact_chest_Step_0(chest, chest, &out.v, 0, nullptr);
        }
    }
    // Reads the global table directly, row by act and then cell by index, without the game's own
    // flag reader. Both indexes must lie inside the table; -1 is the value of an entry that was
    // not recorded.
    static double FlagEntry(int32_t act, int32_t index) {
        Local table, row, entry;
        Variable_GetGlobalValue(Variable_FindSlotId("flags_events"), &table.v);
        Element_Get(table.v, act, row);
        Element_Get(row.v, index, entry);
        return entry.Real();
    }
    void SetFlagEntry(int32_t act, int32_t index, double value) {
        Local out;
        Call(qvl_Script_flag_set, out, static_cast<double>(act), static_cast<double>(index), value);
    }
    // Where the item is held: a quick slot or an inventory slot holding its id.
    static bool Holds(double item) {
        for (const char* list : {"HUD_items_id", "Inventory_item"}) {
            Local slots;
            Variable_GetGlobalValue(Variable_FindSlotId(list), &slots.v);
            // A list that is not an array is passed over, and the other one can still hold the
            // item.
            if (Value_Kind(&slots.v) != VALUE_ARRAY) continue;
            for (int32_t i = 0; i < slots.v.arr->length; ++i)
                if (Value_AsReal(&slots.v.arr->elements[i]) == item) return true;
        }
        return false;
    }
    // The common text of the key in the current language := text.
    void SetCommonText(const char* key, const char* text) {
        Local strings, language, texts, k, t, out;
        Object_GetVar(main_, Variable_FindSlotId("common_strings"), ARRAY_NO_INDEX, &strings.v);
        Call(qvl_Script_language_get_prefix, language);
        CallBuiltin("ds_map_find_value", texts, strings, language);
        // The strings are a map of maps: language prefix first, then key. When the language has no
        // map yet, an empty one is made and hung in before the text is written, otherwise there
        // would be nothing to write into.
        if (IsUndefined(texts.v)) {
            CallBuiltin("ds_map_create", texts);
            CallBuiltin("ds_map_add", out, strings, language, texts);
        }
        Value_SetString(&k.v, key);
        Value_SetString(&t.v, text);
        // ds_map_set replaces a text that is already there, where ds_map_add would leave the old
        // one.
        CallBuiltin("ds_map_set", out, texts, k, t);
    }
    // The item's name as the item table gives it in the current language.
    std::string ItemName(double item) {
        Local name;
        Call(qvl_Script_item_get_stat, name, item, "NAME");
        return Value_Kind(&name.v) == VALUE_STRING ? name.v.str->text : "";
    }
    // Reads the first alert found, so exactly one should exist when the text matters. Without any
    // alert there is no object to read from.
    static std::string AlertText() {
        Local box, text;
        CallBuiltin("instance_find", box, kAlert, 0.0);
        Object_GetVar(Instance_Of(box.v), Variable_FindSlotId("text"), ARRAY_NO_INDEX, &text.v);
        return Value_Kind(&text.v) == VALUE_STRING ? text.v.str->text : "";
    }
    // Given an object index, instance_destroy takes all its instances. Follow it with
    // RemoveMarkedInstances before counting or creating again, as the tests do.
    static void Clear(double object) {
        Local out;
        CallBuiltin("instance_destroy", out, Local(object));
    }
};

TEST_F(InteractablesTest, AFlaggedChestWobblesOpensRewardsOnceAndStaysOpenNextVisit) {
    // The entry must start unrecorded, or the chest would come up open and the wobble could not be
    // tested.
    ASSERT_EQ(FlagEntry(1, 4), -1);
    SetCommonText("UI_MSG_CHEST_OPEN_1", "Found <ITEM ID>!");
    SetCommonText("UI_MSG_CHEST_OPEN_2", "Found <ITEM ID> <ITEM QTY>!");
    QBObjectBase* chest = Chest(kCabbage, 3, 4, 1);
    EXPECT_EQ(Get(chest, "open"), 0);
    EXPECT_EQ(Get(chest, "image_index"), 0);
    EXPECT_EQ(Get(chest, "depth"), 0);
    EXPECT_EQ(Get(chest, "state"), 3);
    ASSERT_FALSE(Holds(kCabbage));

    Use(chest);
    EXPECT_EQ(Get(chest, "state"), 5);
    // The counter runs down from 20: 5 steps leave 15, 14 more leave 1, and the twentieth step
    // opens the chest. A second use that restarted it would show 20 instead of 15.
    EXPECT_EQ(Get(chest, "amp_t"), 20);
    StepChest(chest, 5);
    Use(chest);  // again during the wobble: nothing changes
    EXPECT_EQ(Get(chest, "amp_t"), 15);
    StepChest(chest, 14);
    EXPECT_EQ(Get(chest, "open"), 0) << "19 steps: still wobbling";
    StepChest(chest, 1);
    EXPECT_EQ(Get(chest, "open"), 1);
    EXPECT_EQ(Get(chest, "state"), 3);
    EXPECT_EQ(Get(chest, "image_index"), 1);
    EXPECT_EQ(FlagEntry(1, 4), 1);
    EXPECT_TRUE(Holds(kCabbage));

    ASSERT_EQ(Count(kAlert), 1);
    const std::string text = AlertText();
    // The name takes the place of its mark inside angle brackets and the quantity inside round
    // ones, so an amount of 3 ends in "(3)!". The name comes from the item table, which keeps the
    // test independent of the language.
    EXPECT_EQ(text, "Found <" + ItemName(kCabbage) + "> (3)!") << "the plural text, name and quantity marked";
    Local box;
    CallBuiltin("instance_find", box, kAlert, 0.0);
    EXPECT_EQ(Get(Instance_Of(box.v), "item"), kCabbage);

    // Five to ten orbs in the chest's colour (their souls: the next test).
    const int32_t n = Count(kOrb);
    // Fatal, because the lookup below needs at least one orb.
    ASSERT_GE(n, 5);
    ASSERT_LE(n, 10);
    Local orb;
    CallBuiltin("instance_find", orb, kOrb, 0.0);
    EXPECT_EQ(Get(Instance_Of(orb.v), "col"), 16317201);

    // Used open: the empty alert, but not over another alert.
    Use(chest);
    // Still one alert: the one from the opening blocks a second. Once it is cleared, the same use
    // does raise a new one, which shows that the alert was the obstacle and not the chest.
    EXPECT_EQ(Count(kAlert), 1);
    Clear(kAlert);
    room_->RemoveMarkedInstances(false);
    Use(chest);
    ASSERT_EQ(Count(kAlert), 1);
    EXPECT_EQ(Get(chest, "state"), 3) << "an open chest never wobbles again";

    // The next visit: the flag makes it open at once, without a wobble or a reward.
    Clear(kChest);
    Clear(kOrb);
    room_->RemoveMarkedInstances(false);
    // Same act and flag as before, whose entry is now 1. The countdown staying at 0 after a use
    // shows that no second opening begins.
    QBObjectBase* again = Chest(kCabbage, 3, 4, 1);
    EXPECT_EQ(Get(again, "open"), 1);
    EXPECT_EQ(Get(again, "image_index"), 1);
    Use(again);
    EXPECT_EQ(Get(again, "amp_t"), 0);
}

TEST_F(InteractablesTest, AChestIsOpenWhenItsEntryIsAboveMinusOneAndAlwaysClosedWithoutAFlag) {
    struct Case {
        double flag, entry;
        bool open;
    };
    // Entry 0 already counts as recorded, because the limit is -1. In the third case the flag is
    // -1, which is no index, so the 5 is never written and the chest must stay closed.
    for (const Case c : {Case{7, 0, true}, Case{7, -1, false}, Case{-1, 5, false}}) {
        if (c.flag >= 0) SetFlagEntry(10, static_cast<int32_t>(c.flag), c.entry);
        QBObjectBase* chest = Chest(kCabbage, 1, c.flag, 10);
        EXPECT_EQ(Get(chest, "open"), c.open ? 1 : 0) << c.flag << " " << c.entry;
        Clear(kChest);
        room_->RemoveMarkedInstances(false);
    }
    // Opening a chest without a flag records nothing.
    SetCommonText("UI_MSG_CHEST_OPEN_1", "Found <ITEM ID>!");
    QBObjectBase* chest = Chest(kCabbage, 1, -1, 10);
    Use(chest);
    StepChest(chest, 20);
    EXPECT_EQ(Get(chest, "open"), 1);
    // An amount of 1 picks the first text, while the amount of 3 in the test above picks the
    // second.
    EXPECT_EQ(AlertText(), "Found <" + ItemName(kCabbage) + ">!") << "the single text, without a quantity";
    Local table;
    Variable_GetGlobalValue(Variable_FindSlotId("flags_events"), &table.v);
    // Looks through 12 acts of 256 entries, 3072 in all. Entry 7 of act 10 is left out because the
    // cases above wrote to it.
    for (int32_t act = 0; act < 12; ++act)
        for (int32_t i = 0; i < 256; ++i)
            if (FlagEntry(act, i) != -1 && !(act == 10 && i == 7)) ADD_FAILURE() << act << "," << i;
}

// The share is 500 divided by the count. 500 / 8 = 62.5 is the only half and goes to the even 62;
// 500 / 6 = 83.3 gives 83 and 500 / 9 = 55.6 gives 56. The total is therefore not exact: 8 x 62 =
// 496, 9 x 56 = 504.
TEST_F(InteractablesTest, EveryOrbCountSplitsAbout500SoulsRoundingHalvesToEven) {
    // Opening flagless chests until every count from 5 to 10 has come up.
    const std::map<int32_t, double> share = {{5, 100}, {6, 83}, {7, 71}, {8, 62}, {9, 56}, {10, 50}};
    std::set<int32_t> seen;
    // The count varies from chest to chest, so chests are opened until all six counts were seen.
    // The limit of 200 ends the loop if one never comes, and the check after it then fails.
    for (int k = 0; k < 200 && seen.size() < share.size(); ++k) {
        QBObjectBase* chest = Chest(kCabbage, 1, -1, 10);
        Use(chest);
        StepChest(chest, 20);
        const int32_t n = Count(kOrb);
        // Must come before share.at(n), which throws for a count that is not in the table.
        ASSERT_TRUE(share.count(n)) << n;
        seen.insert(n);
        for (int32_t i = 0; i < n; ++i) {
            Local orb;
            CallBuiltin("instance_find", orb, kOrb, static_cast<double>(i));
            ASSERT_EQ(Get(Instance_Of(orb.v), "soul_val"), share.at(n)) << n;
        }
        // The orbs have to go before the next round, or its count would add up two chests.
        Clear(kChest);
        Clear(kOrb);
        Clear(kAlert);
        room_->RemoveMarkedInstances(false);
    }
    EXPECT_EQ(seen.size(), share.size());
}

TEST_F(InteractablesTest, AMirroredChestWobblesAroundItsOwnFacing) {
    QBObjectBase* chest = Chest(kCabbage, 1, -1, 10, -1);
    EXPECT_EQ(Get(chest, "xdir"), -1);
    Use(chest);
    StepChest(chest, 1);
    EXPECT_NEAR(Get(chest, "image_xscale"), -1, 1e-6) << "the wobble starts at sin 180";
    StepChest(chest, 10);  // amp_t 10: the swell
    // At the peak the width loses 0.33 and the height gains 0.33. The sign of the facing is kept,
    // so the scales are -(1 - 0.33) = -0.67 and 1 + 0.33 = 1.33.
    EXPECT_NEAR(Get(chest, "image_xscale"), -0.67, 1e-6);  // scales are kept in single precision
    EXPECT_NEAR(Get(chest, "image_yscale"), 1.33, 1e-6);
}

TEST_F(InteractablesTest, AChestWithAnItemIdOutsideTheTableOpensWithSoulsOnlyAndOneError) {
    // One id below the table, one past its end and one between two whole ids.
    for (double id : {-1.0, 242.0, 2.5}) {
        QBObjectBase* chest = Chest(id, 1, 9, 2);
        Use(chest);
        StepChest(chest, 20);
        EXPECT_EQ(Get(chest, "open"), 1) << id;
        EXPECT_EQ(FlagEntry(2, 9), 1) << id;
        EXPECT_EQ(Count(kAlert), 0) << "no item to name: " << id;
        EXPECT_GE(Count(kOrb), 5) << "the souls are given all the same: " << id;
        int errors = 0;
        // Expecting one error in every round relies on LogLines giving only the lines logged since
        // its last call.
        for (const std::string& line : LogLines())
            errors += line.find("Chest tried to use item ID:") != std::string::npos;
        EXPECT_EQ(errors, 1) << id;
        // Back to unrecorded, since the next chest uses the same flag and would otherwise come up
        // open.
        SetFlagEntry(2, 9, -1);
        Clear(kChest);
        Clear(kOrb);
        room_->RemoveMarkedInstances(false);
    }
}

// Derives from the chest fixture for Use and Clear; the chest tests are not run again for it.
class AreaDoorTest : public InteractablesTest {
protected:
    // The presets are written after the door was made, so they are not there yet when its Create
    // runs; the use event reads them later. The side is text and so is set as a string value.
    QBObjectBase* Door(const char* side, double room, double x, double y, double camera = 0) {
        QBObjectBase* door = Make(kAreaDoor, Get("x"), kGround);
        Local text;
        Value_SetString(&text.v, side);
        Object_SetVar(door, Variable_FindSlotId("TRANSITION"), ARRAY_NO_INDEX, &text.v);
        Set(door, "ROOM_TO", room);
        Set(door, "X_TO", x);
        Set(door, "Y_TO", y);
        Set(door, "FIRST_CAMERA", camera);
        return door;
    }
};

TEST_F(AreaDoorTest, ADoorLeavesThroughItsSidesZoneTransitionWithItsRoomPlaceAndCamera) {
    EXPECT_EQ(Get(Make(kAreaDoor, 0, 0), "ROOM_TO"), 0);
    const struct {
        // The directions count quarter turns from the right, counter-clockwise: right 0, top 1,
        // left 2, bottom 3.
        const char* side;
        double dir;
    } kSides[] = {{"RIGHT", 0}, {"TOP", 1}, {"LEFT", 2}, {"BOTTOM", 3}};
    for (const auto& s : kSides) {
        Use(Door(s.side, 35, 192, 148, 1), qvl_Object_o_interact_area_door_Other_10);
        ASSERT_EQ(Count(kZone), 1) << s.side;
        Local screen;
        CallBuiltin("instance_find", screen, kZone, 0.0);
        QBObjectBase* z = Instance_Of(screen.v);
        EXPECT_EQ(Get(z, "DIR"), s.dir) << s.side;
        EXPECT_EQ(Get(z, "GOTO"), 35);
        EXPECT_EQ(Get(z, "XX"), 192);
        EXPECT_EQ(Get(z, "YY"), 148);
        EXPECT_EQ(Get(z, "CAMERA"), 1);
        EXPECT_EQ(Count(obj::parent_Player), 1) << "the player is handed over";
        // The zone is removed each round so that the next door's zone is the only one counted and
        // found.
        Clear(kZone);
        room_->RemoveMarkedInstances(false);
    }
}

TEST_F(AreaDoorTest, WithoutBothCoordinatesThePlayerIsRemovedAndAnUnknownSideChangesNothing) {
    // Side names are case-sensitive: "bottom" matches none, so there is a warning, no zone, and
    // the player stays.
    Use(Door("bottom", 35, 192, 148), qvl_Object_o_interact_area_door_Other_10);
    EXPECT_EQ(Count(kZone), 0);
    bool warned = false;
    for (const std::string& line : LogLines()) warned |= line.find("Transition not found!") != std::string::npos;
    EXPECT_TRUE(warned);
    EXPECT_EQ(Count(obj::parent_Player), 1);

    // An X of -1 stands for no coordinate, even though Y is given. The transition still starts and
    // carries the -1 along, but the player is destroyed instead of handed over.
    Use(Door("BOTTOM", 35, -1, 148), qvl_Object_o_interact_area_door_Other_10);
    ASSERT_EQ(Count(kZone), 1);
    Local screen;
    CallBuiltin("instance_find", screen, kZone, 0.0);
    EXPECT_EQ(Get(Instance_Of(screen.v), "XX"), -1);
    room_->RemoveMarkedInstances(false);
    EXPECT_EQ(Count(obj::parent_Player), 0);
}

TEST_F(AreaDoorTest, ADoorGrowsWhileUsableAndShrinksBackAway) {
    QBObjectBase* door = Make(kAreaDoor, Get("x"), kGround);
    Set(door, "image_yscale", 2);
    Local out;
    // Create is run a second time because Make already ran it before the scale of 2 was set, and
    // the door's resting scale follows from that value.
    qvl_Object_o_interact_area_door_Create_0(door, door, &out.v, 0, nullptr);
    EXPECT_NEAR(Get(door, "scale"), 1.7, 1e-9);
    EXPECT_EQ(Get(door, "depth"), 5);
    Step();  // through the room's Step phase, so that the parent's availability test runs
    ASSERT_EQ(Get(door, "can_interact"), 1) << "the player stands against it";
    // One step covers a tenth of the way from 1.7 to 2: 1.7 + 0.3 x 0.1 = 1.73.
    EXPECT_NEAR(Get(door, "scale"), 1.73, 1e-9);
    // With no player left the door cannot be usable, so the next step goes a tenth of the way
    // back: 1.73 - 0.03 x 0.1 = 1.727.
    CallBuiltin("instance_destroy", out, Local(obj::parent_Player));
    room_->RemoveMarkedInstances(false);
    Step();
    EXPECT_EQ(Get(door, "can_interact"), 0);
    EXPECT_NEAR(Get(door, "scale"), 1.73 + (1.7 - 1.73) * 0.1, 1e-9);
}

}  // namespace

}  // namespace chest_doors_test
