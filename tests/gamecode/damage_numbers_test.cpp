// The damage number object of the data file, made over a main controller with the recording
// graphics device: its screen position, colours and stretch, its life from popping in to
// shrinking out or flying to the HUD, the red screen tint, and what its Draw GUI draws.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "../gpu_fake_support.h"
#include "combat_support.h"

namespace damage_numbers_test {

namespace {

using gametest::CombatTest;

constexpr double kNumbers = 88;  // o_vfx_attack_numbers

class NumbersTest : public CombatTest {
protected:
    void SetUp() override {
        CombatTest::SetUp();
        if (HasFatalFailure()) return;
        gpu_ = std::make_unique<FakeGpuScope>(384, 216);
        main_ = MakeMainController();
        ASSERT_NE(main_, nullptr);
        // The HUD size the display chose puts the GUI past the recording device's picture.
        Set(GlobalStruct("Settings", {"VISUAL"}), "hud_size", 1.0);
    }
    void TearDown() override {
        gpu_.reset();
        CombatTest::TearDown();
    }
    // A number as the damage script makes it: created at (x, y), then its amount set.
    QBObjectBase* Make(double dmg, bool crit = false, bool toPlayer = false, double x = 200, double y = 100) {
        Local made, b;
        CallBuiltin("instance_create_depth", made, x, y, -995.0, kNumbers);
        QBObjectBase* n = Instance_Of(made.v);
        Set(n, "DMG", dmg);
        Value_SetBool(&b.v, crit);
        Set(n, "CRIT", b.v);
        Value_SetBool(&b.v, toPlayer);
        Set(n, "TO_PLAYER", b.v);
        Set(n, "screen_alpha", 0.0);
        return n;
    }
    void DrawGui(QBObjectBase* n) {
        Local out;
        qvl_Object_o_vfx_attack_numbers_Draw_64(n, n, &out.v, 0, nullptr);
    }
    struct Quad {
        float top, bottom, left, right;
        uint32_t colour;
    };
    // The textured quads drawn since the last Clear, in order.
    std::vector<Quad> Quads() const {
        std::vector<Quad> quads;
        for (const RecordedBatch& b : gpu_->Batches()) {
            if (b.format != static_cast<int32_t>(sizeof(VertexTextured))) continue;
            for (int q = 0; q + 6 <= b.count; q += 6) {
                Quad quad{1e9f, -1e9f, 1e9f, -1e9f, 0};
                for (int i = q; i < q + 6; ++i) {
                    VertexTextured v;
                    std::memcpy(&v, b.bytes.data() + i * sizeof v, sizeof v);
                    quad.top = std::min(quad.top, v.y);
                    quad.bottom = std::max(quad.bottom, v.y);
                    quad.left = std::min(quad.left, v.x);
                    quad.right = std::max(quad.right, v.x);
                    quad.colour = v.colour;
                }
                quads.push_back(quad);
            }
        }
        return quads;
    }

    std::unique_ptr<FakeGpuScope> gpu_;
    QBObjectBase* main_ = nullptr;
};

// Create turns the world position into one relative to the view and reads the HUD size once.
TEST_F(NumbersTest, CreateStartsInScreenSpaceAtTheHudSizeOfTheMoment) {
    Set(main_, "VW_X", 100.0);
    Set(main_, "VW_Y", 50.0);
    Set(GlobalStruct("Settings", {"VISUAL"}), "hud_size", 3.0);
    QBObjectBase* n = Make(5);
    EXPECT_EQ(Var(n, "x"), 100);
    EXPECT_EQ(Var(n, "y"), 50);
    EXPECT_EQ(Var(n, "depth"), -1000);
    EXPECT_EQ(Var(n, "state"), 27);
    EXPECT_EQ(Var(n, "image_xscale"), 0);
    EXPECT_EQ(Var(n, "_GUI_SIZE"), 3);
    Set(main_, "VW_X", 400.0);
    Set(GlobalStruct("Settings", {"VISUAL"}), "hud_size", 1.0);
    Step();
    EXPECT_NEAR(Var(n, "x"), 100, 1e-9) << "a camera move leaves the number where it stands";
    EXPECT_EQ(Var(n, "_GUI_SIZE"), 3);
}

TEST_F(NumbersTest, ColourAndStretchFollowTheAmount) {
    struct Case {
        double dmg;
        bool crit;
        double colour, yscaleAfterOneStep;
    };
    // One step widens to 0.05: the stretch is yscale_init - 0.05 (x 3 when critical).
    for (const Case& c : {Case{5, false, 255, 1.95}, Case{5, true, 4235519, 3.85}, Case{-5, false, 65280, 1.95},
                          Case{0, true, 8421504, 2 - 0.15}}) {
        QBObjectBase* n = Make(c.dmg, c.crit);
        Step();
        EXPECT_EQ(Var(n, "COLOR"), c.colour) << c.dmg << " " << c.crit;
        EXPECT_NEAR(Var(n, "image_yscale"), c.yscaleAfterOneStep, 1e-6) << c.dmg << " " << c.crit;
        Local out;
        CallBuiltin("instance_destroy", out, Local(Var(n, "id")));
        room_->RemoveMarkedInstances(false);
    }
    // A critical heal cycles its hue by 2 a step and moves its saturation towards 200.
    QBObjectBase* heal = Make(-5, true);
    Step();
    Step();
    EXPECT_EQ(Var(heal, "HUE"), 4);
    EXPECT_NEAR(Var(heal, "SAT"), 200 * (1 - 0.85 * 0.85), 1e-9);
    Local hsv;
    CallBuiltin("make_colour_hsv", hsv, 4.0, Var(heal, "SAT"), 255.0);
    EXPECT_EQ(Var(heal, "COLOR"), hsv.Real());
}

// An ordinary number pops to full width in 20 steps, rises and slows until its speed is 0.05
// or less, holds a quarter second, then shrinks out where it stands in 10 steps.
TEST_F(NumbersTest, ANumberRisesHoldsAndShrinksWhereItStands) {
    QBObjectBase* n = Make(12);
    const double y0 = Var(n, "y");
    for (int i = 0; i < 20; ++i) Step();
    EXPECT_NEAR(Var(n, "image_xscale"), 1, 1e-9);
    EXPECT_NEAR(Var(n, "image_yscale"), 1, 1e-9);
    int steps = 20;
    while (Var(n, "state") == 27 && steps < 500) {
        Step();
        ++steps;
    }
    EXPECT_EQ(Var(n, "state"), 3);
    EXPECT_NEAR(Var(n, "y"), y0 - 1.5 * (1 - std::pow(0.965, 96)) / 0.035, 1e-3) << "96 steps of motion";
    const double heldAt = Var(n, "x");
    int held = 0;
    while (Var(n, "state") == 3 && held < 100) {
        Step();
        ++held;
    }
    EXPECT_EQ(held, 15) << "room_speed x 0.25 at 60 steps a second";
    EXPECT_EQ(Var(n, "state"), 28) << "not the player's: shrinks where it stands";
    for (int i = 0; i < 8; ++i) Step();  // the alarm's step shrank it once already
    ASSERT_EQ(Count(kNumbers), 1);
    EXPECT_EQ(Var(n, "x"), heldAt);
    EXPECT_NEAR(Var(n, "image_alpha"), Var(n, "image_xscale"), 1e-12);
    Step();
    EXPECT_EQ(Count(kNumbers), 0) << "ten steps of 0.1 reach 0 within the tolerance";
}

// A number for the player glides to (70 + 96 x level / 99, 11) and shrinks out once it is
// within 4 of it at a half-second check.
TEST_F(NumbersTest, APlayersNumberFliesToTheLevelReadout) {
    for (double level : {1.0, 99.0}) {
        Set(PlayerRecordPart({"OTHER"}), "LVL", level);
        QBObjectBase* n = Make(7, false, true);
        int steps = 0;
        while (Var(n, "state") != 5 && steps < 300) {
            Step();
            ++steps;
        }
        ASSERT_EQ(Var(n, "state"), 5);
        while (Var(n, "state") == 5 && steps < 600) {
            Step();
            ++steps;
        }
        ASSERT_EQ(Var(n, "state"), 28) << level;
        const double tx = 70 + 96 * level / 99;
        EXPECT_NEAR(Var(n, "x"), tx, 4) << level;
        EXPECT_NEAR(Var(n, "y"), 11, 4) << level;
        for (int i = 0; i < 10; ++i) Step();
        EXPECT_EQ(Count(kNumbers), 0);
    }
}

// The red tint: drawn over the whole base GUI while screen_alpha and DMG are above 0, its
// alpha decaying by 0.9 a step.
TEST_F(NumbersTest, DamageTintsTheScreenRedAtADecayingAlpha) {
    QBObjectBase* n = Make(9);
    Set(n, "screen_alpha", 0.5);
    Step();
    EXPECT_NEAR(Var(n, "screen_alpha"), 0.45, 1e-12);
    Set(n, "image_xscale", 1.0);
    gpu_->Clear();
    DrawGui(n);
    std::vector<Quad> quads = Quads();
    ASSERT_GE(quads.size(), 2u);
    EXPECT_EQ(quads[0].left, 0);
    EXPECT_EQ(quads[0].top, 0);
    EXPECT_EQ(quads[0].right, 384);
    EXPECT_EQ(quads[0].bottom, 216);
    EXPECT_EQ(quads[0].colour & 0xFFFFFF, 255u);
    EXPECT_NEAR(quads[0].colour >> 24, 0.45 * 255, 1);

    Set(n, "DMG", -9.0);  // a heal never tints
    Set(n, "screen_alpha", 0.5);
    Step();
    Set(n, "image_xscale", 1.0);
    gpu_->Clear();
    DrawGui(n);
    quads = Quads();
    ASSERT_EQ(quads.size(), 1u) << "the digit alone";
    EXPECT_EQ(quads[0].colour & 0xFFFFFF, 65280u);
}

// A miss says "miss!" in grey without the critical mark; a critical amount carries the mark
// 6 GUI pixels above the text at HUD size 1, 8 at any other size.
TEST_F(NumbersTest, MissesAndCriticalMarksAreDrawnAsTheySay) {
    QBObjectBase* miss = Make(0, true);
    Step();
    Set(miss, "image_xscale", 1.0);
    gpu_->Clear();
    DrawGui(miss);
    std::vector<Quad> quads = Quads();
    ASSERT_EQ(quads.size(), 5u) << "five glyphs and no mark";
    for (const Quad& q : quads) EXPECT_EQ(q.colour & 0xFFFFFF, 8421504u);

    for (double size : {1.0, 2.0}) {
        Set(GlobalStruct("Settings", {"VISUAL"}), "hud_size", size);
        QBObjectBase* n = Make(3, true, false, 50, 50);  // inside the picture at either size
        Set(n, "image_xscale", 1.0);
        Set(n, "image_yscale", 1.0);
        Set(n, "COLOR", 4235519.0);
        gpu_->Clear();
        DrawGui(n);
        quads = Quads();
        ASSERT_EQ(quads.size(), 2u) << "the digit, then the mark";
        const double gy = Var(n, "y") * size;
        EXPECT_NEAR(quads[0].bottom, gy, 0.01) << "text aligned to the bottom";
        const double off = size == 1 ? 6 : 8;
        EXPECT_NEAR((quads[1].top + quads[1].bottom) / 2, gy - off, 0.01) << size;
        EXPECT_EQ(quads[1].colour & 0xFFFFFF, 4235519u);
    }
}

// No font, or the GUI hidden by the debug setting: the number ends at its first Draw GUI.
TEST_F(NumbersTest, AHiddenGuiOrAMissingFontEndsTheNumber) {
    QBObjectBase* n = Make(4);
    Local no;
    Value_SetBool(&no.v, false);
    Set(GlobalStruct("Settings", {"DEBUG", "SHOW"}), "gui", no.v);
    gpu_->Clear();
    DrawGui(n);
    room_->RemoveMarkedInstances(false);
    EXPECT_EQ(Count(kNumbers), 0);
    EXPECT_TRUE(Quads().empty());

    Local yes;
    Value_SetBool(&yes.v, true);
    Set(GlobalStruct("Settings", {"DEBUG", "SHOW"}), "gui", yes.v);
    n = Make(4);
    Set(n, "fnt_numbers", 9999.0);
    DrawGui(n);
    room_->RemoveMarkedInstances(false);
    EXPECT_EQ(Count(kNumbers), 0);
}

}  // namespace

}  // namespace damage_numbers_test
