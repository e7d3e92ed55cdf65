// Bubbles, chain links and debris of the data file: the bubble's rise, slow phase and pop
// (or its stay under water), and the falling pieces' rise through blocks, bounces, the
// half-second gate of the bounce sound, rest, fade and the fall out of the room.
#include <cmath>

#include "effects_support.h"

namespace falling_pieces_test {

namespace {

constexpr double kBubble = game_asset::object_o_vfx_bubble;
constexpr double kChains = game_asset::object_o_vfx_chains;
constexpr double kDebris = game_asset::object_o_vfx_debris;
constexpr double kWater = game_asset::object_o_Block_Water;

class PiecesTest : public gametest::EffectsTest {
protected:
    QBObjectBase* Make(double object, double x, double y, double xspd, double yspd) {
        Local made;
        CallBuiltin("instance_create_depth", made, x, y, -25.0, object);
        QBObjectBase* p = Instance_Of(made.v);
        Set(p, "xspd", xspd);
        Set(p, "yspd", yspd);
        return p;
    }
    // A floor of blocks from x 0 to 640 whose top is at y.
    void Floor(double y) { MakeBoxed(0, y, 640, y + 16, obj::o_Block); }
};

// From -0.25 the speed decays by 5 % a step for 77 steps; on the 78th the bubble shows its
// popping frame and, with no water above, pops there. With water 12 pixels above it stays
// until the next check a quarter second later, when it has all but stopped.
TEST_F(PiecesTest, ABubbleSlowsOnItsSeventyEighthStepAndPops) {
    for (bool water : {false, true}) {
        if (water) MakeBoxed(0, 0, 640, 90, kWater);
        QBObjectBase* b = Make(kBubble, 100, 100, 0, -0.25);
        Set(b, "image_index", 0);
        int steps = 0;
        double top = 100;
        while (Count(kBubble) > 0 && steps < 200) {
            top = Var(b, "y");
            Step();
            ++steps;
            if (steps < 78) {
                EXPECT_EQ(Var(b, "image_index"), 0) << steps;
                EXPECT_NEAR(Var(b, "yspd"), -0.25 * std::pow(0.95, steps), 1e-12);
            } else if (Count(kBubble) > 0) {
                EXPECT_EQ(Var(b, "image_index"), 3);
            }
        }
        EXPECT_EQ(steps, water ? 78 + 15 : 78) << water;
        EXPECT_GT(top, 95) << "a bubble rises at most 5 pixels";
    }
}

TEST_F(PiecesTest, ABubbleStartsRisingAtARandomSpeedAndFrame) {
    for (int i = 0; i < 50; ++i) {
        Local made;
        CallBuiltin("instance_create_depth", made, 0.0, 0.0, -25.0, kBubble);
        QBObjectBase* b = Instance_Of(made.v);
        EXPECT_GE(Var(b, "yspd"), -1);
        EXPECT_LE(Var(b, "yspd"), -0.25);
        EXPECT_GE(Var(b, "image_index"), 0);
        EXPECT_LE(Var(b, "image_index"), Var(b, "image_number"));
        EXPECT_EQ(Var(b, "image_speed"), 0);
    }
}

// Thrown up at -2 a piece rises 40 steps through anything (gravity 0.05), then falls.
TEST_F(PiecesTest, APieceRisesThroughBlocksThenFalls) {
    Floor(40);  // the piece starts inside the floor's row of blocks
    QBObjectBase* d = Make(kDebris, 100, 50, 0, -2);
    EXPECT_EQ(Var(d, "state"), 23);
    EXPECT_EQ(Var(d, "depth"), -40);
    for (int i = 1; i <= 40; ++i) {
        Step();
        EXPECT_EQ(Var(d, "state"), i < 40 ? 23 : 5) << i;
    }
    EXPECT_NEAR(Var(d, "yspd"), 0, 1e-9);
    EXPECT_NEAR(Var(d, "y"), 50 - 41, 1e-5) << "the sum of -2 + 0.05 k for k = 0..39 (y is kept as a float)";
}

// The first bounce that passes the sound test needs 30 steps of falling since the last one
// and a speed of at least 0.25 after the bounce; it re-arms can_splash and restarts sound_t.
// Bounces cost speed by the piece's factors until it rests, fades over 40 steps and goes.
TEST_F(PiecesTest, BouncesSoundOnlyAfterHalfASecondAndThePieceComesToRest) {
    struct Case {
        double object, bounceX, bounceY;
    };
    for (const Case& c : {Case{kDebris, 0.65, -0.5}, Case{kChains, 0.75, -0.25}}) {
        Floor(200);
        QBObjectBase* p = Make(c.object, 100, 150, 1, 0);  // falls from rest: state 5 next step
        SetFlag(p, "can_splash", false);
        int steps = 0, sounded = 0, bounces = 0;
        double lastSoundT = 0;
        while (Count(c.object) > 0 && Var(p, "state") != 22 && steps < 2000) {
            const double before = Var(p, "yspd"), xBefore = Var(p, "xspd");
            lastSoundT = Var(p, "sound_t");
            const int sounds = SoundsDuring([&] { Step(); });
            ++steps;
            if (!(Var(p, "yspd") < 0 && before >= 0)) {
                EXPECT_EQ(sounds, 0) << "only a bounce sounds";
            } else {
                ++bounces;
                EXPECT_NEAR(Var(p, "xspd"), xBefore * c.bounceX, 1e-9);
                EXPECT_NEAR(Var(p, "yspd"), (before + 0.05) * c.bounceY, 1e-9);
                const bool gate = lastSoundT + 1 >= 30 && std::abs(Var(p, "yspd")) >= 0.25;
                EXPECT_EQ(Var(p, "sound_t") == 0, gate) << bounces;
                EXPECT_EQ(sounds, gate ? 1 : 0) << bounces;
                if (gate) {
                    ++sounded;
                    EXPECT_TRUE(Flag(p, "can_splash"));
                    SetFlag(p, "can_splash", false);
                } else {
                    EXPECT_FALSE(Flag(p, "can_splash"));
                }
            }
        }
        ASSERT_EQ(Var(p, "state"), 22);
        EXPECT_GE(bounces, 1);
        EXPECT_GE(sounded, 1);
        EXPECT_EQ(Var(p, "xspd"), 0);
        EXPECT_EQ(Var(p, "yspd"), 0);
        const double y = Var(p, "y");
        for (int i = 1; i <= 40; ++i) {
            Step();
            EXPECT_EQ(Count(c.object), i < 40 ? 1 : 0) << i;
            if (i < 40) {
                EXPECT_EQ(Var(p, "y"), y) << "it rests in place";
            }
        }
        Local out;
        CallBuiltin("instance_destroy", out, Local(static_cast<double>(obj::o_Block)));
        room_->RemoveMarkedInstances(false);
    }
}

// A muted piece is silent and never passes the sound test, so it never re-arms its splash.
TEST_F(PiecesTest, AMutedPieceNeverResetsItsSoundCount) {
    Floor(200);
    QBObjectBase* p = Make(kDebris, 100, 100, 0, 0);
    SetFlag(p, "mute", true);
    SetFlag(p, "can_splash", false);
    double longest = 0;
    while (Var(p, "state") != 22) {
        EXPECT_EQ(SoundsDuring([&] { Step(); }), 0);
        longest = std::max(longest, Var(p, "sound_t"));
        EXPECT_FALSE(Flag(p, "can_splash"));
        ASSERT_LT(longest, 2000);
    }
    EXPECT_GE(longest, 40) << "the count kept going past the bounces";
}

// Water where a bouncing piece lands silences the sound but the piece still re-arms. The
// test point lies above the piece's landing place (the bounce has turned its speed upward),
// so the water reaches a little above the floor.
TEST_F(PiecesTest, ABounceAboveWaterStillReArmsTheSplash) {
    Floor(200);
    MakeBoxed(0, 190, 640, 260, kWater);
    QBObjectBase* p = Make(kDebris, 100, 100, 0, 0);
    SetFlag(p, "can_splash", false);
    double count = 0;
    for (;;) {
        EXPECT_EQ(SoundsDuring([&] { Step(); }), 0);
        const double now = Var(p, "sound_t");
        if (now < count) break;
        count = now;
        ASSERT_LT(count, 500);
    }
    EXPECT_GE(count, 30);
    EXPECT_TRUE(Flag(p, "can_splash"));
}

// Falling past the room's bottom by more than 32 pixels removes a piece; a rising one is
// never removed by that test.
TEST_F(PiecesTest, APieceFallingOutOfTheRoomIsRemoved) {
    QBObjectBase* rising = Make(kChains, 100, 600, 0, -1);
    QBObjectBase* falling = Make(kDebris, 100, 505, 0, 0);
    Step();  // falling: state 5 now; rising: yspd -0.95
    Set(falling, "state", 5);
    Step();
    EXPECT_EQ(Count(kDebris), 1) << "y 505.05: still within 32 of the room's 480";
    Set(falling, "y", 512.5);
    Step();
    EXPECT_EQ(Count(kDebris), 0);
    EXPECT_EQ(Count(kChains), 1);
    EXPECT_EQ(Var(rising, "state"), 23);
}

}  // namespace

}  // namespace falling_pieces_test
