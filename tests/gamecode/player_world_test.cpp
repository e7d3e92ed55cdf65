// The player in the world: the walk out of a room and swimming at the surface, water and
// currents, the lamp it pushes, the NPC figure and colour array, refused item ids, the food
// it throws and the shield it raises.
#include "player_support.h"

namespace player_world_test {

namespace {

using gametest::PlayerTest;

// Object indices handed to Make, Solid and Count.
constexpr double kFood = 38, kShield = 39, kLimit = 6, kWater = 117, kFigure = 164;

class PlayerWorldTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        // A fatal failure in the base set-up returns from that function alone, so it is checked
        // here before the player is made on a room that may be unusable.
        if (HasFatalFailure()) return;
        // Each test starts from the player standing on ground at 300, on land and free to move;
        // tests move the player or change its state from there.
        StandingPlayer(100, 300);
        Set("main_state", 0);
    }
    // A water body whose top edge (its surface at y_off 0) is at y.
    QBObjectBase* Water(double y) {
        // 40 by 8 blocks give 640 by 128 pixels from the room's left edge, wide enough to cover
        // the player at x 100.
        QBObjectBase* water = Solid(kWater, 0, y, 40, 8);
        Set(water, "y", y);  // a pool's Create lowers it 2 pixels into its tiles
        Set(water, "y_off", 0);
        // The splash's particles, as the water's own set-up makes them.
        Local system, emitter, type, emitters, types;
        CallBuiltin("part_system_create", system);
        CallBuiltin("part_emitter_create", emitter, system);
        CallBuiltin("part_type_create", type);
        Object_SetVar(water, Variable_FindSlotId("part_system"), ARRAY_NO_INDEX, &system.v);
        // The same emitter and the same type fill both entries, as the arrays need two elements
        // but the tests look at no particle.
        MakeArray(emitters, {emitter.Real(), emitter.Real()});
        MakeArray(types, {type.Real(), type.Real()});
        Object_SetVar(water, Variable_FindSlotId("part_emitter"), ARRAY_NO_INDEX, &emitters.v);
        Object_SetVar(water, Variable_FindSlotId("part_particle"), ARRAY_NO_INDEX, &types.v);
        // Armed here so that a test can tell a splash by the flag having gone back to false.
        SetFlag(water, "can_splash", true);
        return water;
    }
    void TouchWater(QBObjectBase* water) {
        Local out;
        // Runs the collision event directly, with the player as self and the water as other. No
        // room step takes place, so the outcome depends on the positions and states the test has
        // set.
        qvl_Object_parent_Player_Collision_o_Block_Water(player_, water, &out.v, 0, nullptr);
    }
};

TEST_F(PlayerWorldTest, TheWalkOutStopsAtALimitBlockWhileTheLightShrinks) {
    Set("state", 8);
    Set("xspd", 2);
    Set("light_rad_mult", 1);
    SetFlag(player_, "in_transititon_to_left", false);
    // The first step has a free way: 2 pixels from 100 to 102, and the light goes from 1 to 0.966.
    StepPlayer();
    EXPECT_EQ(Get("x"), 102);
    EXPECT_DOUBLE_EQ(Get("light_rad_mult"), 0.966);
    // The block stands one pixel past the box and is two rows high, so the next 2 pixel move would
    // run into it.
    Solid(kLimit, Get("bbox_right") + 1, Get("bbox_top"), 1, 2);
    StepPlayer();
    EXPECT_EQ(Get("x"), 102) << "the limit ahead holds it";
    // The light keeps shrinking by the same factor even though the walk is held, so the fade does
    // not depend on movement.
    EXPECT_DOUBLE_EQ(Get("light_rad_mult"), 0.966 * 0.966);
    // A new player also starts at 60 and normally counts down, so 60 after two steps means the
    // walk keeps the value up.
    EXPECT_EQ(Get("iframes"), 60);
}

TEST_F(PlayerWorldTest, ASwimmerPaddlesFloatsUpAndJumpsOutOnlyAtTheSurface) {
    QBObjectBase* water = Water(Get("bbox_top") - 20);
    // The line the swimmer floats to lies 6 pixels below the water's top edge and is compared with
    // the player's y, not with its box.
    const double surface = Get(water, "y") + 6;
    Set("state", 30);
    Set("main_state", 1);
    Set("y", surface + 5);
    Set("yspd", 0);
    Set("xspd", 0);
    Set("xspd_max", 1.3125);
    StepPlayer();
    // The float closes a tenth of the gap in a step: 5 becomes 4.5, then 4.5 becomes 4.05, so it
    // slows as it nears the line.
    EXPECT_NEAR(Get("y"), surface + 4.5, 1e-4);
    StepPlayer();
    EXPECT_NEAR(Get("y"), surface + 4.05, 1e-4);
    Hold(kRightKey);
    // Twelve steps are enough for the paddling to build up to its limit, 0.66 x 1.3125 = 0.86625.
    for (int i = 0; i < 12; ++i) StepPlayer();
    EXPECT_NEAR(Get("xspd"), 0.86625, 1e-9) << "two thirds of the limit at most";
    Hold(kRightKey, false);

    Set("yspd_max", 5);
    Press(kJumpKey);
    StepPlayer();
    EXPECT_EQ(Get("state"), 30) << "more than a pixel below the surface line";
    // Exactly one pixel below the line still counts as being at the surface.
    Set("y", surface + 1);
    // The key has to be pressed again, because StepPlayer clears the presses after a step and
    // leaves just the held state.
    Press(kJumpKey);
    StepPlayer();
    EXPECT_EQ(Get("state"), 9);
    // The leap out starts faster than the yspd_max of 5 set above, so that limit does not cap it.
    EXPECT_DOUBLE_EQ(Get("yspd"), -5.5);
    EXPECT_FALSE(Get(water, "can_splash")) << "the water splashed";
}

TEST_F(PlayerWorldTest, WaterSwitchesLandAndWaterByTheHeadLine) {
    // Shallow water below the head line: still on land.
    QBObjectBase* shallow = Water(Get("bbox_top") + 10);
    // Starts as a swimmer, so the 0 below shows the touch itself putting the player back on land.
    Set("main_state", 1);
    TouchWater(shallow);
    EXPECT_EQ(Get("main_state"), 0);

    // Sunk past the surface: swimming, unless ducking or owning artifact 10.
    QBObjectBase* deep = Water(Get("bbox_top") - 2);
    // Ducking and the artifact keep the movement state as it was, yet main_state goes to 1 in all
    // three cases: the two values are decided separately.
    const struct {
        double state, artifact, expected;
    } kCases[] = {{10, 0, 30}, {4, 0, 4}, {10, 1, 10}};
    for (const auto& c : kCases) {
        Local artifacts, v(c.artifact);
        Variable_GetGlobalValue(Variable_FindSlotId("Artifact"), &artifacts.v);
        Element_Set(artifacts, 10, v);
        // The changed array is put back into the global so that the event reads the new entry.
        Variable_SetGlobalValue(Variable_FindSlotId("Artifact"), &artifacts.v);
        Set("state", c.state);
        // Reset for each case, otherwise the 1 left by the case before would pass the check on its
        // own.
        Set("main_state", 0);
        TouchWater(deep);
        EXPECT_EQ(Get("state"), c.expected) << c.state << " " << c.artifact;
        EXPECT_EQ(Get("main_state"), 1);
    }
    // Locked: untouched.
    Set("main_state", 2);
    // The shallow water would switch an unlocked player to land, as at the start of the test, so
    // it is the one that shows the lock holding.
    TouchWater(shallow);
    EXPECT_EQ(Get("main_state"), 2);

    // Rising through the surface with jump held leaps out; without it only lands.
    Set(deep, "y", Get("bbox_top") + 1);
    Set("main_state", 1);
    Set("state", 30);
    Set("yspd", -1);
    Set("yspd_max", 5);
    TouchWater(deep);
    EXPECT_EQ(Get("main_state"), 0);
    EXPECT_EQ(Get("yspd"), -1);
    // The touch before has already put the player on land, so it must be made a swimmer again for
    // the leap.
    Set("main_state", 1);
    // The key is held without a fresh press, and no step runs before the touch, so holding alone
    // is enough for the leap.
    Hold(kJumpKey);
    TouchWater(deep);
    EXPECT_EQ(Get("state"), 9);
    EXPECT_DOUBLE_EQ(Get("yspd"), -5.25);
}

TEST_F(PlayerWorldTest, ACurrentCarriesThePlayerUnlessABlockIsThere) {
    QBObjectBase* current = Make(206, 0, 0);
    // Force 2 at angle 0 means 2 pixels to the right for one call of the event.
    Set(current, "force", 2);
    Set(current, "image_angle", 0);
    Set("xspd", 1);
    const double x = Get("x"), y = Get("y");
    Local out;
    qvl_Object_parent_Player_Collision_o_interact_water_propulsor(player_, current, &out.v, 0, nullptr);
    EXPECT_NEAR(Get("x"), x + 2, 1e-5);
    EXPECT_NEAR(Get("y"), y, 1e-5);
    // Placed from the box as it stands after the first push, so that another 2 pixels would end
    // inside the block.
    Solid(obj::o_Block, Get("bbox_right") + 1, Get("bbox_top"), 1, 2);
    qvl_Object_parent_Player_Collision_o_interact_water_propulsor(player_, current, &out.v, 0, nullptr);
    EXPECT_NEAR(Get("x"), x + 2, 1e-5) << "a block at the target point";
    // The calls above look at the position alone; this one looks at xspd, which was set to 1 at
    // the start.
    Set(current, "force", 1);
    qvl_Object_parent_Player_Collision_o_interact_water_propulsor(player_, current, &out.v, 0, nullptr);
    EXPECT_EQ(Get("xspd"), 0.5);
}

TEST_F(PlayerWorldTest, AMovingPlayerSetsALampSwinging) {
    QBObjectBase* lamp = Make(obj::o_env_break_lamp, 150, 200);
    Set(lamp, "hang_distance", 24);
    Set(lamp, "moving_amp", 0);
    Local out;
    // The speed needed to push the lamp lies above 0.4 and no higher than 1, the value tried next.
    Set("xspd", 0.4);
    qvl_Object_parent_Player_Collision_o_env_break_lamp(player_, lamp, &out.v, 0, nullptr);
    EXPECT_EQ(Get(lamp, "moving_amp"), 0) << "too slow";
    Set("xspd", 1);
    qvl_Object_parent_Player_Collision_o_env_break_lamp(player_, lamp, &out.v, 0, nullptr);
    EXPECT_EQ(Get(lamp, "moving_amp"), 4);
    // Back to rest first: a lamp that already swings takes the growing path tested last, not a
    // fresh push of 4.
    Set(lamp, "moving_amp", 0);
    Set("x", 200);
    qvl_Object_parent_Player_Collision_o_env_break_lamp(player_, lamp, &out.v, 0, nullptr);
    EXPECT_EQ(Get(lamp, "moving_amp"), -4) << "pushed from its right";
    // 11 x 1.25 = 13.75 is cut to 12. The player still stands on the right, where a fresh push
    // would be negative, so a swinging lamp keeps its sign.
    Set(lamp, "moving_amp", 11);
    qvl_Object_parent_Player_Collision_o_env_break_lamp(player_, lamp, &out.v, 0, nullptr);
    EXPECT_EQ(Get(lamp, "moving_amp"), 12) << "a quarter more, never past 12";
}

TEST_F(PlayerWorldTest, TheNpcFigureIsMadeOnceAndTheColourScales) {
    Local first, second, array;
    Call(qvl_Script_player_set_npc, first);
    EXPECT_EQ(Count(kFigure), 1);
    // The call replaces the player by the figure, and the sweep takes the player out. The count of
    // 0 also shows that the figure is not itself a kind of parent_Player.
    room_->RemoveMarkedInstances(false);
    EXPECT_EQ(Count(obj::parent_Player), 0);
    Call(qvl_Script_player_set_npc, second, 7.0);
    // With no player left, the second call finds the existing figure and returns it, whatever
    // argument it gets.
    EXPECT_EQ(Instance_Of(second.v), Instance_Of(first.v));
    EXPECT_EQ(Get(Instance_Of(first.v), "state"), 3);

    Local colour;
    // Sevens are chosen because half of 7 is 3.5, which tells rounding down from rounding to
    // nearest.
    MakeArray(colour, {7, 7, 50});
    Variable_SetGlobalValue(Variable_FindSlotId("PLAYER_COLOR"), &colour.v);
    Call(qvl_Script_player_get_color_dec, array, 0.5);
    // Each channel is scaled and cut to a whole number before packing, with the first in the
    // lowest byte: 3 + 768 + 1638400 = 1639171. Cutting after packing would let the halves spill
    // into other channels.
    EXPECT_EQ(array.Real(), 3 + 3 * 256 + 25 * 65536);
    Call(qvl_Script_player_get_color_array, array, 0.5);
    ASSERT_EQ(Value_Kind(&array.v), VALUE_ARRAY);
    EXPECT_EQ(Value_AsReal(&array.v.arr->elements[2]), 25);
    // The array form keeps the fraction that the packed form drops.
    EXPECT_EQ(Value_AsReal(&array.v.arr->elements[0]), 3.5);
}

TEST_F(PlayerWorldTest, WithoutPlayerOrFigureThereIsNoFigure) {
    Local undefined, out;
    // The player is deleted and swept out first, so the script finds neither a player to replace
    // nor a figure to return.
    Call(qvl_Script_del, out, Local(Get("id")), undefined);
    room_->RemoveMarkedInstances(false);
    Call(qvl_Script_player_set_npc, out);
    EXPECT_TRUE(IsUndefined(out.v));
    EXPECT_EQ(Count(kFigure), 0);
}

TEST_F(PlayerWorldTest, TheScriptAssetBindsAllItsFunctions) {
    Local out;
    // Running the script asset's own body is what puts the functions into the globals; the loop
    // then looks each one up by name.
    Call(qvl_GlobalScript__PLAYER, out);
    for (const char* name :
         {"player_set_can_move", "player_set_status", "player_set_pushback", "player_set_back_last_postion",
          "player_get_hit", "player_get_heal", "player_get_sub_state", "player_get_sta_regen", "player_get_can_die",
          "player_get_postion_in_map", "player_add_item", "player_add_xp", "player_die", "player_try_do_attack",
          "player_do_atk", "player_do_special", "player_levelup", "player_update_stats", "player_set_npc",
          "player_get_color_dec", "player_get_color_array"}) {
        Local v, is;
        Variable_GetGlobalValue(Variable_FindSlotId(name), &v.v);
        CallBuiltin("is_method", is, v);
        EXPECT_TRUE(is.Truthy()) << name;
    }
    // Called through its global, a function does its work.
    Local method, colour;
    MakeArray(colour, {10, 20, 30});
    Variable_SetGlobalValue(Variable_FindSlotId("PLAYER_COLOR"), &colour.v);
    Variable_GetGlobalValue(Variable_FindSlotId("player_get_color_dec"), &method.v);
    // Called with no self, no other and no arguments, so the colour comes out unscaled: the factor
    // left out acts as 1.
    Method_CallValue(nullptr, nullptr, &out.v, 0, &method.v, nullptr);
    EXPECT_EQ(out.Real(), 10 + 20 * 256 + 30 * 65536);
}

TEST_F(PlayerWorldTest, AnItemIdOutsideTheItemListIsRefused) {
    // One id for each way to be wrong: below the list, past it, between two entries, and, filled
    // in below, not a number.
    Local before, out, ids[4] = {Local(-1.0), Local(242.0), Local(1.5), Local()};
    Variable_GetGlobalValue(Variable_FindSlotId("HUD_items_id"), &before.v);
    const double first = Value_AsReal(&before.v.arr->elements[0]);
    Value_SetString(&ids[3].v, "sword");
    for (const Local& id : ids) {
        Call(qvl_Script_player_add_item, out, id, 1.0);
        EXPECT_EQ(Value_Kind(&out.v), VALUE_BOOL);
        EXPECT_FALSE(out.Truthy());
    }
    // Read again from the global, so that a replaced array would be noticed as well as a changed
    // element.
    Variable_GetGlobalValue(Variable_FindSlotId("HUD_items_id"), &before.v);
    EXPECT_EQ(Value_AsReal(&before.v.arr->elements[0]), first);
}

TEST_F(PlayerWorldTest, ThrownFoodIsCollectedOnlyOnceFullSizeAndWhereItIsDrawn) {
    // The player stands on the food while it pops up: nothing is eaten in those 20 steps.
    QBObjectBase* food = Make(kFood, Get("x"), Get("y"));
    Set(food, "ITEM_ID", 118);
    Local out;
    for (int i = 0; i < 20; ++i) {
        // Gravity and speed are zeroed before each step so that the food stays on the player; if
        // it drifted off, not being eaten would prove nothing.
        Set(food, "grav", 0);
        Set(food, "yspd", 0);
        qvl_Object_o_item_drop_food_Step_0(food, food, &out.v, 0, nullptr);
    }
    EXPECT_EQ(Count(kFood), 1);
    EXPECT_EQ(Get(food, "state"), 3) << "full size on its 20th step";
    EXPECT_EQ(Get(food, "dis_time"), 600);
    EXPECT_EQ(Get(food, "blink_time"), 300);

    // Away from the player the pick-up box follows the drawing: centred on the food thrown
    // right, 16 pixels to its left thrown left.
    Set("x", 600);
    Set(food, "x", 100);
    Set(food, "y", 50);
    for (const double facing : {1.0, -1.0}) {
        Set(food, "image_xscale", facing);
        Set(food, "yspd", 0);
        qvl_Object_o_item_drop_food_Step_0(food, food, &out.v, 0, nullptr);
        Local box;
        Object_GetVar(food, Variable_FindSlotId("hitbox"), ARRAY_NO_INDEX, &box.v);
        ASSERT_EQ(Value_Kind(&box.v), VALUE_ARRAY);
        // The box is 8 pixels wide. Thrown right it spans 96 to 104 around x 100; thrown left it
        // spans 80 to 88, around 84. Elements 0 and 2 are its left and right edges.
        EXPECT_EQ(Value_AsReal(&box.v.arr->elements[0]), facing > 0 ? 96 : 80) << facing;
        EXPECT_EQ(Value_AsReal(&box.v.arr->elements[2]), facing > 0 ? 104 : 88) << facing;
    }
}

TEST_F(PlayerWorldTest, FoodBlinksInTheSecondHalfOfItsTime) {
    Set("x", 600);  // out of reach
    QBObjectBase* food = Solid(kFood, 100, 100);
    // Starts as full-size food with the timers that the end of the pop-up gives, so the steps
    // below count from the start of its life.
    Set(food, "state", 3);
    Set(food, "dis_time", 600);
    Set(food, "blink_time", 300);
    Set(food, "grav", 0);
    std::vector<int> changes;
    bool visible = true;
    int step = 0;
    for (; step < 700 && Count(kFood) > 0; ++step) {
        Set(food, "yspd", 0);
        Local out;
        qvl_Object_o_item_drop_food_Step_0(food, food, &out.v, 0, nullptr);
        room_->RemoveMarkedInstances(false);
        // Leaves before the removed food is read. The break also skips the increment, so step + 1
        // is the number of the step that removed it.
        if (Count(kFood) == 0) break;
        const bool now = Get(food, "visible") != 0;
        // Records the step of each change of visibility, counted from 1.
        if (now != visible) changes.push_back(step + 1);
        visible = now;
    }
    EXPECT_EQ(step + 1, 600);
    // Stops the test here if there are too few changes, since the lines below index the first
    // four.
    ASSERT_GE(changes.size(), 4u);
    // The gaps shrink with the time left. Hidden at 300 with 300 steps left, it stays so for 30, a
    // tenth. Shown at 330 with 270 left, it stays so for 135, half. Hidden at 465 with 135 left, a
    // tenth is 13.5, which takes 14 steps.
    EXPECT_EQ(changes[0], 300);
    EXPECT_EQ(changes[1], 330);
    EXPECT_EQ(changes[2], 465);
    EXPECT_EQ(changes[3], 479);
}

TEST_F(PlayerWorldTest, ARaisedShieldIsKnockedAwayByAPushbackAndFadesIn20Steps) {
    QBObjectBase* shield = Make(kShield, Get("x"), Get("y"));
    Set(shield, "player_id", Get("id"));
    Set(shield, "shield_id", 0);
    // The player is flung from the start and its own Step is not run, so the state stays 19 while
    // the shield goes through its stages.
    Set("state", 19);
    Local out;
    for (int i = 0; i < 19; ++i) qvl_Object_o_item_player_shield_Step_0(shield, shield, &out.v, 0, nullptr);
    EXPECT_EQ(Get(shield, "state"), 27) << "raising, it is not knocked away";
    qvl_Object_o_item_player_shield_Step_0(shield, shield, &out.v, 0, nullptr);
    EXPECT_EQ(Get(shield, "state"), 3) << "raised on its 20th step";
    // The pushback takes effect one step after the shield is up, not in the step that finishes
    // raising it.
    qvl_Object_o_item_player_shield_Step_0(shield, shield, &out.v, 0, nullptr);
    EXPECT_EQ(Get(shield, "state"), 22) << "knocked away on its first step up";
    int steps = 0;
    // The count goes up after the sweep, so it includes the step that removed the shield; the
    // limit of 40 ends the loop if the shield stays.
    for (; steps < 40 && Count(kShield) > 0; ++steps) {
        qvl_Object_o_item_player_shield_Step_0(shield, shield, &out.v, 0, nullptr);
        room_->RemoveMarkedInstances(false);
    }
    EXPECT_EQ(steps, 20);
}

}  // namespace

}  // namespace player_world_test
