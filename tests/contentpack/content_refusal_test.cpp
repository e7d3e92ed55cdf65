// The packer refuses faulty content with a message naming the file and the record: each case
// copies the real content source, breaks one thing in it and packs the copy.
#include <gtest/gtest.h>

#include <json-c/json.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "content_test_support.h"
#include "contentpack/content_pack.h"
#include "contentpack/content_text.h"

namespace content_refusal_test {

namespace {

namespace fs = std::filesystem;
using contenttest::JsonPtr;

// A copy of the content source in a scratch folder of the test's own.
class ContentCopy {
public:
    // The process id and the case name keep the copies apart, so cases run in parallel processes
    // do not edit each other's files.
    explicit ContentCopy(const std::string& name)
        : dir_(fs::path(testing::TempDir()) /
               ("content_refusal_" + std::to_string(::getpid()) + "_" + name)) {
        // A folder of the same name left by an earlier run has to go first: a plain recursive copy
        // throws when a file already exists at its destination.
        fs::remove_all(dir_);
        fs::copy(GAME_CONTENT_SOURCE_DIR, dir_, fs::copy_options::recursive);
    }
    ~ContentCopy() {
        // The error_code overload reports a failed removal instead of throwing; an exception
        // leaving a destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const fs::path& dir() const { return dir_; }

    // Parses file, lets edit change it and writes it back.
    void EditJson(const std::string& file, const std::function<void(json_object*)>& edit) const {
        JsonPtr root = contenttest::ParseJson(contenttest::ReadBytes(dir_ / file));
        ASSERT_NE(root, nullptr) << file;
        edit(root.get());
        std::ofstream(dir_ / file, std::ios::binary)
            << json_object_to_json_string_ext(root.get(), JSON_C_TO_STRING_PRETTY);
    }
    // Replaces the first occurrence of from in file by to.
    void EditText(const std::string& file, const std::string& from, const std::string& to) const {
        std::string text = contenttest::ReadBytes(dir_ / file);
        const size_t at = text.find(from);
        // Guards the case against content that has moved on: without a match nothing would be
        // broken, and replace would throw on npos.
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        std::ofstream(dir_ / file, std::ios::binary) << text;
    }

private:
    fs::path dir_;
};

// Returns a pointer borrowed from o. A missing key and a member holding JSON null both come back
// as nullptr, since json-c represents null by a null pointer.
json_object* Get(json_object* o, const std::string& key) {
    json_object* v = nullptr;
    return json_object_object_get_ex(o, key.c_str(), &v) ? v : nullptr;
}

// json_object_object_add takes over the new string's single reference. A value already under key
// is released and replaced; a missing key is added.
void SetString(json_object* o, const std::string& key, const std::string& text) {
    json_object_object_add(o, key.c_str(), json_object_new_string(text.c_str()));
}

// The English text of line `line` of a dialogue.
json_object* LineText(json_object* dialogues, const char* id, size_t line) {
    // Walks from id to array index to TEXT and returns the object holding one string per language,
    // so callers name the language themselves. line counts from 0.
    return Get(json_object_array_get_idx(Get(dialogues, id), line), "TEXT");
}

// One fault and the message it must bring. name serves both as the scratch folder's suffix and as
// the test's name, so it must be unique and made of letters, digits or underscores, as GoogleTest
// demands.
struct Refusal {
    const char* name;
    std::function<void(const ContentCopy&)> breakIt;
    std::vector<std::string> message;  // parts the message must hold (file, record, why)
};

const std::vector<Refusal> kRefusals = {
    {"EventTagWithoutBlank",
     [](const ContentCopy& c) {
         c.EditJson("dialogues.json", [](json_object* d) {
             SetString(LineText(d, "DIALOG_DEBUG_0", 0), "FRA", "Flag <EVENT3>.");
         });
     },
     {"dialogues.json", "DIALOG_DEBUG_0", "line 0", "TEXT.FRA", "malformed tag \"<EVENT3>\""}},
    {"EventTagWithoutNumber",
     [](const ContentCopy& c) {
         c.EditJson("dialogues.json", [](json_object* d) {
             SetString(LineText(d, "DIALOG_A0_01", 0), "ENG", "<EVENT x> then");
         });
     },
     {"dialogues.json", "DIALOG_A0_01", "malformed tag"}},
    {"ItemTagNeverClosed",
     [](const ContentCopy& c) {
         c.EditJson("dialogues.json",
                    [](json_object* d) { SetString(LineText(d, "DIALOG_DEBUG_0", 1), "JAP", "<ITEM 101"); });
     },
     {"dialogues.json", "DIALOG_DEBUG_0", "line 1", "TEXT.JAP", "malformed tag"}},
    {"WordStartingLikeATag",
     [](const ContentCopy& c) {
         // The text starts with the letters of ITEM but carries on with another letter; it is
         // refused rather than passed as plain text, unlike <PLAYER NAME> in DialogueTags below.
         c.EditJson("dialogues.json",
                    [](json_object* d) { SetString(LineText(d, "DIALOG_A0_02", 0), "ESP", "<ITEMS>"); });
     },
     {"dialogues.json", "DIALOG_A0_02", "TEXT.ESP", "malformed tag"}},
    {"EventFlagOutsideTheRow",
     [](const ContentCopy& c) {
         // 256 is one past 255, the highest flag DialogueTags accepts. The tag has the right form,
         // so the message is expected to speak of the flag.
         c.EditJson("dialogues.json",
                    [](json_object* d) { SetString(LineText(d, "DIALOG_A0_00", 0), "ENG", "<EVENT 256>"); });
     },
     {"dialogues.json", "DIALOG_A0_00", "event flag 256"}},
    {"ItemNameHoldingATag",
     [](const ContentCopy& c) {
         // <ITEM 12> would pass in a dialogue, so what is refused here is its place in an item
         // name.
         c.EditJson("items.json", [](json_object* items) {
             SetString(Get(Get(items, "12"), "NAME"), "ESP", "Espada <ITEM 12>");
         });
     },
     {"items.json", "record 12", "NAME.ESP", "<ITEM 12>"}},
    {"TextIdLeavingItsFolder",
     [](const ContentCopy& c) { c.EditText("dialogues.json", "\"SIGNAL_RODEZERE_C_00\"", "\"../SIGNAL\""); },
     {"dialogues.json", "\"../SIGNAL\"", "A-Z, a-z, 0-9 and _"}},
    {"ChoiceIdWithABlank",
     [](const ContentCopy& c) { c.EditText("choices.json", "\"CHOICE_2\"", "\"CHOICE 2\""); },
     {"choices.json", "\"CHOICE 2\"", "A-Z, a-z, 0-9 and _"}},
    {"CommonKeyWithADash",
     [](const ContentCopy& c) { c.EditText("common/ESP.json", "\"UI_YES\"", "\"UI-YES\""); },
     {"common/ESP.json", "UI-YES"}},
    {"CommonKeyMissingInOneLanguage",
     [](const ContentCopy& c) {
         c.EditJson("common/FRA.json", [](json_object* t) { json_object_object_del(t, "UI_NO"); });
     },
     {"common/FRA.json", "record UI_NO", "missing"}},
    {"QuestMissing",
     [](const ContentCopy& c) {
         c.EditJson("quests.json", [](json_object* q) { json_object_object_del(q, "57"); });
     },
     {"quests.json", "record 57", "missing"}},
    {"QuestWithoutItsNpc",
     [](const ContentCopy& c) {
         c.EditJson("quests.json", [](json_object* q) { json_object_object_del(Get(q, "3"), "NPC"); });
     },
     {"quests.json", "record 3", "missing member NPC"}},
    {"QuestBeyond99",
     [](const ContentCopy& c) {
         // json_object_object_add takes over a reference, so json_object_get adds one for the
         // second key; without it quest 99 would be released twice. Record 100 then has the same
         // members as quest 99, leaving its number as the fault.
         c.EditJson("quests.json",
                    [](json_object* q) { json_object_object_add(q, "100", json_object_get(Get(q, "99"))); });
     },
     {"quests.json", "record 100", "never reads"}},
    {"ItemIdGap",
     [](const ContentCopy& c) {
         c.EditJson("items.json", [](json_object* i) { json_object_object_del(i, "200"); });
     },
     {"items.json", "record 200", "missing"}},
    {"ItemWithoutItsBoostGroup",
     [](const ContentCopy& c) {
         c.EditJson("items.json",
                    [](json_object* i) { json_object_object_del(Get(i, "150"), "BOOST_TIME"); });
     },
     {"items.json", "record 150", "missing member BOOST_TIME"}},
    {"ItemDescriptionWithAQuote",
     [](const ContentCopy& c) {
         // The JSON writer escapes the quotes, so items.json still parses and the refusal concerns
         // the decoded text.
         c.EditJson("items.json",
                    [](json_object* i) { SetString(Get(Get(i, "7"), "DESC"), "ENG", "A \"fine\" blade."); });
     },
     {"items.json", "record 7", "DESC.ENG", "double quote"}},
    {"ItemKindMisspelt",
     [](const ContentCopy& c) {
         c.EditJson("items.json", [](json_object* i) { SetString(Get(i, "9"), "KIND", "Sword"); });
     },
     {"items.json", "record 9", "KIND", "\"Sword\""}},
    {"SkillTextMissingALanguage",
     [](const ContentCopy& c) {
         c.EditJson("skills.json",
                    [](json_object* s) { json_object_object_del(Get(Get(s, "4"), "DESC"), "JAP"); });
     },
     {"skills.json", "record 4", "DESC", "missing member JAP"}},
    {"ChoiceListOfFiveAnswers",
     [](const ContentCopy& c) {
         c.EditJson("choices.json", [](json_object* ch) {
             json_object* answers = Get(ch, "CHOICE_1");
             // Appends the first answer until there are five, one over the limit of four. The
             // repeats share one object, so each append brings its own reference.
             while (json_object_array_length(answers) < 5)
                 json_object_array_add(answers, json_object_get(json_object_array_get_idx(answers, 0)));
         });
     },
     {"choices.json", "CHOICE_1", "one to four"}},
    {"EnemyDropOfNoItem",
     [](const ContentCopy& c) {
         // 242 is one past 241, the highest item id that DialogueTags accepts. json-c replaces the
         // old ITEM value in the first drop.
         c.EditJson("enemies.json", [](json_object* e) {
             json_object_object_add(json_object_array_get_idx(Get(Get(e, "2"), "DROPS"), 0), "ITEM",
                                    json_object_new_int(242));
         });
     },
     {"enemies.json", "record 2", "DROPS.0.ITEM"}},
    {"KeyStandingTwice",
     [](const ContentCopy& c) {
         // The double key goes in as text because a parsed json-c object holds one value per key,
         // so EditJson could not write it.
         c.EditText("common/ENG.json", "\"UI_YES\": \"Yes\",", "\"UI_YES\": \"Yes\", \"UI_YES\": \"Aye\",");
     },
     {"common/ENG.json", "line ", "\"UI_YES\"", "stands twice"}},
    {"BrokenJson",
     [](const ContentCopy& c) { c.EditText("artifacts.json", "\"3\": {", "\"3\" {"); },
     {"artifacts.json", "line "}},
    {"PayloadAbove256KiB",
     [](const ContentCopy& c) {
         c.EditJson("dialogues.json", [](json_object* d) {
             // 262144 is 256 * 1024; 300000 letters in one text exceed it whatever the size of the
             // remaining content.
             SetString(LineText(d, "DIALOG_A0_06", 0), "ENG", std::string(300000, 'a'));
         });
     },
     {"above the limit of 262144"}},
};

class PackerRefuses : public testing::TestWithParam<Refusal> {};

TEST_P(PackerRefuses, NamingTheFileAndTheRecord) {
    const Refusal& refusal = GetParam();
    const ContentCopy copy(refusal.name);
    refusal.breakIt(copy);
    // A failed ASSERT inside EditJson or EditText returns from that method alone; without this
    // check the unbroken copy would be packed and add a misleading failure.
    if (HasFatalFailure()) return;
    std::string packed, error;
    EXPECT_FALSE(contentpack::ContentPack_Build(copy.dir(), &packed, &error));
    // The parts are looked up as substrings, so their order and the words between them are free.
    // EXPECT_NE goes on after a miss and reports each absent part.
    for (const std::string& part : refusal.message) EXPECT_NE(error.find(part), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Faults, PackerRefuses, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<Refusal>& info) {
                             return std::string(info.param.name);
                         });

TEST(PackerAccepts, AnUntouchedCopyOfTheSource) {
    // The copies above fail for the one thing each breaks, not for the copying.
    const ContentCopy copy("untouched");
    std::string packed, error;
    EXPECT_TRUE(contentpack::ContentPack_Build(copy.dir(), &packed, &error)) << error;
    // Byte equality requires packing to give the same output each time, and it ties the packed
    // file to the source: a content edit without repacking fails here.
    EXPECT_EQ(packed, contenttest::ReadBytes(GAME_CONTENT_FILE));
}

// The tag rule on its own, against what the dialogue loader can expand.
TEST(DialogueTags, OnlyWellFormedTagsPass) {
    struct Case {
        const char* text;
        bool ok;
    };
    // Limits are tested from both sides: 255 and 241 pass, 256 and 242 fail. Leading zeros pass
    // while a second blank fails, and the last text has a good tag before the bad one, so checking
    // cannot stop at the first.
    const Case cases[] = {
        {"no tags at all", true},
        {"a < b > c, <PLAYER NAME> and <LINE>", true},
        {"<EVENT 0> and <EVENT 255>", true},
        {"<ITEM 0><ITEM 241>", true},
        {"<EVENT 007>", true},
        {"<EVENT  3>", false},
        {"<EVENT3>", false},
        {"<EVENT 3", false},
        {"<EVENT -1>", false},
        {"<EVENT 3x>", false},
        {"<EVENT 256>", false},
        {"<ITEM 242>", false},
        {"<ITEM>", false},
        {"<ITEMS>", false},
        {"<EVENT 1> then <ITEM one>", false},
    };
    for (const Case& c : cases) EXPECT_EQ(contentpack::ContentText_BadTag(c.text).empty(), c.ok) << c.text;
}

}  // namespace

}  // namespace content_refusal_test
