// Item stats by key: texts in the current language, the six stats on the weapon-level
// curves, member paths, the attack sound, and the empty answers for an id without a record;
// item XP and its one-level-per-call rule.
#include "game_assets.h"
#include "items_support.h"

namespace items_stats_test {

namespace {

using gametest::ItemFile;
using gametest::ItemsTest;

// Each test starts from a full item table in which only id 5 has no record, and ids 10 to 13
// differ in tier, DEF and sound. Stats are read by key through the item scripts, with the weapon
// level and XP put in per item beforehand.
class ItemStatsTest : public ItemsTest {
protected:
    void SetUp() override {
        ItemsTest::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so the failure has to be
        // checked here before going on.
        if (HasFatalFailure()) return;
        // The bulk write comes first so that the four records below replace the plain ones, and
        // all of it precedes the controller, which builds its table from the files.
        WriteAllItems({5});
        ItemFile weapon;  // STR 10, DEF 4, STA 12, tier 2
        WriteItem(10, weapon.Json());
        ItemFile sixth;
        sixth.tier = 6;
        WriteItem(11, sixth.Json());
        ItemFile plain;
        plain.tier = 1;
        plain.def = 2;
        plain.sfx = "spr_blank";  // a sprite, not a sound
        WriteItem(12, plain.Json());
        ItemFile zero;
        zero.def = 0;
        zero.sfx = "snd_no_such_sound";
        WriteItem(13, zero.Json());
        controller_ = CreateController();
        ASSERT_NE(controller_, nullptr);
    }
    // The Local lives only inside this call, so the number is returned by value and several reads
    // can stand in one expression.
    double Real(double id, const char* key) {
        Local v;
        return Stat(id, key, v).Real();
    }
    QBObjectBase* controller_ = nullptr;
};

TEST_F(ItemStatsTest, StatsFollowTheWeaponLevelCurves) {
    const struct {
        double level;
        double str, sta, def;
    } kLevels[] = {{1, 10, 12, 4}, {2, 12, 9, 6}, {3, 13, 7, 6}, {4, 13, 6, 7}, {5, 14, 6, 8}};
    for (const auto& l : kLevels) {
        // The stat calls below pass no level, so the one stored here for item 10 selects the point
        // on the curve.
        Put("WPN_LV", 10, l.level);
        EXPECT_EQ(Real(10, "STR"), l.str) << l.level;
        EXPECT_EQ(Real(10, "STA"), l.sta) << l.level;
        EXPECT_EQ(Real(10, "STA_COST"), l.sta) << l.level;
        EXPECT_EQ(Real(10, "DEF"), l.def) << l.level;
        EXPECT_EQ(Real(10, "SPD_COST"), Real(10, "SPD")) << l.level;
        EXPECT_EQ(Real(10, "TIER"), 2) << "stored, unscaled";
    }
    Put("WPN_LV", 10, 7);
    EXPECT_EQ(Real(10, "STR"), 14) << "a level above 5 counts as 5";
    // DEF 2 at tier 1, level 1: round(2.5) goes to the even 2; DEF 0 has no tier term.
    EXPECT_EQ(Real(12, "DEF"), 2);
    EXPECT_EQ(Real(13, "DEF"), 0);

    // The level passed explicitly, and CON, LCK, SPD at level 3 of tier 2 (values 3, 2, 6).
    Local v, name("CON"), stored(3.0), tier(2.0), level(3.0);
    // Item 10 still has level 7 stored, but the level 3 in the arguments is used: 3 + 0.75 + 1.22
    // = 4.97, which is rounded up to 5.
    Call(qvl_Script_item_set_stat_by_lvl, v, 10.0, name, stored, tier, level);
    EXPECT_EQ(v.Real(), 5) << "ceil(3 + 3/4 + sqrt(1.5))";
    Value_SetString(&name.v, "LCK");
    Value_SetReal(&stored.v, 2);
    // LCK rounds to the nearest whole number: 2 + 0.87 = 2.87 gives 3.
    Call(qvl_Script_item_set_stat_by_lvl, v, 10.0, name, stored, tier, level);
    EXPECT_EQ(v.Real(), 3) << "round(2 + 2 sqrt(3) / 4)";
    Value_SetString(&name.v, "SPD");
    Value_SetReal(&stored.v, 6);
    // SPD rounds down: 6 + 1.41 = 7.41 gives 7.
    Call(qvl_Script_item_set_stat_by_lvl, v, 10.0, name, stored, tier, level);
    EXPECT_EQ(v.Real(), 7) << "floor(6 + sqrt(18) / 3)";
}

TEST_F(ItemStatsTest, ATierOfSixAnswersTheStoredValueAndAnUnknownStatZero) {
    for (double level : {1.0, 2.0, 5.0}) {
        Put("WPN_LV", 11, level);
        EXPECT_EQ(Real(11, "STR"), 10) << level;
        EXPECT_EQ(Real(11, "CON"), 3) << level;
        EXPECT_EQ(Real(11, "LCK"), 2) << level;
        // DEF is held only to being finite at this tier, not to the stored 4.
        EXPECT_TRUE(std::isfinite(Real(11, "DEF"))) << level;
    }
    (void)LogLines();
    Local v, name("HP"), stored(9.0);
    // Tier and level are left out here. The answer is 0 and not the stored 9 passed in, so an
    // unknown key never echoes its input.
    Call(qvl_Script_item_set_stat_by_lvl, v, 10.0, name, stored);
    EXPECT_EQ(v.Real(), 0);
    const std::vector<std::string> lines = LogLines();
    // This must be fatal, because the next check indexes the first line.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Attempt to load an unexistent stat \"HP\" on item_set_stat_by_lvl()."),
              std::string::npos)
        << lines[0];
}

TEST_F(ItemStatsTest, TextsFollowTheLanguageAndArraysFollowMemberPaths) {
    Local settings, game, v;
    const struct {
        // Language 1 picks ESP, while 0 and the out-of-range 7 pick ENG. Language 2 comes last and
        // stays set for the rest of the test, so NAME reads as undefined from there on.
        double language;
        const char* name;  // nullptr: undefined
    } kLanguages[] = {{1, "Blade es"}, {0, "Blade"}, {7, "Blade"}, {2, nullptr}};
    for (const auto& l : kLanguages) {
        Path(game, "Settings", {"GAME"});
        Local language(l.language);
        // The write goes through the object reference that Path fetched, so it changes the live
        // settings the next stat call reads.
        Object_SetVar(game.v.obj, Variable_FindSlotId("language"), ARRAY_NO_INDEX, &language.v);
        Stat(10, "NAME", v);
        if (l.name)
            EXPECT_EQ(Text(v.v), l.name) << l.language;
        else
            EXPECT_TRUE(IsUndefined(v.v)) << l.language;
    }
    Local keys, hp("HP");
    CallBuiltin("array_create", keys, 2.0, Local("HEAL"));
    // array_create fills both places with HEAL; replacing the second makes the path HEAL, then HP.
    Element_Set(keys.v, 1, hp);
    Call(qvl_Script_item_get_stat, v, 10.0, keys);
    EXPECT_EQ(v.Real(), 25);
    // A path of one step answers the whole group as a struct, from which STA is then read.
    CallBuiltin("array_create", keys, 1.0, Local("HEAL"));
    Call(qvl_Script_item_get_stat, v, 10.0, keys);
    EXPECT_EQ(gametest::RecordMember(v, {"STA"}, v).Real(), 1);
    // Both steps are KIND. The first reaches the kind's number, which has no members, so the
    // second gives undefined.
    CallBuiltin("array_create", keys, 2.0, Local("KIND"));
    Call(qvl_Script_item_get_stat, v, 10.0, keys);
    EXPECT_TRUE(IsUndefined(v.v)) << "a step into a number";
    EXPECT_TRUE(IsUndefined(Stat(10, "NOT_A_MEMBER", v).v));
    EXPECT_EQ(Text(Stat(10, "TYPE", v).v), "FIRE");

    Local stats, list;
    CallBuiltin("array_create", list, 3.0, Local("STR"));
    Element_Set(list.v, 1, Local("KIND"));
    Element_Set(list.v, 2, Local("NAME"));
    // Here the array is a list of separate keys, not a path: the result has one element per key in
    // the same order, such as 10 for STR and 1 for KIND (SWORD).
    Call(qvl_Script_item_get_stats, stats, 10.0, list);
    ASSERT_EQ(Value_Kind(&stats.v), VALUE_ARRAY);
    ASSERT_EQ(stats.v.arr->length, 3);
    EXPECT_EQ(Value_AsReal(&stats.v.arr->elements[0]), 10);
    EXPECT_EQ(Value_AsReal(&stats.v.arr->elements[1]), 1);
}

TEST_F(ItemStatsTest, TheAttackSoundIsASoundAssetOrTheDefault) {
    Local jump;
    CallBuiltin("asset_get_index", jump, Local("snd_jump"));
    // The asset must exist, or comparing the item's sound with this index would prove nothing.
    ASSERT_GE(jump.Real(), 0);
    EXPECT_EQ(Real(10, "SFX"), jump.Real());
    EXPECT_EQ(Real(12, "SFX"), 44) << "a sprite's name";
    EXPECT_EQ(Real(13, "SFX"), 44) << "no asset of that name";
    Local v;
    Call(qvl_Script_item_get_sfx, v, 10.0);
    EXPECT_EQ(v.Real(), jump.Real());
}

TEST_F(ItemStatsTest, IdsWithoutARecordAnswerEmptyValuesWithOneWarningEach) {
    (void)LogLines();
    // Three ways to have no record: a file missing at load, the first id past the table's end, and
    // a negative id.
    for (double id : {5.0, 242.0, -1.0}) {
        // Each round makes 13 reads, so an id is asked 26 times in all. The single line expected
        // per id shows that the warning is kept per id, not per key or per call.
        for (int round = 0; round < 2; ++round) {
            Local v;
            EXPECT_EQ(Text(Stat(id, "NAME", v).v), "") << id;
            EXPECT_EQ(Text(Stat(id, "DESC", v).v), "") << id;
            for (const char* stat : {"STR", "DEF", "CON", "LCK", "STA", "SPD", "STA_COST", "SPD_COST"})
                EXPECT_EQ(Stat(id, stat, v).Real(), 0) << id << " " << stat;
            EXPECT_EQ(Stat(id, "SFX", v).Real(), 44) << id;
            EXPECT_TRUE(IsUndefined(Stat(id, "KIND", v).v)) << id;
            EXPECT_TRUE(IsUndefined(Stat(id, "TIER", v).v)) << id;
        }
    }
    const std::vector<std::string> lines = LogLines();
    EXPECT_EQ(lines.size(), 3u);
    // The space after the number keeps an id from matching a longer one, such as 5 in 50.
    for (const char* id : {"Item 5 ", "Item 242 ", "Item -1 "}) EXPECT_EQ(Lines(lines, id), 1) << id;
    // A new table starts the warnings afresh.
    Local list;
    Call(qvl_Script_item_set_list, list);
    Local v;
    Stat(5, "STR", v);
    // The earlier LogLines call emptied the log, so this line can only come from the read after
    // the new table.
    EXPECT_EQ(Lines(LogLines(), "Item 5 "), 1);
}

TEST_F(ItemStatsTest, ItemXpRaisesOneLevelPerCallAtItsThreshold) {
    Local v;
    // For this tier 2 item the need is 40 times the current level.
    const double needs[4] = {40, 80, 120, 160};
    for (int level = 1; level <= 4; ++level) {
        Put("WPN_LV", 10, level);
        Call(qvl_Script_item_get_xp_next, v, 10.0);
        EXPECT_EQ(v.Real(), needs[level - 1]) << level;
    }
    // Level 1 with 30 XP gains 25: level 2, keeping the 10 it lacked before the gain.
    Put("WPN_LV", 10, 1);
    Put("WPN_XP", 10, 30);
    // 30 + 25 = 55 passes the need of 40. What stays is 40 - 30 = 10, not the surplus of 15.
    Call(qvl_Script_item_add_xp, v, 10.0, 25.0);
    EXPECT_EQ(At("WPN_LV", 10), 2);
    EXPECT_EQ(At("WPN_XP", 10), 10);
    // Below the threshold the XP just grows; exactly at it the level rises.
    Call(qvl_Script_item_add_xp, v, 10.0, 69.0);
    EXPECT_EQ(At("WPN_XP", 10), 79);
    EXPECT_EQ(At("WPN_LV", 10), 2);
    // 79 + 1 = 80 meets the level 2 need exactly.
    Call(qvl_Script_item_add_xp, v, 10.0, 1.0);
    EXPECT_EQ(At("WPN_LV", 10), 3);
    // 1000 XP at once: one level only.
    Put("WPN_LV", 12, 1);
    Put("WPN_XP", 12, 0);
    Call(qvl_Script_item_add_xp, v, 12.0, 1000.0);
    EXPECT_EQ(At("WPN_LV", 12), 2);
    // What stays is the need less the 0 XP held before, so the tier 1 need at level 1 is 20, half
    // that of tier 2.
    EXPECT_EQ(At("WPN_XP", 12), 20);
    // Item 0, an item at level 5 or above, and an item without a record gain nothing.
    const struct {
        double id, level;
    } kStill[] = {{0, 1}, {10, 5}, {11, 7}, {5, 1}};
    for (const auto& s : kStill) {
        Put("WPN_LV", static_cast<int32_t>(s.id), s.level);
        Put("WPN_XP", static_cast<int32_t>(s.id), 3);
        // 500 is above all the needs listed earlier, so an unchanged level and XP mean that the
        // gain was refused, not that it fell short.
        Call(qvl_Script_item_add_xp, v, s.id, 500.0);
        EXPECT_EQ(At("WPN_LV", static_cast<int32_t>(s.id)), s.level) << s.id;
        EXPECT_EQ(At("WPN_XP", static_cast<int32_t>(s.id)), 3) << s.id;
    }
    Call(qvl_Script_item_add_xp, v, 300.0, 5.0);  // no item id: nothing, no error
}

TEST_F(ItemStatsTest, ALevelUpShowsTheEffectAtThePlayer) {
    Put("WPN_LV", 10, 1);
    Put("WPN_XP", 10, 0);
    Local v;
    Call(qvl_Script_item_add_xp, v, 10.0, 40.0);  // no player: the level rises, no effect
    EXPECT_EQ(At("WPN_LV", 10), 2);
    EXPECT_EQ(Count(game_asset::object_o_vfx_levelup_item), 0);
    Make(obj::parent_Player, 48, 96);
    // At level 2 the need is 80, so this gain is enough by itself, whatever XP the first level-up
    // left.
    Call(qvl_Script_item_add_xp, v, 10.0, 80.0);
    EXPECT_EQ(At("WPN_LV", 10), 3);
    // The instance is looked up and read below, so a missing effect has to end the test here.
    ASSERT_EQ(Count(game_asset::object_o_vfx_levelup_item), 1);
    Local effect, x, y, depth;
    CallBuiltin("instance_find", effect, static_cast<double>(game_asset::object_o_vfx_levelup_item), 0.0);
    QBObjectBase* e = Instance_Of(effect.v);
    EXPECT_EQ(Var(e, "x", x).Real(), 48);
    EXPECT_EQ(Var(e, "y", y).Real(), 96);
    // The player was made at depth 0. A lower depth draws in front, so the effect shows over the
    // player.
    EXPECT_EQ(Var(e, "depth", depth).Real(), -25);
}

}  // namespace

}  // namespace items_stats_test
