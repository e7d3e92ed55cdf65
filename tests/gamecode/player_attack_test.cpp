// The attack start (the stamina price along a combo, the recoil, the combo counter, the
// refusals) and what each item kind produces: the attack object's place, aim and damage, the
// combo sprites with their finishing blow, the step forward, the attack poses, the stacks of
// thrown items and consumables, the potion's cure and boosts, the food and the shield.
#include <cmath>

#include "game_assets.h"
#include "player_attack_support.h"

namespace player_attack_test {

namespace {

using gametest::PlayerAttackTest;

// Each row sets combo_count, makes one TryAttack and compares the stamina taken from 50. The count
// is brought into 0 to 10 before it is used and raised by one: 12 is priced like 10 and ends at
// 11, -2 is priced like 0 and ends at 1. The price may go below zero, so at combo 10 the attack
// gives back 3 and leaves 53.
TEST_F(PlayerAttackTest, TheStaminaPriceFallsAlongTheComboAndTheCountIsClamped) {
    Local base, sta("STA");
    Call(qvl_Script_HUD_item_get_stat, base, 0.0, sta);
    ASSERT_EQ(base.Real(), 10) << "the sword's STA at level 1";
    // The sword would not do here: from combo 3 on it has run out of combo sprites and DoAttack
    // sets combo_count back to 0, which would hide the count this table checks. The plain item's
    // record has the same STA of 10, so the base read above still holds.
    Put("HUD_items_id", 0, kPlain);  // a plain weapon keeps its combo (no combo sprites)
    const struct {
        double combo, cost, comboAfter;
    } kCases[] = {{0, 10, 1}, {1, 8, 2}, {4, 5, 5}, {8, 0, 9}, {10, -3, 11}, {12, -3, 11}, {-2, 10, 1}};
    for (const auto& c : kCases) {
        // An accepted attack clears can_atk and no step runs in this loop to end the recoil, so
        // without this line every row after the first would be refused.
        SetFlag(player_, "can_atk", true);
        Set("combo_count", c.combo);
        SetStat("BASE", "STA", 50);
        TryAttack();
        EXPECT_EQ(Stat("BASE", "STA"), 50 - c.cost) << c.combo;
        EXPECT_EQ(Get("combo_count"), c.comboAfter) << c.combo;
        EXPECT_FALSE(Get("can_atk"));
        EXPECT_EQ(Get("combo_t"), 60);
    }
}

TEST_F(PlayerAttackTest, RefusalsChangeNothingAndExactStaminaIsEnough) {
    Set("combo_count", 1);
    SetStat("BASE", "STA", 7);  // the cost at combo 1 is 8
    TryAttack();
    EXPECT_EQ(Count(kAttackDealer), 0);
    EXPECT_EQ(Stat("BASE", "STA"), 7);
    EXPECT_TRUE(Get("can_atk"));
    EXPECT_EQ(Get("combo_count"), 1);
    // Alarm 9 is the recoil timer; -1 means that the refused call did not start it.
    EXPECT_EQ(Alarm(9), -1);

    // The price at combo 1 is met exactly, 8 - 8 = 0, which pins the comparison as inclusive.
    SetStat("BASE", "STA", 8);
    TryAttack();
    EXPECT_EQ(Count(kAttackDealer), 1);
    EXPECT_EQ(Stat("BASE", "STA"), 0);

    // While the recoil runs the call is silent, even with stamina to spare.
    SetStat("BASE", "STA", 50);
    // No step has run since the accepted attack, so can_atk is still false and is the one thing
    // that can stop this call.
    TryAttack();
    EXPECT_EQ(Count(kAttackDealer), 1);
    EXPECT_EQ(Stat("BASE", "STA"), 50);

    // An empty slot is refused.
    SetFlag(player_, "can_atk", true);
    // With can_atk set again and 50 stamina left, the empty slot is the remaining reason to
    // refuse.
    Put("HUD_items_id", 0, 0);
    TryAttack();
    EXPECT_EQ(Count(kAttackDealer), 1);
    EXPECT_TRUE(Get("can_atk"));

    // A consumable costs no stamina, but its price must still be there.
    Put("HUD_items_id", 1, kFood);
    Local flags;
    Object_GetVar(hud_, Variable_FindSlotId("_slot_item_consumable"), ARRAY_NO_INDEX, &flags.v);
    // Entry 1 belongs to quick slot 1, which SetUp selected through HUD_slot_selected.
    // TryAttack(true) uses that slot, while the plain TryAttack() uses the item in hand in slot 0.
    Element_Set(flags, 1, Truth(true));
    Object_SetVar(hud_, Variable_FindSlotId("_slot_item_consumable"), ARRAY_NO_INDEX, &flags.v);
    // Combo 0 brings the price back to the full 10, so 9 is one short and 10 is just enough. The
    // 10 must still be there after the use.
    Set("combo_count", 0);
    SetStat("BASE", "STA", 9);
    TryAttack(true);
    EXPECT_EQ(Count(game_asset::object_o_item_drop_food), 0);
    SetStat("BASE", "STA", 10);
    TryAttack(true);
    EXPECT_EQ(Count(game_asset::object_o_item_drop_food), 1);
    EXPECT_EQ(Stat("BASE", "STA"), 10);
    EXPECT_TRUE(Hud("update_hud_values"));
    EXPECT_EQ(Hud("item_selector_len"), 8);
}

TEST_F(PlayerAttackTest, TheRecoilLastsAtLeastOneStepAndDuckingOrUpKeepsTheCombo) {
    // A sword at combo 10 would wait 30 - 15 x 11 / 3 steps: below 1.
    Set("combo_count", 10);
    TryAttack();
    EXPECT_EQ(Alarm(9), 1);
    // The alarm stands at 1, so a single step runs it out and sets can_atk again; the next attack
    // below relies on that.
    Step();
    EXPECT_TRUE(Get("can_atk"));

    // A sword at combo 0 waits 30 - 15 / 3 = 25 steps.
    Set("combo_count", 0);
    TryAttack();
    EXPECT_EQ(Alarm(9), 25);

    // From combo 1 an ordinary attack would go on to 2. Ducking (state 4) or holding up leaves it
    // at 1, yet the attack is still made and still starts the recoil. combo_t is zeroed first so
    // that the 60 can come from nothing but this attack.
    const struct {
        double state;
        bool up;
    } kKeeps[] = {{4, false}, {3, true}};
    for (const auto& k : kKeeps) {
        SetFlag(player_, "can_atk", true);
        Set("combo_t", 0);
        Set("state", k.state);
        Set("combo_count", 1);
        if (k.up) Press(kUpKey);
        TryAttack();
        IO_Clear();
        EXPECT_EQ(Get("combo_count"), 1) << k.state;
        EXPECT_EQ(Get("combo_t"), 60) << k.state;
        EXPECT_FALSE(Get("can_atk")) << k.state;
    }

    // The infinite-stamina cheat still compares, but never takes.
    SetSetting("DEBUG", "CHEATS", "inf_sta", Truth(true));
    // Setting can_atk by hand before both calls leaves stamina as the deciding factor: 10 against
    // a price of 10 passes and stays 10, 9 is refused.
    SetFlag(player_, "can_atk", true);
    Set("combo_count", 0);
    SetStat("BASE", "STA", 10);
    TryAttack();
    EXPECT_EQ(Stat("BASE", "STA"), 10);
    SetFlag(player_, "can_atk", true);
    Set("combo_count", 0);
    SetStat("BASE", "STA", 9);
    // Attack objects from the earlier calls are not cleared in this test, so the refusal is shown
    // by an unchanged count instead of zero.
    const int32_t before = Count(kAttackDealer);
    TryAttack();
    EXPECT_EQ(Count(kAttackDealer), before);
}

TEST_F(PlayerAttackTest, TheAttackObjectIsPlacedAndAimedByDuckUpAndDown) {
    // Offsets are from the player's position. Facing mirrors dx and the angle but not dy or yspd:
    // ducking gives -35 facing right and 35 facing left, although the left key is down in both
    // rows.
    const struct {
        double state, facing;
        int key;  // held, 0 for none
        double dx, dy, yspd, angle;
    } kCases[] = {
        {4, 1, kLeftKey, 0, 4, 0.25, -35},   {4, -1, kLeftKey, 0, 4, 0.25, 35},
        {3, -1, kUpKey, -4, -4, -0.25, -22.5}, {3, 1, kUpKey, 4, -4, -0.25, 22.5},
        {3, 1, kDownKey, 0, 12, 0.5, -90},   {3, 1, 0, 0, -2, 0, 0},
    };
    for (const auto& c : kCases) {
        Clear(kAttackDealer);
        IO_Clear();
        if (c.key != 0) Press(c.key);
        Set("state", c.state);
        Set("image_xscale", c.facing);
        // The position is read before the call, so the expected offsets do not depend on anything
        // the attack does to the player.
        const double x = Get("x"), y = Get("y");
        DoAttack(0, c.facing, 0);
        // With down held only the downward object is made.
        ASSERT_EQ(Count(kAttackDealer), 1) << c.key;
        QBObjectBase* attack = Nth(kAttackDealer);
        EXPECT_EQ(Get(attack, "x"), x + c.dx) << c.key;
        EXPECT_EQ(Get(attack, "y"), y + c.dy) << c.key;
        EXPECT_EQ(Get(attack, "yspd"), c.yspd) << c.key;
        EXPECT_EQ(Get(attack, "image_angle"), c.angle) << c.key;
        EXPECT_EQ(Get(attack, "image_xscale"), c.facing) << c.key;
        EXPECT_EQ(Get(attack, "WPN_ID"), kSword);
        EXPECT_EQ(Get(attack, "KIND"), 1);
    }
}

TEST_F(PlayerAttackTest, DamageCountsTheItemInHandHalfAndAnotherSlotsItemWhole) {
    // Half the strength counts when the item in hand is used: 15 / 2 = 7.5, doubled to 15 by the
    // sword's finishing blow at combo 2. For another slot the hand item's own strength comes off
    // first and the used item's is added whole: (31 - 5) / 2 + 12 = 25. Status 6 halves the
    // result, so 20 gives 5 and 25 gives 12.5.
    const struct {
        double slotItem, inHand;  // the item used from slot 1 (0: the one in hand, slot 0)
        double strength, status, combo, atk;
    } kCases[] = {
        {0, kSword, 15, 0, 0, 7.5}, {0, kSword, 15, 0, 1, 7.5}, {0, kSword, 15, 0, 2, 15},
        {0, kSword, 20, 6, 0, 5},   {kStrongSword, kWeakSword, 31, 0, 0, 25},
        {kStrongSword, kWeakSword, 31, 6, 0, 12.5},
    };
    for (const auto& c : kCases) {
        Clear(kAttackDealer);
        Put("HUD_items_id", 0, c.inHand);
        Put("HUD_items_id", 1, c.slotItem);
        SetStat("TOTAL", "STR", c.strength);
        // Written on every row because the status of 6 from one row would otherwise halve the
        // damage of the next.
        SetStat("OTHER", "STATUS", c.status);
        DoAttack(c.slotItem > 0 ? 1 : 0, 1, c.combo);
        ASSERT_EQ(Count(kAttackDealer), 1);
        EXPECT_EQ(Get(Nth(kAttackDealer), "ATK"), c.atk) << c.strength << " " << c.combo;
    }
}

TEST_F(PlayerAttackTest, ComboSpritesRunOutIntoTheFallbackAndANewCombo) {
    // The sword has combo sprites up to combo 2 and the dagger up to 4. One step further, the
    // fallback sprite is used and the combo starts over. The bow and the plain item have no combo
    // sprites, so they show their fallback from the start and keep their count.
    const struct {
        double item, combo;
        const char* sprite;  // null: the fallback
        double fallback;
    } kCases[] = {
        {kSword, 0, "s_vfx_attack_dealer_sword_00", 0},  {kSword, 2, "s_vfx_attack_dealer_sword_02", 0},
        {kSword, 3, nullptr, 21},                        {kAxe, 1, "s_vfx_attack_dealer_pickaxe_01", 0},
        {kAxe, 3, nullptr, 19},                          {kDagger, 4, "s_vfx_attack_dealer_dagger_04", 0},
        {kDagger, 5, nullptr, 65},                       {kBow, 0, nullptr, 221},
        {kPlain, 7, nullptr, 223},
    };
    for (const auto& c : kCases) {
        Clear(kAttackDealer);
        Put("HUD_items_id", 0, c.item);
        // DoAttack takes the combo as an argument and does not advance combo_count itself; that is
        // TryAttack's part. Setting both to the same value lets a reset to 0 stand out.
        Set("combo_count", c.combo);
        DoAttack(0, 1, c.combo);
        ASSERT_EQ(Count(kAttackDealer), 1);
        double sprite = c.fallback;
        if (c.sprite != nullptr) {
            Local found, name;
            Value_SetString(&name.v, c.sprite);
            CallBuiltin("asset_get_index", found, name);
            sprite = found.Real();
        }
        EXPECT_EQ(Get(Nth(kAttackDealer), "sprite_index"), sprite) << c.item << " " << c.combo;
        const bool reset = c.sprite == nullptr && (c.item == kSword || c.item == kAxe || c.item == kDagger);
        EXPECT_EQ(Get("combo_count"), reset ? 0 : c.combo) << c.item << " " << c.combo;
    }
    // The dagger's fifth step doubles its damage, the axe's never does.
    Clear(kAttackDealer);
    // SetUp's strength of 15 gives 7.5 for the item in hand, so 15 is the doubled blow and 7.5 the
    // ordinary one.
    Put("HUD_items_id", 0, kDagger);
    DoAttack(0, 1, 4);
    EXPECT_EQ(Get(Nth(kAttackDealer), "ATK"), 15);
    Clear(kAttackDealer);
    Put("HUD_items_id", 0, kAxe);
    DoAttack(0, 1, 2);
    EXPECT_EQ(Get(Nth(kAttackDealer), "ATK"), 7.5);
}

TEST_F(PlayerAttackTest, ComboHitsStepForwardUnlessABlockIsThereAndSwingsPose) {
    const double x = Get("x");
    DoAttack(0, 1, 0);
    EXPECT_EQ(Get("x"), x) << "the first hit never moves";
    EXPECT_EQ(Get("state"), 12);
    // The first swing left the player in state 12, so the standing state is put back before the
    // next hit.
    Set("state", 3);
    DoAttack(0, 1, 1);
    EXPECT_EQ(Get("x"), x + 1);
    Put("HUD_items_id", 0, kAxe);
    Set("image_xscale", -1);
    DoAttack(0, -1, 1);
    // The axe moves the player further than the sword: from x + 1 to x - 2 is three pixels to the
    // left, against the sword's one to the right.
    EXPECT_EQ(Get("x"), x - 2);
    // A wall right behind the step holds the player where it is.
    Solid(obj::o_Block, Get("bbox_left") - 17, kGround - 32, 1, 2);
    DoAttack(0, -1, 1);
    EXPECT_EQ(Get("x"), x - 2);

    // Poses: a bow shot from the ground; a dagger keeps the state; no pose in the air.
    const struct {
        // Combo 0 keeps the step forward out of these rows. The sword rows start from states other
        // than 3, from which the swing above went to 12, and must leave them alone.
        double item, state, after;
    } kPoses[] = {{kBow, 3, 21}, {kDagger, 5, 5}, {kSword, 10, 10}, {kSword, 4, 4}, {kSword, 19, 19}};
    for (const auto& p : kPoses) {
        Put("HUD_items_id", 0, p.item);
        Set("state", p.state);
        DoAttack(0, -1, 0);
        EXPECT_EQ(Get("state"), p.after) << p.item << " " << p.state;
    }
}

TEST_F(PlayerAttackTest, ThrownItemsAndArrowsFlyAndStacksAreUsedUp) {
    Put("HUD_items_id", 1, kThrown);
    // WPN_LV holds the size of the stack here. One piece is taken before the cap is applied: 150 -
    // 1 = 149 becomes 99, whereas capping first would leave 98.
    Put("WPN_LV", kThrown, 150);
    DoAttack(1, 1, 0);
    EXPECT_EQ(At("WPN_LV", kThrown), 99);
    Put("WPN_LV", kThrown, 1);
    // The global names the thrown item so that using the last piece can be seen to clear it along
    // with the stack and the slot.
    SetGlobal("item_in_hand", Local(kThrown).v);
    DoAttack(1, 1, 0);
    EXPECT_EQ(At("WPN_LV", kThrown), 0);
    EXPECT_EQ(At("HUD_items_id", 1), 0);
    EXPECT_EQ(Global("item_in_hand"), 0);
    // The infinite-items cheat keeps a thrown stack.
    SetSetting("DEBUG", "CHEATS", "inf_items", Truth(true));
    // The last throw emptied slot 1, so it has to be filled again.
    Put("HUD_items_id", 1, kThrown);
    Put("WPN_LV", kThrown, 3);
    DoAttack(1, 1, 0);
    EXPECT_EQ(At("WPN_LV", kThrown), 3);

    // The thrown items above made attack objects too; they must go, or Nth could return one of
    // them instead of the arrow.
    Clear(kAttackDealer);
    Put("HUD_items_id", 0, kBow);
    Set("image_xscale", -1);
    Press(kUpKey);
    DoAttack(0, -1, 0);
    QBObjectBase* arrow = Nth(kAttackDealer);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(Get(arrow, "xspd"), -6);
    EXPECT_EQ(Get(arrow, "yspd"), -1);
    EXPECT_EQ(Get(arrow, "sprite_index"), 221);
}

TEST_F(PlayerAttackTest, ConsumablesAreUsedUpWithoutTheCheatAndFoodIsThrownAhead) {
    // The cheat stays on for the whole test. It spares a thrown stack but not food: the single
    // piece further down is still used up and its slot emptied.
    SetSetting("DEBUG", "CHEATS", "inf_items", Truth(true));
    Put("HUD_items_id", 1, kFood);
    Put("WPN_LV", kFood, 300);
    Set("image_xscale", -1);
    // Cleared first, so that finding it true afterwards shows that this use asked the HUD to
    // refresh.
    SetFlag(hud_, "update_hud_values", false);
    DoAttack(1, -1, 0);
    EXPECT_EQ(At("WPN_LV", kFood), 255) << "a consumable stack is clamped to 255";
    QBObjectBase* food = Nth(game_asset::object_o_item_drop_food);
    ASSERT_NE(food, nullptr);
    EXPECT_EQ(Get(food, "x"), Get("x") + 8) << "whatever the facing";
    EXPECT_EQ(Get(food, "y"), Get("y"));
    EXPECT_EQ(Get(food, "ITEM_ID"), kFood);
    EXPECT_EQ(Get(food, "xspd"), -1.25);
    EXPECT_EQ(Get(food, "yspd"), -0.75);
    EXPECT_EQ(Get(food, "image_xscale"), -1);
    EXPECT_TRUE(Hud("update_hud_values"));

    Put("WPN_LV", kFood, 1);
    DoAttack(1, -1, 0);
    EXPECT_EQ(At("WPN_LV", kFood), 0);
    EXPECT_EQ(At("HUD_items_id", 1), 0);
}

TEST_F(PlayerAttackTest, APotionHealsCuresItsOwnStatusAndShowsItsBoosts) {
    Put("HUD_items_id", 1, kPotion);
    Put("WPN_LV", kPotion, 3);
    SetStat("TOTAL", "HP", 100);
    SetStat("TOTAL", "STR", 999);  // what a recount of the totals would change
    // The potion cures status 3 and must leave 5 as it was, while healing in both cases. The two
    // uses take the stack from 3 to 1.
    const struct {
        double status, after;
    } kCases[] = {{3, 0}, {5, 5}};
    for (const auto& c : kCases) {
        SetStat("BASE", "HP", 10);
        SetStat("OTHER", "STATUS", c.status);
        DoAttack(1, 1, 0);
        EXPECT_EQ(Stat("OTHER", "STATUS"), c.after) << c.status;
        EXPECT_GT(Stat("BASE", "HP"), 10) << c.status;
    }
    EXPECT_EQ(At("WPN_LV", kPotion), 1);
    EXPECT_EQ(Count(game_asset::object_o_vfx_buff_stat), 0);
    EXPECT_EQ(Stat("TOTAL", "STR"), 999) << "no boost, no recount";

    Put("HUD_items_id", 2, kBoostPotion);
    Put("WPN_LV", kBoostPotion, 1);
    DoAttack(2, 1, 0);
    // Entry 10 holds the size of the strength boost and entry 14 the ticks it lasts, both from the
    // boost potion's record.
    EXPECT_EQ(At("flags_temporal", 10), 5);
    EXPECT_EQ(At("flags_temporal", 14), 30);
    ASSERT_EQ(Count(game_asset::object_o_vfx_buff_stat), 1);
    QBObjectBase* marker = Nth(game_asset::object_o_vfx_buff_stat);
    EXPECT_EQ(Get(marker, "x"), Get("x"));
    EXPECT_EQ(Get(marker, "y"), Get("bbox_top") - 4);
    EXPECT_EQ(Get(marker, "image_index"), 0);
    EXPECT_NE(Stat("TOTAL", "STR"), 999) << "the totals were recounted";
    EXPECT_EQ(At("WPN_LV", kBoostPotion), 0);
    EXPECT_EQ(At("HUD_items_id", 2), 0) << "the last piece empties its slot";
}

TEST_F(PlayerAttackTest, KindsAboveShieldsAndItemsWithoutARecordDoNothing) {
    // 300 is past the item table: it has no record and so no kind.
    for (double item : {kKeyItem, 300.0}) {
        Put("HUD_items_id", 0, item);
        SetFlag(hud_, "update_hud_values", false);
        const double x = Get("x"), state = Get("state");
        // Combo 1 is used because a working weapon would then also step forward, so the unchanged
        // x is a real check.
        DoAttack(0, 1, 1);
        EXPECT_EQ(Count(kAttackDealer), 0) << item;
        EXPECT_FALSE(Hud("update_hud_values")) << item;
        EXPECT_EQ(Get("x"), x) << item;
        EXPECT_EQ(Get("state"), state) << item;
    }
}

TEST_F(PlayerAttackTest, AShieldIsRaisedOnceAndRaisedAgainUnlessKnockedAway) {
    const double shieldObject = game_asset::object_o_item_player_shield;
    Put("HUD_items_id", 1, kShield);
    DoAttack(1, 1, 0);
    ASSERT_EQ(Count(shieldObject), 1);
    QBObjectBase* shield = Nth(shieldObject);
    EXPECT_EQ(Get(shield, "x"), Get("x") + 3);
    EXPECT_EQ(Get(shield, "y"), Get("y") - 2);
    EXPECT_EQ(Get(shield, "shield_id"), 3);
    EXPECT_EQ(Get(shield, "player_id"), Get("id"));
    // Further uses act on the shield that already exists and make no second one: state 28 goes
    // back to the raised state 27, while 22, the knocked-away one, is left alone.
    const struct {
        double before, after;
    } kStates[] = {{28, 27}, {22, 22}};
    for (const auto& s : kStates) {
        Set(shield, "state", s.before);
        DoAttack(1, 1, 0);
        EXPECT_EQ(Count(shieldObject), 1);
        EXPECT_EQ(Get(shield, "state"), s.after);
    }
}

}  // namespace

}  // namespace player_attack_test
