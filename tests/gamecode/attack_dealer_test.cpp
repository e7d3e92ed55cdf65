// The player's attack dealer in a room with the main controller: enemies hit once per dealer,
// dying and unhurtable enemies skipped, the hurt box's colour rules, the boss bar, breakable
// lights and walls, plants, and the end of a slash or a throw. Critical hits are ruled out by
// a luck of -1000 unless a test says otherwise, so the damage is fixed: ATK 10 against DEF 4
// takes 8.
#include <set>

#include "combat_support.h"
#include "game_assets.h"

namespace attack_dealer_test {

namespace {

using gametest::CombatTest;

constexpr double kDealer = 86;
constexpr double kSlashSprite = 21;  // 4 frames, 32 x 32 around its origin
constexpr double kBlankSprite = 109;
constexpr double kLamp = 7, kGrass = 25, kExplosionSeq = 100;
constexpr double kGreen = 65280, kYellow = 65535, kArmour = 255;

std::string EnemyRecord() {
    return "{\"NAME\": {\"ENG\": \"Shade\"}, \"HP\": 30, \"STR\": 4, \"DEF\": 4, \"SCR\": 10, \"XP\": 5, "
           "\"TYPE\": \"DARK\", \"LVL\": 1, \"SPECIAL\": \"NONE\", \"DROPS\": []}";
}

class AttackDealerTest : public CombatTest {
protected:
    void SetUp() override {
        CombatTest::SetUp();
        if (HasFatalFailure()) return;
        MakeMainController();
        WriteSaveFile("DATA/ENEMIES/0.owo", EnemyRecord());
        Set(PlayerRecordPart({"TOTAL"}), "LCK", -1000.0);
    }
    // Enemy 0 with a 16 x 16 box whose top-left corner is (x, y), hurt on that box in colour.
    QBObjectBase* Enemy(double x, double y, double colour = kGreen) {
        QBObjectBase* e = MakeBoxed(x, y, x + 16, y + 16, game_asset::object_parent_Enemy);
        Local box;
        Call(qvl_Script_hitbox_set, box, x, y, x + 16, y + 16, colour);
        Set(e, "hurtbox", box.v);
        return e;
    }
    // A sword slash centred on (x, y) with ATK 10, as the player's attack fills it in.
    QBObjectBase* Dealer(double x, double y, double kind = 1, double sprite = kSlashSprite) {
        Local made;
        CallBuiltin("instance_create_depth", made, x, y, -15.0, kDealer);
        QBObjectBase* d = Instance_Of(made.v);
        Set(d, "ATK", 10.0);
        Set(d, "KIND", kind);
        Set(d, "sprite_index", sprite);
        return d;
    }
    static double Hp(QBObjectBase* enemy) {
        Local data;
        Get(enemy, "DATA", data);
        return Var(data.v.obj, "HP");
    }
    // hitted_enemies as numbers.
    static std::vector<double> Hit(QBObjectBase* dealer) {
        Local list;
        Get(dealer, "hitted_enemies", list);
        return Numbers(list.v);
    }
    static double Shake() {
        Local v;
        Target_Get(static_cast<int32_t>(obj::o_Controller_camera), mv::shake, v);
        return v.Real();
    }
    // Every instance of the objects removed.
    void Clear(std::initializer_list<double> objects) {
        Local out;
        for (double o : objects) CallBuiltin("instance_destroy", out, Local(o));
        room_->RemoveMarkedInstances(false);
    }
    // The DMG of the first damage number.
    static double NumberShown() {
        Local n;
        CallBuiltin("instance_find", n, static_cast<double>(game_asset::object_o_vfx_attack_numbers), 0.0);
        return Var(Instance_Of(n.v), "DMG");
    }
};

// A fresh dealer: the weapon's defaults, nothing hit yet, a red box, its first step a test,
// one element particle per position after the default element's none; values given with the
// creation stand.
TEST_F(AttackDealerTest, AFreshDealerStartsFromTheWeaponDefaults) {
    Local made, given;
    CallBuiltin("instance_create_depth", made, 0.0, 0.0, -15.0, kDealer);
    QBObjectBase* d = Instance_Of(made.v);
    EXPECT_EQ(Var(d, "ATK"), 0);
    EXPECT_EQ(Var(d, "KIND"), 10);
    EXPECT_EQ(Var(d, "depth"), -30);
    EXPECT_EQ(Var(d, "varcheck_collision_t"), 3);
    Local v;
    Get(d, "TYPE", v);
    EXPECT_EQ(Text(v.v), "NORMAL");
    EXPECT_EQ(Hit(d), (std::vector<double>{-4}));
    Get(d, "hitbox", v);
    EXPECT_EQ(Numbers(v.v), (std::vector<double>{0, 0, 0, 0, 255}));
    Get(d, "part_particle", v);
    ASSERT_EQ(Numbers(v.v).size(), 9u);
    EXPECT_EQ(Numbers(v.v)[0], -4);
    CallBuiltin("json_parse", given, "{\"ATK\": 10, \"KIND\": 1}");
    CallBuiltin("instance_create_depth", made, 0.0, 0.0, -15.0, kDealer, given);
    d = Instance_Of(made.v);
    EXPECT_EQ(Var(d, "ATK"), 10);
    EXPECT_EQ(Var(d, "KIND"), 1);
    EXPECT_EQ(Var(d, "xspd"), 0);
}

// The first step tests at once; each of two enemies in the box loses 8 once, with one number
// and one spark each; the same dealer's next test (step 4) leaves them alone, a new dealer hurts
// them again.
TEST_F(AttackDealerTest, TwoEnemiesInOneBoxAreHitOnceEachAndNeverTwiceByOneDealer) {
    QBObjectBase* a = Enemy(100, 100);
    QBObjectBase* b = Enemy(110, 104);
    QBObjectBase* dealer = Dealer(110, 108);
    Step();
    EXPECT_EQ(Hp(a), 22);
    EXPECT_EQ(Hp(b), 22);
    EXPECT_EQ(Count(game_asset::object_o_vfx_attack_numbers), 2);
    EXPECT_EQ(Count(game_asset::object_o_vfx_attack_hit), 2);
    std::vector<double> hit = Hit(dealer);
    ASSERT_EQ(hit.size(), 3u);
    EXPECT_EQ(hit[0], -4);
    EXPECT_EQ(std::set<double>(hit.begin() + 1, hit.end()), (std::set<double>{IdOf(a), IdOf(b)}));
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_EQ(Var(dealer, "varcheck_collision_t"), 0) << "the 4th step tested again";
    EXPECT_EQ(Hp(a), 22);
    EXPECT_EQ(Hp(b), 22);
    EXPECT_EQ(Hit(dealer).size(), 3u);
    Dealer(110, 108);
    Step();
    EXPECT_EQ(Hp(a), 14);
    EXPECT_EQ(Hp(b), 14);
}

// A dying enemy and one that cannot be hurt now are neither damaged nor recorded, and react not.
TEST_F(AttackDealerTest, DyingAndUnhurtableEnemiesAreIgnored) {
    struct Case {
        const char* what;
        double state;
        bool canDie;
    };
    for (const Case& c : {Case{"dying", 22, true}, Case{"cannot die now", 3, false}}) {
        QBObjectBase* enemy = Enemy(100, 100);
        Set(enemy, "state", c.state);
        SetFlag(enemy, "can_die", c.canDie);
        QBObjectBase* dealer = Dealer(108, 108);
        const double check = Var(enemy, "var_check_time");
        Step();
        EXPECT_EQ(Hp(enemy), 30) << c.what;
        EXPECT_EQ(Hit(dealer), (std::vector<double>{-4})) << c.what;
        EXPECT_EQ(Var(enemy, "var_check_time"), check - 1) << c.what << ": no hit reaction";
        EXPECT_EQ(Count(game_asset::object_o_vfx_attack_hit), 0) << c.what;
        Clear({kDealer, static_cast<double>(game_asset::object_parent_Enemy)});
    }
}

// Green hurt boxes take the damage, yellow ones double it (and the number shows it), any other
// colour takes none: a miss, no shake, yet the enemy still reacts: its death check falls due
// (the enemy's Step, after the dealer's, runs it at once and reloads the counter to 15, where
// an unhit enemy counts down to 14) and the white flash runs for a fifth of a second.
TEST_F(AttackDealerTest, TheHurtBoxColourDecidesTheDamage) {
    struct Case {
        double colour;
        double hp;
        double shown;
        bool shakes;
    };
    for (const Case& c :
         {Case{kGreen, 22, 8, true}, Case{kYellow, 14, 16, true}, Case{kArmour, 30, 0, false}}) {
        Target_Set(static_cast<int32_t>(obj::o_Controller_camera), mv::shake, Local(0.0));
        QBObjectBase* enemy = Enemy(100, 100, c.colour);
        Dealer(108, 108);
        Step();
        EXPECT_EQ(Hp(enemy), c.hp) << c.colour;
        EXPECT_EQ(NumberShown(), c.shown) << c.colour;
        EXPECT_EQ(Shake() > 0, c.shakes) << c.colour;
        EXPECT_EQ(Var(enemy, "var_check_time"), 15) << c.colour << ": the hit reaction ran";
        EXPECT_EQ(Var(enemy, "hit_colour"), 16777215) << c.colour;
        Local alarm;
        Object_GetVar(enemy, Variable_FindSlotId("alarm"), 1, &alarm.v);
        EXPECT_EQ(alarm.Real(), 12) << c.colour;
        Clear({kDealer, static_cast<double>(game_asset::object_parent_Enemy),
               static_cast<double>(game_asset::object_o_vfx_attack_numbers),
               static_cast<double>(game_asset::object_o_vfx_attack_hit)});
    }
}

// A boss feeds its health bar: the damage buffered, the new hit points, 0.85 s and 0.16 s.
TEST_F(AttackDealerTest, ABossHitFeedsItsHealthBar) {
    QBObjectBase* boss = Enemy(100, 100);
    QBObjectBase* bar = Caller();
    Set(bar, "BOSS_HP_BUFFER", 5.0);
    SetFlag(boss, "is_boss", true);
    Set(boss, "HUD", IdOf(bar));
    Dealer(108, 108);
    Step();
    EXPECT_EQ(Var(bar, "BOSS_HP_BUFFER"), 13);
    EXPECT_EQ(Var(bar, "BOSS_HP_ACT"), 22);
    EXPECT_DOUBLE_EQ(Var(bar, "BOSS_HP_BUFFER_T"), 51);
    EXPECT_DOUBLE_EQ(Var(bar, "BOSS_HP_white_t"), 9.6);
}

// A breakable wall takes one hit per dealer; a kind 2 weapon passes through; a wall whose
// presets say it cannot be hit by the player is left alone.
TEST_F(AttackDealerTest, WallsAreHitOncePerDealerButNotByKindTwo) {
    QBObjectBase* wall = MakeBoxed(100, 100, 116, 116, obj::o_Block_Fake);
    SetFlag(wall, "can_be_hit_by_player", false);
    QBObjectBase* untold = Dealer(108, 108, 1);
    Step();
    EXPECT_EQ(Hit(untold), (std::vector<double>{-4}));
    SetFlag(wall, "can_be_hit_by_player", true);
    QBObjectBase* sword = Dealer(108, 108, 1);
    QBObjectBase* kind2 = Dealer(108, 108, 2);
    for (int i = 0; i < 4; ++i) Step();
    EXPECT_EQ(Hit(sword), (std::vector<double>{-4, IdOf(wall)}));
    EXPECT_EQ(Hit(kind2), (std::vector<double>{-4}));
}

// Lights break whatever their state; lit ones (3, 27) also explode, dark ones (24) do not.
TEST_F(AttackDealerTest, LightsBreakAndLitOnesExplode) {
    struct Case {
        double state;
        int explosions;
    };
    for (const Case& c : {Case{3, 1}, Case{27, 1}, Case{24, 0}}) {
        QBObjectBase* lamp = MakeBoxed(100, 100, 116, 116, kLamp);
        Set(lamp, "state", c.state);
        Dealer(108, 108);
        Step();
        EXPECT_EQ(Count(kLamp), 0) << c.state;
        EXPECT_EQ(Count(kExplosionSeq), c.explosions) << c.state;
        Clear({kExplosionSeq, kDealer});
    }
}

// Grass is a prop, so a dealer over a tuft passes the prop gate on the tuft itself: uncut grass
// is cut, cut grass is skipped, and neither enters hitted_enemies.
TEST_F(AttackDealerTest, GrassIsAPropAndIsCutOnce) {
    QBObjectBase* grass = MakeBoxed(100, 100, 116, 116, kGrass);
    SetFlag(grass, "die", false);
    Local die;
    QBObjectBase* far = Dealer(208, 208);
    Step();
    EXPECT_FALSE(Value_AsBool(&(Get(grass, "die", die), die.v))) << "a dealer elsewhere cuts nothing";
    QBObjectBase* first = Dealer(108, 108);
    Step();
    EXPECT_TRUE(Value_AsBool(&(Get(grass, "die", die), die.v)));
    QBObjectBase* second = Dealer(108, 108);
    Step();
    EXPECT_TRUE(Value_AsBool(&(Get(grass, "die", die), die.v)));
    for (QBObjectBase* dealer : {far, first, second}) EXPECT_EQ(Hit(dealer), (std::vector<double>{-4}));
}

// A slash ends when its animation would pass its last frame (and still tests in that step); a
// throw flies on and ends only out of view; the blank sprite neither ends nor moves.
TEST_F(AttackDealerTest, SlashesEndWithTheirAnimationThrowsOutOfView) {
    QBObjectBase* slash = Dealer(50, 50, 1);
    Set(slash, "image_index", 3.25);
    QBObjectBase* enemy = Enemy(42, 42);
    Step();
    EXPECT_EQ(Count(kDealer), 0);
    EXPECT_EQ(Hp(enemy), 22) << "the last step still tests";

    QBObjectBase* blank = Dealer(50, 50, 5, kBlankSprite);
    Set(blank, "xspd", 4.0);
    Set(blank, "image_index", 99.0);
    for (int i = 0; i < 30; ++i) Step();
    EXPECT_EQ(Count(kDealer), 1);
    EXPECT_EQ(Var(blank, "x"), 50);
    Clear({kDealer});

    QBObjectBase* thrown = Dealer(300, 100, 5);
    Set(thrown, "xspd", 8.0);
    Set(thrown, "image_index", 99.0);
    int steps = 0;
    while (Count(kDealer) > 0 && steps < 60) {
        Step();
        ++steps;
    }
    EXPECT_EQ(steps, 22) << "out of view from step 15; the test runs once the counter passes 20";
}

}  // namespace

}  // namespace attack_dealer_test
