// The skill and artifact tables the main controller builds from DATA/SKILLS/<id>.owo and
// DATA/ARTIFACTS/<id>.owo: their texts by language (skills fall back to English, artifacts
// have exactly their file's languages), ids without a record, the switch of the active skill
// with and without a HUD, ownership of artifacts and the artifact pop-up.
#include <optional>

#include "game_assets.h"
#include "game_room_support.h"
#include "objects.h"

namespace skills_artifacts_test {

namespace {

using gametest::GameRoomTest;

// Small record files go in, the main controller builds its tables from them, and the scripts under
// test are then called directly. The records have to be written before CreateController, because
// the tables are filled while the controller is made. The language and the Skill and Artifact
// globals can change afterwards, since the scripts read them at each call. Results are checked in
// the returned text, the globals, the HUD's members and the log.
class SkillsArtifactsTest : public GameRoomTest {
protected:
    // ASSERT_NE needs a function returning void, and on failure it leaves this helper, not the
    // calling test. Reading the log here drops the controller's own start-up lines, so a later
    // LogLines holds just what the calls after it wrote.
    void CreateController() {
        ASSERT_NE(MakeMainController(), nullptr);
        (void)LogLines();
    }
    // The folder must bring its own trailing slash, since the id is appended directly: "SKILLS/"
    // and 3 give DATA/SKILLS/3.owo.
    void WriteRecord(const char* folder, int id, const std::string& json) const {
        WriteSaveFile(std::string("DATA/") + folder + std::to_string(id) + ".owo", json);
    }
    // The strings go in unescaped, so a quote or backslash in them would break the JSON. The last
    // argument is pasted in before the closing brace and must start with its own comma, as in ,
    // "FRA": "Maree".
    static std::string Texts(const std::string& eng, const std::string& esp, const std::string& more = "") {
        return "{\"ENG\": \"" + eng + "\", \"ESP\": \"" + esp + "\"" + more + "}";
    }
    // Settings.GAME.language := language (0 English, 1 Spanish, 2 French, 3 Japanese).
    static void SetLanguage(double language) {
        Local game, value(language);
        Path(game, "Settings", {"GAME"});
        ASSERT_EQ(Value_Kind(&game.v), VALUE_OBJECT);
        // The struct is held by reference, so this changes the live settings that the scripts
        // read, with no write back to the global.
        Object_SetVar(game.v.obj, Variable_FindSlotId("language"), ARRAY_NO_INDEX, &value.v);
    }
    // The text a script gives for id, none for undefined.
    static std::optional<std::string> TextOf(CompiledFunction fn, const RValue& id) {
        Local out;
        Call(fn, out, id);
        // Undefined is sorted out before Text turns the value into a string, so that a missing
        // text stays distinct from an empty one.
        if (IsUndefined(out.v)) return std::nullopt;
        return Text(out.v);
    }
    static void SetArray(const char* global, const std::vector<double>& values) {
        Local array;
        MakeArray(array, values);
        SetGlobal(global, array.v);
    }
    // Copies the elements into plain numbers, so a result kept by a test does not follow later
    // changes to the global. A global that is no array gives an empty vector, which then fails the
    // comparison.
    static std::vector<double> Array(const char* global) {
        Local array;
        GetGlobal(global, array);
        std::vector<double> out;
        if (Value_Kind(&array.v) != VALUE_ARRAY) return out;
        for (int32_t i = 0; i < array.v.arr->length; ++i) out.push_back(Value_AsReal(&array.v.arr->elements[i]));
        return out;
    }
    // Skill := [1, 0, -1, 0, -1, -1, ...]: skill 0 active, 1 and 3 owned.
    static void OwnSomeSkills() {
        // One entry for each id from 0 to 11: -1 is not owned, 0 owned, 1 active. Tests rely on
        // two of these: skill 2 is unowned, and skill 1 is owned while having no record.
        std::vector<double> skills(12, -1);
        skills[0] = 1;
        skills[1] = 0;
        skills[3] = 0;
        SetArray("Skill", skills);
    }
    QBObjectBase* MakeHud() {
        Local made;
        CallBuiltin("instance_create_depth", made, 0.0, 0.0, -1000.0, obj::o_GUI_HUD);
        return Instance_Of(made.v);
    }
    static std::string Member(QBObjectBase* o, const char* name) {
        Local v;
        Object_GetVar(o, Variable_FindSlotId(name), ARRAY_NO_INDEX, &v.v);
        return Text(v.v);
    }
};

TEST_F(SkillsArtifactsTest, TheAssetsBindTheirScripts) {
    // The other tests call the scripts by function, so they would not notice a name bound to the
    // wrong one.
    gametest::ExpectBound({{"skills_set_list", qvl_Script_skills_set_list},
                           {"skills_get_struct", qvl_Script_skills_get_struct},
                           {"skills_get_data", qvl_Script_skills_get_data},
                           {"skills_get_name", qvl_Script_skills_get_name},
                           {"skills_get_desc", qvl_Script_skills_get_desc},
                           {"skills_set_active", qvl_Script_skills_set_active},
                           {"artifact_show_info", qvl_Script_artifact_show_info},
                           {"artifact_init", qvl_Script_artifact_init},
                           {"artifact_get_struct", qvl_Script_artifact_get_struct},
                           {"artifact_get_name", qvl_Script_artifact_get_name},
                           {"artifact_get_desc_short", qvl_Script_artifact_get_desc_short},
                           {"artifact_get_desc_long", qvl_Script_artifact_get_desc_long},
                           {"artifact_get_tab_unlocked", qvl_Script_artifact_get_tab_unlocked}});
}

// Skills keep ESP and ENG: French and Japanese read the English text. A record without a
// language, group or COST keeps the rest; ids outside 0-11, not whole, or without a file have
// no texts.
TEST_F(SkillsArtifactsTest, SkillTextsComeFromTheirFilesWithEnglishForTheOtherLanguages) {
    // The French name is there to be ignored: in language 2 the lookup must still give "Tide
    // Pull", not "Maree".
    WriteRecord("SKILLS/", 3,
                "{\"NAME\": " + Texts("Tide Pull", "Marea", ", \"FRA\": \"Maree\"") +
                    ", \"DESC\": " + Texts("Pull", "Atrae") + ", \"COST\": 14}");
    // This record is incomplete on purpose: a name in Spanish alone, a number where the
    // description's languages belong, and no COST. Its Spanish name must still be found, while the
    // English name and the description give no text.
    WriteRecord("SKILLS/", 4, "{\"NAME\": {\"ESP\": \"Piedra\"}, \"DESC\": 7}");
    CreateController();
    const struct {
        double language;
        CompiledFunction fn;
        double id;
        std::optional<std::string> text;
    } kCases[] = {
        {0, qvl_Script_skills_get_name, 3, "Tide Pull"},  {1, qvl_Script_skills_get_name, 3, "Marea"},
        {2, qvl_Script_skills_get_name, 3, "Tide Pull"},  {3, qvl_Script_skills_get_desc, 3, "Pull"},
        {1, qvl_Script_skills_get_desc, 3, "Atrae"},      {1, qvl_Script_skills_get_name, 4, "Piedra"},
        {0, qvl_Script_skills_get_name, 4, std::nullopt}, {0, qvl_Script_skills_get_desc, 4, std::nullopt},
        {0, qvl_Script_skills_get_name, 5, std::nullopt}, {0, qvl_Script_skills_get_name, 12, std::nullopt},
        {0, qvl_Script_skills_get_name, -1, std::nullopt}, {0, qvl_Script_skills_get_name, 3.5, std::nullopt},
    };
    // The language changes between lookups while the controller stays, so the text must be picked
    // at the call and not when the table is built. The id 3.5 must not be cut down to 3, which
    // would give "Tide Pull".
    for (const auto& c : kCases) {
        SetLanguage(c.language);
        EXPECT_EQ(TextOf(c.fn, Local(c.id).v), c.text) << c.id << " in language " << c.language;
    }
    Local record, cost;
    Call(qvl_Script_skills_get_data, record, 3.0);
    ASSERT_EQ(Value_Kind(&record.v), VALUE_OBJECT);
    Object_GetVar(record.v.obj, Variable_FindSlotId("COST"), ARRAY_NO_INDEX, &cost.v);
    EXPECT_EQ(cost.Real(), 14);
    Call(qvl_Script_skills_get_data, record, 4.0);
    // cost still holds 14 from skill 3, so undefined here shows that the read replaced it.
    Object_GetVar(record.v.obj, Variable_FindSlotId("COST"), ARRAY_NO_INDEX, &cost.v);
    EXPECT_TRUE(IsUndefined(cost.v)) << "no COST in the file";
    Call(qvl_Script_skills_get_data, record, 5.0);
    // A caller has two kinds of missing record to handle: an id inside the table without a file
    // gives the number -4, an id past its end gives undefined.
    EXPECT_EQ(record.Real(), -4) << "no file";
    Call(qvl_Script_skills_get_data, record, 12.0);
    EXPECT_TRUE(IsUndefined(record.v)) << "past the table";
    EXPECT_TRUE(LogLines().empty()) << "the lookups warn about nothing";
}

// Skill = [1, 0, -1, 0, -1, ...] each time: an owned skill becomes active, an unowned one
// leaves none active and the HUD's skill as it was, force makes an unowned one active; the
// countdown is 0 after every call.
TEST_F(SkillsArtifactsTest, SetActiveSwitchesOwnedOrForcedSkillsAndTellsTheHud) {
    WriteRecord("SKILLS/", 2, "{\"NAME\": " + Texts("Frost", "Hielo") + ", \"DESC\": {}, \"COST\": 12}");
    WriteRecord("SKILLS/", 3, "{\"NAME\": " + Texts("Tide", "Marea") + ", \"DESC\": {}, \"COST\": 14}");
    CreateController();
    QBObjectBase* huds[1] = {MakeHud()};  // a second HUD would remove itself
    // An empty force leaves the argument out altogether, which is tested apart from passing false.
    // Each list gives the first five entries of Skill. For id 3, [1, 0, -1, 0, -1] becomes [0, 0,
    // -1, 1, -1]: skill 0 drops from active to owned and skill 3 rises to active. For id 2 without
    // force, skill 0 still drops but entry 2 stays -1.
    const struct {
        double id;
        std::optional<bool> force;
        std::vector<double> skills;
        double active;  // -9: as it was
        const char* name;
        double cost;
    } kCases[] = {
        {3, std::nullopt, {0, 0, -1, 1, -1}, 3, "Tide", 14},
        {2, std::nullopt, {0, 0, -1, 0, -1}, -9, "before", 99},
        {2, false, {0, 0, -1, 0, -1}, -9, "before", 99},
        {2, true, {0, 0, 1, 0, -1}, 2, "Frost", 12},
    };
    for (const auto& c : kCases) {
        // Every case changes Skill, so each one starts from the same array again.
        OwnSomeSkills();
        for (QBObjectBase* hud : huds) {
            // -9, "before" and 99 match no record here, so finding them afterwards means the call
            // left the members alone. The countdown starts at 40 so that a 0 can only come from
            // the call.
            Set(hud, "skill_active", -9);
            Local before("before");
            Object_SetVar(hud, Variable_FindSlotId("skill_name"), ARRAY_NO_INDEX, &before.v);
            Set(hud, "skill_cost", 99);
            Set(hud, "skill_time", 40);
        }
        Local out;
        if (c.force)
            Call(qvl_Script_skills_set_active, out, c.id, *c.force);
        else
            Call(qvl_Script_skills_set_active, out, c.id);
        std::vector<double> expected = c.skills;
        // Fills the remaining entries up to id 11 with -1, the value OwnSomeSkills gives them.
        expected.resize(12, -1);
        EXPECT_EQ(Array("Skill"), expected) << c.id;
        for (QBObjectBase* hud : huds) {
            EXPECT_EQ(Get(hud, "skill_active"), c.active) << c.id;
            EXPECT_EQ(Member(hud, "skill_name"), c.name) << c.id;
            EXPECT_EQ(Get(hud, "skill_cost"), c.cost) << c.id;
            EXPECT_EQ(Get(hud, "skill_time"), 0) << c.id;
        }
    }
    // The active skill again: still active, the HUD told again.
    Set(huds[0], "skill_time", 40);
    Local out;
    // The last case left skill 2 at 1, so it now counts as owned and needs no force.
    Call(qvl_Script_skills_set_active, out, 2.0);
    EXPECT_EQ(Array("Skill")[2], 1);
    EXPECT_EQ(Get(huds[0], "skill_time"), 0);
    EXPECT_EQ(Get(huds[0], "skill_active"), 2);
}

// An id outside the table, not a number, or without a record changes neither Skill nor the
// HUD and writes one warning each; with no HUD at all an owned skill still becomes active.
TEST_F(SkillsArtifactsTest, SetActiveRefusesSkillsWithoutARecordAndNeedsNoHud) {
    WriteRecord("SKILLS/", 3, "{\"NAME\": " + Texts("Tide", "Marea") + ", \"DESC\": {}, \"COST\": 14}");
    CreateController();
    QBObjectBase* hud = MakeHud();
    Set(hud, "skill_time", 40);
    Set(hud, "skill_active", 0);
    OwnSomeSkills();
    // Skill 0 is active in this copy and must stay so. A refused id leaves the array untouched,
    // unlike an unowned skill with a record, which clears the active one.
    const std::vector<double> owned = Array("Skill");
    (void)LogLines();  // the HUD's own set-up lines
    // Past the end, below the start, owned but without a file, and a string. The string "3" is
    // refused although skill 3 has a record, so text is not converted to an id.
    const Local ids[] = {Local(12.0), Local(-1.0), Local(1.0), Local("3")};
    for (const Local& id : ids) {
        Local out;
        // Force is on, so a refusal cannot come from missing ownership.
        Call(qvl_Script_skills_set_active, out, id, true);
        EXPECT_EQ(Array("Skill"), owned) << Text(id.v);
        EXPECT_EQ(Get(hud, "skill_time"), 40) << Text(id.v);
        EXPECT_EQ(Get(hud, "skill_active"), 0) << Text(id.v);
        // Each read empties the log, so every id is judged by its own lines. The size is asserted
        // first because lines[0] needs an element.
        const std::vector<std::string> lines = LogLines();
        ASSERT_EQ(lines.size(), 1u) << Text(id.v);
        EXPECT_TRUE(IsWarning(lines[0]));
        EXPECT_NE(lines[0].find("skills_set_active: no skill"), std::string::npos) << lines[0];
    }
    Local out;
    // Given an object, instance_destroy marks its instances, and the next line takes them out of
    // the room. The hud pointer must not be used after that.
    CallBuiltin("instance_destroy", out, obj::o_GUI_HUD);
    room_->RemoveMarkedInstances(false);
    ASSERT_EQ(Count(obj::o_GUI_HUD), 0);
    Call(qvl_Script_skills_set_active, out, 3.0);
    EXPECT_EQ(Array("Skill")[3], 1);
    EXPECT_EQ(Array("Skill")[0], 0);
}

// Artifacts answer in exactly the languages of their file; ids without a record or outside
// 0-23 have no texts.
TEST_F(SkillsArtifactsTest, ArtifactTextsAreThoseOfTheFilesLanguages) {
    // Artifact files put the language outermost and the fields inside it, the reverse of skill
    // files. Each text is made from the name, so "Bell" gives "Bell short" and a mix-up of field
    // or language shows in the result.
    auto section = [](const std::string& name) {
        return "{\"NAME\": \"" + name + "\", \"DESC_SHORT\": \"" + name + " short\", \"DESC_LONG\": \"" + name +
               " long\"}";
    };
    WriteRecord("ARTIFACTS/", 5, "{\"ENG\": " + section("Mask") + ", \"ESP\": " + section("Mascara") + "}");
    // The Japanese section has a name and nothing else, so its short description must come back
    // empty-handed instead of borrowing the English one.
    WriteRecord("ARTIFACTS/", 6,
                "{\"ENG\": " + section("Bell") + ", \"ESP\": " + section("Campana") + ", \"FRA\": " +
                    section("Cloche") + ", \"JAP\": {\"NAME\": \"Suzu\"}}");
    CreateController();
    const struct {
        double language;
        CompiledFunction fn;
        double id;
        std::optional<std::string> text;
    } kCases[] = {
        {0, qvl_Script_artifact_get_name, 5, "Mask"},
        {1, qvl_Script_artifact_get_name, 5, "Mascara"},
        {2, qvl_Script_artifact_get_name, 5, std::nullopt},
        {3, qvl_Script_artifact_get_desc_long, 5, std::nullopt},
        {2, qvl_Script_artifact_get_name, 6, "Cloche"},
        {2, qvl_Script_artifact_get_desc_short, 6, "Cloche short"},
        {1, qvl_Script_artifact_get_desc_long, 6, "Campana long"},
        {3, qvl_Script_artifact_get_name, 6, "Suzu"},
        {3, qvl_Script_artifact_get_desc_short, 6, std::nullopt},
        {0, qvl_Script_artifact_get_name, 7, std::nullopt},
        {0, qvl_Script_artifact_get_name, 24, std::nullopt},
        {0, qvl_Script_artifact_get_name, -1, std::nullopt},
    };
    for (const auto& c : kCases) {
        SetLanguage(c.language);
        EXPECT_EQ(TextOf(c.fn, Local(c.id).v), c.text) << c.id << " in language " << c.language;
    }
    Local table;
    Target_Get(static_cast<int32_t>(obj::o_Controller_main), mv::artifacts_list, table);
    ASSERT_EQ(Value_Kind(&table.v), VALUE_ARRAY);
    // The table has 24 entries however few files exist, and an id without a file holds -4.
    EXPECT_EQ(table.v.arr->length, 24);
    EXPECT_EQ(Value_AsReal(&table.v.arr->elements[7]), -4);
}

TEST_F(SkillsArtifactsTest, TheTabOpensWithTheFirstOwnedArtifact) {
    std::vector<double> owned(24, -1);
    SetArray("Artifact", owned);
    Local out;
    Call(qvl_Script_artifact_get_tab_unlocked, out);
    EXPECT_FALSE(Value_AsBool(&out.v));
    for (double state : {1.0, 0.0}) {
        // The last entry is the one set, so the search has to cover the whole array. Both 1 and 0
        // must open the tab, since anything but -1 here stands for an owned artifact.
        owned[23] = state;
        SetArray("Artifact", owned);
        Call(qvl_Script_artifact_get_tab_unlocked, out);
        EXPECT_TRUE(Value_AsBool(&out.v)) << state;
    }
}

TEST_F(SkillsArtifactsTest, ShowInfoMakesOnePopUpForTheArtifact) {
    CreateController();  // the settings the card reads its GUI scale from
    Local popup;
    Call(qvl_Script_artifact_show_info, popup, 5.0);
    ASSERT_EQ(Count(game_asset::object_o_GUI_info_artifact), 1);
    // The script returns the pop-up itself, so the members are read from that result and not from
    // a search by object.
    QBObjectBase* made = Instance_Of(popup.v);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Get(made, "ART_ID"), 5);
    EXPECT_EQ(Get(made, "depth"), -1000);
    EXPECT_EQ(Get(made, "x"), 0);
    EXPECT_EQ(Get(made, "y"), 0);
    EXPECT_EQ(Get(made, "object_index"), game_asset::object_o_GUI_info_artifact);
}

// The game's own content, unpacked by the import: the tables the controller builds from it.
TEST_F(SkillsArtifactsTest, TheGamesContentFillsBothTables) {
    InstallContentFile();
    Local out;
    // The import has to run before the controller is made, or the tables would be built without
    // the unpacked files.
    Call(qvl_Script_import_data_external, out);
    CreateController();
    SetLanguage(2);
    EXPECT_EQ(TextOf(qvl_Script_skills_get_name, Local(0.0).v), "Soul Dash") << "French reads English";
    EXPECT_EQ(TextOf(qvl_Script_artifact_get_name, Local(0.0).v), "Masque fêlé");
    // The language is still French, and artifacts have no fallback, so this requires a French long
    // description for all 24.
    for (double id = 0; id < 24; ++id)
        EXPECT_TRUE(TextOf(qvl_Script_artifact_get_desc_long, Local(id).v).has_value()) << id;
    // Skills are checked in Spanish because in French they would read the English text and prove
    // nothing about a translation.
    SetLanguage(1);
    for (double id = 0; id < 12; ++id) EXPECT_TRUE(TextOf(qvl_Script_skills_get_desc, Local(id).v).has_value()) << id;
}

}  // namespace

}  // namespace skills_artifacts_test
