// The hit spark object of the data file: the frame its alarm picks from the damage and the
// critical flag (kept within the sprite's frames), and its life at the game's time speed.
#include "combat_support.h"

namespace hit_sparks_test {

namespace {

using gametest::CombatTest;

constexpr double kSpark = 87;  // o_vfx_attack_hit

class SparkTest : public CombatTest {
protected:
    // A spark as the attack dealer makes it: created, then the hit's damage and flag set.
    QBObjectBase* Make(double dmg, bool crit) {
        Local made, flag;
        CallBuiltin("instance_create_depth", made, 100.0, 100.0, -20.0, kSpark);
        QBObjectBase* s = Instance_Of(made.v);
        Set(s, "DMG", dmg);
        Value_SetBool(&flag.v, crit);
        Set(s, "CRIT", flag.v);
        return s;
    }
};

// The frame chosen one step after creation: 0 for a critical hit whatever the damage, else
// ceil(3 - DMG / 100), kept between 0 and 3 (a hit of 400 or more shows the critical spark
// instead of a frame that does not exist).
TEST_F(SparkTest, TheFrameFollowsTheDamageAndTheCriticalFlag) {
    SetGlobal("TIMESPD", 1);
    struct Case {
        double dmg;
        bool crit;
        double frame;
    };
    for (const Case& c : {Case{40, true, 0}, Case{0, false, 3}, Case{99, false, 3}, Case{150, false, 2},
                          Case{250, false, 1}, Case{350, false, 0}, Case{400, false, 0}, Case{1000, false, 0},
                          Case{-50, false, 3}}) {
        QBObjectBase* s = Make(c.dmg, c.crit);
        EXPECT_FALSE(Var(s, "visible")) << "hidden until the frame is chosen";
        EXPECT_EQ(Var(s, "depth"), -25);
        HandleAlarm();
        EXPECT_TRUE(Var(s, "visible"));
        EXPECT_EQ(Var(s, "image_index"), c.frame) << c.dmg << " " << c.crit;
        Local out;
        CallBuiltin("instance_destroy", out, Local(Var(s, "id")));
        room_->RemoveMarkedInstances(false);
    }
}

// At time speed 1 a spark lives 40 steps, at 0.5 it lives 80 and turns half as fast; its
// alpha follows its scale, and it holds frame 3 once it gets there.
TEST_F(SparkTest, ASparkShrinksAwayAtTheGamesTimeSpeed) {
    for (double speed : {1.0, 0.5}) {
        SetGlobal("TIMESPD", speed);
        QBObjectBase* s = Make(50, false);  // frame 3 from the start: a fixed turn per step
        EXPECT_EQ(Var(s, "image_speed"), 0.75 * speed);
        int steps = 0;
        double angle = 0;
        while (Count(kSpark) > 0 && steps < 500) {
            Step();
            ++steps;
            if (Count(kSpark) == 0) break;
            angle += 3 * speed;  // the first step's alarm picks the frame before its Step turns it
            EXPECT_EQ(Var(s, "image_index"), 3) << "held on the last frame";
            EXPECT_NEAR(Var(s, "image_angle"), angle, 1e-9) << steps;
            EXPECT_NEAR(Var(s, "image_alpha"), Var(s, "image_xscale"), 1e-12);
            EXPECT_EQ(Var(s, "image_yscale"), Var(s, "image_xscale"));
        }
        EXPECT_EQ(steps, static_cast<int>(40 / speed)) << speed;
    }
}

}  // namespace

}  // namespace hit_sparks_test
