// The content import: the packed content file beside the data file unpacked into the save
// area's "DATA/" (table files, then the seven record splitters), the descrambling, the
// content files that end the start with an error naming the file, the names that may not
// become file names, files kept from before, and the record files read back.
#include <set>

#include "content_alphabet.h"
#include "contentpack/content_pack.h"
#include "game_files_support.h"

namespace content_import_test {

namespace {

using gametest::GameFilesTest;

class ContentImportTest : public GameFilesTest {
protected:
    static std::string Quoted(const std::string& text) { return "\"" + text + "\""; }
    // Runs the import: the message of the script error it ends in, "" when it ends well.
    static std::string Import() {
        try {
            Local out;
            Call(qvl_Script_import_data_external, out);
            return "";
        } catch (const QBQVLException& e) {
            return e.what();
        }
    }
    // A file of the save area with its line ends as written by hand: the runtime writes each
    // line feed as CR LF.
    std::optional<std::string> SavedText(const std::string& name) const {
        std::optional<std::string> text = SaveFile(name);
        if (text) std::erase(*text, '\r');
        return text;
    }
    // A record file of the save area parsed back by the runtime's json_parse.
    Local& Record(const std::string& name, Local& out) const {
        const std::optional<std::string> text = SaveFile(name);
        EXPECT_TRUE(text.has_value()) << name;
        Local json;
        Value_SetString(&json.v, text.value_or("").c_str());
        CallBuiltin("json_parse", out, json);
        return out;
    }
    // The save area's files under DATA/, as relative paths.
    std::set<std::string> DataFiles() const {
        std::set<std::string> files;
        const std::filesystem::path data = dir_ / "save" / "DATA";
        if (!std::filesystem::exists(data)) return files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(data))
            if (entry.is_regular_file()) files.insert(std::filesystem::relative(entry.path(), data).string());
        return files;
    }
    static int Find(const std::vector<std::string>& lines, const std::string& text, int from = 0) {
        for (int i = from; i < static_cast<int>(lines.size()); ++i)
            if (lines[i].find(text) != std::string::npos) return i;
        return -1;
    }
};

// The world's content: every table file, a record file per record, the splitters in their
// order with a line per record file (items by id alone, enemies by full path).
TEST_F(ContentImportTest, TheWorldsContentUnpacksIntoTablesAndRecords) {
    InstallContentFile();
    ASSERT_EQ(Import(), "");
    const std::set<std::string> files = DataFiles();
    const struct {
        const char* folder;
        int count;
    } kKinds[] = {{"ITEMS", 242}, {"QUESTS", 100}, {"ENEMIES", 10}, {"SKILLS", 12}, {"ARTIFACTS", 24}};
    for (const auto& kind : kKinds) {
        for (int id = 0; id < kind.count; ++id)
            EXPECT_TRUE(files.count(std::string(kind.folder) + "/" + std::to_string(id) + ".owo")) << kind.folder << id;
        EXPECT_FALSE(files.count(std::string(kind.folder) + "/" + std::to_string(kind.count) + ".owo"));
    }
    for (const char* file : {"DIALOGS/DIALOG_A0_00.owo", "CHOICES/CHOICE_0.owo", "data_items", "data_enemies",
                             "data_quests", "data_text", "data_artifacts", "data_choices", "data_skills",
                             "data_common_text"})
        EXPECT_TRUE(files.count(file)) << file;

    const std::vector<std::string> lines = LogLines();
    int at = Find(lines, "Importing all external data and creating files...");
    for (const char* splitter : {"enemies", "items", "artifacts", "quests", "dialogs", "choices", "skills"}) {
        at = Find(lines, std::string("Importing and checking ") + splitter + "...", at);
        ASSERT_GE(at, 0) << splitter;
    }
    const int items = Find(lines, "Importing and checking items...");
    for (int id = 0; id < 242; ++id) {
        ASSERT_NE(lines.at(items + 1 + id).find(" File " + std::to_string(id) + ".owo created!"), std::string::npos)
            << lines.at(items + 1 + id);
    }
    const std::string enemy = (dir_ / "DATA" / "ENEMIES" / "7.owo").string();
    EXPECT_GE(Find(lines, "File " + enemy + " created!"), 0) << enemy;
}

// Every letter goes through the two alphabets, both cases; digits, "+", "/", "=" and line
// breaks pass unchanged, and a placeholder character in the input comes out as the plain
// letter of its index.
TEST_F(ContentImportTest, DescramblingSwapsLettersOnly) {
    const std::string unchanged = "0123456789+/=\n";
    std::string coded, plain;
    for (size_t i = 0; i < kContentAlphabetSize; ++i) {
        coded += kContentCodedAlphabet[i];
        plain += kContentPlainAlphabet[i];
    }
    const struct {
        std::string in, out;
    } kCases[] = {{unchanged, unchanged},
                  {coded, plain},
                  {coded + unchanged + coded, plain + unchanged + plain},
                  {"\xec\x8d\x90\xec\x8e\x83", std::string{kContentPlainAlphabet[0], kContentPlainAlphabet[51]}},
                  {"", ""}};
    for (const auto& c : kCases) {
        Local out, in;
        Value_SetString(&in.v, c.in.c_str());
        Call(qvl_Script_import_decode_data, out, in);
        EXPECT_EQ(Text(out.v), c.out) << c.in;
    }
    // The packer's encoding read back: the descrambled text is the payload's base64.
    Local out, in, decoded;
    Value_SetString(&in.v, contentpack::ContentPack_Encode("{\"a\": [1, 2]}").c_str());
    Call(qvl_Script_import_decode_data, out, in);
    CallBuiltin("base64_decode", decoded, out);
    EXPECT_EQ(Text(decoded.v), "{\"a\": [1, 2]}");
}

// A content file that is missing, split over two lines, damaged or not one object ends the
// import with a script error naming the file and the cause; nothing is written.
TEST_F(ContentImportTest, BrokenContentFilesEndTheStartNamingTheFile) {
    const std::string packed = contentpack::ContentPack_Encode(ContentPayload({}));
    const std::string path = (dir_ / "data_external").string();
    const struct {
        const char* name;
        std::optional<std::string> file;  // none: no content file
        const char* cause;
    } kCases[] = {{"missing", std::nullopt, "File is not opened for reading."},
                  {"two lines", packed.substr(0, 40) + "\n" + packed.substr(40), "JSON parse error"},
                  {"empty first line", "\n" + packed, "JSON parse error"},
                  {"damaged", "!!" + packed.substr(2), "JSON parse error"},
                  {"not an object", contentpack::ContentPack_Encode("[1, 2]"), "the content is not one JSON object"}};
    for (const auto& c : kCases) {
        std::filesystem::remove(dir_ / "data_external");
        if (c.file) WriteGameFile("data_external", *c.file);
        const std::string message = Import();
        EXPECT_NE(message.find("The content file " + path + " cannot be unpacked: " + c.cause), std::string::npos)
            << c.name << ": " << message;
        EXPECT_TRUE(DataFiles().empty()) << c.name;
    }
}

// The key of the hash gets no table file; a key no splitter reads gets one; keys and record
// ids that would not be plain file names are skipped with a warning, and nothing is written
// outside DATA/.
TEST_F(ContentImportTest, TableFilesForEveryPlainKeyOnly) {
    WriteContent(ContentPayload({{"sha256_hash", "\"abc\""},
                          {"data_extra", "[1, {\"b\": \"c\"}]"},
                          {"../escaped", "1"},
                          {"two words", "2"},
                          {"data_text", "{\"DIALOG_1\": [{\"CHAR\": \"A\"}], \"../../evil\": [], \"\": []}"}}));
    ASSERT_EQ(Import(), "");
    const std::set<std::string> files = DataFiles();
    EXPECT_EQ(files.count("sha256_hash"), 0u);
    Local extra, second, value;
    Record("DATA/data_extra", extra);
    ASSERT_EQ(Value_Kind(&extra.v), VALUE_ARRAY);
    ASSERT_EQ(extra.v.arr->length, 2);
    second = extra.v.arr->elements[1];
    EXPECT_EQ(Text(gametest::RecordMember(second, {"b"}, value).v), "c");
    EXPECT_TRUE(files.count("DIALOGS/DIALOG_1.owo"));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name.find("escaped") == std::string::npos && name.find("evil") == std::string::npos &&
                    name.find("two words") == std::string::npos && name != ".owo")
            << entry.path();
    }
    int warnings = 0;
    for (const std::string& line : LogLines())
        if (IsWarning(line) && line.find("a file name takes letters, digits and _ only") != std::string::npos)
            ++warnings;
    EXPECT_EQ(warnings, 4);
}

// Files the save area already holds are kept and not logged; files of the same names in the
// game's own folder do not count.
TEST_F(ContentImportTest, SaveAreaFilesAreKeptAndGameFolderFilesIgnored) {
    WriteContent(ContentPayload({{"data_items", "[{\"STR\": 1}, {\"STR\": 2}]"}, {"data_extra", "\"new\""}}));
    WriteSaveFile("DATA/ITEMS/0.owo", "kept");
    WriteSaveFile("DATA/data_extra", "\"kept\"");
    WriteGameFile("DATA/ITEMS/1.owo", "stray");
    WriteGameFile("DATA/data_items", "[\"stray\"]");
    WriteGameFile("DATA/data_common_text", "stray");
    ASSERT_EQ(Import(), "");
    EXPECT_EQ(SaveFile("DATA/ITEMS/0.owo"), "kept");
    EXPECT_EQ(SaveFile("DATA/data_extra"), "\"kept\"");
    EXPECT_EQ(SavedText("DATA/ITEMS/1.owo"), "{\n\t\"STR\": 2\n}");
    Local common, english;
    Record("DATA/data_common_text", common);
    EXPECT_EQ(Value_Kind(&gametest::RecordMember(common, {"ESP"}, english).v), VALUE_OBJECT) << "the content's";
    const std::vector<std::string> lines = LogLines();
    EXPECT_LT(Find(lines, "File 0.owo created!"), 0);
    EXPECT_GE(Find(lines, "File 1.owo created!"), 0);
}

// Item, artifact and skill records come back from their files with at most two decimals,
// booleans as 1 and 0 and line breaks kept; enemies, dialogues and choices as they stood.
TEST_F(ContentImportTest, RecordFilesReadBackThroughTheRuntime) {
    std::string items = "[";
    for (int id = 0; id < 8; ++id) items += std::string(id ? "," : "") + "{\"TIER\": " + std::to_string(id) + "}";
    items += ",{\"STR\": 1.5, \"DEF\": 0.333, \"THROWABLE\": true, \"NAME\": {\"ENG\": \"Two\\nlines\"}}]";
    std::string enemies = "[";
    for (int id = 0; id < 8; ++id) enemies += std::string(id ? "," : "") + "{\"HP\": " + std::to_string(id) + "}";
    enemies += "]";
    WriteContent(ContentPayload({{"data_items", items},
                          {"data_enemies", enemies},
                          {"data_skills", "[{\"COST\": 2.127}]"},
                          {"data_choices", "{\"CHOICE_A\": [{\"ICON\": \"SAD\", \"NOTE\": 0.125}]}"}}));
    ASSERT_EQ(Import(), "");
    Local item, value;
    Record("DATA/ITEMS/8.owo", item);
    const struct {
        const char* member;
        double value;
    } kNumbers[] = {{"STR", 1.5}, {"DEF", 0.33}, {"THROWABLE", 1}};
    for (const auto& n : kNumbers) EXPECT_DOUBLE_EQ(gametest::RecordMember(item, {n.member}, value).Real(), n.value);
    EXPECT_EQ(Text(gametest::RecordMember(item, {"NAME", "ENG"}, value).v), "Two\nlines");
    Local skill;
    Record("DATA/SKILLS/0.owo", skill);
    EXPECT_DOUBLE_EQ(gametest::RecordMember(skill, {"COST"}, value).Real(), 2.13);
    Local enemy, choices;
    Record("DATA/ENEMIES/7.owo", enemy);
    EXPECT_EQ(gametest::RecordMember(enemy, {"HP"}, value).Real(), 7);
    Record("DATA/CHOICES/CHOICE_A.owo", choices);
    ASSERT_EQ(Value_Kind(&choices.v), VALUE_ARRAY);
    Local first;
    Element_Get(choices.v, 0, first.v);
    EXPECT_EQ(gametest::RecordMember(first, {"NOTE"}, value).Real(), 0.125);
    const std::vector<std::string> lines = LogLines();
    EXPECT_GE(Find(lines, "> File 7.owo created!"), 0);
    EXPECT_GE(Find(lines, "> File " + (dir_ / "DATA" / "ENEMIES" / "7.owo").string() + " created!"), 0);
}

// Quests are rebuilt from ids 0 to 99: the seven members in their written order and nothing
// else, a default and one warning for each member an entry lacks, a warning and no file for
// an id the table does not hold; an entry "100" is never read.
TEST_F(ContentImportTest, QuestRecordsAreRebuiltWithDefaults) {
    const std::string section = "{\"NAME\": \"N\", \"DESC\": \"D\"}";
    std::string quests = "{";
    for (int id = 0; id <= 100; ++id) {
        if (id == 5 || id == 7) continue;
        quests += (id ? "," : "") + Quoted(std::to_string(id)) + ": {\"ENG\": " + section + ", \"ESP\": " + section +
                  ", \"FRA\": " + section + ", \"JAP\": " + section +
                  ", \"LVL\": 3, \"MAIN\": true, \"NPC\": \"MR.E\", \"NOTE\": \"dropped\"}";
    }
    quests += ", \"7\": {\"ENG\": {\"NAME\": \"Only a name\"}, \"LVL\": 2}}";
    WriteContent(ContentPayload({{"data_quests", quests}}));
    ASSERT_EQ(Import(), "");
    EXPECT_EQ(SavedText("DATA/QUESTS/0.owo"),
              "{\n\t\"ENG\": {\n\t\t\"DESC\": \"D\",\n\t\t\"NAME\": \"N\"\n\t},\n\t\"ESP\": {\n\t\t\"DESC\": \"D\",\n\t\t"
              "\"NAME\": \"N\"\n\t},\n\t\"FRA\": {\n\t\t\"DESC\": \"D\",\n\t\t\"NAME\": \"N\"\n\t},\n\t\"JAP\": {\n\t\t"
              "\"DESC\": \"D\",\n\t\t\"NAME\": \"N\"\n\t},\n\t\"LVL\": 3,\n\t\"MAIN\": 1,\n\t\"NPC\": \"MR.E\"\n}");
    Local quest, value;
    Record("DATA/QUESTS/7.owo", quest);
    EXPECT_EQ(Text(gametest::RecordMember(quest, {"ENG", "NAME"}, value).v), "Only a name");
    EXPECT_EQ(Text(gametest::RecordMember(quest, {"ENG", "DESC"}, value).v), "");
    EXPECT_EQ(Text(gametest::RecordMember(quest, {"JAP", "NAME"}, value).v), "");
    EXPECT_EQ(gametest::RecordMember(quest, {"LVL"}, value).Real(), 2);
    EXPECT_EQ(gametest::RecordMember(quest, {"MAIN"}, value).Real(), 0);
    EXPECT_EQ(Text(gametest::RecordMember(quest, {"NPC"}, value).v), "");
    EXPECT_FALSE(SaveFile("DATA/QUESTS/5.owo").has_value());
    EXPECT_FALSE(SaveFile("DATA/QUESTS/100.owo").has_value());
    std::vector<std::string> warnings;
    for (const std::string& line : LogLines())
        if (IsWarning(line)) warnings.push_back(line);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("Quest 5 is not in the content: no record file"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find("Quest 7 lacks ENG.DESC, ESP, FRA, JAP, MAIN, NPC: written with defaults"),
              std::string::npos)
        << warnings[1];
}

// A payload far larger than a thread's stack decodes whole.
TEST_F(ContentImportTest, ALargePayloadDecodes) {
    const std::string big(size_t{3} << 19, 'x');  // 1.5 MiB
    WriteContent(ContentPayload({{"data_big", Quoted(big)}}));
    ASSERT_EQ(Import(), "");
    EXPECT_EQ(SaveFile("DATA/data_big"), Quoted(big));
}

}  // namespace

}  // namespace content_import_test
