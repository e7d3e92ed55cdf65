// The quest table the main controller builds from DATA/QUESTS/<id>.owo, the answers for
// quests with and without a record, the progress lists (by state, sorted, filtered), the
// progress written with or without the banner, and the quest ids outside the table.
#include "game_assets.h"
#include "game_room_support.h"
#include "objects.h"

namespace quests_test {

namespace {

using gametest::GameRoomTest;

class QuestsTest : public GameRoomTest {
protected:
    // The record files given, then the settings and the main controller, which reads them.
    void CreateController() {
        ASSERT_NE(MakeMainController(), nullptr);
        (void)LogLines();
    }
    void WriteQuest(int id, const std::string& json) const {
        WriteSaveFile("DATA/QUESTS/" + std::to_string(id) + ".owo", json);
    }
    static std::string Section(const std::string& name) {
        return "{\"NAME\": \"" + name + "\", \"DESC\": \"About " + name + "\"}";
    }
    // Settings.GAME.language := language (0 English, 1 Spanish, 2 French, 3 Japanese).
    static void SetLanguage(double language) {
        Local game, value(language);
        Path(game, "Settings", {"GAME"});
        ASSERT_EQ(Value_Kind(&game.v), VALUE_OBJECT);
        Object_SetVar(game.v.obj, Variable_FindSlotId("language"), ARRAY_NO_INDEX, &value.v);
    }
    static Local& Data(double id, const char* key, Local& out) {
        Local name;
        Value_SetString(&name.v, key);
        Call(qvl_Script_quests_get_data, out, id, name);
        return out;
    }
    // The ids of a list, in order.
    static std::vector<double> Ids(const Local& list) {
        Local size, id;
        CallBuiltin("ds_list_size", size, list);
        std::vector<double> ids;
        for (double i = 0; i < size.Real(); ++i) {
            CallBuiltin("ds_list_find_value", id, list, i);
            ids.push_back(id.Real());
        }
        return ids;
    }
    static double Flag(int index) {
        Local flags;
        GetGlobal("flags_quests", flags);
        EXPECT_EQ(Value_Kind(&flags.v), VALUE_ARRAY);
        return Value_AsReal(&flags.v.arr->elements[index]);
    }
    static int32_t FlagCount() {
        Local flags;
        GetGlobal("flags_quests", flags);
        return Value_Kind(&flags.v) == VALUE_ARRAY ? flags.v.arr->length : -1;
    }
    static void SetProgress(double id, double value) {
        Local out;
        Call(qvl_Script_quest_set_value, out, id, value, false);
    }
};

TEST_F(QuestsTest, TheAssetBindsItsScripts) {
    gametest::ExpectBound({{"quests_set_list", qvl_Script_quests_set_list},
                           {"quests_get_struct", qvl_Script_quests_get_struct},
                           {"quests_get_data", qvl_Script_quests_get_data},
                           {"quests_get_id_all", qvl_Script_quests_get_id_all},
                           {"quests_sort", qvl_Script_quests_sort},
                           {"quests_filter", qvl_Script_quests_filter},
                           {"quest_set_value", qvl_Script_quest_set_value},
                           {"quest_get_tab_unlocked", qvl_Script_quest_get_tab_unlocked}});
}

// Records read once into the table, their texts in the current language; a file without a
// section or member gives undefined members, one that is not an object a record of undefined
// members; a quest without a file answers by its id.
TEST_F(QuestsTest, RecordsComeFromTheirFilesAndMissingOnesAnswerByTheirId) {
    WriteQuest(3, "{\"ENG\": " + Section("Three") + ", \"ESP\": " + Section("Tres") + ", \"FRA\": " +
                      Section("Trois") + ", \"LVL\": 4, \"MAIN\": 1, \"NPC\": \"VAVIV\"}");
    WriteQuest(4, "{\"ESP\": " + Section("Cuatro") + ", \"LVL\": 2, \"MAIN\": 0}");
    WriteQuest(6, "[1, 2]");
    CreateController();
    Local v;
    const struct {
        double id;
        const char* key;
        double language;
        std::optional<std::string> text;  // none: undefined
    } kTexts[] = {{3, "NAME", 0, "Three"},
                  {3, "DESC", 1, "About Tres"},
                  {3, "NAME", 2, std::nullopt},  // only ENG and ESP are read
                  {3, "NPC", 2, "VAVIV"},
                  {4, "NAME", 0, std::nullopt},
                  {4, "NAME", 1, "Cuatro"},
                  {4, "NPC", 0, std::nullopt},
                  {6, "NAME", 0, std::nullopt},
                  {6, "NOTE", 0, std::nullopt},
                  {20, "NAME", 0, "NO INFO FROM QUEST 20"},
                  {21, "DESC", 1, "NO INFO FROM QUEST 21"}};
    for (const auto& c : kTexts) {
        SetLanguage(c.language);
        Data(c.id, c.key, v);
        if (c.text)
            EXPECT_EQ(Text(v.v), *c.text) << c.id << " " << c.key;
        else
            EXPECT_TRUE(IsUndefined(v.v)) << c.id << " " << c.key << ": " << Text(v.v);
    }
    SetLanguage(0);
    const struct {
        double id;
        const char* key;
        double value;
    } kNumbers[] = {{3, "LVL", 4}, {3, "MAIN", 1}, {4, "MAIN", 0}, {20, "MAIN", 1}, {21, "MAIN", 0}, {0, "MAIN", 1}};
    for (const auto& c : kNumbers) EXPECT_EQ(Data(c.id, c.key, v).Real(), c.value) << c.id << " " << c.key;

    // quests_get_struct makes a new record each call; NAME holds the two languages read.
    Local record, again, name, names;
    Call(qvl_Script_quests_get_struct, record, 3.0);
    Call(qvl_Script_quests_get_struct, again, 3.0);
    ASSERT_EQ(Value_Kind(&record.v), VALUE_OBJECT);
    EXPECT_NE(record.v.obj, again.v.obj);
    gametest::RecordMember(record, {"NAME"}, name);
    CallBuiltin("variable_struct_names_count", names, name);
    EXPECT_EQ(names.Real(), 2);
    Call(qvl_Script_quests_get_struct, record, 5.0);
    EXPECT_EQ(record.Real(), -4);
}

// Progress 0.5, 0, 1, 0.5 on quests 3, 5, 8, 9 (and 0.2 on quest 10, whose missing record
// counts as a main quest): listed by state, ordered by progress both ways, kept to the main
// or side quests.
TEST_F(QuestsTest, ProgressListsSortAndFilter) {
    WriteQuest(3, "{\"ENG\": " + Section("Three") + ", \"LVL\": 1, \"MAIN\": 1, \"NPC\": \"\"}");
    WriteQuest(9, "{\"ENG\": " + Section("Nine") + ", \"LVL\": 1, \"MAIN\": 0, \"NPC\": \"\"}");
    CreateController();
    Local list, out, yes, no;
    Value_SetBool(&yes.v, true);
    Value_SetBool(&no.v, false);
    Call(qvl_Script_quests_get_id_all, list);
    EXPECT_TRUE(Ids(list).empty());
    Call(qvl_Script_quest_get_tab_unlocked, out);
    EXPECT_FALSE(out.Truthy());

    for (const auto& [id, value] : {std::pair{3.0, 0.5}, {5.0, 0.0}, {8.0, 1.0}, {9.0, 0.5}, {10.0, 0.2}})
        SetProgress(id, value);
    Call(qvl_Script_quest_get_tab_unlocked, out);
    EXPECT_TRUE(out.Truthy());
    const Local any(-4.0), done(1.0), started(0.0);
    const struct {
        const char* name;
        const RValue* state;
        const RValue* order;
        const RValue* main;
        std::vector<double> ids;
    } kCases[] = {{"all", nullptr, nullptr, nullptr, {3, 5, 8, 9, 10}},
                  {"ascending", &any.v, &yes.v, nullptr, {5, 10, 3, 9, 8}},
                  {"descending", &any.v, &no.v, nullptr, {8, 3, 9, 10, 5}},
                  {"completed", &done.v, nullptr, nullptr, {8}},
                  {"started", &started.v, nullptr, nullptr, {3, 5, 9, 10}},
                  {"main", &any.v, &any.v, &yes.v, {3, 10}},
                  {"side, ascending", &any.v, &yes.v, &no.v, {5, 9, 8}}};
    for (const auto& c : kCases) {
        const Local undefined;
        Call(qvl_Script_quests_get_id_all, list, c.state ? *c.state : undefined.v, c.order ? *c.order : undefined.v,
             c.main ? *c.main : undefined.v);
        EXPECT_EQ(Ids(list), c.ids) << c.name;
    }

    // Two decimals order: 0.333 sorts with 0.33 (in list order); 1.5 is listed, and dropped
    // once sorted.
    SetProgress(8, 1.5);
    SetProgress(3, 0.333);
    SetProgress(9, 0.33);
    Call(qvl_Script_quests_get_id_all, list);
    EXPECT_EQ(Ids(list), (std::vector<double>{3, 5, 8, 9, 10}));
    Local sorted;
    Call(qvl_Script_quests_sort, sorted, list, true);
    EXPECT_EQ(Ids(sorted), (std::vector<double>{5, 10, 3, 9}));
    EXPECT_EQ(Ids(list), (std::vector<double>{3, 5, 8, 9, 10})) << "the given list is not changed";
}

// The banner is created with the quest and the new progress in place (its own Create then puts
// it at depth -1000), then the progress is written; ids outside 0 to 99 are refused with a
// warning and change nothing.
TEST_F(QuestsTest, SetValueShowsTheBannerAndRefusesIdsOutsideTheTable) {
    CreateController();
    const double banner = game_asset::object_o_vfx_quest_update;
    Local out, instance, v;
    Call(qvl_Script_quest_set_value, out, 4.0, 1.0);
    ASSERT_EQ(Count(banner), 1);
    CallBuiltin("instance_find", instance, banner, 0.0);
    QBObjectBase* made = Instance_Of(instance.v);
    ASSERT_NE(made, nullptr);
    for (const auto& [name, value] : {std::pair{"QUEST_ID", 4.0}, {"UPDATE_STATUS", 1.0}, {"depth", -1000.0}}) {
        Object_GetVar(made, Variable_FindSlotId(name), ARRAY_NO_INDEX, &v.v);
        EXPECT_EQ(v.Real(), value) << name;
    }
    EXPECT_EQ(Flag(4), 1);
    SetProgress(7, 0.5);
    EXPECT_EQ(Count(banner), 1);
    EXPECT_EQ(Flag(7), 0.5);
    (void)LogLines();

    Local past(100.0), negative(-1.0), text("3"), undefined;
    Value_SetUndefined(&undefined.v);
    const RValue* const kRefused[] = {&past.v, &negative.v, &text.v, &undefined.v};
    for (const RValue* id : kRefused) {
        Call(qvl_Script_quest_set_value, out, *id, 0.5);
        Call(qvl_Script_quests_get_data, v, *id, "NAME");
        EXPECT_TRUE(IsUndefined(v.v)) << Text(*id);
    }
    EXPECT_EQ(FlagCount(), 100);
    EXPECT_EQ(Count(banner), 1);
    int warnings = 0;
    for (const std::string& line : LogLines())
        if (IsWarning(line) && line.find("(quest ids run from 0 to 99)") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, 8);
}

}  // namespace

}  // namespace quests_test
