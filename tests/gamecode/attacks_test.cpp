// The combat scripts of the data file over a main controller and its player record: element
// numbers and the element table, the equipment multiplier, the damage of a hit with its
// number, the player's hit points, the health bar flash and the pogo bounce, and the
// critical roll with its log line.
#include <cmath>
#include <cstdio>
#include <string>

#include "combat_support.h"
#include "game_assets.h"

namespace attacks_test {

namespace {

using gametest::CombatTest;

constexpr double kDealer = 86;   // o_vfx_attack_dealer
constexpr double kNumbers = 88;  // o_vfx_attack_numbers
constexpr double kHud = 37;      // o_GUI_HUD

const char* const kElements[] = {"NORMAL", "HOLY", "DARK", "FIRE", "ICE", "AQUA", "EARTH", "MECHA"};

// A text value made in place.
struct Str : Local {
    explicit Str(const char* s) : Local(0.0) { Value_SetString(&v, s); }
};

class AttacksTest : public CombatTest {
protected:
    void SetUp() override {
        CombatTest::SetUp();
        if (HasFatalFailure()) return;
        Local out;
        Call(qvl_Script_default_set_file, out);  // the item slots the multiplier reads
        ASSERT_NE(MakeMainController(), nullptr);
        (void)LogLines();
    }
    // An instance with an enemy record holding the given JSON members.
    QBObjectBase* MakeEnemy(const char* json, double x = 40, double y = 60) {
        QBObjectBase* e = MakeBoxed(x, y, x + 16, y + 16);
        Local text(0.0), data;
        Value_SetString(&text.v, json);
        CallBuiltin("json_parse", data, text);
        Set(e, "DATA", data.v);
        return e;
    }
    QBObjectBase* MakeDealer(double angle, const char* type = "NORMAL") {
        Local made, t(0.0);
        CallBuiltin("instance_create_depth", made, 0.0, 0.0, -15.0, kDealer);
        QBObjectBase* d = Instance_Of(made.v);
        Set(d, "image_angle", angle);
        Value_SetString(&t.v, type);
        Set(d, "TYPE", t.v);
        return d;
    }
    // attack_set_damage with the arguments: [damage, number id].
    static std::vector<double> Damage(double atk, const RValue& attacker, QBObjectBase* target, bool crit,
                                      bool toPlayer, const RValue* ignoreDef = nullptr) {
        Local out, c, p, t(IdOf(target));
        Value_SetBool(&c.v, crit);
        Value_SetBool(&p.v, toPlayer);
        if (ignoreDef == nullptr)
            Call(qvl_Script_attack_set_damage, out, atk, attacker, t, c, p);
        else
            Call(qvl_Script_attack_set_damage, out, atk, attacker, t, c, p, *ignoreDef);
        return Numbers(out.v);
    }
    static QBObjectBase* NumberOf(double id) { return Instance_GetFirst(nullptr, nullptr, static_cast<int32_t>(id)); }
};

TEST_F(AttacksTest, ElementsHaveTheirParticleNumbers) {
    for (int i = 0; i < 8; ++i) {
        Local out;
        Call(qvl_Script_attack_get_type_particle, out, Str(kElements[i]));
        EXPECT_EQ(out.Real(), 10 + i) << kElements[i];
    }
    Local out;
    Call(qvl_Script_attack_get_type_particle, out, Str("fire"));
    EXPECT_EQ(out.Real(), 10) << "names are upper case";
    Call(qvl_Script_attack_get_type_particle, out, 3.0);
    EXPECT_EQ(out.Real(), 10) << "not a text";
    gametest::ExpectBound({{"attack_get_type_particle", qvl_Script_attack_get_type_particle},
                           {"attack_set_damage", qvl_Script_attack_set_damage},
                           {"attack_set_crit", qvl_Script_attack_set_crit},
                           {"attack_get_dmg_type_multiplier", qvl_Script_attack_get_dmg_type_multiplier},
                           {"attack_get_dmg_multiplier", qvl_Script_attack_get_dmg_multiplier},
                           {"enemy_set_hit_colour", qvl_Script_enemy_set_hit_colour}});
}

// The whole element table, rows the attacking element and columns the defending one.
TEST_F(AttacksTest, TheElementTableGivesEveryPairsMultiplier) {
    const double table[8][8] = {
        {1, 0.5, 0.5, 0, 1, 1, 1, 0.5},   {1.5, 0.5, 1.5, 1, 1, 1, 1, 1}, {1.5, 0.5, 0.5, 1, 1, 1, 1, 1},
        {1, 1, 1, 0, 1.5, 0, 1.5, 0.5},   {1, 1, 1, 0.5, 1, 1, 1, 1.5},   {1, 1, 1, 0, 0.5, 0.5, 0.5, 1.5},
        {1, 1, 1, 1, 1, 0.5, 1, 1.5},     {1.5, 1, 0.5, 1, 1.5, 0, 1, 1},
    };
    for (int attack = 0; attack < 8; ++attack) {
        for (int defence = 0; defence < 8; ++defence) {
            Local out;
            Call(qvl_Script_attack_get_dmg_type_multiplier, out, Str(kElements[defence]), Str(kElements[attack]));
            EXPECT_EQ(out.Real(), table[attack][defence]) << kElements[attack] << " on " << kElements[defence];
        }
    }
    Local out;
    Call(qvl_Script_attack_get_dmg_type_multiplier, out, Str("ice"), Str("FIRE"));
    EXPECT_EQ(out.Real(), 1) << "an unknown name defends as NORMAL";
    Call(qvl_Script_enemy_set_hit_colour, out);
    EXPECT_EQ(out.Real(), 65535);
}

// The equipment multiplier: a hit on the player takes the equipment's resistance off (kept
// within 100 percent, never below 0); the player's attack adds its bonus less the enemy's
// resistance, kept within 100 percent either way. A missing attacker gives 1; missing
// percentages add nothing.
TEST_F(AttacksTest, TheEquipmentMultiplierKeepsItsBonusesWithinAHundredPercent) {
    Local out, noone(-4.0);
    QBObjectBase* enemy = MakeEnemy(R"({"TYPE": "FIRE", "ATK": 3})");
    Call(qvl_Script_attack_get_dmg_multiplier, out, noone, Local(IdOf(enemy)));
    EXPECT_EQ(out.Real(), 1);

    QBObjectBase* player = MakeBoxed(200, 200, 216, 216);
    Set(player, "TYPE", Str("ICE").v);
    Call(qvl_Script_attack_get_dmg_multiplier, out, Local(IdOf(enemy)), Local(IdOf(player)));
    EXPECT_EQ(out.Real(), 1.5) << "FIRE on ICE, no resistance on the equipment";

    struct Case {
        const char* record;
        const char* attack;
        double expected;
    };
    for (const Case& c : {Case{R"({"TYPE": "NORMAL"})", "HOLY", 1.5},
                          Case{R"({"TYPE": "NORMAL", "RES": {"HOLY": 20}})", "HOLY", 1.3},
                          Case{R"({"TYPE": "NORMAL", "RES": {"HOLY": -250}})", "HOLY", 2.5},
                          Case{R"({"TYPE": "FIRE", "RES": {"NORMAL": 250}})", "NORMAL", -1}}) {
        QBObjectBase* target = MakeEnemy(c.record);
        QBObjectBase* dealer = MakeDealer(0, c.attack);
        Call(qvl_Script_attack_get_dmg_multiplier, out, Local(IdOf(dealer)), Local(IdOf(target)));
        EXPECT_NEAR(out.Real(), c.expected, 1e-12) << c.record << " " << c.attack;
    }
}

// Damage from strength, the critical bonus and half the defence, rounded half to even and
// never below 0; ignore_def skips the defence unrounded; a critical roll without an attacker
// deals the normal damage but the number still says critical.
TEST_F(AttacksTest, DamageFollowsStrengthCriticalAndDefence) {
    struct Case {
        double atk, def;
        bool crit;
        double dmg;
    };
    QBObjectBase* dealer = MakeDealer(0);
    Local dealerId(IdOf(dealer));
    for (const Case& c : {Case{10, 4, false, 8}, Case{10, 4, true, 13}, Case{7, 3, true, 8}, Case{5, 3, false, 4},
                          Case{3, 10, false, 0}, Case{0, 0, false, 0}}) {
        char record[64];
        std::snprintf(record, sizeof record, R"({"DEF": %g})", c.def);
        QBObjectBase* enemy = MakeEnemy(record, 40, 60);
        const std::vector<double> r = Damage(c.atk, dealerId, enemy, c.crit, false);
        ASSERT_EQ(r.size(), 2u);
        EXPECT_EQ(r[0], c.dmg) << c.atk << " against " << c.def << (c.crit ? " critical" : "");
        QBObjectBase* number = NumberOf(r[1]);
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(Var(number, "object_index"), kNumbers);
        EXPECT_EQ(Var(number, "DMG"), c.dmg);
        EXPECT_EQ(static_cast<bool>(Var(number, "CRIT")), c.crit);
        EXPECT_FALSE(Var(number, "TO_PLAYER"));
        EXPECT_EQ(Var(number, "screen_alpha"), 0) << "only the player's damage tints the screen";
        EXPECT_EQ(Var(number, "xstart"), 40);
        EXPECT_EQ(Var(number, "ystart"), 60);
    }
    QBObjectBase* enemy = MakeEnemy(R"({"DEF": 100, "HP": 30})");
    Local yes;
    Value_SetBool(&yes.v, true);
    EXPECT_EQ(Damage(7.5, dealerId, enemy, false, false, &yes.v)[0], 7.5);
    EXPECT_EQ(Damage(10, dealerId, enemy, true, false, &yes.v)[0], 15);
    Local hp;
    Get(enemy, "DATA", hp);
    EXPECT_EQ(Var(hp.v.obj, "HP"), 30) << "an enemy's hit points are the caller's to lower";

    Set(PlayerRecordPart({"TOTAL"}), "DEF", 4.0);
    QBObjectBase* player = MakeBoxed(200, 200, 216, 216);
    Local noone(-4.0);
    const std::vector<double> r = Damage(10, noone, player, true, true);
    EXPECT_EQ(r[0], 8) << "no attacker: no critical bonus";
    EXPECT_TRUE(Var(NumberOf(r[1]), "CRIT"));
}

// A hit on the player lowers the record's hit points (no lower bound), tints the screen when
// it hurts and flashes the HUD's health bar for three quarters of a second.
TEST_F(AttacksTest, AHitOnThePlayerLowersItsHitPointsAndFlashesTheBars) {
    QBObjectBase* base = PlayerRecordPart({"BASE"});
    ASSERT_NE(base, nullptr);
    Set(PlayerRecordPart({"TOTAL"}), "DEF", 2.0);
    Set(base, "HP", 5.0);
    Local made;
    CallBuiltin("instance_create_depth", made, 0.0, 0.0, 0.0, kHud);
    QBObjectBase* hud1 = Instance_Of(made.v);
    QBObjectBase* player = MakeBoxed(200, 200, 216, 216);
    QBObjectBase* enemy = MakeEnemy(R"({"DEF": 0})");
    Local enemyId(IdOf(enemy));
    std::vector<double> r = Damage(9, enemyId, player, false, true);
    EXPECT_EQ(r[0], 8);
    EXPECT_EQ(Var(base, "HP"), -3);
    EXPECT_EQ(Var(NumberOf(r[1]), "screen_alpha"), 0.5);
    EXPECT_TRUE(Var(NumberOf(r[1]), "TO_PLAYER"));
    EXPECT_EQ(Var(hud1, "HP_white_t"), 45);

    Set(hud1, "HP_white_t", 0.0);
    r = Damage(1, enemyId, player, false, true);
    EXPECT_EQ(r[0], 0);
    EXPECT_EQ(Var(NumberOf(r[1]), "screen_alpha"), 0) << "no damage, no tint";
    EXPECT_EQ(Var(hud1, "HP_white_t"), 45) << "the flash runs for a hit of 0 too";
}

// An attack turned straight up or down throws the player up when it hits an enemy; any other
// angle leaves the player alone, and with no player in the room nothing fails.
TEST_F(AttacksTest, AStraightUpOrDownHitBouncesThePlayer) {
    QBObjectBase* enemy = MakeEnemy(R"({"DEF": 0})");
    {
        QBObjectBase* dealer = MakeDealer(90);
        EXPECT_EQ(Damage(5, Local(IdOf(dealer)), enemy, false, false)[0], 5) << "no player to bounce";
    }
    Local made;
    CallBuiltin("instance_create_depth", made, 100.0, 100.0, 0.0,
                static_cast<double>(game_asset::object_o_Player_Rora));
    QBObjectBase* player = Instance_Of(made.v);
    for (double angle : {90.0, -90.0, 90.000001, 0.0, 180.0, 89.9, -89.9}) {
        const bool bounces = std::abs(std::abs(angle) - 90) < 0.00001;
        Local no;
        Value_SetBool(&no.v, false);
        Set(player, "yspd", 1.0);
        Set(player, "yspd_max", 4.0);
        Set(player, "state", 0.0);
        Set(player, "is_pogo_jump", no.v);
        QBObjectBase* dealer = MakeDealer(angle);
        Damage(5, Local(IdOf(dealer)), enemy, false, false);
        EXPECT_EQ(Var(player, "yspd"), bounces ? -4 : 1) << angle;
        EXPECT_EQ(Var(player, "state"), bounces ? 9 : 0) << angle;
        EXPECT_EQ(static_cast<bool>(Var(player, "is_pogo_jump")), bounces) << angle;
    }
}

// The critical roll: one "Crit calculations:" line per roll with the roll, the chance and the
// verdict; with 1000 luck the chance is at least 0.9, with none at most 0.1.
TEST_F(AttacksTest, EachCriticalRollIsLoggedAndFollowsTheLuck) {
    for (double luck : {0.0, 1000.0}) {
        Set(PlayerRecordPart({"TOTAL"}), "LCK", luck);
        (void)LogLines();
        int crits = 0;
        constexpr int kRolls = 200;
        for (int i = 0; i < kRolls; ++i) {
            Local out;
            Call(qvl_Script_attack_set_crit, out);
            ASSERT_EQ(Value_Kind(&out.v), VALUE_BOOL);
            crits += out.Truthy() ? 1 : 0;
        }
        int lines = 0;
        for (const std::string& line : LogLines()) {
            const size_t at = line.find("Crit calculations: ");
            if (at == std::string::npos) continue;
            ++lines;
            double roll = 0, chance = 0;
            int verdict = -1;
            ASSERT_EQ(std::sscanf(line.c_str() + at, "Crit calculations: %lf <= %lf = %d", &roll, &chance, &verdict), 3)
                << line;
            EXPECT_GE(chance, luck == 0 ? 0 : 0.9 - 0.01) << line;
            EXPECT_LE(chance, luck == 0 ? 0.1 + 0.01 : 1.0 + 0.01) << line;
            // The line prints two decimals: only rolls clear of the chance are checked.
            if (std::abs(roll - chance) > 0.01) {
                EXPECT_EQ(verdict, roll <= chance ? 1 : 0) << line;
            }
        }
        EXPECT_EQ(lines, kRolls);
        if (luck == 0)
            EXPECT_LT(crits, kRolls / 4);
        else
            EXPECT_GT(crits, kRolls * 3 / 4);
    }
}

}  // namespace

}  // namespace attacks_test
