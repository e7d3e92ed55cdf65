// The player's entrance of the data file: one 30-step pulse per frame of its sprite, then 59
// steps of settling, then the player (or, with to_npc, the NPC figure in to_npc_state) made
// where the entrance ends, and the entrance gone.
#include <cmath>

#include "game_assets.h"
#include "player_support.h"

namespace player_intro_test {

namespace {

constexpr double kIntro = game_asset::object_o_vfx_player_intro;
constexpr double kFigure = 164;  // o_NPC_Vaviv, the figure that stands in for the player
constexpr double kOneFrame = 279, kThreeFrames = 310, kFourFrames = 315;

class PlayerIntroTest : public gametest::PlayerTest {
protected:
    QBObjectBase* Intro(double sprite, bool toNpc) {
        QBObjectBase* intro = Make(kIntro, 200, 300);
        Set(intro, "sprite_index", sprite);
        SetFlag(intro, "to_npc", toNpc);
        return intro;
    }
    // Runs the entrance's Step (and nothing else) until it is gone: the number of steps.
    int StepsUntilGone(QBObjectBase* intro) {
        int steps = 0;
        while (Count(kIntro) > 0 && steps < 1000) {
            Local out;
            qvl_Object_o_vfx_player_intro_Step_0(intro, intro, &out.v, 0, nullptr);
            room_->RemoveMarkedInstances(false);
            ++steps;
            if (Count(kIntro) > 0) {
                EXPECT_EQ(Count(obj::o_Player_Rora) + Count(kFigure), 0) << "step " << steps;
            }
        }
        return steps;
    }
};

TEST_F(PlayerIntroTest, EachFrameTakesAPulseOf30StepsThenItSettlesFor59) {
    struct Case {
        double sprite;
        int frames;
    } cases[] = {{kOneFrame, 1}, {kThreeFrames, 3}, {kFourFrames, 4}};
    for (const Case& k : cases) {
        QBObjectBase* intro = Intro(k.sprite, false);
        ASSERT_EQ(Get(intro, "image_number"), k.frames);
        EXPECT_EQ(Get(intro, "y"), 300 - 216) << "it starts 216 pixels up";
        EXPECT_EQ(StepsUntilGone(intro), 30 * (k.frames - 1) + 59) << k.frames << " frames";
        EXPECT_EQ(Count(obj::o_Player_Rora), 1) << k.frames << " frames";
        EXPECT_EQ(Count(kFigure), 0) << "without to_npc only the player is made";
        Local out;
        CallBuiltin("instance_destroy", out, obj::o_Player_Rora);
        room_->RemoveMarkedInstances(false);
    }
}

TEST_F(PlayerIntroTest, AOneFrameSpriteSettlesAtOnceWithoutAPulse) {
    QBObjectBase* intro = Intro(kOneFrame, false);
    Local out;
    for (int i = 0; i < 30; ++i) {
        qvl_Object_o_vfx_player_intro_Step_0(intro, intro, &out.v, 0, nullptr);
        EXPECT_EQ(Get(intro, "rad_act"), 0) << "no disc on step " << i + 1;
    }
    EXPECT_LT(Get(intro, "image_alpha"), 0.25) << "fading since the first step";
}

TEST_F(PlayerIntroTest, WithToNpcTheFigureIsMadeInTheAskedStateInsteadOfThePlayer) {
    QBObjectBase* intro = Intro(kOneFrame, true);
    Set(intro, "to_npc_state", 4.0);
    const double x = Get(intro, "x");
    EXPECT_EQ(StepsUntilGone(intro), 59);
    EXPECT_EQ(Count(obj::o_Player_Rora), 0);
    ASSERT_EQ(Count(kFigure), 1);
    Local found, isPlayer;
    CallBuiltin("instance_find", found, kFigure, 0.0);
    QBObjectBase* figure = Instance_Of(found.v);
    EXPECT_EQ(Get(figure, "state"), 4);
    Object_GetVar(figure, Variable_FindSlotId("is_player"), ARRAY_NO_INDEX, &isPlayer.v);
    EXPECT_TRUE(isPlayer.Truthy());
    EXPECT_EQ(Get(figure, "x"), x);
    EXPECT_NEAR(Get(figure, "y"), 300 - 216 * std::pow(1 - 0.033, 59), 0.001)
        << "made where the entrance had eased down to";
}

}  // namespace

}  // namespace player_intro_test
