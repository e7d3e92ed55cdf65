// Items the player gains: where a new item lands (quick slot, inventory, slot by slot), an
// item already held staying in its slot, the full inventory, and the starting items of game
// mode 100.
#include "game_world_support.h"

namespace player_items_test {

namespace {

using gametest::GameWorldTest;

class PlayerItemsTest : public GameWorldTest {
protected:
    static double At(const char* global, int32_t index) {
        Local array, v;
        GetGlobal(global, array);
        return Value_AsReal(&array.v.arr->elements[index]);
    }
    static void Put(const char* global, int32_t index, double value) {
        Local array, v(value);
        GetGlobal(global, array);
        Element_Set(array, index, v);
        SetGlobal(global, array.v);
    }
    // player_add_item(item, amount[, inventory_only]) -> its result (true/false as 1/0).
    static double Add(double item, double amount, int inventoryOnly = -1) {
        Local out, flag;
        if (inventoryOnly < 0) {
            Call(qvl_Script_player_add_item, out, item, amount);
        } else {
            Value_SetBool(&flag.v, inventoryOnly != 0);
            Call(qvl_Script_player_add_item, out, item, amount, flag);
        }
        EXPECT_EQ(Value_Kind(&out.v), VALUE_BOOL);
        return out.Real();
    }
};

TEST_F(PlayerItemsTest, NewItemsLandInTheFirstFreeSlotOfTheirPass) {
    Put("HUD_items_id", 0, 5);
    EXPECT_EQ(Add(81, 2), 1);
    EXPECT_EQ(At("HUD_items_id", 1), 81) << "the first empty quick slot";
    EXPECT_EQ(At("WPN_LV", 81), 2);
    EXPECT_EQ(Add(101, 300, 1), 1);
    EXPECT_EQ(At("Inventory_item", 0), 101) << "inventory only";
    EXPECT_EQ(At("WPN_LV", 101), 300) << "a first placement is not capped";
    Local out;
    Call(qvl_Script_player_add_item, out, 102.0);
    EXPECT_EQ(At("HUD_items_id", 2), 102);
    EXPECT_EQ(At("WPN_LV", 102), 1) << "amount 1 by default";
}

TEST_F(PlayerItemsTest, SlotsAreTestedOneByOne) {
    // Held only in the inventory, gained with a quick slot free: the quick slot takes it and
    // the inventory entry stays.
    Put("Inventory_item", 3, 60);
    EXPECT_EQ(Add(60, 4), 1);
    EXPECT_EQ(At("HUD_items_id", 0), 60);
    EXPECT_EQ(At("Inventory_item", 3), 60);
    EXPECT_EQ(At("WPN_LV", 60), 4);
    // Held in inventory slot 9 with slot 4 the first free one: slot 4 is reached first and
    // takes a second entry.
    for (int32_t i = 0; i < 9; ++i) Put("Inventory_item", i, i == 4 ? 0 : 200 + i);
    Put("Inventory_item", 9, 70);
    EXPECT_EQ(Add(70, 2, 1), 1);
    EXPECT_EQ(At("Inventory_item", 4), 70);
    EXPECT_EQ(At("WPN_LV", 70), 2);
}

TEST_F(PlayerItemsTest, AHeldItemStaysWhereItIsAndAFullInventoryRefuses) {
    // A sword in equipment slot 1 with quick slots 0 and 1 taken: present at i = 1, so it
    // gains (its gain rule is tested with the item records) and no slot changes.
    Local table, slots;
    Call(qvl_Script_item_set_list, table);
    Object_SetVar(controller_, Variable_FindSlotId("items_list"), ARRAY_NO_INDEX, &table.v);
    Call(qvl_Script_ds_list_fill, slots, 4.0, Local(-4.0));
    Object_SetVar(controller_, Variable_FindSlotId("items_in_hud"), ARRAY_NO_INDEX, &slots.v);
    Put("HUD_items_id", 0, 5);
    Put("HUD_items_id", 1, 6);
    Put("HUD_equip_id", 1, 33);
    EXPECT_EQ(Add(33, 1), 1);
    EXPECT_EQ(At("HUD_items_id", 2), 0);
    EXPECT_EQ(At("Inventory_item", 0), 0);

    // Every quick and inventory slot holding other items: false, nothing changes.
    for (int32_t i = 0; i < 4; ++i) Put("HUD_items_id", i, 200 + i);
    for (int32_t i = 0; i < 242; ++i) Put("Inventory_item", i, 1);
    const double level = At("WPN_LV", 90);
    EXPECT_EQ(Add(90, 3), 0);
    EXPECT_EQ(At("WPN_LV", 90), level);
    EXPECT_EQ(At("Inventory_item", 241), 1);
}

TEST_F(PlayerItemsTest, GameModeHundredGivesItsStartingItems) {
    NewGame(100);
    EXPECT_EQ(At("HUD_items_id", 0), 10);
    EXPECT_EQ(At("HUD_items_id", 1), 81);
    EXPECT_EQ(At("WPN_LV", 81), 2);
    EXPECT_EQ(At("Inventory_item", 0), 101);
    EXPECT_EQ(At("WPN_LV", 101), 5);
    Local v;
    EXPECT_EQ(Value_AsReal(GetGlobal("item_in_hand", v)), 10);
}

}  // namespace

}  // namespace player_items_test
