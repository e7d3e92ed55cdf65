// The interactable parent: it may be used only while the player touches it, is free and no
// cutscene bars or dialogue box are up, an interaction in progress keeps it as the child left
// it, and the player uses it by pressing "action" while standing on the ground.
#include <functional>

#include "game_assets.h"
#include "player_support.h"

namespace interactive_test {

namespace {

using gametest::PlayerTest;

constexpr double kInteractive = game_asset::object_parent_Interactive;
constexpr double kBorders = game_asset::object_o_cutscene_borders;
constexpr double kTextbox = game_asset::object_o_textbox;
constexpr int kActionKey = 38;  // the up arrow: "action" of the default arrow layout

// The object under test is a bare parent instance at the player's own position. The tests call its
// Step event and the player's collision event directly, so no room step runs between a change and
// the check that reads its effect.
class InteractiveTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        if (HasFatalFailure()) return;
        MakePlayer(100, 100);
        thing_ = Make(kInteractive, 100, 100);
        // Being available depends on the player touching the object, so it needs the collision box
        // that a sprite gives.
        Set(thing_, "sprite_index", kBlockSprite);
    }
    // Runs the Step event and then reads the flag that event maintains. The call can change
    // can_interact, and while is_interact is set the result also depends on the flag's value
    // before it.
    bool CanInteract() {
        Local out;
        qvl_Object_parent_Interactive_Step_0(thing_, thing_, &out.v, 0, nullptr);
        return Get(thing_, "can_interact") != 0;
    }
    // Runs the player's collision event with the player as self and the object as other. Positions
    // play no part in whether it runs, since the handler is called directly.
    void Touch() {
        Local out;
        qvl_Object_parent_Player_Collision_parent_Interactive(player_, thing_, &out.v, 0, nullptr);
    }

    QBObjectBase* thing_ = nullptr;
};

TEST_F(InteractiveTest, StartsWithItsPresetsAvailableAndInFront) {
    Local text;
    Object_GetVar(thing_, Variable_FindSlotId("text_id"), ARRAY_NO_INDEX, &text.v);
    // The kind must be checked first, because the next line reads the string pointer of the value.
    ASSERT_EQ(Value_Kind(&text.v), VALUE_STRING);
    EXPECT_STREQ(text.v.str->text, "");
    EXPECT_EQ(Get(thing_, "player_direction"), 0);
    EXPECT_EQ(Get(thing_, "icon_index"), 0);
    EXPECT_EQ(Get(thing_, "DRAW_SELF"), 0);
    EXPECT_EQ(Get(thing_, "can_interact"), 1);
    EXPECT_EQ(Get(thing_, "is_interact"), 0);
    // Lower depths are drawn later, so -1000 puts the object in front of instances with a higher
    // depth.
    EXPECT_EQ(Get(thing_, "depth"), -1000);
}

// Each case starts from a free player touching the object, changes one thing and reads the
// rule.
TEST_F(InteractiveTest, IsAvailableOnlyToAFreeTouchingPlayerWithNothingUp) {
    struct Case {
        const char* what;
        std::function<void(QBObjectBase* player, QBObjectBase* thing)> change;
        bool available;
    };
    const Case cases[] = {
        {"free and touching", [](QBObjectBase*, QBObjectBase*) {}, true},
        {"player far away", [](QBObjectBase* player, QBObjectBase*) { Set(player, "x", 400); }, false},
        {"player locked", [](QBObjectBase* player, QBObjectBase*) { Set(player, "main_state", 2); }, false},
        {"player walking on its own", [](QBObjectBase* player, QBObjectBase*) { SetFlag(player, "auto_move", true); }, false},
        {"letterbox bars up", [](QBObjectBase*, QBObjectBase*) { Make(kBorders, 0, 0); }, false},
        {"no player",
         [](QBObjectBase*, QBObjectBase*) {
             Local out;
             CallBuiltin("instance_destroy", out, obj::parent_Player);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Set(player_, "x", 100);
        Set(player_, "main_state", 0);
        SetFlag(player_, "auto_move", false);
        // The flag starts as the opposite of the expected result, so a Step event that left it
        // alone would fail the row. For "player locked" it starts true and has to become false.
        SetFlag(thing_, "can_interact", !c.available);
        c.change(player_, thing_);
        // instance_destroy only marks an instance, so the marked ones are taken out here before
        // the rule is read. The "no player" row depends on this.
        room_->RemoveMarkedInstances(false);
        EXPECT_EQ(CanInteract(), c.available);
        for (double o : {kBorders, kTextbox}) {
            Local out;
            CallBuiltin("instance_destroy", out, o);
        }
        room_->RemoveMarkedInstances(false);
        // The "no player" row leaves no player behind, and the reset at the top of the loop writes
        // to one.
        if (Count(obj::parent_Player) == 0) MakePlayer(100, 100);
    }
}

// The steps build on each other: a busy object keeps false, then keeps true, and moving the player
// from x 100 to 400 turns it off although is_interact is still set.
TEST_F(InteractiveTest, AnInteractionInProgressKeepsWhatTheChildLeft) {
    SetFlag(thing_, "is_interact", true);
    SetFlag(thing_, "can_interact", false);
    EXPECT_FALSE(CanInteract()) << "a busy object is not switched back on";
    SetFlag(thing_, "can_interact", true);
    EXPECT_TRUE(CanInteract());
    Set(player_, "x", 400);
    EXPECT_FALSE(CanInteract()) << "out of reach is unavailable even while busy";
}

TEST_F(InteractiveTest, ThePlayerUsesItWithActionOnlyStandingFreeAndOutsideACutscene) {
    struct Case {
        const char* what;
        std::function<void(QBObjectBase* player, QBObjectBase* thing)> change;
        bool used;
    };
    const Case cases[] = {
        {"action pressed on the ground", [](QBObjectBase*, QBObjectBase*) {}, true},
        {"no key", [](QBObjectBase*, QBObjectBase*) { IO_Clear(); }, false},
        {"in the air", [](QBObjectBase* player, QBObjectBase*) { Set(player, "yspd", 1.5); }, false},
        {"locked", [](QBObjectBase* player, QBObjectBase*) { Set(player, "main_state", 2); }, false},
        {"busy", [](QBObjectBase*, QBObjectBase* thing) { SetFlag(thing, "is_interact", true); }, false},
        {"unavailable", [](QBObjectBase*, QBObjectBase* thing) { SetFlag(thing, "can_interact", false); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the key press left by the row before. The new press comes ahead of the row's
        // change so that "no key" can clear it again.
        IO_Clear();
        Press(kActionKey);
        Set(player_, "state", 3);
        Set(player_, "yspd", 0);
        Set(player_, "main_state", 0);
        SetFlag(thing_, "is_interact", false);
        SetFlag(thing_, "can_interact", true);
        c.change(player_, thing_);
        Touch();
        // State 11 shows that the object was used. Every row starts from 3, so a refused use must
        // leave 3 in place.
        EXPECT_EQ(Get(player_, "state"), c.used ? 11 : 3);
        Local out;
        // Removes any dialogue box the use has opened, so that the next row starts without one.
        CallBuiltin("instance_destroy", out, kTextbox);
        room_->RemoveMarkedInstances(false);
    }
}

}  // namespace

}  // namespace interactive_test
