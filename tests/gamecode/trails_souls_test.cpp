// Trails and soul pickups of the data file: the controller's copies (none for a still
// instance, on the interval's multiples, none for an interval that rounds below 1 or is
// infinite), the -1 marks and their purge, the room end, the copies' lifetimes; souls that
// home from 64 pixels, are collected at 8 with their souls and stamina capped at the total,
// expire after 6 seconds, or are held and never expire.
#include <cmath>
#include <limits>

#include "effects_support.h"

namespace trails_souls_test {

namespace {

// Runs the data file's trail and soul code on real instances and checks the variables and instance
// counts it leaves. A test creates instances through runner builtins, registers a trail with
// trail_add where it needs one, then advances the game with FullStep, during which the controller
// makes, marks and purges. Positions are written by hand around each step, because both trails and
// souls depend on how an instance moved. The soul tests build on the trail fixture and add a main
// controller and a player. Destroyed instances have to be cleared with RemoveMarkedInstances
// before a test relies on their being gone.
constexpr double kController = game_asset::object_o_Controller_trail;
constexpr double kCopy = game_asset::object_o_vfx_trail;
constexpr double kSoul = game_asset::object_o_vfx_soul_stamina;
constexpr double kMover = game_asset::object_o_vfx_silhouette;  // any object with a sprite will do

class TrailsTest : public gametest::EffectsTest {
protected:
    // Created at depth 0, which is why a copy's depth is expected to be exactly 1.
    QBObjectBase* Mover(double x, double y) {
        Local made;
        CallBuiltin("instance_create_depth", made, x, y, 0.0, kMover);
        QBObjectBase* m = Instance_Of(made.v);
        Set(m, "sprite_index", kSquareSprite);
        return m;
    }
    QBObjectBase* Controller() {
        Local made;
        CallBuiltin("instance_find", made, kController, 0.0);
        return Instance_Of(made.v);
    }
    // One step in which the instance moves dx (its previous position as the runner keeps it).
    void MoveStep(QBObjectBase* m, double dx) {
        // The previous position has to be stored before x changes; with dx 0 the two stay equal,
        // which is what counts as standing still.
        Set(m, "xprevious", Var(m, "x"));
        Set(m, "yprevious", Var(m, "y"));
        Set(m, "x", Var(m, "x") + dx);
        FullStep();
    }
    // Writes to the global Settings struct, not to the fixture, so a test that changes the factor
    // puts it back itself.
    void SetParticles(double factor) { Set(GlobalStruct("Settings", {"VISUAL"}), "particles", factor); }
};

TEST_F(TrailsTest, AStillInstanceLeavesNoCopiesAndAMovingOneLeavesOneEachIntervalOfTheCounter) {
    QBObjectBase* m = Mover(100, 100);
    Local trail, again, undefined;
    // The undefined arguments leave the trail its defaults, seen below as a starting alpha of 1
    // and a decay of 0.95; only the interval of 4 is given.
    AsCaller(qvl_Script_trail_add, trail, IdOf(m), undefined, undefined, undefined, 4.0, undefined);
    ASSERT_EQ(Value_Kind(&trail.v), VALUE_OBJECT);
    AsCaller(qvl_Script_trail_add, again, IdOf(m), undefined, undefined, undefined, 1.0, undefined);
    EXPECT_EQ(again.Real(), -1) << "one trail per instance";
    // These steps take the counter past 4 and 8, both multiples of the interval, so the zero count
    // comes from the lack of movement and not from the timing.
    for (int i = 0; i < 8; ++i) MoveStep(m, 0);
    EXPECT_EQ(Count(kCopy), 0) << "standing still";
    for (int i = 0; i < 8; ++i) MoveStep(m, 1);  // counter 9..16: copies at 12 and 16
    EXPECT_EQ(Count(kCopy), 2);
    Local copy;
    CallBuiltin("instance_find", copy, kCopy, 0.0);
    QBObjectBase* c = Instance_Of(copy.v);
    EXPECT_EQ(Var(c, "depth"), 1) << "just behind the instance";
    EXPECT_EQ(Var(c, "alpha_init"), 1);
    EXPECT_EQ(Var(c, "decay"), 0.95);
}

// At particle setting 0 a soul's interval is 2 / 0 and a mote's rounds to 0: neither makes a
// copy nor fails; the same instance's trail works again at an interval of 1.
TEST_F(TrailsTest, AnIntervalThatIsInfiniteOrRoundsBelowOneMakesNoCopies) {
    for (double interval : {std::numeric_limits<double>::infinity(), 0.0, 0.4, -3.0}) {
        QBObjectBase* m = Mover(100, 100);
        Local trail;
        Local undefined;
        AsCaller(qvl_Script_trail_add, trail, IdOf(m), undefined, undefined, undefined, interval, undefined);
        for (int i = 0; i < 5; ++i) MoveStep(m, 1);
        EXPECT_EQ(Count(kCopy), 0) << interval;
        // The struct that trail_add returned is the one the controller works from, so changing its
        // interval takes effect in the next step.
        Set(trail.v.obj, "interval", 1.0);
        MoveStep(m, 1);
        EXPECT_EQ(Count(kCopy), 1) << interval;
        Local out;
        // Both the mover and every copy must go before the next interval is tried, since each pass
        // expects to count from zero.
        CallBuiltin("instance_destroy", out, IdOf(m));
        CallBuiltin("instance_destroy", out, kCopy);
        room_->RemoveMarkedInstances(false);
    }
}

TEST_F(TrailsTest, AGoneInstanceIsMarkedThenPurgedAtTheNextMultipleOf600InOrder) {
    QBObjectBase* a = Mover(0, 0);
    QBObjectBase* b = Mover(0, 0);
    QBObjectBase* c = Mover(0, 0);
    Local out, undefined;
    for (QBObjectBase* m : {a, b, c})
        AsCaller(qvl_Script_trail_add, out, IdOf(m), undefined, undefined, undefined, undefined, undefined);
    const double idA = IdOf(a), idC = IdOf(c);
    CallBuiltin("instance_destroy", out, IdOf(b));
    // The instance has to be really gone before the step, so that the controller finds its id
    // missing and writes -1 in its place.
    room_->RemoveMarkedInstances(false);
    FullStep();
    Local list;
    Get(Controller(), "trails_list", list);
    ASSERT_EQ(list.v.arr->length, 3);
    EXPECT_EQ(Value_AsReal(&list.v.arr->elements[1]), -1);
    // Puts the counter two steps short of 600 instead of running hundreds of steps; the mark must
    // outlast 599 and go at 600.
    Set(Controller(), "trails_t", 598.0);
    FullStep();  // 599
    Get(Controller(), "trails_list", list);
    EXPECT_EQ(list.v.arr->length, 3);
    FullStep();  // 600
    Get(Controller(), "trails_list", list);
    ASSERT_EQ(list.v.arr->length, 2);
    EXPECT_EQ(Var(list.v.arr->elements[0].obj, "inst_index"), idA);
    EXPECT_EQ(Var(list.v.arr->elements[1].obj, "inst_index"), idC);
}

TEST_F(TrailsTest, RoomEndEmptiesTheList) {
    QBObjectBase* m = Mover(0, 0);
    Local out, undefined, list;
    AsCaller(qvl_Script_trail_add, out, IdOf(m), undefined, undefined, undefined, undefined, undefined);
    // One step moves the counter off 0, so that the reset checked below means something.
    FullStep();
    QBObjectBase* controller = Controller();
    qvl_Object_o_Controller_trail_Other_5(controller, controller, &out.v, 0, nullptr);
    Get(controller, "trails_list", list);
    EXPECT_EQ(list.v.arr->length, 0);
    EXPECT_EQ(Var(controller, "trails_t"), 0);
}

// A copy from alpha a with decay d is drawn until within 0.01 of 0: 20 draws at 0.75 and
// 0.8, 90 at 1 and 0.95; with an end alpha above 0 it stops there.
TEST_F(TrailsTest, ACopyLivesUntilItsAlphaIsWithinAHundredthOfTheEnd) {
    // Each draw multiplies alpha by the decay. In the last case it runs 0.5, 0.25, 0.125: 0.25 is
    // still above 0.2 + 0.01, and the third draw falls below it, so a copy that jumps past its end
    // alpha also ends.
    struct Case {
        double alpha, decay, end;
        int draws;
    } cases[] = {{0.75, 0.8, 0, 20}, {1, 0.95, 0, 90}, {1, 0.5, 0.2, 3}};
    for (const Case& k : cases) {
        Local made, out;
        CallBuiltin("instance_create_depth", made, 0.0, 0.0, 0.0, kCopy);
        QBObjectBase* c = Instance_Of(made.v);
        // This copy is made directly and not by a trail, so the test supplies the values that a
        // trail would have given it.
        Set(c, "alpha_init", k.alpha);
        Set(c, "image_alpha", k.alpha);
        Set(c, "alpha_end", k.end);
        Set(c, "decay", k.decay);
        Set(c, "color_init", 16777215.0);
        Set(c, "color_end", 0.0);
        int draws = 0;
        // The limit of 500 makes a copy that never ends fail the count instead of hanging the
        // test.
        while (Count(kCopy) > 0 && draws < 500) {
            qvl_Object_o_vfx_trail_Draw_0(c, c, &out.v, 0, nullptr);
            room_->RemoveMarkedInstances(false);
            ++draws;
        }
        EXPECT_EQ(draws, k.draws) << k.alpha << " " << k.decay;
    }
}

class SoulsTest : public TrailsTest {
protected:
    void SetUp() override {
        TrailsTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so it has to be
        // checked for here before going on.
        if (HasFatalFailure()) return;
        MakeMainController();
    }
    QBObjectBase* Player(double x, double y) {
        Local made;
        CallBuiltin("instance_create_depth", made, x, y, 0.0, game_asset::object_parent_Player);
        QBObjectBase* p = Instance_Of(made.v);
        Set(p, "xspd_max", 1.5);
        return p;
    }
    QBObjectBase* Soul(double x, double y) {
        Local made;
        CallBuiltin("instance_create_depth", made, x, y, -25.0, kSoul);
        QBObjectBase* s = Instance_Of(made.v);
        // Clears any starting speed, so that the soul's distance from the player is the one the
        // test chose.
        Set(s, "xspd", 0.0);
        Set(s, "yspd", 0.0);
        return s;
    }
    // A step with the runner's motion (speed along direction) applied to the soul.
    void SoulStep(QBObjectBase* s) {
        FullStep();
        // Once no soul is left, s must not be read any more.
        if (Count(kSoul) == 0) return;
        const double speed = Var(s, "speed"), dir = Var(s, "direction") * M_PI / 180;
        Set(s, "x", Var(s, "x") + speed * std::cos(dir));
        // Directions run counter-clockwise while y grows downwards, hence the minus: at direction
        // 90 and speed 2, y falls by 2.
        Set(s, "y", Var(s, "y") - speed * std::sin(dir));
    }
};

TEST_F(SoulsTest, ASoulFadesInFor75StepsThenHomesFrom64PixelsAndIsCollectedAt8) {
    QBObjectBase* p = Player(164, 100);
    QBObjectBase* s = Soul(100, 100);  // exactly 64 pixels away
    Set(s, "soul_val", 10.0);
    QBObjectBase* base = PlayerRecordPart({"BASE"});
    QBObjectBase* other = PlayerRecordPart({"OTHER"});
    const double total = Var(PlayerRecordPart({"TOTAL"}), "STA");
    // Leaves room for only 3 points, less than the 5 or more that a soul restores, so the cap has
    // to act.
    Set(base, "STA", total - 3);
    const double souls = Var(other, "SCORE_NEXT");
    // State 27 is the fade-in and holds through step 74; step 75 brings state 3, and the search
    // for a player starts in the step after.
    for (int i = 1; i <= 75; ++i) {
        FullStep();
        EXPECT_EQ(Var(s, "state"), i < 75 ? 27 : 3) << i;
    }
    FullStep();
    EXPECT_EQ(Var(s, "state"), 5) << "64 pixels is within reach";
    int steps = 0;
    while (Var(s, "state") == 5 && steps < 100) {
        SoulStep(s);
        ++steps;
    }
    EXPECT_EQ(Var(s, "state"), 28);
    // The 2 pixels of slack are there because SoulStep still moves the soul after the step that
    // collected it.
    EXPECT_LE(std::hypot(Var(s, "x") - Var(p, "x"), Var(s, "y") - Var(p, "y")), 8 + 2);
    EXPECT_EQ(Var(other, "SCORE_NEXT"), souls + 10);
    EXPECT_EQ(Var(base, "STA"), total) << "stamina capped at the total";
    EXPECT_TRUE(Flag(s, "in_player"));
    // A collected soul is not removed at once: it stays in state 28 for a while and must be gone
    // within 20 steps.
    for (int i = 0; i < 20 && Count(kSoul) > 0; ++i) FullStep();
    EXPECT_EQ(Count(kSoul), 0);
}

TEST_F(SoulsTest, WithoutSoulValAStillRestoresStamina) {
    Player(100, 100);
    // At 3 pixels the soul is already inside the collecting distance, so 80 steps cover the 75 of
    // fading in and the few needed to be collected.
    QBObjectBase* s = Soul(103, 100);
    QBObjectBase* base = PlayerRecordPart({"BASE"});
    Set(base, "STA", 0.0);
    const double souls = Var(PlayerRecordPart({"OTHER"}), "SCORE_NEXT");
    for (int i = 0; i < 80 && Count(kSoul) > 0 && Var(s, "state") != 28; ++i) SoulStep(s);
    EXPECT_EQ(Var(PlayerRecordPart({"OTHER"}), "SCORE_NEXT"), souls);
    EXPECT_GE(Var(base, "STA"), 5);
    EXPECT_LE(Var(base, "STA"), 10);
}

TEST_F(SoulsTest, AnUncollectedSoulExpiresAfterSixSecondsAndAHeldOneNever) {
    Player(300, 100);  // out of reach
    QBObjectBase* free = Soul(100, 100);
    QBObjectBase* held = Soul(100, 100);
    Local no;
    Value_SetBool(&no.v, false);
    Set(held, "can_be_collected", no.v);
    // The fade-in takes 75 steps and 6 seconds are 360 steps at 60 a second, so after 434 steps
    // the soul is one step short of expiring.
    for (int i = 0; i < 75 + 359; ++i) FullStep();
    EXPECT_EQ(Var(free, "state"), 3);
    FullStep();
    EXPECT_EQ(Var(free, "state"), 28) << "360 steps floating";
    for (int i = 0; i < 1000; ++i) FullStep();
    EXPECT_EQ(Var(held, "state"), 3);
    // A held soul's timer does not advance at all, which is why no number of steps makes it
    // expire.
    EXPECT_EQ(Var(held, "t"), 0);
    EXPECT_EQ(Count(kSoul), 1);
}

TEST_F(SoulsTest, AtParticleSettingZeroASoulLeavesNoCopies) {
    SetParticles(0);
    QBObjectBase* s = Soul(100, 100);
    Set(s, "xspd", 3.0);
    for (int i = 0; i < 30; ++i) {
        Set(s, "xprevious", Var(s, "x"));
        Set(s, "yprevious", Var(s, "y"));
        FullStep();
    }
    EXPECT_EQ(Count(kCopy), 0);
    // The checks above do not end the test when they fail, so the shared setting is restored
    // either way.
    SetParticles(1);
}

}  // namespace

}  // namespace trails_souls_test
