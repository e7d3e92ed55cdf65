// The item table the main controller builds from the record files: one entry per id 0 to
// 241, the no-record mark for a missing file, records renamed and converted from the file's
// keys, the HUD slots starting with item 0, and damaged files giving empty members with one
// warning.
#include "items_support.h"

namespace items_table_test {

namespace {

using gametest::ItemFile;
using gametest::ItemsTest;

TEST_F(ItemsTest, TheTableHoldsEveryRecordAndMarksAMissingFile) {
    WriteAllItems({5});
    ItemFile hammer;
    hammer.kind = "HAMMER";
    hammer.name = "Maul";
    WriteItem(4, hammer.Json());
    WriteItem(242, ItemFile().Json());  // past the last id: never read
    QBObjectBase* controller = CreateController();
    ASSERT_NE(controller, nullptr);

    Local list, size, entry, v;
    Var(controller, "items_list", list);
    CallBuiltin("ds_list_size", size, list);
    ASSERT_EQ(size.Real(), 242);
    for (double id = 0; id < 242; ++id) {
        CallBuiltin("ds_list_find_value", entry, list, id);
        if (id == 5)
            EXPECT_EQ(entry.Real(), -4);
        else
            ASSERT_EQ(Value_Kind(&entry.v), VALUE_OBJECT) << id;
    }

    // Item 4's record: renamed members, the kind as its number, the groups as structs.
    Local record;
    CallBuiltin("ds_list_find_value", record, list, 4.0);
    EXPECT_EQ(Text(gametest::RecordMember(record, {"NAME", "ESP"}, v).v), "Maul es");
    EXPECT_EQ(Text(gametest::RecordMember(record, {"DESC", "ENG"}, v).v), "Maul desc");
    EXPECT_EQ(gametest::RecordMember(record, {"KIND"}, v).Real(), 4);
    EXPECT_EQ(Value_Kind(&v.v), VALUE_INT64);
    EXPECT_EQ(gametest::RecordMember(record, {"THROW"}, v).Real(), 1);
    EXPECT_EQ(gametest::RecordMember(record, {"BUY"}, v).Real(), 120);
    EXPECT_EQ(gametest::RecordMember(record, {"SELL"}, v).Real(), 60);
    EXPECT_EQ(gametest::RecordMember(record, {"HEAL", "HP"}, v).Real(), 25);
    EXPECT_EQ(gametest::RecordMember(record, {"BOOST_TIME", "STR"}, v).Real(), 30);
    for (const char* absent : {"THROWABLE", "PRICE_BUY", "SPRITE"})
        EXPECT_TRUE(IsUndefined(gametest::RecordMember(record, {absent}, v).v)) << absent;

    // item_get_data gives the table's own record; item_get_struct a new one, equal.
    Local data, fresh;
    Call(qvl_Script_item_get_data, data, 4.0);
    EXPECT_EQ(data.v.obj, record.v.obj);
    Call(qvl_Script_item_get_struct, fresh, 4.0);
    ASSERT_EQ(Value_Kind(&fresh.v), VALUE_OBJECT);
    EXPECT_NE(fresh.v.obj, record.v.obj);
    EXPECT_EQ(gametest::RecordMember(fresh, {"SFX"}, v).v.str->text, std::string("snd_jump"));
    Call(qvl_Script_item_get_struct, fresh, 5.0);
    EXPECT_EQ(fresh.Real(), -4);

    // The HUD slots start with item 0's record: four item slots, three equipment slots.
    Local first;
    CallBuiltin("ds_list_find_value", first, list, 0.0);
    for (const auto& [member, count] : {std::pair{"items_in_hud", 4.0}, std::pair{"equips_in_hud", 3.0}}) {
        Local slots;
        Var(controller, member, slots);
        CallBuiltin("ds_list_size", size, slots);
        ASSERT_EQ(size.Real(), count) << member;
        for (double i = 0; i < count; ++i) {
            CallBuiltin("ds_list_find_value", entry, slots, i);
            EXPECT_EQ(entry.v.obj, first.v.obj) << member << " " << i;
        }
    }
}

TEST_F(ItemsTest, KindNamesBecomeKindNumbers) {
    const struct {
        const char* name;  // nullptr: undefined
        int64_t kind;
    } kCases[] = {{"SWORD", 1},   {"DAGGER", 2},     {"AXE", 3},      {"HAMMER", 4},
                  {"PROJECTILE", 5}, {"BOW", 6},     {"CON-FOOD", 7}, {"CON-POTION", 8},
                  {"SHIELD", 9},  {"KEY-ITEM", 10},  {"CLOAK", 11},   {"AMULET", 12},
                  {"hammer", 0},  {"", 0},           {"NONE", 0},     {nullptr, 0}};
    for (const auto& c : kCases) {
        Local name, kind;
        if (c.name) Value_SetString(&name.v, c.name);
        Call(qvl_Script_item_set_kind, kind, name);
        ASSERT_EQ(Value_Kind(&kind.v), VALUE_INT64) << (c.name ? c.name : "undefined");
        EXPECT_EQ(kind.v.i64, c.kind) << (c.name ? c.name : "undefined");
    }
    Local kind, number(4.0);
    Call(qvl_Script_item_set_kind, kind, number);
    EXPECT_EQ(kind.v.i64, 0) << "a number is no kind name";
}

TEST_F(ItemsTest, DamagedRecordFilesGiveEmptyMembersAndOneWarning) {
    WriteAllItems({7, 8, 9});
    WriteItem(7, "[1, 2, 3]");
    // Item 8 lacks HEAL and has a DESC that is no object; the rest of it reads.
    std::string partial = ItemFile().Json();
    partial.replace(partial.find("\"HEAL\""), std::string("\"HEAL\"").size(), "\"HEAL_X\"");
    partial.replace(partial.find("\"DESC\": {"), partial.find("}", partial.find("\"DESC\": {")) -
                                                      partial.find("\"DESC\": {") + 1,
                    "\"DESC\": \"plain\"");
    WriteItem(8, partial);
    WriteItem(9, "{}");
    Local out;
    Call(qvl_Script_default_set_settings, out);
    (void)LogLines();
    Local made;
    CallBuiltin("instance_create_depth", made, 0.0, 0.0, 0.0, obj::o_Controller_main);
    ASSERT_NE(Instance_Of(made.v), nullptr);
    const std::vector<std::string> lines = LogLines();
    // One warning per file, saying what is wrong with it.
    const struct {
        int id;
        const char* fault;
    } kFiles[] = {{7, "is not a JSON object"}, {8, "lacks a group"}, {9, "lacks a group"}};
    for (const auto& c : kFiles) {
        const std::string file = "DATA/ITEMS/" + std::to_string(c.id) + ".owo";
        int warnings = 0;
        for (const std::string& line : lines)
            warnings += IsWarning(line) && line.find(file) != std::string::npos && line.find(c.fault) != std::string::npos;
        EXPECT_EQ(warnings, 1) << file;
    }

    Local record, v;
    Call(qvl_Script_item_get_data, record, 7.0);
    ASSERT_EQ(Value_Kind(&record.v), VALUE_OBJECT);
    EXPECT_TRUE(IsUndefined(gametest::RecordMember(record, {"NAME", "ENG"}, v).v));
    EXPECT_TRUE(IsUndefined(gametest::RecordMember(record, {"STR"}, v).v));
    EXPECT_EQ(gametest::RecordMember(record, {"KIND"}, v).Real(), 0);
    Call(qvl_Script_item_get_data, record, 8.0);
    EXPECT_TRUE(IsUndefined(gametest::RecordMember(record, {"HEAL", "HP"}, v).v));
    EXPECT_TRUE(IsUndefined(gametest::RecordMember(record, {"DESC", "ENG"}, v).v));
    EXPECT_EQ(Text(gametest::RecordMember(record, {"NAME", "ENG"}, v).v), "Blade");
    EXPECT_EQ(gametest::RecordMember(record, {"STR"}, v).Real(), 10);
    // Its stats still answer; its missing texts and groups read as undefined, not errors.
    EXPECT_EQ(Stat(8, "STR", v).Real(), 10);
    EXPECT_TRUE(IsUndefined(Stat(8, "DESC", v).v));
}

TEST_F(ItemsTest, ARecordFileThatDoesNotParseEndsInTheParserError) {
    WriteAllItems({3});
    WriteItem(3, "{\"NAME\": ");
    Local out;
    Call(qvl_Script_default_set_settings, out);
    try {
        Local record;
        Call(qvl_Script_item_get_struct, record, 3.0);
        FAIL() << "a damaged file must not read as a record";
    } catch (const QBQVLException& e) {
        EXPECT_NE(Text(e.value()).find("JSON parse error"), std::string::npos) << Text(e.value());
    }
    Exception_Reset();
}

}  // namespace

}  // namespace items_table_test
