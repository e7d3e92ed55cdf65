/*
 * Checks CIniFile from text to sections and keys and back again: parsing, lookups, changes,
 * deletes and the written form. The fixture's tests run over an in-memory storage with a bundle
 * and a save area, and the last test uses real directories. A changed file that was opened by name
 * is written to the save area by ToText, or at once by a flush command, and stays dirty if the
 * write fails. Several tests parse the written text again to show that nothing was lost or added.
 */
#include "base/ini_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "ini_memory_storage.h"
#include "support/load_save.h"

namespace ini_file_test {

namespace {

using initest::g_Bundle;
using initest::g_Save;
using initest::g_WriteFails;
using initest::g_Writes;

class IniFileTest : public ::testing::Test {
protected:
    // Tests compare g_Writes with absolute numbers, so they rely on this call to start them with
    // fresh counts and empty areas.
    void SetUp() override { initest::InstallMemoryStorage(); }
    // The storage is shared by the whole process; the test of the default storage at the end needs
    // it put back.
    void TearDown() override { IniFile_SetStorage(IniFile_DefaultStorage()); }

    // The value of section/key parsed from text, or "<none>".
    static std::string ValueOf(const std::string& text, const char* section, const char* key) {
        CIniFile ini;
        ini.FromString(text);
        const IniKey* found = ini.FindValue(section, key);
        // The marker keeps a missing key apart from a key whose value is empty.
        return found != nullptr ? found->value : "<none>";
    }
};

TEST_F(IniFileTest, ValuesAreReadAsTheLineSyntaxSays) {
    struct Case {
        const char* text;
        const char* key;
        const char* value;
    };
    // An empty value depends on what follows it: "key=" before a line end or a comment stores no
    // key, while "key=" at the very end of the text stores an empty one. A quoted value keeps its
    // semicolon and ends at the closing quote, so 'x' y gives x; without that quote it ends with
    // the line or the text. Keys before the first header are dropped, and the later of two equal
    // keys is the one found.
    const Case cases[] = {
        {"[s]\nkey = hello ; note\n", "key", "hello"},
        {"[s]\nkey = \"a;b\"\n", "key", "a;b"},
        {"[s]\nkey = 'x' y\n", "key", "x"},
        {"[s]\nkey = \"open to the end", "key", "open to the end"},
        {"[s]\nkey = \"cut at the line\nnext=1\n", "key", "cut at the line"},
        {"[s]\nkey\t = \t spaced  \t\r\n", "key", "spaced"},
        {"[s]\nkey=# comment\nother=1\n", "key", "<none>"},
        {"[s]\nkey=\nother=1\n", "key", "<none>"},
        {"[s]\nkey=\r\nother=1\n", "key", "<none>"},
        {"[s]\nkey=", "key", ""},
        {"[s]\nkey=v\n[s2]\n", "key", "v"},
        {"key=before\n[s]\nx=1\n", "key", "<none>"},
        {"[s]\n; comment line\n# another\n  key=1\n", "key", "1"},
        {"[s]\nkey=1\nkey=2\n", "key", "2"},
        {"[s]\nKey=1\n", "key", "<none>"},
    };
    for (const Case& c : cases) EXPECT_EQ(ValueOf(c.text, "s", c.key), c.value) << c.text;
}

TEST_F(IniFileTest, ByteOrderMarkIsSkipped) {
    EXPECT_EQ(ValueOf("\xEF\xBB\xBF[s]\nkey=1\n", "s", "key"), "1");
    // Without the third byte the first two are not a mark: the text before '[' is skipped anyway.
    EXPECT_EQ(ValueOf("\xEF\xBB[s]\nkey=1\n", "s", "key"), "1");
}

TEST_F(IniFileTest, ALineWithoutEqualsRunsIntoTheNextKeysName) {
    CIniFile ini;
    // A key's name runs up to the next equals sign, line ends included, so foo, the [t] header and
    // bar become one key of [s].
    ini.FromString("[s]\nfoo\n[t]\nbar=1\n");
    EXPECT_EQ(ini.FindSection("t"), nullptr);
    const IniKey* joined = ini.FindValue("s", "foo\n[t]\nbar");
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(joined->value, "1");
}

TEST_F(IniFileTest, SectionsAfterTheLastEqualsSignStillExist) {
    CIniFile ini;
    // With no equals sign left, foo cannot draw the header into its name, unlike in the test
    // above.
    ini.FromString("[s]\nfoo\n[empty]\n");
    EXPECT_NE(ini.FindSection("empty"), nullptr);
}

TEST_F(IniFileTest, LaterSectionOfTheSameNameShadowsTheEarlier) {
    CIniFile ini;
    // The two headers make two sections that are not merged. The lookup settles on the later one,
    // which holds only y, so x is out of reach.
    ini.FromString("[a]\nx=1\n[a]\ny=2\n");
    EXPECT_EQ(ini.FindValue("a", "x"), nullptr);
    ASSERT_NE(ini.FindValue("a", "y"), nullptr);
    EXPECT_EQ(ini.FindValue("a", "y")->value, "2");
}

TEST_F(IniFileTest, UnterminatedHeaderEndsTheParse) {
    CIniFile ini;
    // The header without a closing bracket stops the reading, so y is lost rather than added to
    // [a], and [a] stays the only section.
    ini.FromString("[a]\nx=1\n[broken\ny=2\n");
    ASSERT_NE(ini.FindValue("a", "x"), nullptr);
    EXPECT_EQ(ini.FindValue("a", "y"), nullptr);
    EXPECT_EQ(ini.Sections()->next, nullptr);
}

TEST_F(IniFileTest, ChangedFileIsWrittenQuotedInReverseOrderIntoTheSaveArea) {
    g_Bundle["game.ini"] = "[first]\na=1\nb = two words ; c\n[second]\nc='3'\n";
    CIniFile ini;
    ASSERT_TRUE(ini.Open("game.ini"));
    EXPECT_TRUE(ini.SetValue("third", "d", "0.500000"));
    const std::string text = ini.ToText();
    // Sections and keys come out newest first: third was added last, and b was read after a. The
    // comment behind b is gone, and the single quotes around 3 have become double ones.
    EXPECT_EQ(text,
              "[third]\r\nd=\"0.500000\"\r\n"
              "[second]\r\nc=\"3\"\r\n"
              "[first]\r\nb=\"two words\"\r\na=\"1\"\r\n");
    EXPECT_EQ(g_Save["game.ini"], text);
    EXPECT_EQ(g_Bundle["game.ini"], "[first]\na=1\nb = two words ; c\n[second]\nc='3'\n");
    EXPECT_FALSE(ini.IsDirty());
}

TEST_F(IniFileTest, OnlyChangedNamedFilesAreWritten) {
    g_Bundle["read.ini"] = "[s]\nk=1\n";
    CIniFile reader;
    ASSERT_TRUE(reader.Open("read.ini"));
    reader.ToText();
    EXPECT_EQ(g_Writes, 0);

    CIniFile nameless;
    // FromString gives the object no file name, so even a changed one has nowhere to be written.
    nameless.FromString("[s]\nk=1\n");
    nameless.SetValue("s", "k", "2");
    nameless.ToText();
    EXPECT_EQ(g_Writes, 0);

    CIniFile missing;
    // Open fails for a file in neither area but still keeps the name, so the later change creates
    // the file in the save area.
    EXPECT_FALSE(missing.Open("new.ini"));
    EXPECT_EQ(missing.Sections(), nullptr);
    missing.SetValue("s", "k", "v");
    missing.ToText();
    EXPECT_EQ(g_Save["new.ini"], "[s]\r\nk=\"v\"\r\n");
}

TEST_F(IniFileTest, SaveAreaCopyIsReadBeforeTheBundle) {
    g_Bundle["both.ini"] = "[s]\nk=bundle\n";
    g_Save["both.ini"] = "[s]\nk=saved\n";
    CIniFile ini;
    ASSERT_TRUE(ini.Open("both.ini"));
    EXPECT_EQ(ini.FindValue("s", "k")->value, "saved");
}

TEST_F(IniFileTest, FlushCommandWritesAtOnceAndStoresNothing) {
    CIniFile ini;
    ini.Open("flush.ini");
    ini.SetValue("s", "k", "v");
    // This section and key are a command, not data: the file is written before any ToText, and no
    // section is added. Another key under the same section is accepted too, but dropped.
    EXPECT_TRUE(ini.SetValue("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"));
    EXPECT_EQ(g_Save["flush.ini"], "[s]\r\nk=\"v\"\r\n");
    EXPECT_EQ(ini.FindSection("SYSTEM_COMMAND"), nullptr);
    EXPECT_TRUE(ini.SetValue("SYSTEM_COMMAND", "OTHER", "x"));
    EXPECT_EQ(ini.FindSection("SYSTEM_COMMAND"), nullptr);
    // A null section or key is refused, while a null value is stored as an empty string.
    EXPECT_FALSE(ini.SetValue(nullptr, "k", "v"));
    EXPECT_FALSE(ini.SetValue("s", nullptr, "v"));
    EXPECT_TRUE(ini.SetValue("s", "k", nullptr));
    EXPECT_EQ(ini.FindValue("s", "k")->value, "");
}

TEST_F(IniFileTest, FailedWriteKeepsTheFileMarkedChanged) {
    g_WriteFails = true;
    CIniFile ini;
    ini.Open("x.ini");
    ini.SetValue("s", "k", "v");
    ini.ToText();
    EXPECT_TRUE(ini.IsDirty());
    g_WriteFails = false;
    ini.ToText();
    EXPECT_FALSE(ini.IsDirty());
    // The count includes the failed attempt: the first ToText fails, and the second tries again
    // because the file is still dirty.
    EXPECT_EQ(g_Writes, 2);
}

TEST_F(IniFileTest, DeletesUnlinkTheFirstMatchAndMarkChangesOnly) {
    CIniFile ini;
    ini.FromString("[a]\nx=1\ny=2\n[b]\nz=3\n");
    EXPECT_FALSE(ini.DeleteKey("a", "missing"));
    EXPECT_FALSE(ini.DeleteSection("missing"));
    // Deletes that find nothing must not mark the file, or an unchanged file would be written
    // again.
    EXPECT_FALSE(ini.IsDirty());
    EXPECT_TRUE(ini.DeleteKey("a", "x"));
    EXPECT_TRUE(ini.IsDirty());
    EXPECT_EQ(ini.FindValue("a", "x"), nullptr);
    EXPECT_NE(ini.FindValue("a", "y"), nullptr);
    EXPECT_TRUE(ini.DeleteSection("b"));
    EXPECT_EQ(ini.FindSection("b"), nullptr);
    EXPECT_EQ(ini.ToText(), "[a]\r\ny=\"2\"\r\n");
}

TEST_F(IniFileTest, ValuesWithQuotesReadBackWhole) {
    CIniFile ini;
    ini.FromString("");
    ini.SetValue("s", "say", "he said \"hi\"");
    ini.SetValue("s", "plain", "it's");
    CIniFile back;
    back.FromString(ini.ToText());
    EXPECT_EQ(back.FindValue("s", "say")->value, "he said \"hi\"");
    EXPECT_EQ(back.FindValue("s", "plain")->value, "it's");
}

// Values holding both quotes, CR, LF and backslashes read back whole, and none of them can
// add a section or key: the written file holds exactly one section with the keys written.
TEST_F(IniFileTest, WrittenValuesCannotInjectSectionsOrKeys) {
    const char* const values[] = {
        "x\"\r\n[evil]\r\nk=\"v",  // a quote then a new section
        "a\nb=c",                  // LF starting a key line
        "both ' and \" quotes",
        "back\\slash\\r not CR",  // backslashes that look like escapes
        "end\\",                  // a trailing backslash must not swallow the quote
        "'\r'",
        "C:\\new\\dir",  // plain value: written between double quotes as it is
    };
    CIniFile ini;
    ini.FromString("");
    int i = 0;
    for (const char* value : values) ini.SetValue("s", ("k" + std::to_string(i++)).c_str(), value);
    const std::string text = ini.ToText();
    CIniFile back;
    back.FromString(text);
    ASSERT_NE(back.Sections(), nullptr);
    // A header smuggled in by a value would show up as a second section here, and a smuggled key
    // would raise the count below.
    EXPECT_EQ(back.Sections()->next, nullptr) << text;
    int keys = 0;
    for (const IniKey* k = back.Sections()->keys.get(); k != nullptr; k = k->next.get()) ++keys;
    EXPECT_EQ(keys, static_cast<int>(std::size(values))) << text;
    i = 0;
    for (const char* value : values) {
        const IniKey* key = back.FindValue("s", "k" + std::to_string(i++));
        ASSERT_NE(key, nullptr) << value;
        EXPECT_EQ(key->value, value);
    }
    // The backslashes are not doubled in the file, although \n in this path looks like an escape;
    // reading must leave them alone too.
    EXPECT_NE(text.find("k6=\"C:\\new\\dir\"\r\n"), std::string::npos) << text;
}

// Names that would read back as other sections or keys are refused and change nothing.
TEST_F(IniFileTest, NamesThatWouldInjectAreRefused) {
    struct Case {
        const char* section;
        const char* key;
    };
    // The section names fail on a closing bracket or a line end. The keys fail on what the parser
    // would take differently: an equals sign ends a name, a leading # or ; starts a comment, a
    // leading bracket starts a header, and blanks at either end are trimmed.
    const Case refused[] = {
        {"a]\r\n[b", "k"}, {"a\nb", "k"},     {"s", "k\r\n[evil]"}, {"s", "[evil]k"}, {"s", "a=b"},
        {"s", "a\nb"},     {"s", "#comment"}, {"s", ";c"},          {"s", " lead"},   {"s", "trail\t"},
    };
    CIniFile ini;
    ini.FromString("");
    for (const Case& c : refused) {
        EXPECT_FALSE(ini.SetValue(c.section, c.key, "v")) << c.section << "/" << c.key;
    }
    EXPECT_EQ(ini.Sections(), nullptr);
    EXPECT_FALSE(ini.IsDirty());
    // An opening bracket inside a section name and a closing one in a key have no special meaning
    // there, so both are accepted and read back.
    EXPECT_TRUE(ini.SetValue("a[b", "k]", "v"));
    CIniFile back;
    back.FromString(ini.ToText());
    ASSERT_NE(back.FindValue("a[b", "k]"), nullptr);
}

TEST_F(IniFileTest, HugeFileParsesAndFreesWithoutDeepRecursion) {
    std::string text = "[s]\n";
    for (int i = 0; i < 200000; ++i) text += "k" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    for (int i = 0; i < 50000; ++i) text += "[t" + std::to_string(i) + "]\n";
    auto ini = std::make_unique<CIniFile>();
    ini->FromString(text);
    // k0 was read first and k199999 last, so the two lookups reach both ends of the long key list.
    ASSERT_NE(ini->FindValue("s", "k0"), nullptr);
    EXPECT_EQ(ini->FindValue("s", "k199999")->value, "199999");
    // Freeing is part of the test: each key owns the next, so a destructor that simply followed
    // the chain would recurse 200000 deep and could exhaust the stack.
    ini.reset();
}

// The runner's own storage: a file only in the bundle is read from there, and the changed
// file goes into the save area while the bundle copy stays as it was.
TEST(IniFileStorageTest, DefaultStorageReadsTheBundleAndWritesTheSaveArea) {
    namespace fs = std::filesystem;
    // The address of a local joins the seed in the name to make it less likely that two runs share
    // a directory.
    const fs::path root =
        fs::temp_directory_path() /
        ("ini_storage_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
         std::to_string(reinterpret_cast<uintptr_t>(&root)));
    fs::create_directories(root / "game");
    fs::create_directories(root / "save");
    {
        // The block closes the stream, so the text is on disk before Open reads it. Binary mode
        // keeps Windows from turning \n into \r\n, which the exact comparison below would notice.
        std::ofstream bundle(root / "game" / "settings.ini", std::ios::binary);
        bundle << "[s]\nk=bundle\n";
    }
    // Only the folder of this path matters here: data.win itself is never created, yet
    // settings.ini beside it is found.
    LoadSave_SetDataFilePath((root / "game" / "data.win").string().c_str());
    LoadSave_SetSaveDirectory((root / "save").string().c_str());
    const auto readAll = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    {
        CIniFile ini;
        ASSERT_TRUE(ini.Open("settings.ini"));
        ASSERT_NE(ini.FindValue("s", "k"), nullptr);
        EXPECT_EQ(ini.FindValue("s", "k")->value, "bundle");
        ini.SetValue("s", "k", "saved");
        ini.ToText();
        EXPECT_FALSE(ini.IsDirty());
    }
    EXPECT_EQ(readAll(root / "save" / "settings.ini"), "[s]\r\nk=\"saved\"\r\n");
    EXPECT_EQ(readAll(root / "game" / "settings.ini"), "[s]\nk=bundle\n");
    // A new object has to read the file again, so the value shows that the saved copy now comes
    // before the bundle's.
    CIniFile again;
    ASSERT_TRUE(again.Open("settings.ini"));
    EXPECT_EQ(again.FindValue("s", "k")->value, "saved");
    // The two paths are shared by the process, so they are reset before the directories they name
    // are removed.
    LoadSave_Reset();
    fs::remove_all(root);
}

}  // namespace

}  // namespace ini_file_test
