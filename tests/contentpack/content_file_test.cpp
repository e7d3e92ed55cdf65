// The content file the build packs (generated/game/data_external), read back by the tests'
// own decoder: its framing, every fixed id and count, every group of the records, all seven
// members of the quests, the four languages, and the texts the game's callers rely on.
#include <gtest/gtest.h>

#include <json-c/json.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "content_test_support.h"

namespace content_file_test {

namespace {

using contenttest::JsonPtr;

// Every per-language loop in these tests runs over this list, and each name must match the
// content's member name exactly. ENG comes first, so the common-text test has checked the ENG
// section's type before it compares the other languages' key counts with it.
const char* const kLanguages[] = {"ENG", "ESP", "FRA", "JAP"};

// Gives a borrowed pointer that belongs to the parent object, so callers must not release it. A
// missing key, a null parent and a parent that is not an object all give null, which lets lookups
// be nested without a check at each step. json-c holds a JSON null as a null pointer, so a member
// written as null looks the same as an absent one.
json_object* Get(json_object* object, const std::string& key) {
    json_object* value = nullptr;
    return json_object_object_get_ex(object, key.c_str(), &value) ? value : nullptr;
}

// The content may write a number with or without a fraction, and the parser gives the two forms
// different types. A number in quotes is a string and does not count.
bool IsNumber(json_object* v) {
    return json_object_is_type(v, json_type_int) || json_object_is_type(v, json_type_double);
}
bool IsString(json_object* v) {
    return json_object_is_type(v, json_type_string);
}
// The type check comes first because json_object_get_string turns other types into their JSON text
// and gives null for null, from which no std::string may be built. Anything that is not a string
// therefore reads as empty, and callers that need a text must test for that.
std::string Text(json_object* v) {
    return IsString(v) ? json_object_get_string(v) : std::string();
}

// The payload of the built file, parsed once per process (the tests only read it).
json_object* Payload() {
    // The static is initialised on the first call and keeps the tree alive for the rest of the
    // process, so the borrowed pointers the tests take from it stay valid. A failed decode is kept
    // as well: later calls return the same null and do not read the file again.
    static JsonPtr payload = [] {
        const auto text = contenttest::DecodePayload(contenttest::ReadBytes(GAME_CONTENT_FILE));
        return text ? contenttest::ParseJson(*text) : JsonPtr();
    }();
    return payload.get();
}

// The fatal assertion in SetUp keeps a test body from running when the payload is null, so the
// tests on this fixture can go straight to its tables. A table that is absent still comes back as
// null from Table, which is why the tests check its type or length before they index it.
class BuiltContent : public testing::Test {
protected:
    void SetUp() override { ASSERT_NE(Payload(), nullptr) << GAME_CONTENT_FILE << " does not decode"; }
    static json_object* Table(const char* key) { return Get(Payload(), key); }
};

// A text written once per language.
void ExpectLocalized(json_object* v, const std::string& where) {
    // A fatal assertion leaves only the function it stands in, so a missing object gives one
    // failure here and the calling test goes on to its next member. This form of assertion also
    // requires the helper to return void.
    ASSERT_TRUE(json_object_is_type(v, json_type_object)) << where;
    for (const char* language : kLanguages) {
        json_object* text = Get(v, language);
        EXPECT_TRUE(IsString(text) && !Text(text).empty()) << where << "." << language;
    }
}

// Checks that the members are there and numeric, not what their values are. The object may be
// null, as when a nested Get finds no group; that is reported once under its path instead of once
// for each name.
void ExpectNumbers(json_object* object, std::initializer_list<const char*> names, const std::string& where) {
    ASSERT_TRUE(json_object_is_type(object, json_type_object)) << where;
    for (const char* name : names) EXPECT_TRUE(IsNumber(Get(object, name))) << where << "." << name;
}

// Works on the raw file instead of the fixture's shared payload, because the framing is lost once
// the text is decoded. The order matters: the file must be known to be non-empty before its first
// characters are taken, and the payload must exist before it is measured and parsed.
TEST(ContentFile, IsOneLineOfScrambledBase64HoldingTheTables) {
    const std::string file = contenttest::ReadBytes(GAME_CONTENT_FILE);
    ASSERT_FALSE(file.empty());
    // A line break at the very end fails too, so the packer must not finish the file with a
    // newline.
    EXPECT_EQ(file.find_first_of("\r\n"), std::string::npos) << "the game reads the first line only";
    // These are the 64 base64 characters and the padding sign. Swapping letters for letters keeps
    // the file inside this set, so the check holds for the scrambled text as it does for plain
    // base64.
    EXPECT_EQ(file.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    // The letters really are swapped: the plain payload starts with {" whose base64 is "ey".
    EXPECT_NE(file.substr(0, 2), "ey");

    const auto payload = contenttest::DecodePayload(file);
    ASSERT_TRUE(payload.has_value());
    // The limit is 262144 bytes of decoded payload, and exactly that size still passes. The file
    // itself is about a third longer, since base64 writes four characters for every three bytes.
    EXPECT_LE(payload->size(), 256u * 1024u);
    EXPECT_EQ(payload->find('\0'), std::string::npos)
        << "the game takes the payload up to its first zero byte";
    const JsonPtr json = contenttest::ParseJson(*payload);
    ASSERT_TRUE(json_object_is_type(json.get(), json_type_object));
    std::set<std::string> keys;
    json_object_object_foreach(json.get(), key, value) {
        (void)value;
        keys.insert(key);
    }
    // The sets are compared whole, so an extra table fails just as a missing one does. A new table
    // has to be added here, in any order, since a set sorts its members.
    EXPECT_EQ(keys,
              (std::set<std::string>{"data_text", "data_choices", "data_enemies", "data_items",
                                     "data_artifacts", "data_skills", "data_quests", "data_common_text"}));
}

TEST_F(BuiltContent, ItemsAreIds0To241EachWithEveryGroup) {
    json_object* items = Table("data_items");
    ASSERT_TRUE(json_object_is_type(items, json_type_array));
    // The array index is the item id, so the length fixes the ids as 0 to 241. It is a fatal check
    // because the loop below indexes all 242 places.
    ASSERT_EQ(json_object_array_length(items), 242u);
    for (size_t id = 0; id < 242; ++id) {
        json_object* item = json_object_array_get_idx(items, id);
        const std::string where = "item " + std::to_string(id);
        ExpectLocalized(Get(item, "NAME"), where + ".NAME");
        ExpectLocalized(Get(item, "DESC"), where + ".DESC");
        ExpectNumbers(item, {"TIER", "PRICE_BUY", "PRICE_SELL", "STR", "DEF", "CON", "LCK", "STA", "SPD"},
                      where);
        ExpectNumbers(Get(item, "HEAL"), {"HP", "STA", "STAT"}, where + ".HEAL");
        ExpectNumbers(Get(item, "BOOST_STAT"), {"STR", "DEF", "CON", "LCK"}, where + ".BOOST_STAT");
        ExpectNumbers(Get(item, "BOOST_TIME"), {"STR", "DEF", "CON", "LCK"}, where + ".BOOST_TIME");
        for (const char* text : {"KIND", "TYPE", "SFX"})
            EXPECT_TRUE(IsString(Get(item, text))) << where << "." << text;
        // These two may hold a value of any type, so only presence is asked. A JSON false passes
        // because it is a real object in json-c, while a JSON null fails.
        for (const char* any : {"SPECIAL", "THROWABLE"})
            EXPECT_NE(Get(item, any), nullptr) << where << "." << any;
        // The weapon-level rules divide by 6 - tier, and an item of tier 0 would level with no XP.
        const double tier = json_object_get_double(Get(item, "TIER"));
        // Tiers 1 to 5 give divisors from 5 down to 1, and tier 6 would divide by zero. A missing
        // TIER reads as 0 and fails here as well.
        EXPECT_TRUE(tier >= 1 && tier <= 5) << where << " has tier " << tier;
    }
}

TEST_F(BuiltContent, ItemKindsFillEveryKindGroupAndTheIdsTheGameFixes) {
    // Kind names as the item table reads them, and the kind groups the slots and rules ask.
    const std::map<std::string, int> kinds = {{"SWORD", 1},     {"DAGGER", 2},     {"AXE", 3},
                                              {"HAMMER", 4},    {"PROJECTILE", 5}, {"BOW", 6},
                                              {"CON-FOOD", 7},  {"CON-POTION", 8}, {"SHIELD", 9},
                                              {"KEY-ITEM", 10}, {"CLOAK", 11},     {"AMULET", 12}};
    // Each group number maps to the kinds it admits. Group 14, for example, takes kinds 5, 7 and
    // 8: projectiles, food and potions. Kind 0 is listed in groups 13, 16, 17 and 18, which is how
    // an empty slot fits them.
    const std::map<int, std::set<int>> groups = {
        {13, {1, 2, 3, 4, 6, 9, 0}},          {14, {5, 7, 8}},   {15, {10}},
        {16, {1, 2, 3, 4, 6, 9, 0, 5, 7, 8}}, {17, {12, 10, 0}}, {18, {11, 10, 0}}};
    json_object* items = Table("data_items");
    ASSERT_EQ(json_object_array_length(items), 242u);
    std::vector<int> kindOf(242);
    for (size_t id = 0; id < 242; ++id) {
        const auto found = kinds.find(Text(Get(json_object_array_get_idx(items, id), "KIND")));
        // A KIND that is not in the map, or is not a string, becomes kind 0.
        kindOf[id] = found == kinds.end() ? 0 : found->second;
    }
    std::set<int> seen(kindOf.begin(), kindOf.end());
    for (int kind = 0; kind <= 12; ++kind) EXPECT_TRUE(seen.count(kind)) << "no item of kind " << kind;
    for (const auto& [group, members] : groups) {
        int count = 0;
        // Counting starts at 1 because item 0 has kind 0 and would by itself fill each group that
        // lists 0, hiding a group with no real item in it.
        for (size_t id = 1; id < 242; ++id) count += members.count(kindOf[id]) ? 1 : 0;
        EXPECT_GT(count, 0) << "no item in kind group " << group;
    }
    // Item 0 is the empty slot: of no kind, so every equipment slot accepts it.
    EXPECT_EQ(kindOf[0], 0);
    // Items 68 and 69 are thrown as boomerangs; the shields are numbered from item 227 on.
    EXPECT_EQ(kindOf[68], 5);
    EXPECT_EQ(kindOf[69], 5);
    for (size_t id = 227; id < 242; ++id) EXPECT_EQ(kindOf[id], 9) << "item " << id;
    // The test room's chest gives 80 of item 101: a stack, so a consumable.
    EXPECT_TRUE(groups.at(14).count(kindOf[101]));
}

TEST_F(BuiltContent, QuestsAre0To99WithAllSevenMembers) {
    json_object* quests = Table("data_quests");
    ASSERT_TRUE(json_object_is_type(quests, json_type_object));
    // Together with the lookups of 0 to 99 below, a count of 100 leaves no room for a quest under
    // any other key. The keys are plain decimal numbers, so quest 7 must be stored as "7" and not
    // as "07".
    EXPECT_EQ(json_object_object_length(quests), 100);
    for (int id = 0; id < 100; ++id) {
        const std::string where = "quest " + std::to_string(id);
        json_object* quest = Get(quests, std::to_string(id));
        ASSERT_NE(quest, nullptr) << where;
        // Quests nest the other way round from items: the language is the outer member and NAME
        // and DESC lie inside it, so ExpectLocalized does not fit. Unlike that helper, this check
        // lets a text be empty.
        for (const char* language : kLanguages) {
            json_object* section = Get(quest, language);
            EXPECT_TRUE(IsString(Get(section, "NAME")) && IsString(Get(section, "DESC")))
                << where << "." << language;
        }
        // With the four language sections these three make up the seven members. Their type is
        // left open; they only have to be present and not null.
        for (const char* member : {"LVL", "MAIN", "NPC"}) {
            json_object* value = Get(quest, member);
            // A null would be written to the quest's record file as a bare word that does not parse.
            EXPECT_TRUE(value && !json_object_is_type(value, json_type_null)) << where << "." << member;
        }
    }
}

TEST_F(BuiltContent, SkillsArtifactsAndEnemiesHaveTheirIdsAndMembers) {
    json_object* skills = Table("data_skills");
    ASSERT_EQ(json_object_array_length(skills), 12u);
    for (size_t id = 0; id < 12; ++id) {
        json_object* skill = json_object_array_get_idx(skills, id);
        ExpectLocalized(Get(skill, "NAME"), "skill " + std::to_string(id) + ".NAME");
        ExpectLocalized(Get(skill, "DESC"), "skill " + std::to_string(id) + ".DESC");
        EXPECT_TRUE(IsNumber(Get(skill, "COST"))) << "skill " << id;
    }
    json_object* artifacts = Table("data_artifacts");
    ASSERT_EQ(json_object_array_length(artifacts), 24u);
    for (size_t id = 0; id < 24; ++id) {
        // A count of four, plus finding each of the four languages below, proves that no other
        // member is present. A helper field added beside the languages would be read as one more
        // language.
        json_object* artifact = json_object_array_get_idx(artifacts, id);
        // Every member is taken as a language section: exactly the four languages.
        EXPECT_EQ(json_object_object_length(artifact), 4) << "artifact " << id;
        for (const char* language : kLanguages)
            for (const char* text : {"NAME", "DESC_SHORT", "DESC_LONG"})
                EXPECT_TRUE(IsString(Get(Get(artifact, language), text)))
                    << "artifact " << id << "." << language << "." << text;
    }
    json_object* enemies = Table("data_enemies");
    ASSERT_EQ(json_object_array_length(enemies), 10u);
    for (size_t id = 0; id < 10; ++id) {
        const std::string where = "enemy " + std::to_string(id);
        json_object* enemy = json_object_array_get_idx(enemies, id);
        ExpectLocalized(Get(enemy, "NAME"), where + ".NAME");
        ExpectNumbers(enemy, {"HP", "STR", "DEF", "SCR", "XP", "LVL"}, where);
        EXPECT_TRUE(IsString(Get(enemy, "TYPE"))) << where;
        json_object* drops = Get(enemy, "DROPS");
        // Must be fatal, because json_object_array_length may only be asked of an array. An empty
        // list passes: an enemy need not drop anything.
        ASSERT_TRUE(json_object_is_type(drops, json_type_array)) << where;
        for (size_t i = 0; i < json_object_array_length(drops); ++i) {
            json_object* drop = json_object_array_get_idx(drops, i);
            const int item = json_object_get_int(Get(drop, "ITEM"));
            // The upper bound is the last id of the item table, so it has to move together with
            // the 242 items checked above.
            EXPECT_TRUE(item >= 0 && item <= 241) << where << " drops item " << item;
            EXPECT_TRUE(IsNumber(Get(drop, "RATE"))) << where;
        }
    }
}

TEST_F(BuiltContent, DialoguesAndChoiceListsTheGameOpensExist) {
    json_object* dialogues = Table("data_text");
    for (const char* id : {"DIALOG_A0_00", "DIALOG_A0_01", "DIALOG_A0_02", "DIALOG_A0_03", "DIALOG_A0_04",
                           "DIALOG_A0_05", "DIALOG_A0_06", "DIALOG_A0_07", "DIALOG_A1_00_A", "DIALOG_A1_00_B",
                           "DIALOG_DEBUG_0", "MESSAGE_DEVBUILD", "SIGNAL_RODEZERE_C_00"}) {
        json_object* lines = Get(dialogues, id);
        ASSERT_TRUE(json_object_is_type(lines, json_type_array) && json_object_array_length(lines) > 0) << id;
        for (size_t i = 0; i < json_object_array_length(lines); ++i) {
            json_object* line = json_object_array_get_idx(lines, i);
            EXPECT_TRUE(IsString(Get(line, "CHAR"))) << id << " line " << i;
            ExpectLocalized(Get(line, "TEXT"), std::string(id) + " line " + std::to_string(i));
        }
    }
    // The development notice draws line 0 as it stands: no mark of the typewriter in it.
    json_object* notice =
        Get(Get(json_object_array_get_idx(Get(dialogues, "MESSAGE_DEVBUILD"), 0), "TEXT"), "ENG");
    // Text gives an empty string for a missing notice, which would pass this search, but the loop
    // above has already required a non-empty text in each language. Only the ENG text is searched
    // for the marks.
    EXPECT_EQ(Text(notice).find_first_of("|/"), std::string::npos);

    json_object* choices = Table("data_choices");
    const std::set<std::string> icons = {"HAPPY", "SAD", "NEUTRAL", "ANGRY"};
    for (const char* id : {"CHOICE_0", "CHOICE_1", "CHOICE_2"}) {
        json_object* answers = Get(choices, id);
        ASSERT_TRUE(json_object_is_type(answers, json_type_array)) << id;
        const size_t n = json_object_array_length(answers);
        // The count is not fatal, so with a wrong number of answers the loop below still reports
        // what is wrong in each of them.
        EXPECT_TRUE(n >= 1 && n <= 4)
            << id << " has " << n << " answers; the choice box lays out one to four";
        for (size_t i = 0; i < n; ++i) {
            json_object* answer = json_object_array_get_idx(answers, i);
            ExpectLocalized(Get(answer, "TEXT"), std::string(id) + " answer " + std::to_string(i));
            // A missing ICON reads as an empty string, which is not in the set, so it fails like
            // an unknown name does.
            EXPECT_TRUE(icons.count(Text(Get(answer, "ICON")))) << id << " answer " << i;
        }
    }
}

// Runs the dialogue loader's tag expansion as the game does it: it repeats while the text
// still holds "<EVENT" or "<ITEM", each pass replacing the first exact tag it builds from the
// text after the opening. A tag it cannot find again would make it loop for ever; here that
// ends the expansion and fails.
bool ExpandTags(std::string text, json_object* items, const std::string& language, std::string* why) {
    // The cap ends texts whose replacements keep producing new tags, for example an item whose
    // name itself begins with "ITEM". Each pass replaces one tag, so it also limits a text to
    // fewer than 1000 of them.
    for (int pass = 0; pass < 1000; ++pass) {
        const size_t event = text.find("<EVENT"), item = text.find("<ITEM");
        if (event == std::string::npos && item == std::string::npos) return true;
        // Events go first wherever they stand, so an item tag is expanded only once no "<EVENT" is
        // left in the text.
        const bool isEvent = event != std::string::npos;
        const size_t at = isEvent ? event : item;
        // The offsets are the length of the opening plus one for the space after it: 7 for "<EVENT
        // " and 6 for "<ITEM ". In "<EVENT 12>" at position 0, p is 7, q is 9 and the number is
        // "12". Without the space, "<EVENT12>" gives p 7, q 8 and the number "2", and the tag
        // rebuilt from that, "<EVENT 2>", is not in the text.
        const size_t p = at + (isEvent ? 7 : 6), q = text.find('>', p);
        if (q == std::string::npos) break;
        std::string number = text.substr(p, q - p);
        // Only event numbers are reduced to digits. "<EVENT 1a>" therefore rebuilds as "<EVENT
        // 1>", which is not found, and the expansion fails. The text of an item tag is kept as
        // written and has to begin with a number, because std::stoul throws otherwise.
        if (isEvent) std::erase_if(number, [](char c) { return c < '0' || c > '9'; });
        const std::string tag = (isEvent ? "<EVENT " : "<ITEM ") + number + ">";
        const size_t found = text.find(tag);
        if (found == std::string::npos) break;
        std::string replacement = "-1";
        if (!isEvent) {
            // An item tag with nothing after the space gets 999, which lies past the last id and
            // so fails on the next line instead of reaching std::stoul with an empty string.
            const size_t id = number.empty() ? 999 : std::stoul(number);
            if (id > 241) break;
            // The name keeps its angle brackets, so the opening "<" stays in the text. The loop
            // moves on because "<" followed by an ordinary name matches neither opening it
            // searches for.
            replacement = "<" + Text(Get(Get(json_object_array_get_idx(items, id), "NAME"), language)) + ">";
        }
        // Replaces one occurrence only, so a tag that appears twice takes two passes.
        text.replace(found, tag.size(), replacement);
    }
    *why = "the tag expansion does not end on: " + text;
    return false;
}

TEST_F(BuiltContent, EveryDialogueTagExpandsToAnEnd) {
    json_object* items = Table("data_items");
    int tags = 0;
    json_object_object_foreach(Table("data_text"), id, lines) {
        for (size_t i = 0; i < json_object_array_length(lines); ++i) {
            json_object* texts = Get(json_object_array_get_idx(lines, i), "TEXT");
            for (const char* language : kLanguages) {
                const std::string text = Text(Get(texts, language));
                // Adds one for each text that holds a tag, however many it holds, and counts each
                // language separately.
                tags += text.find("<EVENT") != std::string::npos || text.find("<ITEM") != std::string::npos;
                std::string why;
                EXPECT_TRUE(ExpandTags(text, items, language, &why))
                    << id << " line " << i << " " << language << ": " << why;
            }
        }
    }
    EXPECT_GT(tags, 0) << "no dialogue uses the tags, so this proves nothing";
}

// Every common-text key the game looks up, by name or by a numbered range.
std::vector<std::string> KeysTheGameAsks() {
    // The fixed names are written out in full and the numbered ones are appended below. The list
    // must stay free of duplicates, which the common-text test checks, so a key covered by a range
    // must not also be named here.
    std::vector<std::string> keys = {"UI_BRIGHT_SUBTITLE",
                                     "UI_BRIGHT_TITLE",
                                     "UI_SAT_SUBTITLE",
                                     "UI_SAT_TITLE",
                                     "UI_ITEM_KIND_AMULET",
                                     "UI_ITEM_KIND_AXE",
                                     "UI_ITEM_KIND_BOW",
                                     "UI_ITEM_KIND_CLOAK",
                                     "UI_ITEM_KIND_CON_FOOD",
                                     "UI_ITEM_KIND_CON_POTION",
                                     "UI_ITEM_KIND_DAGGER",
                                     "UI_ITEM_KIND_HAMMER",
                                     "UI_ITEM_KIND_KEY",
                                     "UI_ITEM_KIND_NONE",
                                     "UI_ITEM_KIND_PROJECTILE",
                                     "UI_ITEM_KIND_SHIELD",
                                     "UI_ITEM_KIND_SWORD",
                                     "UI_LABEL_ACT",
                                     "UI_LABEL_AREA",
                                     "UI_LABEL_BACK",
                                     "UI_LABEL_CANCEL",
                                     "UI_LABEL_CENTER",
                                     "UI_LABEL_CHAPTER",
                                     "UI_LABEL_CHOOSE",
                                     "UI_LABEL_CONTINUE",
                                     "UI_LABEL_DISABLED",
                                     "UI_LABEL_DISCLAIMER",
                                     "UI_LABEL_DISCOVERED_0",
                                     "UI_LABEL_DONE",
                                     "UI_LABEL_ENABLED",
                                     "UI_LABEL_EXIT",
                                     "UI_LABEL_GAMEPAD",
                                     "UI_LABEL_HELP",
                                     "UI_LABEL_HUD_DYNAMIC",
                                     "UI_LABEL_HUD_ORIGINAL",
                                     "UI_LABEL_KEYBOARD",
                                     "UI_LABEL_KILLS",
                                     "UI_LABEL_MENU_FOOTER",
                                     "UI_LABEL_MOVE",
                                     "UI_LABEL_NAME",
                                     "UI_LABEL_NAVIGATE",
                                     "UI_LABEL_OFF",
                                     "UI_LABEL_ON",
                                     "UI_LABEL_OVERWRITE",
                                     "UI_LABEL_PRESS_START",
                                     "UI_LABEL_QUICKSAVE",
                                     "UI_LABEL_SORT",
                                     "UI_LABEL_SOULS",
                                     "UI_LABEL_TIME_PLAYED",
                                     "UI_LABEL_TOGGLE",
                                     "UI_LABEL_UNDISCOVERED",
                                     "UI_LABEL_ZOOM",
                                     "UI_LANG_ENG",
                                     "UI_LANG_ESP",
                                     "UI_LANG_SUBTITLE",
                                     "UI_LANG_TITLE",
                                     "UI_MSG_CHEST_EMPTY",
                                     "UI_MSG_CHEST_OPEN_1",
                                     "UI_MSG_CHEST_OPEN_2",
                                     "UI_MSG_DOOR_LOCKED_0",
                                     "UI_MSG_GAMESAVED_0",
                                     "UI_MSG_SKIP",
                                     "UI_NO",
                                     "UI_YES",
                                     "UI_QUEST_END",
                                     "UI_QUEST_START",
                                     "UI_QUEST_UPDATED",
                                     "UI_STATS_CON",
                                     "UI_STATS_DEF",
                                     "UI_STATS_EXP_SHRT",
                                     "UI_STATS_HP",
                                     "UI_STATS_LCK",
                                     "UI_STATS_LVL_SHRT",
                                     "UI_STATS_SPD",
                                     "UI_STATS_STA_COST",
                                     "UI_STATS_STA_SHRT",
                                     "UI_STATS_STR",
                                     "UI_TITLE_ACCESSIBILITY",
                                     "UI_TITLE_ARTIFACTS",
                                     "UI_TITLE_EQUIP",
                                     "UI_TITLE_MAP",
                                     "UI_TITLE_QUESTS",
                                     "UI_TITLE_SETTINGS",
                                     "UI_TITLE_SP_BOOK",
                                     "UI_TITLE_SP_ELOG",
                                     "UI_TITLE_SP_NPC",
                                     "UI_TITLE_SP_PARTNERS",
                                     "UI_TITLE_SP_SAVE",
                                     "UI_TITLE_SP_SKILLS",
                                     "UI_TITLE_SUMMARY",
                                     "UI_TUTORIAL_00_GP"};
    const auto range = [&](const std::string& prefix, int first, int last) {
        // Both ends are included and numbers are not padded: the call with 0 and 17 adds 18 keys,
        // ending in "0" to "17". For the tutorial hints the zero belongs to the prefix, so 1 to 6
        // gives "UI_TUTORIAL_01" to "UI_TUTORIAL_06".
        for (int i = first; i <= last; ++i) keys.push_back(prefix + std::to_string(i));
    };
    range("UI_LABEL_EQUIP_HELP_", 0, 9);
    range("UI_LABEL_SETTINGS_", 0, 17);
    range("UI_MSG_SETTINGS_", 0, 23);
    range("UI_TITLE_SETTINGS_", 0, 4);
    range("UI_TITLE_ACCESSIBILITY_", 0, 3);
    range("UI_MSG_ACCESSIBILITY_", 0, 3);
    range("UI_LABEL_NAME_ENTRY_TITLE_", 0, 12);
    range("UI_TUTORIAL_0", 1, 6);
    // Accessibility rows: two digits, sub-page then row, with 5, 6, 5 and 5 rows.
    const int rows[] = {5, 6, 5, 5};
    for (int page = 0; page < 4; ++page)
        for (int row = 0; row < rows[page]; ++row) {
            // Page 1, row 0 gives "10", and the pages add 21 labels and 21 messages in all. The
            // messages share their prefix with the range 0 to 3 above; the two stay apart because
            // those have one digit. A range reaching 10 would repeat the key of page 1, row 0.
            const std::string digits = std::to_string(page) + std::to_string(row);
            keys.push_back("UI_LABEL_ACCESSIBILITY_" + digits);
            keys.push_back("UI_MSG_ACCESSIBILITY_" + digits);
        }
    return keys;
}

TEST_F(BuiltContent, CommonTextsHoldEveryKeyTheGameAsksInFourLanguages) {
    json_object* common = Table("data_common_text");
    ASSERT_EQ(json_object_object_length(common), 4);
    const std::vector<std::string> keys = KeysTheGameAsks();
    // A set drops repeats, so the sizes differ when a key is listed twice. This tests the list in
    // this file, not the packed content.
    EXPECT_EQ(keys.size(), std::set<std::string>(keys.begin(), keys.end()).size());
    for (const char* language : kLanguages) {
        json_object* texts = Get(common, language);
        ASSERT_TRUE(json_object_is_type(texts, json_type_object)) << language;
        // Compares the number of keys, so a text added to one language alone is noticed even when
        // it is not among the keys asked for below.
        EXPECT_EQ(json_object_object_length(texts), json_object_object_length(Get(common, "ENG")))
            << language;
        for (const std::string& key : keys)
            EXPECT_TRUE(IsString(Get(texts, key)) && !Text(Get(texts, key)).empty())
                << language << " " << key;
    }
}

TEST_F(BuiltContent, TextsHoldThePlaceholdersTheirCallersFillIn) {
    // Each "%key%" draws the glyph of the next key its caller passes; one without a key is an
    // index error, a key without a mark is lost. The hint triggers and the skip prompt pass:
    const std::map<std::string, size_t> keyMarks = {
        {"UI_TUTORIAL_00_GP", 1}, {"UI_TUTORIAL_01", 1}, {"UI_TUTORIAL_02", 1}, {"UI_TUTORIAL_03", 2},
        {"UI_TUTORIAL_04", 1},    {"UI_TUTORIAL_05", 1}, {"UI_TUTORIAL_06", 1}, {"UI_MSG_SKIP", 1}};
    // Texts in which the game replaces a marker of its own.
    const std::map<std::string, std::vector<std::string>> markers = {
        {"UI_LABEL_MENU_FOOTER", {"{0}"}},
        {"UI_MSG_CHEST_OPEN_1", {"<ITEM ID>"}},
        {"UI_MSG_CHEST_OPEN_2", {"<ITEM ID>", "<ITEM QTY>"}}};
    json_object* common = Table("data_common_text");
    for (const char* language : kLanguages) {
        json_object* texts = Get(common, language);
        // Walks all the texts instead of only those in the map, so a stray "%key%" in any other
        // text fails against an expected count of 0. A hint that is missing altogether is not
        // visited here; the test of the asked keys covers that.
        json_object_object_foreach(texts, key, value) {
            const std::string text = Text(value);
            size_t marks = 0;
            // The search resumes one character after the last hit, so marks that share a percent
            // sign count separately: "%key%key%" gives 2.
            for (size_t at = text.find("%key%"); at != std::string::npos; at = text.find("%key%", at + 1))
                ++marks;
            const auto expected = keyMarks.find(key);
            EXPECT_EQ(marks, expected == keyMarks.end() ? 0u : expected->second) << language << " " << key;
        }
        // Each marker has to stand in the text character for character and in every language, so a
        // translated or respaced "<ITEM ID>" fails. How often it occurs is not checked.
        for (const auto& [key, needed] : markers)
            for (const std::string& marker : needed)
                EXPECT_NE(Text(Get(texts, key)).find(marker), std::string::npos)
                    << language << " " << key << " " << marker;
    }
}

// Strings anywhere below v.
void CollectStrings(json_object* v, std::vector<std::string>* out) {
    // Goes down through objects and arrays and appends to out without clearing it. Member names
    // are not collected, and numbers, booleans and nulls match none of the three types, so a null
    // v adds nothing.
    if (json_object_is_type(v, json_type_string)) out->push_back(json_object_get_string(v));
    if (json_object_is_type(v, json_type_object)) {
        json_object_object_foreach(v, key, value) {
            (void)key;
            CollectStrings(value, out);
        }
    }
    if (json_object_is_type(v, json_type_array))
        for (size_t i = 0; i < json_object_array_length(v); ++i)
            CollectStrings(json_object_array_get_idx(v, i), out);
}

// Written back without escaping, a quote inside a text would end its JSON string early and a
// backslash would start an escape sequence.
TEST_F(BuiltContent, RecordsTheGameRewritesHoldNoQuoteOrBackslash) {
    // The game writes items, artifacts, skills and quests back out escaping only line breaks.
    size_t checked = 0;
    for (const char* table : {"data_items", "data_artifacts", "data_skills", "data_quests"}) {
        std::vector<std::string> strings;
        CollectStrings(Table(table), &strings);
        checked += strings.size();
        for (const std::string& s : strings)
            EXPECT_EQ(s.find_first_of("\"\\"), std::string::npos) << table << ": " << s;
    }
    // A missing table yields no strings and would pass the loop unseen, so the total needs a
    // floor. The items alone exceed it: eight localized texts plus KIND, TYPE and SFX make 11
    // strings each, and 242 times 11 is 2662.
    EXPECT_GT(checked, 1000u);
}

}  // namespace

}  // namespace content_file_test
